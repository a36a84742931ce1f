/*
 * Copies the text tool's settings between the profile's "font" fields and an STextToolSettings,
 * field by field in both directions; only load() changes values on the way, turning stored numbers
 * the tool cannot take into usable ones.
 */
#include "app/profile_text_settings.h"

#include <algorithm>

#include "app/app_profile.h"

namespace pg {

STextToolSettings CProfileTextSettings::load() const {
  STextToolSettings s;
  s.faceName = profile_.face;
  // A negative stored point size reads as 0.
  s.size = std::max(0, profile_.point);
  // The charset is clamped into a byte, and the next line then replaces any negative value; for
  // example, -1 clamps to 0 and then becomes the default charset of a fresh STextToolSettings.
  s.charSet = uint8_t(std::clamp(profile_.charset, 0, 255));
  if (profile_.charset < 0) s.charSet = STextToolSettings{}.charSet;
  s.charSpacing = profile_.spacing;
  s.lineSpacing = profile_.leading;
  s.italic = profile_.italic;
  s.bold = profile_.bold;
  s.vertical = profile_.vertical;
  s.useFont = profile_.useFont;
  s.preview = profile_.usePreview;
  s.text = profile_.fontText;
  s.left = profile_.fontDlgX;
  s.top = profile_.fontDlgY;
  s.width = profile_.fontDlgW;
  s.height = profile_.fontDlgH;
  return s;
}

// Every field is written back as the tool holds it, without load()'s clamping.
void CProfileTextSettings::save(const STextToolSettings& s) {
  profile_.face = s.faceName;
  profile_.point = s.size;
  profile_.charset = s.charSet;
  profile_.spacing = s.charSpacing;
  profile_.leading = s.lineSpacing;
  profile_.italic = s.italic;
  profile_.bold = s.bold;
  profile_.vertical = s.vertical;
  profile_.useFont = s.useFont;
  profile_.usePreview = s.preview;
  profile_.fontText = s.text;
  profile_.fontDlgX = s.left;
  profile_.fontDlgY = s.top;
  profile_.fontDlgW = s.width;
  profile_.fontDlgH = s.height;
}

}  // namespace pg
