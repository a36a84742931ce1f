#pragma once
// Runs a call once the user's input is free: no modal window up and no
// text window running its loop (which swallows the input of every other
// window), and no mouse button held (a click in progress: a box that came
// up between its press and its release would take the release, and the
// click, a close button's say, would do nothing). A file handed over, or a
// replay's report, waits so: a window or a box that came up meanwhile would
// cover what holds the input, or take no input itself.
#include <QObject>

#include <functional>

namespace pg {

// Nothing runs when `context` is gone by then.
void whenInputFree(QObject* context, std::function<void()> run);

}  // namespace pg
