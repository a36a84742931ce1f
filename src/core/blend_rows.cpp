// Row kernels of the blend operators. Each kernel gives exactly the pixels of
// its operator called per pixel (the operators themselves are the reference
// versions); the tests run both on seeded random rows.
//
// The separable and colour-model modes run in vector registers
// (blend_rows_vec.h): SSE2, the x86-64 baseline, built here, and AVX2, built
// in blend_rows_avx2.cpp and chosen at run time; the Normal source-over also
// has an AVX-512 build (blend_rows_avx512.cpp), chosen where it runs faster
// (normalOverAvx512Faster).
#include "core/blend_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <string>
#include <type_traits>
#include <iterator>

#include "core/blend_modes.h"
#include "core/blend_rows_list.h"
#include "core/composite_core.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define PG_BLEND_SSE2 1
#else
#define PG_BLEND_SSE2 0
#endif

namespace pg {
namespace {

#if PG_BLEND_SSE2
#define PG_VEC_WIDTH 128
#include "core/blend_rows_vec.h"
#undef PG_VEC_WIDTH
#endif

// ------------------------------------------------------- plain loops

template <PixelOp32 Op>
void loopRow(uint32_t* dst, const uint32_t* src, size_t n, uint32_t param) {
  for (size_t i = 0; i < n; ++i) Op(dst + i, src[i], param);
}

template <PixelOp32 Op>
void loopFill(uint32_t* dst, uint32_t colour, size_t n, uint32_t param) {
  for (size_t i = 0; i < n; ++i) Op(dst + i, colour, param);
}

// ------------------------------------------------------- the registry

struct Entry {
  PixelOp32 op;
  RowOp32 row;
  RowFillOp32 fill;
};

template <PixelOp32 Op>
constexpr Entry loopEntry() {
  return {Op, &loopRow<Op>, &loopFill<Op>};
}

#if PG_BLEND_SSE2
#define PG_VEC_ENTRIES PG_BLEND_VEC_ROWS(PG_BLEND_ROW_ENTRY) PG_BLEND_VEC_OVER(PG_BLEND_OVER_ENTRY)
#else
#define PG_LOOP_ROW(op, kind, srcAlpha) loopEntry<&op>(),
#define PG_LOOP_OVER(op, kind, separable) loopEntry<&op>(),
#define PG_VEC_ENTRIES PG_BLEND_VEC_ROWS(PG_LOOP_ROW) PG_BLEND_VEC_OVER(PG_LOOP_OVER)
#endif

const Entry kEntries[] = {
    PG_VEC_ENTRIES
#if PG_BLEND_SSE2
    PG_BLEND_MULTIPLY_MERGE_ENTRY
#else
    loopEntry<&blendMultiplyMerge>(),
#endif
    // blend arithmetic without a vector form
    loopEntry<&lerpPixelRgbTab>(),
    loopEntry<&pixelSet>(),
    loopEntry<&blendPixelOpacity>(),
    loopEntry<&blendPixelTable>(),
};

}  // namespace

const int32_t* softLightCurveTable() {
  static const std::array<int32_t, 256> table = [] {
    std::array<int32_t, 256> t{};
    for (uint32_t d = 0; d < 256; ++d) t[d] = static_cast<int32_t>(softLightCurve(d));
    return t;
  }();
  return table.data();
}

namespace {

// The composite records by source operator (see opsRowKernels).
struct OpsEntry {
  PixelOp32 srcOp;
  PixelOp32 pixel;
  RowOp32 row;
  RowFillOp32 fill;
};
#if PG_BLEND_SSE2
const OpsEntry kOpsEntries[] = {PG_BLEND_VEC_OPS(PG_BLEND_OPS_ENTRY)};
#endif

int gLevel = -1;  // -1 not yet decided

// The best level this processor runs.
int processorLevel() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("fma") &&
      __builtin_cpu_supports("avx2"))
    return 3;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return 1;
#endif
  return 0;
}

int level() {
  if (gLevel < 0) gLevel = std::min(processorLevel(), 2);
  return gLevel;
}

// Whether the AVX-512 Normal source-over ran faster than the AVX2 one here.
// Some processors lower their clock while 512-bit instructions run and then
// issue vector work on fewer ports, so the wider kernel can be the slower one
// (onto layers of every alpha, the division-bound case, it ran at about 0.85
// of the AVX2 one on a Xeon). Timed once, both in turn on a seeded sample
// of that case, the best of several rounds each.
//
// The first composition of the process asks it, whatever command that is
// (an export, a stroke, a new document): it takes no memory, so that a
// command run short of memory fails where it asks for its own and never
// here, outside every command's reach. Its rows are the process's own,
// used once.
constexpr size_t kTimedPixels = 16384;  // 64 KiB a row: both rows stay in the second-level cache
struct STimedRows {
  uint32_t src[kTimedPixels];
  uint32_t start[kTimedPixels];
  uint32_t dst[kTimedPixels];
};
STimedRows gTimedRows;

