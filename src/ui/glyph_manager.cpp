/*
 * Turns the glyph sheet into tinted images and keeps one manager for the whole process. The
 * constructor reads each glyph's 24-row band of the sheet once and writes three images from it,
 * one per look. For each pixel the green byte picks a point between the look's face and symbol
 * colours, and the red byte becomes the alpha. glyph() only looks up the stored images.
 * createGlyphManager gets a sheet, from CGlyphSheetAhead when one is given or else by drawing it,
 * and replaces the static manager; glyphManager returns nullptr until then.
 */
#include "ui/glyph_manager.h"

#include <algorithm>

#include "ui/glyph_artwork.h"
#include "ui/glyph_sheet_ahead.h"

namespace pg {

// Active uses the highlight pair and disabled uses btnFace/grayText; any other state, normal
// included, falls to the window pair.
void glyphLookColors(const TUiSysColors& c, uint8_t state, TUiColor& face, TUiColor& symbol) {
  switch (state) {
    case kGlyphActive:
      face = c.highlightText;
      symbol = c.highlight;
      break;
    case kGlyphDisabled:
      face = c.btnFace;
      symbol = c.grayText;
      break;
    default:
      face = c.window;
      symbol = c.windowText;
      break;
  }
}

TPgGlyphManager::TPgGlyphManager(const TMTC& sheet, const TUiSysColors& colors)
    : blank_(kGlyphSize, kGlyphSize, uiClear) {
  // The colours are worked out once, indexed by look, rather than once per pixel.
  TUiColor face[3], symbol[3];
  for (uint8_t s = 0; s < 3; ++s) glyphLookColors(colors, s, face[s], symbol[s]);
  const bool haveSheet = hasPixels(sheet);
  // Only the first 24 columns are read. A narrower sheet leaves the right-hand columns of each
  // image clear.
  const int32_t columns = haveSheet ? std::min(sheet.Width, kGlyphSize) : 0;
  for (int32_t type = 0; type < kGlyphTypeCount; ++type) {
    for (uint8_t s = 0; s < 3; ++s)
      images_[static_cast<size_t>(type * 3 + s)] = std::make_unique<TMemoryGraphic>(kGlyphSize, kGlyphSize, uiClear);
    const int32_t top = type * kGlyphSize;
    if (!haveSheet || top >= sheet.Height) continue;
    // The last band may be short: a sheet 30 rows high gives glyph 1 (top 24) only 6 rows.
    const int32_t rows = std::min(kGlyphSize, sheet.Height - top);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < columns; ++x) {
        const uint32_t px = sheet.getPixel(x, top + y);
        // Green 255 gives f = 0 and green 0 gives f = 1; green 128 gives 127/255, about 0.498.
        const float f = static_cast<float>(255 - uiGreen(px)) / 255.0f;
        const uint8_t alpha = uiRed(px);
        for (uint8_t s = 0; s < 3; ++s) {
          TMemoryGraphic& img = *images_[static_cast<size_t>(type * 3 + s)];
          if (!img.isValid()) continue;
          const TUiColor tinted = lerpColor(face[s], symbol[s], f);
          img.setPixel(x, y, uiWithAlpha(tinted, alpha));
        }
      }
  }
}

const TMemoryGraphic& TPgGlyphManager::glyph(uint32_t type, uint32_t state) const {
  const uint32_t t = type % 128, s = state % 128;
  // Images are stored at type * 3 + look, so type 2 in the disabled look sits at index 8.
  if (t >= static_cast<uint32_t>(kGlyphTypeCount) || s >= 3) return blank_;
  const auto& img = images_[t * 3 + s];
  return img ? *img : blank_;
}

namespace {

// A function-local static is made on first call, so it does not depend on the order of global
// constructors.
std::unique_ptr<TPgGlyphManager>& processGlyphs() {
  static std::unique_ptr<TPgGlyphManager> manager;
  return manager;
}

}  // namespace

TPgGlyphManager* glyphManager() { return processGlyphs().get(); }

TPgGlyphManager& createGlyphManager(const TUiSysColors& colors, CGlyphSheetAhead* ahead) {
  TMTC sheet;
  // Without the sheet the glyphs are blank, never missing.
  (void)(ahead ? ahead->take(sheet) : buildGlyphSheet(sheet));
  // Assigning destroys any earlier manager, so references that glyph() returned from it no longer
  // point to live images.
  processGlyphs() = std::make_unique<TPgGlyphManager>(sheet, colors);
  return *processGlyphs();
}

void resetGlyphManager() { processGlyphs().reset(); }

}  // namespace pg
