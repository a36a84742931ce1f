#pragma once
// A canvas host for tests: it keeps what the document windows report and
// answers as a test sets it; `keyMoveChanged` runs where a test wires the
// key-move mode to a panel, as the main window does.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas_host.h"

namespace pg::testing {

class FakeCanvasHost : public ICanvasHost {
 public:
  void colorsChanged() override { ++colourChanges; }
  void toolChanged() override { ++toolChanges; }
  bool grabberDoubleClick() override { return false; }
  void pointerInfo(TDrawWindow& /*window*/, TPoint /*imagePoint*/) override {}
  void toolInfo(int32_t mode, TPointF value) override { toolInfos.emplace_back(mode, value); }
  bool hasTextTool() const override { return textTool; }
  void runTextTool(TDrawWindow& /*window*/, TPoint /*docPoint*/, bool /*selectMode*/) override {}
  void showStatus(uint32_t resId) override { statuses.push_back(resId); }
  void keyMoveModeChanged(TDrawWindow& /*window*/) override {
    ++keyMoveChanges;
    if (keyMoveChanged) keyMoveChanged();
  }
  void showMessage(uint32_t resId) override { messages.push_back(resId); }
  bool runAction(const char* action) override {
    actions.emplace_back(action);
    return false;
  }

  bool textTool = false;
  int colourChanges = 0, toolChanges = 0, keyMoveChanges = 0;
  std::function<void()> keyMoveChanged;
  std::vector<std::pair<int32_t, TPointF>> toolInfos;
  std::vector<uint32_t> statuses, messages;
  std::vector<std::string> actions;
};

}  // namespace pg::testing
