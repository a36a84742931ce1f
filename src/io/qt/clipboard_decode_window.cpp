#include "io/qt/clipboard_decode_window.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

#include "ui/qt/res_text.h"

namespace pg {
namespace {

// The bar's steps, and how often the interface thread looks at the work.
constexpr int kBarSteps = 1000;
constexpr int kLookMs = 30;
constexpr uint32_t kResCancel = 66507;

}  // namespace

bool TQtClipboardDecodeRunner::run(const std::function<void(const ClipRowQuestion&)>& work) {
  std::atomic<bool> stop{false}, finished{false};
  std::atomic<int64_t> done{0}, total{0};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work([&](int64_t rows, int64_t of) {
        if (rows > 0 && of > 0) {
          total.store(of, std::memory_order_relaxed);
          done.store(rows, std::memory_order_relaxed);
        }
        return !stop.load(std::memory_order_relaxed);
      });
    } catch (...) {
      failure = std::current_exception();
    }
    finished.store(true, std::memory_order_release);
  });

  QProgressDialog dialog(resText(kResClipDecoding), resText(kResCancel), 0, kBarSteps, owner_);
  dialog.setObjectName(QStringLiteral("ClipboardDecodeProgress"));
  // It keeps the other windows' input away while the events go on.
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setAutoReset(false);
  dialog.setAutoClose(false);
  dialog.setMinimumDuration(showAfterMs_);
  QEventLoop loop;
  QTimer look;
  look.setInterval(kLookMs);
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (finished.load(std::memory_order_acquire)) {
      loop.quit();
      return;
    }
    // However the window was dismissed (its button, Escape, its close box).
    if (dialog.wasCanceled()) stop.store(true, std::memory_order_relaxed);
    const int64_t of = total.load(std::memory_order_relaxed);
    // Only forward: the dialog takes its first value as the start of its clock.
    const int value = of > 0 ? static_cast<int>(done.load(std::memory_order_relaxed) * kBarSteps / of) : 0;
    if (value > dialog.value()) dialog.setValue(value);
  });
  QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] { stop.store(true, std::memory_order_relaxed); });
  look.start();
  if (!finished.load(std::memory_order_acquire)) loop.exec();
  look.stop();
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return !stop.load(std::memory_order_relaxed);
}

}  // namespace pg
