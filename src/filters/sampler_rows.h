#pragma once
// The clamp-edge bilinear samplers and the inline point sampler (samplers.h)
// over a row of points at once:
// eight points a step, their taps gathered from the plane, with the bytes of
// a point at a time. The distortions that find a row's source points first
// (twirl, polar coordinates, the zoom blur's passes) sample them here, and
// the floor its texture's wrapped points.
#include <cstdint>

#include "core/planes.h"
#include "core/rect.h"

namespace pg {

// The widest form the rows may use: 0 none (every point through the inline
// samplers), 1 the same, 2 and 3 the AVX2 gathers where the processor has
// them (there is no wider form). Answers the previous value (tests run every
// level).
int setSamplerRowLevel(int level);
[[nodiscard]] int samplerRowLevel();

// Where the rows read pixels: pixel (x, y) of cover lies at bits +
// rowOffsets[y - cover.Top] + 4 (x - cover.Left). An empty cover reads
// nothing.
struct SGatherPlane {
  const uint8_t* bits = nullptr;
  const int32_t* rowOffsets = nullptr;
  TRect cover{};
};

// The plane's pixels as the cover placed with its corner at (left, top);
// an empty cover for a plane without pixels or of 2 GB or more (the
// gathers' offsets are 32-bit).
[[nodiscard]] SGatherPlane gatherPlaneOf(const TMTC& plane, int32_t left = 0, int32_t top = 0);

// bilinearClampEdgeFetch<Sat> over a w x h image (w, h >= 1) whose pixels the
// plane holds, at the points (xs[i], ys[i]), i < n: out[i] and done[i] = 1
// for the points whose four taps lie in the cover, taken eight at a time;
// done[i] = 0 for the rest (the tail, points reaching past the cover, every
// point below level 2), which the caller samples itself.
void bilinearClampEdgeRow(const SGatherPlane& plane, int32_t w, int32_t h, bool sat, const int32_t* xs,
                          const int32_t* ys, int32_t n, uint32_t* out, uint8_t* done);
// bilinearPairClampEdgeFetch<Sat> the same way at the point pairs (x1[i],
// y1[i]) and (x2[i], y2[i]): all eight taps in the cover.
void bilinearPairClampEdgeRow(const SGatherPlane& plane, int32_t w, int32_t h, bool sat, const int32_t* x1,
                              const int32_t* y1, const int32_t* x2, const int32_t* y2, int32_t n, uint32_t* out,
                              uint8_t* done);

// bilinearWrapWithinOf<Sat> (samplers.h) over the top-left w x h of a plane
// gathered at (0, 0) (1 <= w, h, within its cover) at the points (xs[i],
// ys[i]): out[i] and done[i] = 1 for the points, taken eight at a time,
// that lie inside the image (0 <= x < w * 65536, likewise y); done[i] = 0 for
// the rest, as above.
void bilinearWrapWithinRow(const SGatherPlane& plane, int32_t w, int32_t h, bool sat, const int32_t* xs,
                           const int32_t* ys, int32_t n, uint32_t* out, uint8_t* done);

// samplePointEdgeOf (samplers.h) over a plane gathered at (0, 0) with the
// 16.16 bounds: out[i] and done[i] = 1 for the points, taken eight at a
// time, whose one-pixel box lies inside the bounds and the plane (those that
// need no resampler); done[i] = 0 for the rest, as above.
void samplePointEdgeRow(const SGatherPlane& plane, const TRect& bounds, const int32_t* xs, const int32_t* ys,
                        int32_t n, uint32_t* out, uint8_t* done);

}  // namespace pg
