// A layer thumbnail's box sums gathered a tile at a time, as a native file's
// reader adds each tile it unpacked: every tile of a 4000 x 3000 layer into
// the sums of its 48 x 36 thumbnail, at each row-kernel level (0 baseline,
// 1 AVX2, 2 AVX-512; capped at what the processor runs, the level taken shown
// as the label). The pixels are noise from a stock of 64 tiles (256 KiB), so
// that they stay in the core's cache as a tile just unpacked does: what is
// measured is the summing, not the memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/blend_rows.h"
#include "core/block_image.h"
#include "document/layer_thumbnail.h"
#include "document/thumbnail_sums.h"
#include "document/tool_window_link.h"

namespace pg {
namespace {

constexpr int32_t kLayerW = 4000, kLayerH = 3000;
constexpr int32_t kStockTiles = 64;
constexpr int32_t kTilePixels = CBlockVMTC::kEdge * CBlockVMTC::kEdge;

void BM_ThumbnailBoxSumsAddTile(benchmark::State& state) {
  const int old = setRowKernelLevel(static_cast<int>(state.range(0)));
  const int taken = setRowKernelLevel(static_cast<int>(state.range(0)));
  std::vector<uint32_t> stock(size_t(kStockTiles) * kTilePixels);
  std::mt19937 rng(3);
  for (uint32_t& p : stock) p = rng();
  const int32_t columns = (kLayerW + CBlockVMTC::kEdge - 1) / CBlockVMTC::kEdge;
  const int32_t rows = (kLayerH + CBlockVMTC::kEdge - 1) / CBlockVMTC::kEdge;
  const int32_t edge = CToolWindowLink::kDefaultThumbEdge;
  const SSize thumb = thumbnailSizeFor(SSize{kLayerW, kLayerH}, SSize{edge, edge});
  for (auto _ : state) {
    // Made afresh each time, as for every layer a file holds.
    CThumbnailBoxSums sums(SSize{kLayerW, kLayerH}, SRectXYWH{0, 0, kLayerW, kLayerH}, thumb);
    if (!sums.begin(1)) {
      state.SkipWithError("no memory for the sums");
      break;
    }
    int32_t k = 0;
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t column = 0; column < columns; ++column, k = (k + 1) % kStockTiles)
        sums.addTile(0, column, row, stock.data() + size_t(k) * kTilePixels);
    benchmark::DoNotOptimize(sums);
  }
  setRowKernelLevel(old);
  state.SetItemsProcessed(state.iterations() * int64_t{columns} * rows);
  state.SetLabel("level " + std::to_string(taken) + ", " + std::to_string(thumb.W) + "x" + std::to_string(thumb.H));
}
BENCHMARK(BM_ThumbnailBoxSumsAddTile)->DenseRange(0, kRowKernelTopLevel)->Unit(benchmark::kMillisecond);

// One tile's sums alone, every row into one span of all its columns or into
// two spans meeting inside a step, by each version: 0 the plain reference,
// 1 SSE2, 2 AVX2 (skipped where the processor lacks it).
void BM_TileSpanSums(benchmark::State& state) {
  const int version = static_cast<int>(state.range(0));
  const TileSpanSums sums = version == 0 ? &plainSumTileSpans : version == 1 ? sse2TileSpanSums() : avx2TileSpanSums();
  if (sums == nullptr) {
    state.SkipWithError("not on this processor");
    return;
  }
  std::vector<uint32_t> stock(size_t(kStockTiles) * kTilePixels);
  std::mt19937 rng(3);
  for (uint32_t& p : stock) p = rng();
  const STileSpan one[1] = {{0, 32}}, two[2] = {{0, 13}, {13, 32}};
  const bool split = state.range(1) == 2;
  int32_t out[8];
  int32_t k = 0;
  for (auto _ : state) {
    sums(stock.data() + size_t(k) * kTilePixels, 0, 32, split ? two : one, split ? 2 : 1, out);
    benchmark::DoNotOptimize(out);
    k = (k + 1) % kStockTiles;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(version == 0 ? "plain" : version == 1 ? "SSE2" : "AVX2");
}
BENCHMARK(BM_TileSpanSums)->ArgsProduct({{0, 1, 2}, {1, 2}});

}  // namespace
}  // namespace pg
