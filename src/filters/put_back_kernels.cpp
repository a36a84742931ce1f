#include "filters/put_back_kernels.h"

#include "filters/blur_filters.h"
#include "filters/cloud_filters.h"
#include "filters/distort_filters.h"
#include "filters/lighting_filter.h"
#include "filters/median_filter.h"
#include "filters/stylize_filters.h"

namespace pg {

bool kernelPutsBackAsItWrites(FilterKernel kernel) {
  // Plasma's colours come from its noise planes, its writes read the pixel
  // they write. Not the motion and zoom blurs: their passes write into the
  // work image and put it back only after their last walk.
  for (const FilterKernel k :
       {&blurBoxKernel, &blurKernel, &blurMoreBoxKernel, &blurMoreKernel, &sharpenKernel, &sharpenMoreKernel,
        &sharpenCustomKernel, &medianKernel, &twirl4Kernel, &polar4Kernel, &wave4KernelType0, &wave4KernelType1,
        &wave4Kernel, &colorHalftoneKernel, &lightingKernel, &embossKernel, &plasmaKernel})
    if (kernel == k) return true;
  return false;
}

}  // namespace pg
