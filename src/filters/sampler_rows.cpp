#include "filters/sampler_rows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PG_SAMPLER_ROWS_AVX2 1
#else
#define PG_SAMPLER_ROWS_AVX2 0
#endif

namespace pg {

namespace {

std::atomic<int> gLevel{3};

#if PG_SAMPLER_ROWS_AVX2

#define PG_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The running sums of eight points' taps, as SBilinearSums holds one's.
struct VSums {
  __m256i a, b, g, r, t;
};

PG_AVX2_INLINE VSums zeroSums() {
  const __m256i z = _mm256_setzero_si256();
  return {z, z, z, z, z};
}

// The four clamp-edge taps of eight points: their pixel columns and rows and
// their weights, as bilinearClampEdgeTaps finds them.
struct VTaps {
  __m256i x0, x1, y0, y1, w00, w10, w01, w11;
};

PG_AVX2_INLINE __m256i fractionOf(__m256i v) {
  const __m256i f = _mm256_srai_epi32(v, 4);
  return _mm256_add_epi32(_mm256_and_si256(f, _mm256_set1_epi32(0xFFF)),
                          _mm256_srli_epi32(_mm256_and_si256(f, _mm256_set1_epi32(0x800)), 11));
}

PG_AVX2_INLINE VTaps tapsOf(__m256i x, __m256i y, int32_t w, int32_t h, int shift) {
  const __m256i zero = _mm256_setzero_si256(), lastX = _mm256_set1_epi32(w - 1), lastY = _mm256_set1_epi32(h - 1);
  const __m256i one = _mm256_set1_epi32(1), full = _mm256_set1_epi32(4096);
  VTaps t;
  // Below 0 to 0, else at most the last: the same as the scalar's choice for w, h >= 1.
  t.x0 = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(x, 16), zero), lastX);
  t.y0 = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(y, 16), zero), lastY);
  t.x1 = _mm256_min_epi32(_mm256_add_epi32(t.x0, one), lastX);
  t.y1 = _mm256_min_epi32(_mm256_add_epi32(t.y0, one), lastY);
  const __m256i fx = fractionOf(x), fy = fractionOf(y);
  const __m256i gx = _mm256_sub_epi32(full, fx), gy = _mm256_sub_epi32(full, fy);
  const __m128i s = _mm_cvtsi32_si128(shift);
  t.w00 = _mm256_srl_epi32(_mm256_mullo_epi32(gx, gy), s);
  t.w10 = _mm256_srl_epi32(_mm256_mullo_epi32(fx, gy), s);
  t.w01 = _mm256_srl_epi32(_mm256_mullo_epi32(gx, fy), s);
  t.w11 = _mm256_srl_epi32(_mm256_mullo_epi32(fx, fy), s);
  return t;
}

// Lanes whose taps reach past the cover (x0 <= x1 and y0 <= y1).
PG_AVX2_INLINE __m256i outsideOf(const VTaps& t, const TRect& c) {
  const __m256i l = _mm256_cmpgt_epi32(_mm256_set1_epi32(c.Left), t.x0);
  const __m256i r = _mm256_cmpgt_epi32(t.x1, _mm256_set1_epi32(c.Right - 1));
  const __m256i u = _mm256_cmpgt_epi32(_mm256_set1_epi32(c.Top), t.y0);
  const __m256i d = _mm256_cmpgt_epi32(t.y1, _mm256_set1_epi32(c.Bottom - 1));
  return _mm256_or_si256(_mm256_or_si256(l, r), _mm256_or_si256(u, d));
}

// bilinearTapPixel for eight pixels: an alpha of 0 adds nothing there
// either (its weight times 0 is 0, and so is every share).
PG_AVX2_INLINE void addTap(VSums& s, __m256i weight, __m256i p) {
  const __m256i m = _mm256_set1_epi32(0xFF);
  const __m256i wa = _mm256_mullo_epi32(_mm256_srli_epi32(p, 24), weight);
  s.a = _mm256_add_epi32(s.a, wa);
  __m256i wn = _mm256_add_epi32(_mm256_add_epi32(_mm256_srli_epi32(wa, 8), _mm256_srli_epi32(wa, 16)),
                                _mm256_srli_epi32(wa, 24));
  wn = _mm256_add_epi32(wn, _mm256_srli_epi32(wn, 23));
  s.b = _mm256_add_epi32(s.b, _mm256_mullo_epi32(_mm256_and_si256(p, m), wn));
  s.g = _mm256_add_epi32(s.g, _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p, 8), m), wn));
  s.r = _mm256_add_epi32(s.r, _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p, 16), m), wn));
  s.t = _mm256_add_epi32(s.t, wn);
}

