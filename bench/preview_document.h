#pragma once
// The document the canvas-preview benchmarks filter: one opaque 4000 x 3000
// layer of seeded noise in a window whose view shows 1920 x 1080 of it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/block_image.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "document/paper_view.h"

namespace pg::bench {

inline constexpr int32_t kDocW = 4000, kDocH = 3000;
inline constexpr int32_t kViewW = 1920, kViewH = 1080;
// The part of the layer the window shows.
inline constexpr TRect kVisible{1000, 1000, 1000 + kViewW, 1000 + kViewH};

// The layer's pixel (x, y): the generator's state after the pixels before it.
class CPreviewNoise {
 public:
  uint32_t next() {
    s_ = s_ * 1664525u + 1013904223u;
    return 0xFF000000u | (s_ >> 8);
  }

 private:
  uint32_t s_ = 7;
};

class CBenchSurface final : public IViewSurface {
 public:
  CBenchSurface() : buffer(kViewW, kViewH) {}
  SSize clientSize() const override { return buffer.size(); }
  TMTC* backBuffer() override { return &buffer; }
  void presentRect(const TRect&) override {}
  void updateNow() override {}
  TMTC buffer;
};

struct SPreviewDocument {
  TPaper doc{nullptr};
  CBenchSurface surface;
  TFlowImage flow{&doc};
  int32_t layer = -1;

  SPreviewDocument() {
    (void)doc.setSize(nullptr, kDocW, kDocH);  // a small document: fails only without memory
    doc.setViewSurface(&surface);
    doc.setFlowImage(&flow);
    layer = CLayerOps(doc).insertLayer(0, kDocW, kDocH, true, 255, 0);
    CBlockVMTC& img = *doc.getLayer(layer)->image;
    CPreviewNoise noise;
    for (int32_t y = 0; y < kDocH; ++y)
      for (int32_t x = 0; x < kDocW; ++x) benchmark::DoNotOptimize(img.setPixel(x, y, noise.next()));
  }
};

inline SPreviewDocument& previewDocument() {
  static SPreviewDocument d;
  return d;
}

}  // namespace pg::bench
