/*
 * Turns a replay's end kind, elapsed time and step count into the report's texts, and places each
 * thumbnail in the two-row index. Outcomes above 2 always read as the error outcome, both when
 * mapped from an end kind and when the resource text is chosen.
 */
#include "replay/replay_report.h"

#include "platform/message_service.h"
#include "platform/string_table.h"

namespace pg {

uint8_t reportOutcomeOfEndKind(uint8_t endKind) {
  switch (endKind) {
    case 0: return 0;
    case 1: return 1;
    default: return 2;
  }
}

// Peels off whole units from the largest down: 3725045 ms gives 1 h (leaving 125045), 2 min
// (leaving 5045), 5 s and 45 ms.
SHms msToHMS(uint32_t ms) {
  SHms t;
  t.hours = ms / 3600000;
  ms -= t.hours * 3600000;
  t.minutes = ms / 60000;
  ms -= t.minutes * 60000;
  t.seconds = ms / 1000;
  t.milliseconds = ms - t.seconds * 1000;
  return t;
}

std::string reportStateText(uint8_t outcome) { return resString(kResReportFinished + (outcome <= 2 ? outcome : 2)); }

std::string reportTimeText(uint32_t ms) {
  const SHms t = msToHMS(ms);
  std::string text = formatText("%d %s %3.3d", {t.seconds, resString(kResReportSeconds), t.milliseconds});
  if (t.minutes != 0) text = formatText("%d %s ", {t.minutes, resString(kResReportMinutes)}) + text;
  if (t.hours != 0) text = formatText("%d %s ", {t.hours, resString(kResReportHours)}) + text;
  return text;
}

std::string reportStepText(uint32_t steps) { return formatRes(kResReportSteps, {steps}); }

TPoint reportCellOrigin(int32_t row, int32_t column, int32_t w, int32_t h) {
  // Cells are 102 px apart from a 4 px margin, each image centred in a 97 px square: an 80 x 60
  // image at row 1, column 2 starts at (8 + 204 + 4, 18 + 102 + 4) = (216, 124).
  return TPoint{(97 - w) / 2 + 102 * column + 4, (97 - h) / 2 + 102 * row + 4};
}

}  // namespace pg