PG_AVX2_INLINE void addTaps(VSums& s, const VTaps& t, const SGatherPlane& p) {
  const __m256i top = _mm256_set1_epi32(p.cover.Top), left = _mm256_set1_epi32(p.cover.Left);
  const __m256i r0 = _mm256_i32gather_epi32(p.rowOffsets, _mm256_sub_epi32(t.y0, top), 4);
  const __m256i r1 = _mm256_i32gather_epi32(p.rowOffsets, _mm256_sub_epi32(t.y1, top), 4);
  const __m256i c0 = _mm256_slli_epi32(_mm256_sub_epi32(t.x0, left), 2);
  const __m256i c1 = _mm256_slli_epi32(_mm256_sub_epi32(t.x1, left), 2);
  const int* bits = reinterpret_cast<const int*>(p.bits);
  addTap(s, t.w00, _mm256_i32gather_epi32(bits, _mm256_add_epi32(r0, c0), 1));
  addTap(s, t.w10, _mm256_i32gather_epi32(bits, _mm256_add_epi32(r0, c1), 1));
  addTap(s, t.w01, _mm256_i32gather_epi32(bits, _mm256_add_epi32(r1, c0), 1));
  addTap(s, t.w11, _mm256_i32gather_epi32(bits, _mm256_add_epi32(r1, c1), 1));
}

// floor(n / d) of four 32-bit lanes through doubles: n and d convert
// exactly, and the rounded quotient never reaches the next whole number (it
// is at least 1 / d away, more than the rounding's 2^-53 (q + 1) since
// d (q + 1) <= n + d < 2^33), so truncating it gives the integer quotient.
PG_AVX2_INLINE __m256d toDouble(__m128i u) {
  return _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(u, _mm_set1_epi32(std::numeric_limits<int32_t>::min()))),
                       _mm256_set1_pd(2147483648.0));
}
PG_AVX2_INLINE __m256i quotientOf(__m256i n, __m256d dLow, __m256d dHigh) {
  const __m128i lo = _mm256_cvttpd_epi32(_mm256_div_pd(toDouble(_mm256_castsi256_si128(n)), dLow));
  const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(toDouble(_mm256_extracti128_si256(n, 1)), dHigh));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// bilinearResult<Sat>. The colour quotients stay below 2^31: each colour
// sum is at most 255 times the total (products of bytes with the total's
// own shares, 255 * 2^24 at most, no wrap), so a quotient is at most 255 +
// 2^23 / total.
template <bool Sat>
PG_AVX2_INLINE __m256i resultOf(const VSums& s) {
  const __m256i bias = _mm256_set1_epi32(0x800000), m = _mm256_set1_epi32(0xFF);
  const __m256i none = _mm256_cmpeq_epi32(s.t, _mm256_setzero_si256());
  // A total of 0 divides by 1 instead: its lanes answer 0x00FFFFFF below.
  const __m256i t = _mm256_max_epu32(s.t, _mm256_set1_epi32(1));
  const __m256d dLow = toDouble(_mm256_castsi256_si128(t)), dHigh = toDouble(_mm256_extracti128_si256(t, 1));
  __m256i a = _mm256_srli_epi32(_mm256_add_epi32(s.a, bias), 24);
  __m256i b = quotientOf(_mm256_add_epi32(s.b, bias), dLow, dHigh);
  __m256i g = quotientOf(_mm256_add_epi32(s.g, bias), dLow, dHigh);
  __m256i r = quotientOf(_mm256_add_epi32(s.r, bias), dLow, dHigh);
  if constexpr (Sat) {
    a = _mm256_min_epu32(a, m);
    b = _mm256_min_epu32(b, m);
    g = _mm256_min_epu32(g, m);
    r = _mm256_min_epu32(r, m);
  } else {
    a = _mm256_and_si256(a, m);
    b = _mm256_and_si256(b, m);
    g = _mm256_and_si256(g, m);
    r = _mm256_and_si256(r, m);
  }
  const __m256i out = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                      _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(a, 24)));
  return _mm256_blendv_epi8(out, _mm256_set1_epi32(0x00FFFFFF), none);
}

