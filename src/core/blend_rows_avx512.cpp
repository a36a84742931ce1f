// The Normal source-over row built for AVX-512 (sixteen pixels a step), used
// where the processor has it; every other operator keeps its AVX2 kernels.
//
// Over a destination with alphas of every kind each channel is
// floor(num / den), den = 255*sa + (255-sa)*dA, num = 255*sa*s + (255-sa)*dA*d:
// a division per pixel and channel that the premultiplied formats never pay.
// Here one pixel sits in each 32-bit lane, one division per pixel (rounded
// down) serves its three channels, and each channel's floor comes exact from
// one fused step rounded down (normalOverMixed). Groups whose destination alphas are all 0 or all 255, or
// whose source alphas are each 0 or 255, take cheaper forms that give the
// same bytes.
//
// As in the AVX2 build, everything compiled for AVX-512 lives below the target
// switch and in an unnamed namespace.
#include <cstddef>
#include <cstdint>

#include "core/blend_arith.h"
#include "core/blend_modes.h"
#include "core/blend_rows.h"
#include "core/blend_rows_list.h"
#include "core/composite_core.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2,fma"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2,fma")
// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined register, which it then reports as maybe uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace pg {
namespace {

using V = __m512i;
using VF = __m512;
constexpr size_t kGroup = 16;
constexpr int kPrefetchAhead = 2048;

#define PG_INLINE __attribute__((always_inline)) inline
#define PG_INLINE_LAMBDA __attribute__((always_inline))

PG_INLINE V k32(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
PG_INLINE VF kf(float v) { return _mm512_set1_ps(v); }
PG_INLINE V vLoad(const uint32_t* p) { return _mm512_loadu_si512(p); }
PG_INLINE void vStore(uint32_t* p, V v) { _mm512_storeu_si512(p, v); }

// floor(x / 255) for x below 2^16 in 16-bit lanes: (x * 32897) >> 23.
PG_INLINE V div255w(V x) { return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(-32639)), 7); }
// floor(a * b / 255) for bytes in 16-bit lanes (also for bytes in 32-bit lanes,
// whose upper halves stay 0).
PG_INLINE V mul255w(V a, V b) { return div255w(_mm512_mullo_epi16(a, b)); }

// The source alphas of a group scaled by the opacity p (Full: the opacity is
// 255), one a 32-bit lane.
template <bool Full>
PG_INLINE V sourceAlpha(V S, V p) {
  const V sa = _mm512_srli_epi32(S, 24);
  if constexpr (Full) {
    return sa;
  } else {
    return mul255w(sa, p);
  }
}

