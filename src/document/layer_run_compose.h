#pragma once
// A run of Normal layers composed into one transparent image at a precision
// above a byte, rounded once at the end.
//
// Composing partly transparent layers into a transparent image a byte at a
// time rounds each pixel once more per layer than the canvas, which composes
// them onto the opaque paper, does; over a few layers the merged picture
// drifts from the one shown by several steps. Composed here in floating
// point and rounded once, the merged layer shown over any paper stays within
// two steps a channel of the layers shown one by one. The canvas rounds each
// mix down, by half a step on the mean: the merged colour takes the same off,
// so that many layers do not add up to more.
#include <cstdint>
#include <vector>

#include "core/rect.h"

namespace pg {

class CLayerData;
class TMTC;

// A layer of the run and the opacity it is composed with.
struct SRunLayer {
  CLayerData* layer = nullptr;
  uint32_t opacity = 0;
};

// Whether the layer composes as this run does: Normal, without dissolve.
bool composesAsNormalRun(const CLayerData& layer);

// The layers, bottom first, composed over transparent white into the plane,
// whose pixel (0, 0) lies at document point `origin`. Each layer's coverage
// of a pixel is the canvas's (its opacity times the pixel's alpha, a byte).
// The same pixels on any number of threads. False when the working rows
// cannot be had (memory); the plane is then as it was.
// Mixed a row at a time from the layers' tiles, in double lanes at the row
// kernels' level (layer_run_rows.h).
[[nodiscard]] bool composeNormalRun(TMTC& plane, const std::vector<SRunLayer>& layers, TPoint origin);
// The same pixels a pixel at a time, each layer's band copied out of its
// tiles first: the reference the fast path is held to.
[[nodiscard]] bool composeNormalRunReference(TMTC& plane, const std::vector<SRunLayer>& layers, TPoint origin);

}  // namespace pg
