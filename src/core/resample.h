#pragma once
// Drawing one 32-bit plane into another of a different size: a 4 x 4
// supersampled reduction, a box reduction over a target rectangle, a
// nearest-sample stretch between two rectangles and a nearest-sample rotation
// with scaling. All four bytes of a pixel (alpha included) are resampled, and
// source coordinates are clamped or tested so that nothing outside the source
// is ever read. Planes of either row order work (TTC is bottom-up).
//
// Every routine answers False and writes nothing when a plane holds no pixels
// or the target rectangle is empty after clipping.
#include <cstdint>

#include "core/planes.h"
#include "core/rect.h"

namespace pg {

class CBlockVMTC;

// The value of rotated pixels that fall outside the source: grey 128 in the
// three colour bytes, alpha 0.
inline constexpr uint32_t kRotateBackground = 0x00808080u;  // 8421504

// Fills the whole destination: each pixel is the mean of 16 source samples
// on a 4 x 4 grid inside its footprint (steps in 10-bit fixed point).
bool downsample4x4(const TMTC& src, TMTC& dst);
// The same from a tiled image.
bool downsample4x4(const CBlockVMTC& src, TMTC& dst);

// Box reduction of the destination rectangle (x, y, w, h): each pixel is the
// mean of the (kx+1) x (ky+1) source pixels from its footprint's top-left,
// kx and ky being the whole source pixels per destination pixel.
bool downsampleRect4x4(const TMTC& src, TMTC& dst, int32_t x, int32_t y, int32_t w, int32_t h);

// Nearest-sample copy of srcRect onto dstRect (each clipped to its plane).
// Destination rows past the end of the source are copies of the last row
// written.
[[nodiscard]] bool stretchCopyRect(TMTC& dst, const TMTC& src, SRectXYWH dstRect, SRectXYWH srcRect);

// Nearest-sample rotation (angle in radians) and scaling about the source
// point centre, which lands on the destination's centre. Pixels whose source
// position is outside the source get kRotateBackground. With mirror, each row
// is also copied to the same place in mirror (clipped to it) as soon as it is
// written: a window's back buffer painted in the pass that fills its view
// buffer, instead of a second pass that reads the whole buffer back.
[[nodiscard]] bool rotateScaleInto(const TMTC& src, TMTC& dst, TPoint centre, float scale, float angle, TRect dstRect,
                                   TMTC* mirror = nullptr);

// The same from a tiled image: the pixels a plane holding that image's
// pixels would give.
[[nodiscard]] bool rotateScaleInto(const CBlockVMTC& src, TMTC& dst, TPoint centre, float scale, float angle,
                                   TRect dstRect, TMTC* mirror = nullptr);

// A rotateScaleInto that reads every k-th pixel of every k-th row, upright:
// k whole (at least 2), phase the first column and row it reads (0 <= phase
// < k). The pixel (i, j) of a plane holding the source pixels (phase.X + k i,
// phase.Y + k j) lands where rotateScaleInto(plane, dst, centre, 1, 0,
// dstRect) puts it, with the same background outside.
struct SWholeStepSampling {
  int32_t k = 0;
  TPoint phase;
  TPoint centre;  // the centre to give the plane's rotateScaleInto
};
// The sampling of rotateScaleInto(src, dst, centre, scale, angle, dstRect)
// when it is such a one and none of its positions saturates; false
// otherwise (then only the source itself gives its pixels).
[[nodiscard]] bool wholeStepSampling(const TMTC& dst, TPoint centre, float scale, float angle, TRect dstRect,
                                     SWholeStepSampling& out);

// rotateScaleInto over the whole destination.
[[nodiscard]] bool rotateScaleAll(const TMTC& src, TMTC& dst, TPoint centre, float scale, float angle,
                                  TMTC* mirror = nullptr);

// The plain, literal forms of the routines above: one sample, one clamp or
// test at a time. The fast forms are checked against them.
namespace reference {
bool downsample4x4(const TMTC& src, TMTC& dst);
bool downsampleRect4x4(const TMTC& src, TMTC& dst, int32_t x, int32_t y, int32_t w, int32_t h);
[[nodiscard]] bool stretchCopyRect(TMTC& dst, const TMTC& src, SRectXYWH dstRect, SRectXYWH srcRect);
[[nodiscard]] bool rotateScaleInto(const TMTC& src, TMTC& dst, TPoint centre, float scale, float angle, TRect dstRect);
}  // namespace reference

}  // namespace pg