PG_AVX2_INLINE __m256i load8(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// How many points ahead a row asks for the pixels it will read: the points
// of a turned or polar row wander across source rows, which no hardware
// prefetch follows, and a gather waits for the slowest of its eight reads.
constexpr int32_t kAhead = 16;

// Asks for the cache lines of the pixels (px, py) and (px, py + 1) of eight
// points (whole pixels, brought into the cover first).
PG_AVX2_INLINE void prefetchPixels(const SGatherPlane& p, __m256i px, __m256i py) {
  const __m256i left = _mm256_set1_epi32(p.cover.Left), top = _mm256_set1_epi32(p.cover.Top);
  const __m256i lastX = _mm256_set1_epi32(p.cover.Right - 1 - p.cover.Left);
  const __m256i lastY = _mm256_set1_epi32(p.cover.Bottom - 1 - p.cover.Top);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i x = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(px, left), zero), lastX);
  const __m256i y0 = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(py, top), zero), lastY);
  const __m256i y1 = _mm256_min_epi32(_mm256_add_epi32(y0, _mm256_set1_epi32(1)), lastY);
  const __m256i c = _mm256_slli_epi32(x, 2);
  alignas(32) int32_t at[16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(_mm256_i32gather_epi32(p.rowOffsets, y0, 4), c));
  _mm256_store_si256(reinterpret_cast<__m256i*>(at + 8),
                     _mm256_add_epi32(_mm256_i32gather_epi32(p.rowOffsets, y1, 4), c));
  for (int k = 0; k < 16; ++k) _mm_prefetch(reinterpret_cast<const char*>(p.bits + at[k]), _MM_HINT_T0);
}

template <bool Sat>
__attribute__((target("avx2"))) void singleRowAvx2(const SGatherPlane& plane, int32_t w, int32_t h,
                                                   const int32_t* xs, const int32_t* ys, int32_t n, uint32_t* out,
                                                   uint8_t* done) {
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    if (i + kAhead + 8 <= n)
      prefetchPixels(plane, _mm256_srai_epi32(load8(xs + i + kAhead), 16), _mm256_srai_epi32(load8(ys + i + kAhead), 16));
    const VTaps t = tapsOf(load8(xs + i), load8(ys + i), w, h, 0);
    if (!_mm256_testz_si256(outsideOf(t, plane.cover), outsideOf(t, plane.cover))) continue;
    VSums s = zeroSums();
    addTaps(s, t, plane);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), resultOf<Sat>(s));
    std::memset(done + i, 1, 8);
  }
}

// The wrapped taps of eight points inside a w x h image, as
// bilinearWrapWithinOf finds them: the second neighbour of the last column
// or row is the first.
PG_AVX2_INLINE VTaps wrapTapsOf(__m256i x, __m256i y, int32_t w, int32_t h) {
  const __m256i one = _mm256_set1_epi32(1), full = _mm256_set1_epi32(4096);
  VTaps t;
  t.x0 = _mm256_srai_epi32(x, 16);
  t.y0 = _mm256_srai_epi32(y, 16);
  const __m256i nx = _mm256_add_epi32(t.x0, one), ny = _mm256_add_epi32(t.y0, one);
  t.x1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(nx, _mm256_set1_epi32(w)), nx);
  t.y1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(ny, _mm256_set1_epi32(h)), ny);
  const __m256i fx = fractionOf(x), fy = fractionOf(y);
  const __m256i gx = _mm256_sub_epi32(full, fx), gy = _mm256_sub_epi32(full, fy);
  t.w00 = _mm256_mullo_epi32(gx, gy);
  t.w10 = _mm256_mullo_epi32(fx, gy);
  t.w01 = _mm256_mullo_epi32(gx, fy);
  t.w11 = _mm256_mullo_epi32(fx, fy);
  return t;
}

