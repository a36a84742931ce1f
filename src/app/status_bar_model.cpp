/*
 * Lays out the status bar's panels and formats the texts they show: zoom, view angle, image size
 * and a memory figure. It also finds the zoom-menu entry that matches a ratio. Panel positions are
 * recomputed from the bar's width on every call.
 */
#include "app/status_bar_model.h"

#include <algorithm>
#include <cmath>

#include "app/action_table.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "ui/zoom_text.h"

namespace pg {

namespace {
constexpr uint32_t kResTimesSign = 65076;  // "×"
}

// The fixed widths add up to 480, so the fourth panel takes whatever is left: a bar 800 wide gives
// it 320, and a bar narrower than 480 gives it 0.
std::array<int, kStatusPanelCount> statusPanelWidths(int barWidth) {
  return {64, 64, 128, std::max(0, barWidth - 480), 32, 80, 112};
}

// Adds up the panels' right edges in turn. With a bar 800 wide, x = 200 passes 64 and 128 and
// falls before 256, so the answer is panel 2.
std::optional<int> statusPanelAt(int x, int barWidth) {
  if (x < 0) return std::nullopt;
  int right = 0;
  auto widths = statusPanelWidths(barWidth);
  for (int i = 0; i < kStatusPanelCount; ++i) {
    right += widths[i];
    if (x < right) return i;
  }
  return std::nullopt;
}

int statusPanelCentre(int panel, int barWidth) {
  auto widths = statusPanelWidths(barWidth);
  int left = 0;
  for (int i = 0; i < panel && i < kStatusPanelCount; ++i) left += widths[i];
  return left + widths[std::clamp(panel, 0, kStatusPanelCount - 1)] / 2;
}

std::string formatZoomStatus(float percent) { return zoomPercentText(percent) + " %"; }

std::string formatAngleStatus(float degrees) {
  // -0.0 would print as "-0.0": an unturned view reads 0.0.
  double shown = degrees == 0.0f ? 0.0 : -double(degrees);
  // The shown angle is the view angle negated, so a view turned by 15 degrees reads -15.0 °.
  return formatText("%.1f %s", {shown, "°"});
}

std::string formatImageSizeStatus(int32_t width, int32_t height) {
  std::string times = resString(kResTimesSign);
  if (times.empty()) times = "×";
  return formatText("%d %s %d px", {int64_t(width), times, int64_t(height)});
}

std::string formatMemoryStatus(const std::string& label, uint64_t bytes) {
  constexpr double kKB = 1024.0, kMB = 1048576.0, kGB = 1073741824.0;
  double b = double(bytes);
  // The tests are strict, so exactly 1024 bytes still reads as "1024 Bytes", while 1536 reads as
  // "1.50 KB".
  if (b > kGB) return formatText("%s : %.2f GB", {label, b / kGB});
  if (b > kMB) return formatText("%s : %.2f MB", {label, b / kMB});
  if (b > kKB) return formatText("%s : %.2f KB", {label, b / kKB});
  return formatText("%s : %d Bytes", {label, int64_t(bytes)});
}

std::optional<int> zoomMenuEntryFor(double ratio) {
  for (size_t i = 0; i < kZoomMenuSteps.size(); ++i)
    if (std::fabs(kZoomMenuSteps[i].ratio() - ratio) < 0.0001) return int(i);
  return std::nullopt;
}

}  // namespace pg
