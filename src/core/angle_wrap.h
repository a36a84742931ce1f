#pragma once
// An angle in degrees wrapped into -180..180 (180 itself becomes -180): the
// rotation dials, the nib editor and the lighting panes bring the angles of
// their drags into this one range.
#include <cmath>

namespace pg {

// Computed in the angle's own type; an angle that is not finite gives 0.
template <class T>
T wrapDegrees180(T degrees) {
  if (!std::isfinite(degrees)) return T(0);
  T r = std::fmod(degrees + T(180), T(360));
  if (r < T(0)) r += T(360);
  return r - T(180);
}

}  // namespace pg