template <bool Sat>
__attribute__((target("avx2"))) void wrapRowAvx2(const SGatherPlane& plane, int32_t w, int32_t h, const int32_t* xs,
                                                 const int32_t* ys, int32_t n, uint32_t* out, uint8_t* done) {
  // Inside: 0 <= x <= w * 65536 - 1 (w < 2^15, so the limit fits 32 bits).
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lastX = _mm256_set1_epi32(w * 65536 - 1), lastY = _mm256_set1_epi32(h * 65536 - 1);
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256i x = load8(xs + i), y = load8(ys + i);
    const __m256i outside = _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(zero, x), _mm256_cmpgt_epi32(x, lastX)),
                                            _mm256_or_si256(_mm256_cmpgt_epi32(zero, y), _mm256_cmpgt_epi32(y, lastY)));
    if (!_mm256_testz_si256(outside, outside)) continue;
    VSums s = zeroSums();
    addTaps(s, wrapTapsOf(x, y, w, h), plane);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), resultOf<Sat>(s));
    std::memset(done + i, 1, 8);
  }
}

template <bool Sat>
__attribute__((target("avx2"))) void pairRowAvx2(const SGatherPlane& plane, int32_t w, int32_t h,
                                                 const int32_t* x1, const int32_t* y1, const int32_t* x2,
                                                 const int32_t* y2, int32_t n, uint32_t* out, uint8_t* done) {
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const VTaps t1 = tapsOf(load8(x1 + i), load8(y1 + i), w, h, 1);
    const VTaps t2 = tapsOf(load8(x2 + i), load8(y2 + i), w, h, 1);
    const __m256i outside = _mm256_or_si256(outsideOf(t1, plane.cover), outsideOf(t2, plane.cover));
    if (!_mm256_testz_si256(outside, outside)) continue;
    VSums s = zeroSums();
    addTaps(s, t1, plane);
    addTaps(s, t2, plane);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), resultOf<Sat>(s));
    std::memset(done + i, 1, 8);
  }
}

// samplePointEdgeOf's inline branch for eight points that all take it: the
// one-pixel box about each point covers up to 2 x 2 pixels, weighted by the
// lengths it covers of each (65536 in all each way; a second pixel of no
// weight is the first read again, as the scalar form reads it), and each
// byte is (row0 wy0 + row1 wy1 + 0.01 * 2^32) >> 32 in 64-bit lanes.
PG_AVX2_INLINE __m256i byteAt(__m256i p, __m128i shift, __m256i mask) {
  return _mm256_and_si256(_mm256_srl_epi32(p, shift), mask);
}

PG_AVX2_INLINE __m256i boxByteOf(__m256i row0, __m256i row1, __m256i wy0, __m256i wy1) {
  const __m256i bias = _mm256_set1_epi64x(42949673);
  const __m256i even = _mm256_add_epi64(
      _mm256_add_epi64(_mm256_mul_epu32(row0, wy0), _mm256_mul_epu32(row1, wy1)), bias);
  const __m256i odd = _mm256_add_epi64(
      _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(row0, 32), _mm256_srli_epi64(wy0, 32)),
                       _mm256_mul_epu32(_mm256_srli_epi64(row1, 32), _mm256_srli_epi64(wy1, 32))),
      bias);
  const __m256i q = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
  return _mm256_min_epu32(q, _mm256_set1_epi32(255));
}

