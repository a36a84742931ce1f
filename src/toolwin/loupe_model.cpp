/*
 * Implements the loupe's menu and its magnified picture. CLoupeModel holds the magnification and
 * the centre-line switch, and answers menu clicks, check marks and enabled states by looking items
 * up by name in loupeMenuItems. fillLoupePicture maps each picture pixel back to an image pixel
 * around the pointer, using one template for both image sources. Pixels outside the image get the
 * ground colour. Pixels inside are made opaque or flattened according to the background mode.
 */
#include "toolwin/loupe_model.h"

#include <algorithm>
#include <cmath>

#include "core/planes.h"
#include "document/paper_compose.h"
#include "document/picture_reader.h"
#include "ui/memory_graphic.h"

namespace pg {

namespace {

constexpr std::string_view kCentreLines = "MenuLoupeC";
constexpr std::string_view kKeepPosition = "MenuLoupeF";

// A linear search by name; an unknown name gives nullptr, which every caller treats as "no such
// item".
const SLoupeMenuItem* findItem(std::string_view name) {
  for (const SLoupeMenuItem& item : loupeMenuItems())
    if (item.name == name) return &item;
  return nullptr;
}

// The image pixel a picture offset lands on: the pointer's own pixel plus
// the offset scaled down, rounded towards minus infinity so that at 200 %
// every source pixel covers exactly two picture pixels on each axis.
int64_t sourceOf(int64_t pointerPixel, int32_t offset, double magnification) {
  // Example at magnification 0.5: offsets -2, -1, 0 and 1 give floor(-1), floor(-0.5), floor(0)
  // and floor(0.5), that is -1, -1, 0 and 0.
  return pointerPixel + static_cast<int64_t>(std::floor(offset * magnification));
}

}  // namespace

const std::array<SLoupeMenuItem, 6>& loupeMenuItems() {
  static const std::array<SLoupeMenuItem, 6> kItems = {{
      {"MenuLoupe1", 0, "&100%", 1.0f},
      {"MenuLoupe2", 0, "&200%", 0.5f},
      {"MenuLoupe4", 0, "&400%", 0.25f},
      {"MenuLoupe8", 0, "&800%", 0.125f},
      {kCentreLines, kResLoupeCentreLines, "", 0.0f},
      {kKeepPosition, kResLoupeKeepPosition, "", 0.0f},
  }};
  return kItems;
}

bool CLoupeModel::menuClick(std::string_view name) {
  const SLoupeMenuItem* item = findItem(name);
  if (!item) return false;
  // Choosing the magnification already set reports no change.
  if (item->magnification > 0.0f) {
    if (item->magnification == magnification_) return false;
    magnification_ = item->magnification;
    return true;
  }
  if (name == kCentreLines) {
    grid_ = !grid_;
    return true;
  }
  // The keep-position item, and any other item without a magnification, changes nothing.
  return false;
}

bool CLoupeModel::itemChecked(std::string_view name) const {
  const SLoupeMenuItem* item = findItem(name);
  if (!item) return false;
  // Exactly one magnification item is checked, the one equal to the current value. Otherwise only
  // the centre-lines item can be checked.
  if (item->magnification > 0.0f) return item->magnification == magnification_;
  return name == kCentreLines && grid_;
}

bool CLoupeModel::itemEnabled(std::string_view name) const {
  // Keeping the position while drawing is a switch the loupe does not have.
  return findItem(name) != nullptr && name != kKeepPosition;
}

namespace {

// The loupe over any picture answering size() and pixelOf(x, y).
template <class PixelOf>
void fillLoupeFrom(SSize imageSize, const PixelOf& pixelAt, TPointF centre, float magnification, TMemoryGraphic& picture,
                   uint8_t background) {
  if (!picture.isValid()) return;
  const int32_t w = picture.width(), h = picture.height();
  // An empty image, or a non-finite centre, makes every picture pixel the ground.
  const bool haveImage = imageSize.W > 0 && imageSize.H > 0 && std::isfinite(centre.X) && std::isfinite(centre.Y);
  // A non-finite, zero or negative magnification falls back to 1.0, one source pixel per picture
  // pixel.
  const double mag = std::isfinite(magnification) && magnification > 0.0f ? magnification : 1.0;
  // Far outside any image the pointer's pixel is clamped; the picture is
  // then all ground anyway.
  const auto pixelOf = [](float v) {
    // The clamp keeps the cast to int64_t defined for huge coordinates. Adding 0.5 before the
    // floor picks the nearest pixel: 3.5 gives 4, and 3.4 gives 3.
    return static_cast<int64_t>(std::floor(std::clamp(static_cast<double>(v), -1e9, 1e9) + 0.5));
  };
  const int64_t px = haveImage ? pixelOf(centre.X) : 0, py = haveImage ? pixelOf(centre.Y) : 0;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = picture.scanLine(y);
    // The picture's centre sits at width / 2 and height / 2: in a picture 5 pixels wide, column 2
    // has offset 0 and shows the pointer's pixel.
    const int64_t sy = sourceOf(py, y - h / 2, mag);
    // Worked out once per row, so a row above or below the image fills with ground without
    // sampling.
    const bool rowInside = haveImage && sy >= 0 && sy < imageSize.H;
    for (int32_t x = 0; x < w; ++x) {
      const int64_t sx = sourceOf(px, x - w / 2, mag);
      if (!rowInside || sx < 0 || sx >= imageSize.W) {
        row[x] = kLoupeGround;
        continue;
      }
      const int32_t ix = static_cast<int32_t>(sx), iy = static_cast<int32_t>(sy);
      const uint32_t p = pixelAt(ix, iy);
      row[x] = background == 1   ? p | 0xFF000000u
               : background == 2 ? flattenPixel(p, checkColorAt(ix, iy))
                                 : flattenPixel(p, 0xFFFFFFu);
    }
  }
}

}  // namespace

void fillLoupePicture(const TMTC& image, TPointF centre, float magnification, TMemoryGraphic& picture,
                      uint8_t background) {
  // An image without pixels is treated as empty, so the picture is all ground.
  const SSize size = hasPixels(image) ? image.size() : SSize{0, 0};
  fillLoupeFrom(size, [&image](int32_t x, int32_t y) { return image.getPixel(x, y); }, centre, magnification, picture,
                background);
}

void fillLoupePicture(const CPictureReader& image, TPointF centre, float magnification, TMemoryGraphic& picture,
                      uint8_t background) {
  // A reader that is not ready is treated as an empty image.
  const SSize size = image.ready() ? image.size() : SSize{0, 0};
  fillLoupeFrom(size, [&image](int32_t x, int32_t y) { return image.pixel(x, y); }, centre, magnification, picture,
                background);
}

}  // namespace pg
