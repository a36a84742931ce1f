// A PSD built from its layers, each against its content's cost: records
// without channels over the largest picture (1, 300 and 3,000 of them, the
// last two files of 38 KB and 380 KB) against a merged picture of one colour
// of the same size, both handed over in bands as File > Open takes them;
// six layers of 2000 x 2000 in several blend modes, clipped and masked,
// against the merged picture of the same size; small layers and solid fills
// through small masks feathered widely over 1000 x 1000.
#include <benchmark/benchmark.h>

#include <vector>

#include "io/image_codecs.h"
#include "io/picture_read.h"
#include "test_support/flat_pictures.h"
#include "test_support/psd_layer_file.h"

namespace {

using namespace pg::psd_file;

// Takes the bands and drops them, as a taker that keeps nothing would.
class CDropBands final : public pg::IPictureBands {
 public:
  bool start(int32_t, int32_t) override { return true; }
  bool take(const pg::TMTC& band, int32_t, int32_t) override {
    benchmark::DoNotOptimize(band.getPixel(0, 0));
    return true;
  }
};

void readInBands(benchmark::State& state, const Bytes& file) {
  for (auto _ : state) {
    CDropBands bands;
    pg::SPictureRead read;
    read.bands = &bands;
    pg::TMTC out;
    int32_t dpi = 0;
    if (pg::decodePsd(file.data(), file.size(), out, dpi, &read) != pg::kRcOk) state.SkipWithError("not read");
  }
  state.counters["file_KB"] = double(file.size()) / 1024;
}

void PsdRecordsWithoutChannels(benchmark::State& state) {
  std::vector<SLayer> layers(size_t(state.range(0)), SLayer{0, 0, 10000, 10000, 0, 255, "norm"});
  for (SLayer& l : layers) l.channels = false;
  SPsdSpec spec = fromLayers(layers);
  spec.w = spec.h = 10000;
  readInBands(state, makePsd(spec));
}
BENCHMARK(PsdRecordsWithoutChannels)->Arg(1)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void PsdMergedOfOneColour(benchmark::State& state) {
  readInBands(state, pg::testing::rgbPsd(10000, 10000, false, true, [](uint32_t, uint32_t) { return 0xFF336699u; }));
}
BENCHMARK(PsdMergedOfOneColour)->Unit(benchmark::kMillisecond);

constexpr int32_t kSide = 2000;

void PsdSixLayersComposed(benchmark::State& state) {
  const SMask half{0, 0, kSide, kSide / 2, 0, 0, Bytes(size_t(kSide) * kSide / 2, 0xC0)};
  const std::vector<SLayer> layers = {
      {0, 0, kSide, kSide, 0xFF808080u, 255, "norm"},
      {0, 0, kSide, kSide, 0xC0336699u, 200, "mul "},
      {0, 0, kSide, kSide, 0xFF102030u, 255, "lddg", 1},
      {100, 100, kSide - 100, kSide - 100, 0x80FF8000u, 255, "over", 0, half},
      {0, 0, kSide, kSide, 0xFF0000FFu, 128, "hue "},
      {0, 0, kSide, kSide, 0xFF404040u, 255, "scrn"},
  };
  SPsdSpec spec = fromLayers(layers);
  spec.w = spec.h = kSide;
  readInBands(state, makePsd(spec));
}
BENCHMARK(PsdSixLayersComposed)->Unit(benchmark::kMillisecond);

// Layers over 1000 x 1000, each seen through a 4 x 4 mask feathered by
// /<feather> pixels: /<n>/<feather>/0 layers of 4 x 4 pixels (about 120 bytes
// of file a layer, as small files made to cost hold them), /<n>/<feather>/1
// solid fills over the whole picture. The blur's work follows what the layer
// draws, not the feather's reach.
void PsdFeatheredMasks(benchmark::State& state) {
  std::vector<SLayer> layers;
  const bool fills = state.range(2) != 0;
  for (int64_t i = 0; i < state.range(0); ++i) {
    const auto at = int32_t(100 + 30 * i);
    SLayer l{at, at, at + 4, at + 4, 0xFF000000u | uint32_t(i * 0x0A0B0C), 255, "norm", 0,
             SMask{at, at, at + 4, at + 4, 0, 16, Bytes(16, 255)}};
    if (fills) {
      l.top = l.left = l.bottom = l.right = 0;
      l.tagged = solidFill(double(10 * i), 128, 200), l.channels = false;
    }
    l.maskParams = featherParams(double(state.range(1)));
    layers.push_back(l);
  }
  SPsdSpec spec = fromLayers(layers);
  spec.w = spec.h = 1000;
  readInBands(state, makePsd(spec));
}
BENCHMARK(PsdFeatheredMasks)
    ->Args({1, 100, 0})
    ->Args({25, 100, 0})
    ->Args({6, 100, 1})
    ->Args({6, 4, 1})
    ->Unit(benchmark::kMillisecond);

void PsdMergedOfTheSameSize(benchmark::State& state) {
  readInBands(state, pg::testing::rgbPsd(kSide, kSide, false, false, [](uint32_t x, uint32_t y) {
                return 0xFF000000u | (x * 7 + y) % 256 << 16 | (y * 3) % 256 << 8 | x % 256;
              }));
}
BENCHMARK(PsdMergedOfTheSameSize)->Unit(benchmark::kMillisecond);

}  // namespace