__attribute__((target("avx2"))) void pointEdgeRowAvx2(const SGatherPlane& plane, int32_t loX, int32_t hiX,
                                                      int32_t loY, int32_t hiY, const int32_t* xs,
                                                      const int32_t* ys, int32_t n, uint32_t* out, uint8_t* done) {
  const __m256i lx = _mm256_set1_epi32(loX), hx = _mm256_set1_epi32(hiX), ly = _mm256_set1_epi32(loY),
                hy = _mm256_set1_epi32(hiY);
  const __m256i half = _mm256_set1_epi32(32768), low = _mm256_set1_epi32(0xFFFF), one = _mm256_set1_epi32(65536);
  const __m256i zero = _mm256_setzero_si256(), m = _mm256_set1_epi32(0xFF);
  const int* bits = reinterpret_cast<const int*>(plane.bits);
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    if (i + kAhead + 8 <= n)
      prefetchPixels(plane, _mm256_srai_epi32(_mm256_sub_epi32(load8(xs + i + kAhead), half), 16),
                     _mm256_srai_epi32(_mm256_sub_epi32(load8(ys + i + kAhead), half), 16));
    const __m256i x = load8(xs + i), y = load8(ys + i);
    // Lanes outside loX .. hiX or loY .. hiY take the resampler.
    const __m256i outside = _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(lx, x), _mm256_cmpgt_epi32(x, hx)),
                                            _mm256_or_si256(_mm256_cmpgt_epi32(ly, y), _mm256_cmpgt_epi32(y, hy)));
    if (!_mm256_testz_si256(outside, outside)) continue;
    const __m256i left = _mm256_sub_epi32(x, half), top = _mm256_sub_epi32(y, half);
    const __m256i px = _mm256_srli_epi32(left, 16), py = _mm256_srli_epi32(top, 16);
    const __m256i wx1 = _mm256_and_si256(left, low), wy1 = _mm256_and_si256(top, low);
    const __m256i wx0 = _mm256_sub_epi32(one, wx1), wy0 = _mm256_sub_epi32(one, wy1);
    // The next pixel where it weighs something (an all-ones compare is -1).
    const __m256i px1 = _mm256_sub_epi32(px, _mm256_xor_si256(_mm256_cmpeq_epi32(wx1, zero), _mm256_set1_epi32(-1)));
    const __m256i py1 = _mm256_sub_epi32(py, _mm256_xor_si256(_mm256_cmpeq_epi32(wy1, zero), _mm256_set1_epi32(-1)));
    const __m256i r0 = _mm256_i32gather_epi32(plane.rowOffsets, py, 4);
    const __m256i r1 = _mm256_i32gather_epi32(plane.rowOffsets, py1, 4);
    const __m256i c0 = _mm256_slli_epi32(px, 2), c1 = _mm256_slli_epi32(px1, 2);
    const __m256i p00 = _mm256_i32gather_epi32(bits, _mm256_add_epi32(r0, c0), 1);
    const __m256i p10 = _mm256_i32gather_epi32(bits, _mm256_add_epi32(r0, c1), 1);
    const __m256i p01 = _mm256_i32gather_epi32(bits, _mm256_add_epi32(r1, c0), 1);
    const __m256i p11 = _mm256_i32gather_epi32(bits, _mm256_add_epi32(r1, c1), 1);
    __m256i result = zero;
    for (int k = 0; k < 4; ++k) {
      const __m128i s = _mm_cvtsi32_si128(8 * k);
      const __m256i row0 = _mm256_add_epi32(_mm256_mullo_epi32(byteAt(p00, s, m), wx0),
                                            _mm256_mullo_epi32(byteAt(p10, s, m), wx1));
      const __m256i row1 = _mm256_add_epi32(_mm256_mullo_epi32(byteAt(p01, s, m), wx0),
                                            _mm256_mullo_epi32(byteAt(p11, s, m), wx1));
      result = _mm256_or_si256(result, _mm256_sll_epi32(boxByteOf(row0, row1, wy0, wy1), s));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    std::memset(done + i, 1, 8);
  }
}

#undef PG_AVX2_INLINE

#else

// Without AVX2 nothing gathers (gathers() answers false), so the rows below
// never call these: every point is the caller's.
template <bool Sat>
void singleRowAvx2(const SGatherPlane&, int32_t, int32_t, const int32_t*, const int32_t*, int32_t, uint32_t*,
                   uint8_t*) {}
template <bool Sat>
void wrapRowAvx2(const SGatherPlane&, int32_t, int32_t, const int32_t*, const int32_t*, int32_t, uint32_t*,
                 uint8_t*) {}
template <bool Sat>
void pairRowAvx2(const SGatherPlane&, int32_t, int32_t, const int32_t*, const int32_t*, const int32_t*,
                 const int32_t*, int32_t, uint32_t*, uint8_t*) {}
void pointEdgeRowAvx2(const SGatherPlane&, int32_t, int32_t, int32_t, int32_t, const int32_t*, const int32_t*, int32_t,
                      uint32_t*, uint8_t*) {}

#endif

// Whether the gathers run: the level allows them, the processor has them
// and the plane has pixels.
bool gathers(const SGatherPlane& plane, int32_t w, int32_t h) {
#if PG_SAMPLER_ROWS_AVX2
  return gLevel.load(std::memory_order_relaxed) >= 2 && __builtin_cpu_supports("avx2") && w > 0 && h > 0 &&
         plane.cover.Left < plane.cover.Right && plane.cover.Top < plane.cover.Bottom;
#else
  static_cast<void>(plane);
  static_cast<void>(w);
  static_cast<void>(h);
  return false;
#endif
}

}  // namespace

