// Document operations on a 4000 x 3000 picture: seed fill and magic wand,
// selection expand and contract against the plain form, colour range, layer
// rotate, image scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "brush/stroke_settings.h"
#include "core/block_image.h"
#include "core/block_stretch.h"
#include "core/plane_ops.h"
#include "core/stop_check.h"
#include "document/color_range.h"
#include "document/doc_compose.h"
#include "document/layer_fill.h"
#include "document/flow_image.h"
#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/seed_fill.h"
#include "document/selection_morph.h"

namespace pg {
namespace {

constexpr int32_t kW = 4000;
constexpr int32_t kH = 3000;

// A maze: walls every 8 pixels with gaps, one large winding region.
void maze(TMTC& img) {
  fill(img, 0xFFFFFFFF);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const bool wall = (y % 8 == 0 && (x / 8 + y / 8) % 5 != 0) || (x % 8 == 0 && (x / 8 * 3 + y / 8) % 7 == 0);
      if (wall) *img.pixelAt(x, y) = 0xFF000000;
    }
}

void BM_SeedFillMaze(benchmark::State& state) {
  TMTC img(kW, kH);
  maze(img);
  TChannel out(kW, kH);
  for (auto _ : state) {
    fill(out, 0);
    CSeedFillTC f(1 << 20, img, out, TRect{0, 0, kW, kH});
    benchmark::DoNotOptimize(f.fill({1, 1}, 10));
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SeedFillMaze)->Unit(benchmark::kMillisecond);

void BM_MagicWandTiled(benchmark::State& state) {
  TMTC img(kW, kH);
  maze(img);
  CBlockVMTC tiles(kW, kH);
  benchmark::DoNotOptimize(tiles.copyFromPlane(img, 0, 0, 255));
  TChannel out(kW, kH);
  for (auto _ : state) {
    fill(out, 0);
    CSeedFillWithAlpha f(1 << 20, tiles, out, TRect{0, 0, kW, kH});
    benchmark::DoNotOptimize(f.fill({1, 1}, 800));
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MagicWandTiled)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> blobs() {
  std::vector<uint8_t> px(size_t(kW) * kH, 0);
  for (int32_t y = 500; y < 2500; ++y)
    for (int32_t x = 800; x < 3200; ++x)
      if (((x / 100) + (y / 100)) % 2 == 0) px[size_t(y) * kW + x] = 255;
  return px;
}

void BM_SelectExpand(benchmark::State& state) {
  const std::vector<uint8_t> src = blobs();
  for (auto _ : state) {
    std::vector<uint8_t> px = src;
    benchmark::DoNotOptimize(morphOctagon(px, kW, kH, int32_t(state.range(0)), true));
  }
}
BENCHMARK(BM_SelectExpand)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_SelectContract(benchmark::State& state) {
  const std::vector<uint8_t> src = blobs();
  for (auto _ : state) {
    std::vector<uint8_t> px = src;
    benchmark::DoNotOptimize(morphOctagon(px, kW, kH, int32_t(state.range(0)), false));
  }
}
BENCHMARK(BM_SelectContract)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The plain form of the same shape, for comparison (small radii only).
void BM_SelectExpandPlain(benchmark::State& state) {
  const std::vector<uint8_t> src = blobs();
  const int32_t n = int32_t(state.range(0));
  const std::vector<int32_t> t = octagonHalfExtents(n);
  std::vector<uint8_t> out(src.size());
  for (auto _ : state) {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        uint8_t best = 0;
        for (int32_t dx = -n; dx <= n && best < 255; ++dx)
          for (int32_t dy = -t[size_t(dx + n)]; dy <= t[size_t(dx + n)]; ++dy) {
            const int32_t sx = x + dx, sy = y + dy;
            if (sx >= 0 && sy >= 0 && sx < kW && sy < kH) best = std::max(best, src[size_t(sy) * kW + sx]);
          }
        out[size_t(y) * kW + x] = best;
      }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SelectExpandPlain)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Select > Colour range's computation (the one OK and replay run) over a
// photograph-like picture (smooth colours with a grain): 1, 16 or 256
// picked colours at range 50 over every pixel.
void BM_ColourRange(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  TMTC img(kW, kH);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t g = seed >> 8;
      auto ch = [g](int32_t v, int s) {
        return uint32_t(std::clamp<int32_t>(v + int32_t((g >> s) & 31) - 16, 0, 255));
      };
      *img.pixelAt(x, y) =
          0xFF000000u | ch(x * 255 / kW, 0) << 16 | ch(y * 255 / kH, 5) << 8 | ch((x + y) * 255 / (kW + kH), 10);
    }
  CBlockVMTC tiles(kW, kH);
  benchmark::DoNotOptimize(tiles.copyFromPlane(img, 0, 0, 255));
  std::vector<SColorRangeEntry> entries(count);
  for (uint32_t i = 0; i < count; ++i) {
    entries[i].color = img.getPixel(int32_t(i * 7919 % kW), int32_t(i * 104729 % kH)) & 0xFFFFFFu;
    entries[i].add = i % 4 == 3 ? 0 : 1;
  }
  SColorRangeSettings settings;
  settings.count = count;
  TChannel coverage(kW, kH);
  for (auto _ : state) {
    fill(coverage, 0);
    CColorMask cm;
    if (!cm.init(settings, tiles, TPoint{}, nullptr, coverage)) state.SkipWithError("init");
    cm.compute(entries.data(), count);
    benchmark::DoNotOptimize(cm.selected);
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ColourRange)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_ImageStretch(benchmark::State& state) {
  CBlockVMTC src(kW, kH);
  TMTC img(kW, kH);
  maze(img);
  benchmark::DoNotOptimize(src.copyFromPlane(img, 0, 0, 255));
  for (auto _ : state) {
    CBlockVMTC dst(kW * 3 / 4, kH * 3 / 4);
    benchmark::DoNotOptimize(dst.stretchFrom(src));
  }
}
BENCHMARK(BM_ImageStretch)->Unit(benchmark::kMillisecond);

// A document of one 4000 x 3000 layer holding the maze, without undo.
struct MazeDocument {
  MazeDocument() : doc(nullptr), flow(&doc) {
    doc.setSizeValue(kW, kH);
    doc.layers()->setDocumentSize(kW, kH);
    doc.masks()->setDocumentSize(kW, kH);
    const int32_t at = CLayerOps(doc).insertLayer(0, kW, kH, true, 255, 3);
    TMTC img(kW, kH);
    maze(img);
    benchmark::DoNotOptimize(doc.getLayer(at)->image->copyFromPlane(img, 0, 0, 255));
    doc.layers()->setCurrent(at);
    doc.setFlowImage(&flow);
  }
  TPaper doc;
  TFlowImage flow;
};

void BM_LayerRotate(benchmark::State& state) {
  MazeDocument m;
  for (auto _ : state) benchmark::DoNotOptimize(CImageTransform(m.doc).rotateLayer(m.flow, 0, false, 30.0f));
}
BENCHMARK(BM_LayerRotate)->Unit(benchmark::kMillisecond);

// Down to three quarters and back, by the stretch (1) or the area average (2).
void BM_ImageScale(benchmark::State& state) {
  MazeDocument m;
  const int32_t method = int32_t(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(CImageTransform(m.doc).scaleImage(m.flow, kW * 3 / 4, kH * 3 / 4, method, false));
    benchmark::DoNotOptimize(CImageTransform(m.doc).scaleImage(m.flow, kW, kH, method, false));
  }
  state.counters["scales/s"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImageScale)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A blank 10000 x 10000 layer stretched to 9001 x 9001 (/0), and the plain
// form the stretch was before flat tiles were kept uniform (/1): the
// stretch's own cost on content of one colour, and its committed memory.
void BM_StretchBlankLargest(benchmark::State& state) {
  CBlockVMTC src(10000, 10000);
  src.fill(0xFF336699u);
  int64_t committed = 0;
  for (auto _ : state) {
    CBlockVMTC dst(9001, 9001);
    benchmark::DoNotOptimize(state.range(0) == 0 ? dst.stretchFrom(src) : stretchFromReference(dst, src));
    committed = dst.committedTiles();
  }
  state.counters["committed tiles"] = double(committed);
}
BENCHMARK(BM_StretchBlankLargest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the largest canvas --------------------------------------------------------------------

constexpr int32_t kLargest = 10000;

// 10,000 layers of one opaque pixel each, scattered over 10000 x 10000 (what
// a native file of 10,000 small layer records holds), composed whole when
// the file opens (/0), against the same picture in one layer of the
// canvas's size (/1): the cost of the picture's own content, whose 10,000
// rows holding a pixel each take their own memory in the composite. The
// composition checks for cells hidden under opaque layers only the layers
// that meet each band.
void BM_ComposeTinyLayers(benchmark::State& state) {
  const bool apart = state.range(0) == 0;
  TPaper doc(nullptr);
  if (!doc.setSize(nullptr, kLargest, kLargest)) {
    state.SkipWithError("no memory for the composite");
    return;
  }
  if (!apart) (void)CLayerOps(doc).insertLayer(0, kLargest, kLargest, true, 255, 3);
  for (int32_t i = 0; i < 10000; ++i) {
    const uint32_t colour = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    const int32_t x = int32_t((uint32_t(i) * 7919u) % uint32_t(kLargest));
    const int32_t y = int32_t((uint32_t(i) * 104729u) % uint32_t(kLargest));
    if (!apart) {
      benchmark::DoNotOptimize(doc.getLayer(0)->image->setPixel(x, y, colour));
      continue;
    }
    const int32_t at = CLayerOps(doc).insertLayer(i, 1, 1, true, 255, 3);
    CLayerData& l = *doc.getLayer(at);
    benchmark::DoNotOptimize(l.image->setPixel(0, 0, colour));
    l.offsetX = -x;
    l.offsetY = -y;
  }
  for (auto _ : state) CDocCompose(doc).composeRect(SRectXYWH{0, 0, kLargest, kLargest}, false);
  state.counters["layers"] = doc.layerCount();
}
BENCHMARK(BM_ComposeTinyLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 10000 x 10000 document with its working image and `layers` blank
// layers of its size; ready() is false when the composite has no memory.
struct SLargestDocument {
  explicit SLargestDocument(int32_t layers) : flow(&doc) {
    doc.setFlowImage(&flow);
    made = doc.setSize(nullptr, kLargest, kLargest);
    for (int32_t i = 0; i < layers && made; ++i) made = CLayerOps(doc).insertLayer(i, kLargest, kLargest, true, 255, 3) == i;
  }
  ~SLargestDocument() { doc.setFlowImage(nullptr); }
  TPaper doc{nullptr};
  TFlowImage flow;
  bool made = false;
};

// A colour fill (/0) and a gradient fill (/1) of a blank 10000 x 10000
// layer while the working image holds the other layer of the document: the
// time until the fill first asks whether to stop (answered yes there), and
// the fill's whole time unasked.
void BM_FillFirstQuestion(benchmark::State& state) {
  SLargestDocument d(2);
  if (!d.made) {
    state.SkipWithError("no memory for the document");
    return;
  }
  TPaper& doc = d.doc;
  TFlowImage& flow = d.flow;
  TStroke tool;
  tool.setColor(0x336699u);
  const bool gradient = state.range(0) != 0;
  const auto fillLayer = [&] {
    return gradient ? CLayerFill(doc).fillLayerGradient(flow, 0, TPointF{0, 0}, TPointF{9000, 7000}, false, tool, false)
                    : CLayerFill(doc).fillLayerColor(flow, 0, 0x336699u, tool, false, false);
  };
  double first = 0, whole = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!doc.loadFlowImage(flow, 1, true)) state.SkipWithError("the working image could not be loaded");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    {
      const CStopCheck stopAtOnce([&] {
        first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return true;
      });
      benchmark::DoNotOptimize(fillLayer());
    }
    state.PauseTiming();
    if (!doc.loadFlowImage(flow, 1, true)) state.SkipWithError("the working image could not be loaded");
    const auto unasked = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(fillLayer());
    whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - unasked).count();
    state.ResumeTiming();
  }
  state.counters["first question s"] = first;
  state.counters["whole fill s"] = whole;
}
BENCHMARK(BM_FillFirstQuestion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// 15 scales of a blank 10000 x 10000 layer between 9000 and 10000 pixels a
// side by the stretch (what a version 1.1 recording of a hundred bytes
// asks), composition held as in a replay, and the longest wait between two
// stop questions.
void BM_ScaleLargestBlank(benchmark::State& state) {
  SLargestDocument d(1);
  if (!d.made) {
    state.SkipWithError("no memory for the document");
    return;
  }
  // Held as a replay holds it: the picture is composed when shown.
  CDocCompose(d.doc).holdComposition(true);
  double longest = 0;
  for (auto _ : state) {
    auto last = std::chrono::steady_clock::now();
    const CStopCheck timing([&] {
      const auto now = std::chrono::steady_clock::now();
      longest = std::max(longest, std::chrono::duration<double>(now - last).count());
      last = now;
      return false;
    });
    for (int i = 0; i < 15; ++i) {
      const int32_t edge = i % 2 == 0 ? 9000 + i : kLargest;
      benchmark::DoNotOptimize(CImageTransform(d.doc).scaleImage(d.flow, edge, edge, 1, false));
    }
  }
  state.counters["longest gap s"] = longest;
}
BENCHMARK(BM_ScaleLargestBlank)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace pg
