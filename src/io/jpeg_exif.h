#pragma once
// What a JPEG's EXIF block says about showing its picture: the orientation
// (1 as stored, 2-8 the seven mirrorings and quarter turns) and the
// resolution in dots per inch (0 when it names none), read through libexif;
// and the turning of a decoded plane into the orientation it is shown in.
#include <cstddef>
#include <cstdint>

#include "core/planes.h"

namespace pg {

struct SExifFacts {
  int orientation = 1;
  int32_t dpi = 0;
};

// The facts of an APP1 marker's data ("Exif\0\0" and its TIFF block); the
// defaults for anything else.
SExifFacts exifFactsOf(const uint8_t* app1, size_t size);

// The plane as shown for an EXIF orientation (2-8; others leave it): its
// pixels mirrored or turned, width and height swapped for 5-8. False when
// there is no memory for the turned plane.
[[nodiscard]] bool orientPlane(TMTC& plane, int orientation);

}  // namespace pg