int setSamplerRowLevel(int level) { return gLevel.exchange(level); }
int samplerRowLevel() { return gLevel.load(std::memory_order_relaxed); }

SGatherPlane gatherPlaneOf(const TMTC& plane, int32_t left, int32_t top) {
  SGatherPlane g;
  if (!plane.IsAllocated() || plane.Width <= 0 || plane.Height <= 0 ||
      plane.ByteSize() > std::numeric_limits<int32_t>::max())
    return g;
  g.bits = plane.Bits;
  g.rowOffsets = plane.RowOffsets;
  g.cover = {left, top, left + plane.Width, top + plane.Height};
  return g;
}

void bilinearClampEdgeRow(const SGatherPlane& plane, int32_t w, int32_t h, bool sat, const int32_t* xs,
                          const int32_t* ys, int32_t n, uint32_t* out, uint8_t* done) {
  if (n <= 0) return;
  std::memset(done, 0, static_cast<size_t>(n));
  if (!gathers(plane, w, h)) return;
  if (sat)
    singleRowAvx2<true>(plane, w, h, xs, ys, n, out, done);
  else
    singleRowAvx2<false>(plane, w, h, xs, ys, n, out, done);
}

void bilinearWrapWithinRow(const SGatherPlane& plane, int32_t w, int32_t h, bool sat, const int32_t* xs,
                           const int32_t* ys, int32_t n, uint32_t* out, uint8_t* done) {
  if (n <= 0) return;
  std::memset(done, 0, static_cast<size_t>(n));
  // The image within the plane, and its last 16.16 point within 32 bits.
  if (plane.cover.Left != 0 || plane.cover.Top != 0 || w > plane.cover.Right || h > plane.cover.Bottom ||
      w >= 32768 || h >= 32768 || !gathers(plane, w, h))
    return;
  if (sat)
    wrapRowAvx2<true>(plane, w, h, xs, ys, n, out, done);
  else
    wrapRowAvx2<false>(plane, w, h, xs, ys, n, out, done);
}

void samplePointEdgeRow(const SGatherPlane& plane, const TRect& bounds, const int32_t* xs, const int32_t* ys,
                        int32_t n, uint32_t* out, uint8_t* done) {
  if (n <= 0) return;
  std::memset(done, 0, static_cast<size_t>(n));
  const int32_t w = plane.cover.Right, h = plane.cover.Bottom;
  if (plane.cover.Left != 0 || plane.cover.Top != 0 || !gathers(plane, w, h)) return;
  // The box about x, from x - 1/2 to x + 1/2, lies in the bounds and the
  // plane exactly for loX <= x <= hiX (likewise y).
  constexpr int64_t kHalf = 32768;
  const int64_t loX = std::max<int64_t>(bounds.Left, 0) + kHalf, hiX = std::min<int64_t>(bounds.Right, int64_t{w} << 16) - kHalf;
  const int64_t loY = std::max<int64_t>(bounds.Top, 0) + kHalf, hiY = std::min<int64_t>(bounds.Bottom, int64_t{h} << 16) - kHalf;
  if (loX > hiX || loY > hiY) return;
  pointEdgeRowAvx2(plane, static_cast<int32_t>(loX), static_cast<int32_t>(hiX), static_cast<int32_t>(loY),
                   static_cast<int32_t>(hiY), xs, ys, n, out, done);
}

void bilinearPairClampEdgeRow(const SGatherPlane& plane, int32_t w, int32_t h, bool sat, const int32_t* x1,
                              const int32_t* y1, const int32_t* x2, const int32_t* y2, int32_t n, uint32_t* out,
                              uint8_t* done) {
  if (n <= 0) return;
  std::memset(done, 0, static_cast<size_t>(n));
  if (!gathers(plane, w, h)) return;
  if (sat)
    pairRowAvx2<true>(plane, w, h, x1, y1, x2, y2, n, out, done);
  else
    pairRowAvx2<false>(plane, w, h, x1, y1, x2, y2, n, out, done);
}

}  // namespace pg
