// The document's side of its view: the preferences the view reads, the view
// angle and the window caption. The view state itself is CViewState
// (view_state.cpp); the mapping and the outline's view are in
// view_mapping.cpp, the grid and the background display in doc_compose.cpp.
#include "document/paper_view.h"

#include <cmath>
#include <numbers>

#include "core/det_math.h"

namespace pg {

// ---- helpers -------------------------------------------------------------------------------

SViewAngle normalizeViewAngle(float degrees) {
  SViewAngle a;
  if (!std::isfinite(degrees)) return a;
  // fmod is exact, and brings even a huge angle into one turn at once.
  double d = std::fmod(static_cast<double>(degrees), 360.0);
  if (d > 0.0) d -= 360.0;
  if (d <= -360.0) d += 360.0;
  if (d == 0.0) d = 0.0;  // no negative zero
  a.degrees = static_cast<float>(d);
  a.radians = static_cast<float>(static_cast<double>(a.degrees) * std::numbers::pi / 180.0);
  if (a.degrees == 0.0f) {
    a.sine = 0.0f;
    a.cosine = 1.0f;
  } else if (a.degrees == -90.0f) {
    a.sine = -1.0f;
    a.cosine = 0.0f;
  } else if (a.degrees == -180.0f) {
    a.sine = 0.0f;
    a.cosine = -1.0f;
  } else if (a.degrees == -270.0f) {
    a.sine = 1.0f;
    a.cosine = 0.0f;
  } else {
    a.sine = dmath::sin(a.radians);
    a.cosine = dmath::cos(a.radians);
  }
  return a;
}

std::string captionOfName(const std::string& name, bool fullPath) {
  if (fullPath) return name;
  // Names of old files carry backslashes and drive colons, ours slashes.
  const size_t cut = name.find_last_of("\\:/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace pg
