#include "io/qt/clipboard_decode_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <thread>

#include "platform/message_service.h"
#include "ui/qt/res_text.h"

namespace pg {
namespace {

// The bar's steps, and how often the interface thread looks at the work.
constexpr int kBarSteps = 1000;
constexpr int kLookMs = 30;
constexpr uint32_t kResCancel = 66507;

// What the user faces while the picture is read: the text, the bar and
// Cancel. Its button, Escape and its close box all reject it.
class TClipboardDecodeWindow final : public QDialog {
 public:
  // A title and a close box (which cancels); nothing to make it larger or smaller.
  TClipboardDecodeWindow(QWidget* owner, uint32_t textId)
      : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ClipboardDecodeProgress"));
    setWindowTitle(QString::fromUtf8(kProductName.data(), qsizetype(kProductName.size())));
    // It keeps the owner's input away while it is up.
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    auto* text = new QLabel(resText(textId), this);
    text->setObjectName(QStringLiteral("Label1"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setRange(0, kBarSteps);
    bar_->setValue(0);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(resText(kResCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(text);
    column->addWidget(bar_);
    column->addWidget(buttons);
    setMinimumWidth(320);
  }
  // Only forward: the bar shows how far the work came.
  void showDone(int64_t done, int64_t of) {
    const int value = of > 0 ? static_cast<int>(done * kBarSteps / of) : 0;
    if (value > bar_->value()) bar_->setValue(value);
  }

 private:
  QProgressBar* bar_;
};

}  // namespace

bool TQtClipboardDecodeRunner::run(const std::function<void(const ClipRowQuestion&)>& work, uint32_t textId) {
  std::atomic<bool> stop{false}, finished{false};
  std::atomic<int64_t> done{0}, total{0};
  std::exception_ptr failure;
  const RowGate gate = gate_;
  std::thread worker([&] {
    try {
      work([&](int64_t rows, int64_t of) {
        if (rows > 0 && of > 0) {
          total.store(of, std::memory_order_relaxed);
          done.store(rows, std::memory_order_relaxed);
        }
        if (gate) gate(rows, of);
        return !stop.load(std::memory_order_relaxed);
      });
    } catch (...) {
      failure = std::current_exception();
    }
    finished.store(true, std::memory_order_release);
  });

  // Whatever leaves early (memory for the window or the loop may run out),
  // the worker is stopped and joined first: a thread left joinable ends the
  // process with every open document.
  std::function<void()> outerShow;
  bool swapped = false;
  try {
    TClipboardDecodeWindow window(owner_, textId);
    QEventLoop loop;
    QTimer look, showDelay;
    look.setInterval(kLookMs);
    showDelay.setSingleShot(true);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      if (finished.load(std::memory_order_acquire)) {
        loop.quit();
        return;
      }
      window.showDone(done.load(std::memory_order_relaxed), total.load(std::memory_order_relaxed));
    });
    // Each change of whether the window is up starts the loop again, with the
    // user's input let through or held.
    // A transfer may start inside another's loop (another program asking for
    // our copy while a paste reads): the outer one's show comes back after.
    outerShow = std::move(showNow_);
    swapped = true;
    showNow_ = [&] {
      showDelay.stop();
      if (finished.load(std::memory_order_acquire) || stop.load(std::memory_order_relaxed) || window.isVisible()) return;
      window.showDone(done.load(std::memory_order_relaxed), total.load(std::memory_order_relaxed));
      window.show();
      loop.quit();
    };
    QObject::connect(&showDelay, &QTimer::timeout, &loop, [this] { showWindowNow(); });
    QObject::connect(&window, &QDialog::rejected, &loop, [&] {
      stop.store(true, std::memory_order_relaxed);
      loop.quit();
    });
    look.start();
    if (!showHeld_) showDelay.start(showAfterMs_);
    // Input held until the window is up (and again once it is dismissed while
    // the work ends): keys typed meanwhile act once the work has ended.
    while (!finished.load(std::memory_order_acquire))
      (void)loop.exec(window.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    showNow_ = std::move(outerShow);
    swapped = false;
    look.stop();
    showDelay.stop();
  } catch (...) {
    stop.store(true, std::memory_order_relaxed);
    if (swapped) showNow_ = std::move(outerShow);
    worker.join();
    throw;
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return !stop.load(std::memory_order_relaxed);
}

}  // namespace pg
