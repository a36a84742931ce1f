// The block compressor's settings on the data a save packs: runs of up to
// 16 tiles of 32 x 32 pixels (64 KB), one frame each, on one thread. Three
// kinds of layer: the native-file benchmark's bands (soft gradients with
// noise in the low bits), painted strokes with flat fills and gradients, and
// a photograph-like plane (smooth noise with grain). Each setting reports
// its speed (bytes in per second on one core) and "ratio" (packed / raw).
// The first row is what block_compress uses; the others are the candidates
// that were weighed against it.
#define ZSTD_STATIC_LINKING_ONLY
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/block_compress.h"
#include "painted_layer.h"

namespace {

constexpr int kEdge = 32;
constexpr int kRunTiles = 16;
constexpr size_t kTileBytes = size_t(kEdge) * kEdge * 4;

using Run = std::vector<uint8_t>;

// The runs of a plane cut into tiles row by row: uniform tiles end a run (a
// save stores them as one value), as does the 16th tile.
std::vector<Run> tileRuns(const std::vector<uint32_t>& plane, int width, int height) {
  std::vector<Run> runs;
  Run run;
  const auto flush = [&] {
    if (!run.empty()) runs.push_back(std::move(run));
    run.clear();
  };
  for (int ty = 0; ty + kEdge <= height; ty += kEdge) {
    for (int tx = 0; tx + kEdge <= width; tx += kEdge) {
      uint32_t tile[kEdge * kEdge];
      for (int y = 0; y < kEdge; ++y)
        std::memcpy(tile + y * kEdge, plane.data() + size_t(ty + y) * size_t(width) + size_t(tx), kEdge * 4);
      if (std::all_of(tile, tile + kEdge * kEdge, [&](uint32_t v) { return v == tile[0]; })) {
        flush();
        continue;
      }
      const auto* bytes = reinterpret_cast<const uint8_t*>(tile);
      run.insert(run.end(), bytes, bytes + kTileBytes);
      if (run.size() == kRunTiles * kTileBytes) flush();
    }
  }
  flush();
  return runs;
}

// As the native-file benchmark paints its layers: every tile a soft
// gradient with noise in the low four bits, the colour moving with the layer.
std::vector<Run> bandRuns() {
  std::mt19937 rng(7);
  std::vector<Run> runs;
  for (int n = 0; n < 4; ++n) {
    Run run(kRunTiles * kTileBytes);
    for (int r = 0; r < 32; ++r) {
      auto* p = reinterpret_cast<uint32_t*>(run.data());
      for (int k = 0; k < kRunTiles * 1024; ++k)
        p[k] = 0xFF000000u | uint32_t(((k & 1023) >> 5) * 4 + n) << 16 | uint32_t((k & 31) * 8) << 8 | (rng() & 0x0F);
      runs.push_back(run);
    }
  }
  return runs;
}

// Strokes of a round brush over a linear gradient and flat fills.
std::vector<Run> paintedRuns() {
  constexpr int kSize = 1024;
  std::vector<uint32_t> plane = pg::bench::paintedLayer(kSize, 11);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint32_t& d = plane[size_t(y) * kSize + size_t(x)];
      if (d >> 24 != 0) continue;
      if (x < kSize / 3)  // a gradient fill behind the strokes
        d = 0xFF000000u | uint32_t(x * 255 / (kSize / 3)) << 16 | uint32_t(y * 255 / kSize) << 8 | 0x40u;
      else if (y > kSize / 2 && x < 2 * kSize / 3)  // a flat fill
        d = 0xFF3060A0u;
    }
  }
  return tileRuns(plane, kSize, kSize);
}