// Over a destination with alphas of every kind: per channel
// floor(num / den) = d + floor(m * x), m = ws / den, x = s - d, ws = 255*sa,
// den = ws + (255-sa)*dA, each floor taken by rounding down: the AVX2 build's
// long-run form (blend_rows_vec.h, "rounding mode set toward minus infinity"),
// where AVX-512 names the rounding in each instruction instead of switching
// the processor's mode for the run:
// - mDown = ws / den rounded down, mUp the float after it; a channel takes
//   mUp where x >= 0 and mDown where x < 0, so x*w lies in
//   [m*x, floor(m*x) + 1).
// - x*w + 2^23 + c, one rounding down, is 2^23 + c + floor(m*x): its bits
//   hold the step plus a known offset, and the three channels' bits shifted
//   into place and added give the steps in the colour bytes and the offsets
//   in the alpha byte.
// - The result alpha ceil(den / 255) = -floor(-den * r), r the float just
//   below 1/255, taken from the bits the same way.
// Where ws is 0, mUp is the smallest denormal (the AVX2 form reads it as 0):
// x*mUp is then below one unit of 2^23 + c, which rounding down drops, so the
// step is 0 either way. Where both alphas are 0 every step and the alpha are
// 0, so the pixel stays.
constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
template <bool Full>
PG_INLINE V normalOverMixed(V D, V S, V p) {
  const VF k255 = kf(255.0f);
  const VF fsa = _mm512_cvtepi32_ps(sourceAlpha<Full>(S, p));
  const VF fdA = _mm512_cvtepi32_ps(_mm512_srli_epi32(D, 24));
  const VF ws = _mm512_mul_ps(fsa, k255);
  const VF den0 = _mm512_fmadd_ps(_mm512_sub_ps(k255, fsa), fdA, ws);  // integers below 2^16: exact
  // den0 is 0 where both alphas are, else at least 255: kept from 0 by 255.
  const VF mDown = _mm512_div_round_ps(ws, _mm512_max_ps(den0, k255), kDown);
  const VF mUp = _mm512_castsi512_ps(_mm512_add_epi32(_mm512_castps_si512(mDown), k32(1)));
  const V evenMask = k32(0x00FF00FFu);
  const V br = _mm512_sub_epi16(_mm512_and_si512(S, evenMask), _mm512_and_si512(D, evenMask));
  // Byte 1 of each 32-bit lane, zeros above (the shuffle indexes within 128-bit lanes).
  const V greenAt = _mm512_set4_epi32(static_cast<int>(0x8080800Du), static_cast<int>(0x80808009u),
                                      static_cast<int>(0x80808005u), static_cast<int>(0x80808001u));
  const V green = _mm512_sub_epi32(_mm512_shuffle_epi8(S, greenAt), _mm512_shuffle_epi8(D, greenAt));
  const auto step = [&](V xi, VF magic) PG_INLINE_LAMBDA {
    const VF w = _mm512_mask_blend_ps(_mm512_movepi32_mask(xi), mUp, mDown);
    return _mm512_castps_si512(_mm512_fmadd_round_ps(_mm512_cvtepi32_ps(xi), w, magic, kDown));
  };
  // The magics 2^23 + 256, + 65535 and + 256 leave offsets 256, 65535 and 256
  // in the bits, which shifted into place sum to 2^25, and the exponent bits
  // 0x4B000000 of the blue step (the others' leave the lane): all in the alpha
  // byte, 0x4D there.
  const VF magicBR = kf(8388864.0f), magicG = kf(8454143.0f);
  const V blue = _mm512_srai_epi32(_mm512_slli_epi32(br, 16), 16);
  const V steps = _mm512_add_epi32(
      _mm512_add_epi32(step(blue, magicBR), _mm512_slli_epi32(step(green, magicG), 8)),
      _mm512_slli_epi32(step(_mm512_srai_epi32(br, 16), magicBR), 16));
  // 2^23 + 333 + floor(-den * r) has 333 - outA in its low byte, which taken
  // from the alpha byte's 0x4D leaves outA.
  const VF kNegInv255 = _mm512_castsi512_ps(k32(0xBB808080u));  // minus the float just below 1/255
  const V lessA = _mm512_castps_si512(_mm512_fmadd_round_ps(den0, kNegInv255, kf(8388941.0f), kDown));
  return _mm512_sub_epi32(_mm512_add_epi32(_mm512_and_si512(D, k32(0x00FFFFFFu)), steps),
                          _mm512_slli_epi32(lessA, 24));
}

// Over an opaque destination: each colour byte
// floor((s*a + d*(255-a)) / 255), the alpha 255. The even bytes (blue, red)
// and the odd ones (green, alpha) each take 16-bit lanes of their own, so that
// one spread of every pixel's alpha serves both.
template <bool Full>
PG_INLINE V normalOverOpaque(V D, V S, V p) {
  const V low = k32(0x00FF00FFu);  // 255 in every 16-bit lane
  const V sOdd = _mm512_srli_epi16(S, 8), dOdd = _mm512_srli_epi16(D, 8);
  const V sEven = _mm512_and_si512(S, low), dEven = _mm512_and_si512(D, low);
  V a = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(sOdd, 0xF5), 0xF5);
  if constexpr (!Full) a = mul255w(a, p);
  const V na = _mm512_xor_si512(a, low);  // 255 - a
  const V even = div255w(_mm512_add_epi16(_mm512_mullo_epi16(sEven, a), _mm512_mullo_epi16(dEven, na)));
  const V odd = div255w(_mm512_add_epi16(_mm512_mullo_epi16(sOdd, a), _mm512_mullo_epi16(dOdd, na)));
  // even | odd << 8 | 0xFF000000
  return _mm512_ternarylogic_epi32(even, _mm512_slli_epi16(odd, 8), k32(0xFF000000u), 0xFE);
}

// Over a transparent destination: the source colour at alpha sa; where sa is
// 0 the pixel stays.
template <bool Full>
PG_INLINE V normalOverTransparent(V D, V S, V p) {
  const V sa = sourceAlpha<Full>(S, p);
  const V out = _mm512_ternarylogic_epi32(S, k32(0x00FFFFFFu), _mm512_slli_epi32(sa, 24), 0xEA);  // S & m | a
  return _mm512_mask_mov_epi32(out, _mm512_testn_epi32_mask(sa, sa), D);
}

// Lanes whose alpha byte is 255 (the pixel at or above 0xFF000000).
PG_INLINE __mmask16 opaqueLanes(V v) { return _mm512_cmp_epu32_mask(v, k32(0xFF000000u), _MM_CMPINT_NLT); }
// Lanes whose alpha byte is not 0.
PG_INLINE __mmask16 alphaLanes(V v) { return _mm512_test_epi32_mask(v, k32(0xFF000000u)); }

