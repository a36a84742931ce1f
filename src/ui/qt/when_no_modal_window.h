#pragma once
// Runs a call once no modal window is up: at once when none is, else after
// the one up has closed (and any that came after it). A file handed over
// while a message box waits for its answer opens after the answer, so the
// box is never covered by the window the file opens in, nor by its messages.
#include <QObject>

#include <functional>

namespace pg {

// Nothing runs when `context` is gone by then.
void whenNoModalWindow(QObject* context, std::function<void()> run);

}  // namespace pg
