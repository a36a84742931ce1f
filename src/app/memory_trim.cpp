#include "app/memory_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/block_pool.h"
#include "core/kept_band.h"
#include "core/mem_utils.h"
#include "io/image_codecs.h"
#include "io/native_output_file.h"
#include "io/saved_block_cache.h"
#include "record/event_store.h"

namespace pg {

void releaseReusableMemory() {
  tilePool().releaseKeptBeyond(kReusableReserveBytes);
  releaseCachedSegments(size_t(kReusableReserveBytes));
  releaseKeptBlock();
  releaseKeptSlabsBeyond(kReusableReserveBytes);
  releaseKeptStages();
  releaseKeptFileBytes();
  releaseKeptBand();
#if defined(__GLIBC__)
  // Answers whether anything was given back; either way there is nothing
  // more to do.
  (void)malloc_trim(0);
#endif
}

}  // namespace pg