// One group of the Normal source-over, p the opacity in every 16-bit lane.
// Groups over partly transparent pixels are tested first and take the exact
// form without looking at their source (it leaves a pixel under a transparent
// source as it was), which onto layers of every alpha saves the other tests.
template <bool Full>
PG_INLINE V normalOverGroup(V D, V S, V p) {
  const __mmask16 dOpaque = opaqueLanes(D);
  const __mmask16 dLanes = alphaLanes(D);
  if (dOpaque != 0xFFFF && dLanes != 0) return normalOverMixed<Full>(D, S, p);
  if (dOpaque == 0xFFFF) return normalOverOpaque<Full>(D, S, p);
  return normalOverTransparent<Full>(D, S, p);
}

// A row of Op(&dst[i], src[i], opacity), Op a Normal source-over.
template <PixelOp32 Op, bool Full>
void normalOverRowAt(uint32_t* dst, const uint32_t* src, size_t n, uint32_t opacity) {
  const V p = _mm512_set1_epi16(static_cast<short>(opacity));
  size_t i = 0;
  for (; i + kGroup <= n; i += kGroup) {
    // A group is a cache line (of an aligned row): ask for both rows ahead,
    // as the AVX2 rows do (a transparent source group does not even read
    // the destination, which would stop the processor's own prefetching).
    _mm_prefetch(reinterpret_cast<const char*>(src + i) + kPrefetchAhead, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(dst + i) + kPrefetchAhead, _MM_HINT_T0);
    const V S = vLoad(src + i);
    const __mmask16 sLanes = alphaLanes(S);
    if (sLanes == 0) continue;  // a transparent source changes nothing
    const V D = vLoad(dst + i);
    if constexpr (Full) {
      // Every source lane opaque or transparent (the inside of a stroke and
      // the empty space beside it): an opaque source replaces the pixel, a
      // transparent one leaves it.
      const __mmask16 sOpaque = opaqueLanes(S);
      if (static_cast<__mmask16>(sOpaque | ~sLanes) == 0xFFFF) {
        vStore(dst + i, _mm512_mask_mov_epi32(D, sOpaque, S));
        continue;
      }
    }
    vStore(dst + i, normalOverGroup<Full>(D, S, p));
  }
  for (; i < n; ++i) Op(dst + i, src[i], opacity);
}

template <PixelOp32 Op>
void normalOverRow(uint32_t* dst, const uint32_t* src, size_t n, uint32_t opacity) {
  if (opacity == 0) return;
  if (opacity == 255) {
    normalOverRowAt<Op, true>(dst, src, n, opacity);
  } else {
    normalOverRowAt<Op, false>(dst, src, n, opacity);
  }
}

template <PixelOp32 Op>
void normalOverFill(uint32_t* dst, uint32_t colour, size_t n, uint32_t opacity) {
  if (mulDiv255(opacity, pixelAlpha(colour)) == 0) return;
  const V p = _mm512_set1_epi16(static_cast<short>(opacity));
  const V S = k32(colour);
  size_t i = 0;
  for (; i + kGroup <= n; i += kGroup) vStore(dst + i, normalOverGroup<false>(vLoad(dst + i), S, p));
  for (; i < n; ++i) Op(dst + i, colour, opacity);
}

// The composite record over a Normal base whose source operator is the plain
// mix: the same source-over (see opsRowKernels).
void opsNormalPixel(uint32_t* dst, uint32_t src, uint32_t opacity) {
  static constexpr SPixelBlendOps kOps{0, 0, &lerpPixelRgb, &lerpPixelRgb};
  compositePixelOpsMix(dst, src, opacity, kOps, true);
}

}  // namespace

bool avx512RowKernels(PixelOp32 op, SRowKernels& out) {
  if (op != &blendNormalOver) return false;
  out = {op, &normalOverRow<&blendNormalOver>, &normalOverFill<&blendNormalOver>};
  return true;
}

bool avx512OpsRowKernels(PixelOp32 srcOp, SRowKernels& out) {
  if (srcOp != &lerpPixelRgb) return false;
  out = {&opsNormalPixel, &normalOverRow<&opsNormalPixel>, &normalOverFill<&opsNormalPixel>};
  return true;
}

}  // namespace pg

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#else

namespace pg {
bool avx512RowKernels(PixelOp32, SRowKernels&) { return false; }
bool avx512OpsRowKernels(PixelOp32, SRowKernels&) { return false; }
}  // namespace pg

#endif
