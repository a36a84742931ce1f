#pragma once
// The one way a zoom percentage is written for the user (the status bar,
// the navigator's field, the zoom pop-up): one decimal, a half rounded away
// from zero, so that every place shows the same figure for one view.
#include <string>

namespace pg {

// "6.3" for 6.25, "33.3" for 33.333..., "1600.0" for 1600.
[[nodiscard]] std::string zoomPercentText(double percent);

}  // namespace pg
