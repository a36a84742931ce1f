/*
 * Reads the orientation and the horizontal resolution from an EXIF APP1 block through libexif, and
 * turns a plane to the orientation that EXIF names. orientPlane builds the turned picture in a
 * second plane, then resizes the original and copies it back.
 */
#include "io/jpeg_exif.h"

#include <libexif/exif-data.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace pg {
namespace {

struct ExifUnref {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};

constexpr int kInchUnit = 2, kCentimetreUnit = 3;

}  // namespace

SExifFacts exifFactsOf(const uint8_t* app1, size_t size) {
  SExifFacts facts;
  // Besides the six-byte "Exif\0\0" tag, at least eight more bytes are needed for a TIFF header.
  if (app1 == nullptr || size < 6 + 8 || std::memcmp(app1, "Exif\0\0", 6) != 0) return facts;
  std::unique_ptr<ExifData, ExifUnref> data(exif_data_new());
  if (!data) return facts;
  // The library fills in a missing resolution as 72 dots per inch and a
  // missing unit as inches: the values a picture without them opens with
  // anyway, so what it adds changes nothing read here.
  exif_data_load_data(data.get(), app1, static_cast<unsigned int>(size));
  const ExifByteOrder order = exif_data_get_byte_order(data.get());
  ExifContent* ifd0 = data->ifd[EXIF_IFD_0];
  if (ifd0 == nullptr) return facts;
  if (ExifEntry* e = exif_content_get_entry(ifd0, EXIF_TAG_ORIENTATION);
      e != nullptr && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->size >= 2) {
    const int v = exif_get_short(e->data, order);
    // Values outside 1..8 leave the orientation as it was.
    if (v >= 1 && v <= 8) facts.orientation = v;
  }
  ExifEntry* res = exif_content_get_entry(ifd0, EXIF_TAG_X_RESOLUTION);
  ExifEntry* unit = exif_content_get_entry(ifd0, EXIF_TAG_RESOLUTION_UNIT);
  if (res != nullptr && res->format == EXIF_FORMAT_RATIONAL && res->components >= 1 && res->size >= 8) {
    const ExifRational r = exif_get_rational(res->data, order);
    int u = kInchUnit;  // the unit EXIF takes when none is named
    // A unit entry that is not a SHORT is ignored, so inches stay in force.
    if (unit != nullptr && unit->format == EXIF_FORMAT_SHORT && unit->size >= 2) u = exif_get_short(unit->data, order);
    // A zero denominator or an unknown unit gives no dpi. For example, 300/1 in centimetres gives
    // 762 dpi, and 118/1 in centimetres gives 299.72, rounded to 300.
    if (r.denominator != 0 && (u == kInchUnit || u == kCentimetreUnit)) {
      double dpi = static_cast<double>(r.numerator) / r.denominator;
      if (u == kCentimetreUnit) dpi *= 2.54;
      if (dpi >= 1 && dpi <= 65535) facts.dpi = static_cast<int32_t>(std::lround(dpi));
    }
  }
  return facts;
}

bool orientPlane(TMTC& plane, int orientation) {
  if (orientation < 2 || orientation > 8 || !isPlaneReady(&plane)) return true;
  const int32_t w = plane.Width, h = plane.Height;
  // Orientations 5..8 swap width and height, so a 4 x 3 plane becomes 3 x 4.
  const bool swap = orientation >= 5;
  TMTC shown(swap ? h : w, swap ? w : h);
  if (!isPlaneReady(&shown)) return false;
  for (int32_t y = 0; y < shown.Height; ++y) {
    uint32_t* dst = shown.pixelAt(0, y);
    for (int32_t x = 0; x < shown.Width; ++x) {
      int32_t sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        // For orientation 6 with w 4 and h 3, shown pixel (0, 0) is taken from source (0, 2).
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        default: sx = w - 1 - y, sy = x; break;  // 8
      }
      dst[x] = *plane.pixelAt(sx, sy);
    }
  }
  // Gives false if the resize or the copy back fails.
  return plane.Resize(shown.Width, shown.Height) && plane.copyPixelsFrom(shown);
}

}  // namespace pg
