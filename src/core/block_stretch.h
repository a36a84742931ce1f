#pragma once
// The 16-sample box stretch of tiled images (stretchBySixteenSamples,
// core/block_pixels.h) beyond what the images' own stretchFrom offers: into
// the top left of a larger image, and the plain pixel-by-pixel form the
// tests hold the stretch to.
#include "core/block_image.h"
#include "core/rect.h"

namespace pg {

// src resampled into extent (from the top left) of dst, the pixels of dst
// beyond it left as they were, then compacted; as CBlockVMTC::stretchFrom
// otherwise (stopped: asks between spans of rows).
[[nodiscard]] bool stretchIntoExtent(CBlockVMTC& dst, const CBlockVMTC& src, SSize extent, bool* stopped = nullptr);

// The plain forms: every tile committed, every pixel sampled one at a time.
[[nodiscard]] bool stretchFromReference(CBlockVMTC& dst, const CBlockVMTC& src);
[[nodiscard]] bool stretchFromReference(CBlockVCH& dst, const CBlockVCH& src);

}  // namespace pg
