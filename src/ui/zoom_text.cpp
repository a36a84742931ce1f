#include "ui/zoom_text.h"

#include <cmath>
#include <cstdio>

namespace pg {

std::string zoomPercentText(double percent) {
  if (!std::isfinite(percent)) return "0.0";
  // The exact decimal digits of the value, then rounded by hand: printf
  // itself rounds an exact half to even (6.25 to 6.2), the spin box of the
  // navigator away from zero (6.3).
  char exact[400];
  const int n = std::snprintf(exact, sizeof exact, "%.60f", std::fabs(percent));
  if (n <= 0 || size_t(n) >= sizeof exact) return "0.0";
  std::string digits(exact, size_t(n));
  const size_t point = digits.find('.');
  std::string kept = digits.substr(0, point + 2);  // one decimal
  const bool up = point + 2 < digits.size() && digits[point + 2] >= '5';
  if (up) {
    // Carry from the last digit leftwards over the point.
    size_t i = kept.size();
    while (i-- > 0) {
      if (kept[i] == '.') continue;
      if (kept[i] != '9') {
        ++kept[i];
        break;
      }
      kept[i] = '0';
      if (i == 0) kept.insert(kept.begin(), '1');
    }
  }
  const bool zero = kept.find_first_not_of("0.") == std::string::npos;
  return (percent < 0 && !zero ? "-" : "") + kept;
}

}  // namespace pg
