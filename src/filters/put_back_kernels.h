#pragma once
// The kernels that put a preview's stale pixels back as they write
// (SFlt4Context::stale): each computes its pixels from the work image or the
// unfiltered copy alone, never from the layer, and writes the layer through
// the band walk alone (filterRowsInBands and what is built on it), so the
// walk can put a stale span back right before it writes the span.
#include "filters/kernel_context.h"

namespace pg {

[[nodiscard]] bool kernelPutsBackAsItWrites(FilterKernel kernel);

}  // namespace pg
