#include "ui/qt/when_no_modal_window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace pg {

namespace {

// Lives as the modal window's child; calls back once that window hides (or
// is destroyed without hiding), after the event that hid it.
class CHideWatch final : public QObject {
 public:
  CHideWatch(QWidget& modal, std::function<void()> then) : QObject(&modal), then_(std::move(then)) {
    modal.installEventFilter(this);
  }
  ~CHideWatch() override { fire(); }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      fire();
      deleteLater();
    }
    return false;
  }

 private:
  void fire() {
    if (then_) QTimer::singleShot(0, std::exchange(then_, {}));
  }

  std::function<void()> then_;
};

}  // namespace

void whenNoModalWindow(QObject* context, std::function<void()> run) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) {
    run();
    return;
  }
  new CHideWatch(*modal, [guard = QPointer<QObject>(context), run = std::move(run)]() mutable {
    if (guard) whenNoModalWindow(guard, std::move(run));
  });
}

}  // namespace pg
