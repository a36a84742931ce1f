#pragma once
// A document window's host for the benchmarks: no screen, no questions (a
// close saves nothing); it only counts the rectangles the window asked to
// have painted.
#include <cstdint>
#include <string>

#include "canvas/draw_window.h"

namespace pg {

class QuietHost final : public IDrawWindowHost {
 public:
  void updateRect(const TRect&) override { ++updates; }
  void updateAll() override {}
  void beep() override {}
  void setCursor(const SCursorChoice&) override {}
  void applyScrollBars(const SScrollBars&) override {}
  void setAutoScrollTimer(bool) override {}
  void setCaption(const std::string&) override {}
  void screenToClient(float&, float&) const override {}
  int32_t askSaveChanges(const std::string&) override { return kAnswerNo; }
  bool saveForClose() override { return false; }
  int64_t updates = 0;
};

}  // namespace pg