// Smooth value noise over several octaves, the channels related as in a
// photograph, with a grain of a few levels.
std::vector<Run> photoRuns() {
  constexpr int kSize = 1024;
  std::mt19937 rng(5);
  std::vector<float> sum(size_t(kSize) * kSize, 0.0f);
  for (int cell = 256, octave = 0; cell >= 8; cell /= 2, ++octave) {
    const int lattice = kSize / cell + 2;
    std::vector<float> knots(size_t(lattice) * size_t(lattice));
    for (float& k : knots) k = float(rng() % 1000) / 1000.0f;
    const float weight = 1.0f / float(1 << octave);
    for (int y = 0; y < kSize; ++y) {
      const int cy = y / cell;
      const float fy = float(y % cell) / float(cell);
      for (int x = 0; x < kSize; ++x) {
        const int cx = x / cell;
        const float fx = float(x % cell) / float(cell);
        const auto at = [&](int i, int j) { return knots[size_t(j) * size_t(lattice) + size_t(i)]; };
        const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * fx;
        const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * fx;
        sum[size_t(y) * kSize + size_t(x)] += weight * (top + (bottom - top) * fy);
      }
    }
  }
  std::vector<uint32_t> plane(sum.size());
  for (size_t i = 0; i < sum.size(); ++i) {
    const float v = sum[i] / 2.0f * 255.0f;
    const auto channel = [&](float scale, float shift) {
      return uint32_t(std::clamp(v * scale + shift + float(int(rng() % 5) - 2), 0.0f, 255.0f));
    };
    plane[i] = 0xFF000000u | channel(1.0f, 10.0f) << 16 | channel(0.9f, 0.0f) << 8 | channel(0.7f, 20.0f);
  }
  return tileRuns(plane, kSize, kSize);
}

const std::vector<Run>& data(int kind) {
  static const std::vector<Run> sets[3] = {bandRuns(), paintedRuns(), photoRuns()};
  return sets[kind];
}

// One candidate: a level and the parameters set over it (0 keeps the level's).
struct SSetting {
  const char* name;
  int level;
  int strategy;
  int hashLog;
  int minMatch;
  int targetLength;
  int literals;  // a ZSTD_paramSwitch_e
  bool keepParameters;  // the context keeps its parameters from frame to frame
  bool checksum = true;
  bool streamed = false;  // through ZSTD_compressStream2 rather than ZSTD_compress2
};

const SSetting kSettings[] = {
    {"in use", 0, 0, 0, 0, 0, 0, true},
    {"level 1 set per frame", 1, 0, 0, 0, 0, 0, false},
    {"level 1 streamed", 1, 0, 0, 0, 0, 0, true, true, true},
    {"level 1 no checksum", 1, 0, 0, 0, 0, 0, true, false},
    {"level 1", 1, 0, 0, 0, 0, 0, true},
    {"level -1", -1, 0, 0, 0, 0, 0, true},
    {"level -1 literals packed", -1, 0, 0, 0, 0, ZSTD_ps_enable, true},
    {"level 1 step 2 literals packed", 1, 0, 0, 0, 2, ZSTD_ps_enable, true},
    {"level 1 step 3 literals packed", 1, 0, 0, 0, 3, ZSTD_ps_enable, true},
    {"level 1 step 4 literals packed", 1, 0, 0, 0, 4, ZSTD_ps_enable, true},
    {"level 1 step 8 literals packed", 1, 0, 0, 0, 8, ZSTD_ps_enable, true},
    {"level 1 minMatch 4", 1, 0, 0, 4, 0, 0, true},
    {"level 1 minMatch 5", 1, 0, 0, 5, 0, 0, true},
    {"level 1 minMatch 7", 1, 0, 0, 7, 0, 0, true},
    {"level 1 hashLog 11", 1, 0, 11, 0, 0, 0, true},
    {"level 1 hashLog 12", 1, 0, 12, 0, 0, 0, true},
    {"level 1 hashLog 15", 1, 0, 15, 0, 0, 0, true},
    {"level 1 hashLog 12 minMatch 7", 1, 0, 12, 7, 0, 0, true},
    {"level 1 literals raw", 1, 0, 0, 0, 0, ZSTD_ps_disable, true},
    {"level 1 minMatch 4 step 2 literals packed", 1, 0, 0, 4, 2, ZSTD_ps_enable, true},
    {"level 1 minMatch 4 step 4 literals packed", 1, 0, 0, 4, 4, ZSTD_ps_enable, true},
    {"level 1 minMatch 5 step 2 literals packed", 1, 0, 0, 5, 2, ZSTD_ps_enable, true},
    {"level 1 minMatch 5 step 3 literals packed", 1, 0, 0, 5, 3, ZSTD_ps_enable, true},
    {"level 1 minMatch 4 hashLog 12", 1, 0, 12, 4, 0, 0, true},
    {"level 1 minMatch 4 hashLog 11", 1, 0, 11, 4, 0, 0, true},
    {"level 1 minMatch 5 hashLog 11", 1, 0, 11, 5, 0, 0, true},
    {"level 1 minMatch 4 hashLog 12 step 2", 1, 0, 12, 4, 2, ZSTD_ps_enable, true},
    {"level 1 minMatch 5 hashLog 12 step 2", 1, 0, 12, 5, 2, ZSTD_ps_enable, true},
    {"level 1 minMatch 4 hashLog 10", 1, 0, 10, 4, 0, 0, true},
    {"level 1 minMatch 5 hashLog 12 step 4", 1, 0, 12, 5, 4, ZSTD_ps_enable, true},
    {"level 1 minMatch 4 hashLog 10 step 4", 1, 0, 10, 4, 4, ZSTD_ps_enable, true},
    {"level 1 hashLog 11 step 2", 1, 0, 11, 0, 2, ZSTD_ps_enable, true},
    {"level 2", 2, 0, 0, 0, 0, 0, true},
    {"level 3 (dfast)", 3, 0, 0, 0, 0, 0, true},
};

