/*
 * Test scaffolding for a document window: the fake host records every request the window makes and
 * returns preset answers, and the fixture builds a window over that host with a fresh document.
 * Tests set the answer fields before a call that asks a question, act on the window, then read the
 * counters and lists. The fixture constructs the shared state and host before the window, so the
 * window is destroyed first and never outlives what it reports to.
 */
#pragma once
// A document window over a host that only records what the window asks of
// it, with a new document in a client area of a given size.
#include <memory>
#include <string>
#include <cstdlib>
#include <vector>

#include "canvas/draw_window.h"
#include "document/paper.h"

namespace pg::test {

class FakeHost final : public IDrawWindowHost {
 public:
  int32_t beeps = 0;
  int32_t fullUpdates = 0;
  std::vector<TRect> updated;
  SCursorChoice cursor{};
  SScrollBars bars{};
  bool autoScrollOn = false;
  std::string caption;
  // Returned by both askSaveChanges and askYesNo; questions counts those two calls and
  // askOkCancel.
  int32_t answer = kAnswerNo;
  int32_t questions = 0;

  void updateRect(const TRect& r) override { updated.push_back(r); }
  void updateAll() override { ++fullUpdates; }
  void beep() override { ++beeps; }
  void setCursor(const SCursorChoice& c) override { cursor = c; }
  void applyScrollBars(const SScrollBars& b) override { bars = b; }
  void setAutoScrollTimer(bool on) override { autoScrollOn = on; }
  void setCaption(const std::string& c) override { caption = c; }
  // A fixed offset stands in for the window's screen position: screen point (1010, 520) becomes
  // client point (10, 20).
  void screenToClient(float& x, float& y) const override {
    x -= 1000.0f;
    y -= 500.0f;
  }
  int32_t askSaveChanges(const std::string&) override {
    ++questions;
    return answer;
  }
  bool saveForClose() override {
    ++saves;
    return saveSucceeds;
  }
  int32_t askYesNo(const std::string& text) override {
    ++questions;
    lastQuestion = text;
    return answer;
  }
  void showReplayMessage(const std::string& text) override { messages.push_back(text); }
  void replayEnded(const SReplaySummary& s) override { summaries.push_back(s); }
  int32_t askOkCancel(const std::string& text) override {
    ++questions;
    lastQuestion = text;
    return okAnswer;
  }
  std::string askEventFileName(const std::string& proposed) override {
    proposedNames.push_back(proposed);
    return eventFileAnswer;
  }
  // Only askOkCancel returns this, so an OK/Cancel question can be answered apart from a yes/no
  // one.
  int32_t okAnswer = kAnswerCancel;
  int32_t saves = 0;
  // saveForClose returns this and counts each call in saves.
  bool saveSucceeds = true;
  std::string eventFileAnswer;
  // Each name the window proposes, in call order; eventFileAnswer is what every call returns.
  std::vector<std::string> proposedNames;
  std::string lastQuestion;
  std::vector<std::string> messages;
  std::vector<SReplaySummary> summaries;
};

struct CanvasFixture {
  // By default a 400 by 300 document at resolution 72 in a 500 by 400 client area.
  explicit CanvasFixture(int32_t w = 400, int32_t h = 300, SSize client = {500, 400}) {
    window = std::make_unique<TDrawWindow>(shared, &host);
    window->resize(client);
    // Stops the process instead of letting any test run against a window without a document.
    if (!window->newDocument("test", w, h, 72)) std::abort();  // every test needs the document
    // Handles what the setup left pending before the test begins.
    window->paintPending();
  }
  TPaper& doc() { return window->paper(); }
  // The window point where an image point is shown.
  TPointF shown(TPointF image) const { return window->imageToClient(image); }
  // A left-button drag along points (window coordinates).
  void drag(std::initializer_list<TPoint> path, uint32_t shift = 0) {
    // The path must not be empty. The press carries the left-button bit and each later point is a
    // move; the release drops that bit because the button is up. A one-point path presses and
    // releases at the same point.
    auto it = path.begin();
    window->mouseDown(PointerButton::Left, shift | kLeftBit, *it, false);
    for (++it; it != path.end(); ++it) window->mouseMove(shift | kLeftBit, *it);
    window->mouseUp(PointerButton::Left, shift, *(path.end() - 1));
  }

  CCanvasShared shared;
  FakeHost host;
  std::unique_ptr<TDrawWindow> window;
};

}  // namespace pg::test
