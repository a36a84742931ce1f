#include "app/qt/when_input_free.h"

#include <QPointer>

#include <utility>

#include "canvas/qt/text_tool_window.h"
#include "ui/qt/when_no_modal_window.h"

namespace pg {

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
  whenNoModalWindow(context, [guard, run = std::move(run)]() mutable {
    if (!guard) return;
    if (runningTextWindow() != nullptr)
      whenInputFree(guard, std::move(run));
    else
      run();
  });
}

}  // namespace pg
