#include "app/qt/when_input_free.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <utility>

#include "canvas/qt/text_tool_window.h"
#include "ui/qt/when_no_modal_window.h"

namespace pg {

namespace {

// Waits for the mouse buttons to come up (or the program to lose the
// pointer), then runs its call once the release has been handled.
class CAfterButtonsUp final : public QObject {
 public:
  CAfterButtonsUp(QObject* context, std::function<void()> then) : context_(context), then_(std::move(then)) {
    qApp->installEventFilter(this);
  }
  ~CAfterButtonsUp() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonRelease && t != QEvent::WindowDeactivate && t != QEvent::ApplicationStateChange)
      return false;
    if (done_) return false;
    done_ = true;
    // After the release has reached its widget (a close button closes on
    // it), and after this filter has gone.
    QTimer::singleShot(0, qApp, [context = context_, then = std::move(then_)]() mutable {
      if (context) whenInputFree(context, std::move(then));
    });
    deleteLater();
    return false;
  }

 private:
  QPointer<QObject> context_;
  std::function<void()> then_;
  bool done_ = false;
};

}  // namespace

void whenInputFree(QObject* context, std::function<void()> run) {
  // Either may come up while the other is awaited: each wait ends with a
  // look at both.
  QPointer<QObject> guard(context);
  if (runningTextWindow() != nullptr) {
    afterTextWindowLoop(context, [guard, run = std::move(run)]() mutable {
      if (guard) whenInputFree(guard, std::move(run));
    });
    return;
  }
  // A click in progress (a button held) is the user's: what comes up now
  // would take its release, and the click would do nothing.
  if (QGuiApplication::mouseButtons() != Qt::NoButton) {
    new CAfterButtonsUp(context, std::move(run));
    return;
  }
  whenNoModalWindow(context, [guard, run = std::move(run)]() mutable {
    if (!guard) return;
    if (runningTextWindow() != nullptr || QGuiApplication::mouseButtons() != Qt::NoButton)
      whenInputFree(guard, std::move(run));
    else
      run();
  });
}

}  // namespace pg