bool normalOverAvx512Faster() noexcept {
  static const bool faster = []() noexcept {
    SRowKernels wide, narrow;
    if (!avx512RowKernels(&blendNormalOver, wide) || !avx2RowKernels(&blendNormalOver, narrow)) return false;
    constexpr size_t kPixels = kTimedPixels;
    STimedRows& rows = gTimedRows;  // asked once, under the guard of the static
    uint32_t s = 12345u;
    for (size_t i = 0; i < kPixels; ++i) {
      s = s * 1664525u + 1013904223u;
      rows.src[i] = s;
      s = s * 1664525u + 1013904223u;
      rows.start[i] = s;
    }
    const auto time = [&](RowOp32 row) {
      std::copy(std::begin(rows.start), std::end(rows.start), rows.dst);
      const auto t0 = std::chrono::steady_clock::now();
      row(rows.dst, rows.src, kPixels, 255);
      return std::chrono::steady_clock::now() - t0;
    };
    auto bestWide = std::chrono::steady_clock::duration::max(), bestNarrow = bestWide;
    for (int round = 0; round < 7; ++round) {
      bestWide = std::min(bestWide, time(wide.Row));
      bestNarrow = std::min(bestNarrow, time(narrow.Row));
    }
    return bestWide < bestNarrow;
  }();
  return faster;
}

bool useAvx2() { return level() >= 1; }
// The AVX-512 kernels of the Normal source-over (its only family at that level).
bool useAvx512NormalOver() { return level() >= 3 || (level() == 2 && normalOverAvx512Faster()); }

}  // namespace

bool mixesTowardBlend(PixelOp32 op) {
  static const PixelOp32 kMixes[] = {
      &lerpPixelRgb, &blendScreen, &blendOverlay,  &blendHardLight,  &blendSoftLight, &blendDifference,
      &blendExclusion, &blendDarken, &blendLighten, &blendBurn,   &blendDodge,  &blendHue,
      &blendSaturation, &blendColor, &blendLuminosity, &blendLinearLight, &blendVividLight, &blendPinLight,
  };
  return std::find(std::begin(kMixes), std::end(kMixes), op) != std::end(kMixes);
}

bool rowKernelsUseAvx2() { return useAvx2(); }

std::string rowKernelLevelName() {
  const int now = level();
  std::string name = "level " + std::to_string(now);
  if (now == 2) name += useAvx512NormalOver() ? " (Normal over: AVX-512)" : " (Normal over: AVX2)";
  return name;
}

int setRowKernelLevel(int wanted) {
  const int old = level();
  // Never above what the processor runs, so a test can never switch on
  // kernels that would not run here.
  gLevel = std::clamp(wanted, 0, processorLevel());
  return old;
}

namespace {

SRowKernels findRowKernels(PixelOp32 op) {
  SRowKernels k;
  if (useAvx512NormalOver() && avx512RowKernels(op, k)) return k;
  if (useAvx2() && avx2RowKernels(op, k)) return k;
  for (const Entry& e : kEntries)
    if (e.op == op) return {op, e.row, e.fill};
  return {op, nullptr, nullptr};
}

}  // namespace

SRowKernels opsRowKernels(const SPixelBlendOps& ops, bool exactMix) {
  SRowKernels k;
  if (ops.DstOp != &lerpPixelRgb || ops.SrcOp == nullptr || exactMix != mixesTowardBlend(ops.SrcOp)) return k;
  if (useAvx512NormalOver() && avx512OpsRowKernels(ops.SrcOp, k)) return k;
  if (useAvx2() && avx2OpsRowKernels(ops.SrcOp, k)) return k;
#if PG_BLEND_SSE2
  for (const OpsEntry& e : kOpsEntries)
    if (e.srcOp == ops.SrcOp) return {e.pixel, e.row, e.fill};
#endif
  return k;
}

SRowKernels rowKernels(PixelOp32 op) {
  // Callers look up once per rectangle, often the same operator many times
  // in a row (one tile piece after another): remember the last answer.
  thread_local SRowKernels last;
  thread_local int lastLevel = -2;
  const int now = level();
  if (last.Pixel != op || lastLevel != now) {
    last = findRowKernels(op);
    lastLevel = now;
  }
  return last;
}

void blendQuotientRow(const uint32_t* n, const uint32_t* den, uint32_t* q, size_t count) {
  if (useAvx2() && avx2QuotientRow(n, den, q, count)) return;
#if PG_BLEND_SSE2
  quotientRow(n, den, q, count);
#else
  for (size_t i = 0; i < count; ++i) q[i] = n[i] / den[i];
#endif
}

void mapAlphaRow(uint32_t* dst, size_t n, uint32_t k) {
  if (k >= 255) return;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = dst[i];
    dst[i] = (p & 0x00FFFFFFu) | (static_cast<uint32_t>(productAt(pixelAlpha(p), k)) << 24);
  }
}

}  // namespace pg