void applySetting(ZSTD_CCtx* c, const SSetting& s) {
  ZSTD_CCtx_reset(c, ZSTD_reset_session_and_parameters);
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, s.level);
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, s.checksum ? 1 : 0);
  if (s.strategy) ZSTD_CCtx_setParameter(c, ZSTD_c_strategy, s.strategy);
  if (s.hashLog) ZSTD_CCtx_setParameter(c, ZSTD_c_hashLog, s.hashLog);
  if (s.minMatch) ZSTD_CCtx_setParameter(c, ZSTD_c_minMatch, s.minMatch);
  if (s.targetLength) ZSTD_CCtx_setParameter(c, ZSTD_c_targetLength, s.targetLength);
  if (s.literals) ZSTD_CCtx_setParameter(c, ZSTD_c_literalCompressionMode, s.literals);
}

void BM_PackRuns(benchmark::State& state) {
  const std::vector<Run>& runs = data(int(state.range(0)));
  const SSetting& s = kSettings[state.range(1)];
  state.SetLabel(s.name);
  std::vector<uint8_t> out(ZSTD_compressBound(kRunTiles * kTileBytes));
  ZSTD_CCtx* c = ZSTD_createCCtx();
  uint64_t raw = 0, packed = 0;
  if (s.level != 0) applySetting(c, s);
  for (auto _ : state) {
    raw = packed = 0;
    for (const Run& run : runs) {
      size_t n = 0;
      if (s.level == 0) {
        n = pg::compressToMemory(run.data(), run.size(), out.data(), out.size());
      } else {
        if (s.keepParameters) {
          ZSTD_CCtx_reset(c, ZSTD_reset_session_only);
        } else {
          applySetting(c, s);
        }
        ZSTD_CCtx_setPledgedSrcSize(c, run.size());
        if (s.streamed) {
          ZSTD_inBuffer in{run.data(), run.size(), 0};
          ZSTD_outBuffer o{out.data(), out.size(), 0};
          n = ZSTD_compressStream2(c, &o, &in, ZSTD_e_end) == 0 ? o.pos : 0;
        } else {
          n = ZSTD_compress2(c, out.data(), out.size(), run.data(), run.size());
        }
      }
      if (n == 0 || ZSTD_isError(n)) state.SkipWithError("pack failed");
      raw += run.size();
      packed += n;
    }
    benchmark::DoNotOptimize(out.data());
  }
  ZSTD_freeCCtx(c);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
  state.counters["ratio"] = raw ? double(packed) / double(raw) : 0;
}

void settings(benchmark::internal::Benchmark* b) {
  b->ArgNames({"data", "setting"});
  for (int kind = 0; kind < 3; ++kind)
    for (int s = 0; s < int(std::size(kSettings)); ++s) b->Args({kind, s});
}
BENCHMARK(BM_PackRuns)->Apply(settings)->Unit(benchmark::kMillisecond);

}  // namespace
