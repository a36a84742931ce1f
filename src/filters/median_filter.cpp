#include "filters/median_filter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filters/band_runner.h"
#include "filters/kernel_context.h"
#include "filters/record_bytes.h"

namespace pg {

namespace {

void medianFields(CByteCursor& c, SFltMedian& r) { c.field(r.radius).field(r.protect).zeros(kMedianRecordSize - 2); }

}  // namespace

bool readMedianRecord(const void* param, int32_t size, SFltMedian& out) {
  return readFilterRecord(param, size, kMedianRecordSize, out, medianFields);
}

void writeMedianRecord(const SFltMedian& rec, uint8_t out[kMedianRecordSize]) {
  // The span is the record's own size: the fields always fit.
  (void)writeRecord(out, kMedianRecordSize, rec, medianFields);
}

uint32_t medianSelectLiteral(const uint32_t* counts, uint32_t target) {
  uint64_t low = 0, high = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    low += counts[i];
    high += counts[255 - i];
    if (low >= target) return i;
    if (high >= target) return 255 - i;
  }
  return 0;
}

namespace {

// A histogram of 256 counters in 16 bins of 16. The bin of the last answer
// is kept as the start of the next search, with the count of the values in
// the bins before it: neighbouring windows have nearby medians, so the bin
// moves a step or two (each step sums a bin's 16 counters in vector lanes),
// and the answer within the bin is read from its counters without a branch.
// A value in or out costs one counter and a comparison.
struct SHistogram {
  uint32_t fine[256] = {};
  uint32_t bin = 0;
  uint32_t below = 0;

  void add(uint32_t v) {
    ++fine[v];
    below += (v >> 4) < bin ? 1u : 0u;
  }
  // A value in or out during a window's step, the change of `below` kept in
  // the caller's register (the bin does not move within a step).
  void stepIn(uint32_t v, int32_t& belowChange) {
    ++fine[v];
    belowChange += (v >> 4) < bin ? 1 : 0;
  }
  void stepOut(uint32_t v, int32_t& belowChange) {
    --fine[v];
    belowChange -= (v >> 4) < bin ? 1 : 0;
  }
  uint32_t binCount(uint32_t b) const {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 16; ++i) sum += fine[(b << 4) + i];
    return sum;
  }
  // The k-th smallest value (1 <= k <= the number counted): the first value
  // at which the count up to it reaches k.
  uint32_t kth(uint32_t k) {
    while (bin > 0 && below >= k) below -= binCount(--bin);
    for (uint32_t count = 0; bin < 15 && below + (count = binCount(bin)) < k; ++bin) below += count;
    const uint32_t* f = fine + (bin << 4);
    const uint32_t need = k - below;
    uint32_t sum = 0, step = 0;
    for (int i = 0; i < 16; ++i) {
      sum += f[i];
      step += sum < need ? 1u : 0u;
    }
    return (bin << 4) + step;
  }
  // medianSelectLiteral's answer for the target ceil(total / 2) of `total`
  // values counted: the low walk reaches it at the target-th smallest value
  // L (step L), the high walk at the target-th largest H (step 255 - H),
  // which is the (total - target + 1)-th smallest: L itself for an odd
  // total, the next one for an even total. The earlier step wins, the low
  // side on a tie.
  uint32_t selectHalf(uint32_t total) {
    const uint32_t t = (total + 1) / 2;
    if (t == 0) return 0;
    const uint32_t low = kth(t);
    const uint32_t high = (total & 1) != 0 ? low : kth(t + 1);
    return low <= 255 - high ? low : high;
  }
};

// The four histograms of a window: the colour ones count only the n pixels
// with alpha, the alpha one all N pixels of the window.
struct SMedianWindow {
  SHistogram b, g, r, a;
  uint32_t n = 0;
  uint32_t all = 0;

  void add(uint32_t p) {
    a.add(p >> 24);
    ++all;
    if ((p >> 24) == 0) return;
    b.add(p & 0xFFu);
    g.add((p >> 8) & 0xFFu);
    r.add((p >> 16) & 0xFFu);
    ++n;
  }
  // One step to the right: for each of the count rows, the pixel at column
  // out leaves the window and the one at column in enters it. A pair that
  // is the same pixel value changes nothing, and neither does an equal
  // alpha (that of an opaque layer: its one counter would otherwise be a
  // chain of increments and decrements, each waiting for the last).
  void step(const uint32_t* const* rows, int32_t count, int32_t out, int32_t in) {
    int32_t db = 0, dg = 0, dr = 0, da = 0, dn = 0;
    for (int32_t j = 0; j < count; ++j) {
      const uint32_t po = rows[j][out], pi = rows[j][in];
      if (po == pi) continue;
      const uint32_t ao = po >> 24, ai = pi >> 24;
      if (ao != ai) {
        a.stepOut(ao, da);
        a.stepIn(ai, da);
      }
      if (ao != 0) {
        b.stepOut(po & 0xFFu, db);
        g.stepOut((po >> 8) & 0xFFu, dg);
        r.stepOut((po >> 16) & 0xFFu, dr);
        --dn;
      }
      if (ai != 0) {
        b.stepIn(pi & 0xFFu, db);
        g.stepIn((pi >> 8) & 0xFFu, dg);
        r.stepIn((pi >> 16) & 0xFFu, dr);
        ++dn;
      }
    }
    b.below += static_cast<uint32_t>(db);
    g.below += static_cast<uint32_t>(dg);
    r.below += static_cast<uint32_t>(dr);
    a.below += static_cast<uint32_t>(da);
    n += static_cast<uint32_t>(dn);
  }
  // Colours at ceil(n / 2) (0 without any coloured pixel); alpha at
  // floor(N / 2) + 1, which for the odd N of a square window is ceil(N / 2)
  // as well.
  uint32_t result() {
    return b.selectHalf(n) | (g.selectHalf(n) << 8) | (r.selectHalf(n) << 16) | (a.selectHalf(all) << 24);
  }
};

// The unfiltered layer with its edge pixels repeated outward.
struct SClampedSource {
  const TMTC& plane;
  int32_t w, h;
  uint32_t at(int32_t x, int32_t y) const {
    return plane.getPixel(x < 0 ? 0 : (x >= w ? w - 1 : x), y < 0 ? 0 : (y >= h ? h - 1 : y));
  }
};

struct SMedianSetup {
  int32_t r = 0;
  uint32_t alphaTarget = 0;
  bool keep = false;
};

bool setup(const SFlt4Context& ctx, const SFltMedian& rec, SMedianSetup& s) {
  if (!isValidContext(&ctx)) return false;
  s.r = std::min<int32_t>(rec.radius, kMedianMaxRadius);
  const uint32_t side = static_cast<uint32_t>(2 * s.r + 1);
  s.alphaTarget = side * side / 2 + 1;
  s.keep = rec.protect != 0 || ctx.protectAlpha != 0;
  return true;
}

// Writes a row of results (results[i] for x = region.Left + i).
[[nodiscard]] bool writeRow(const SFlt4Context& ctx, int32_t y, const std::vector<uint32_t>& results, bool keep) {
  const TRect row{ctx.region.Left, y, ctx.region.Right, y + 1};
  return forEachSelectedPixel(ctx, row, [&](int32_t x, int32_t, uint32_t* p, uint32_t w) {
    writeWeighted(p, results[static_cast<size_t>(x - ctx.region.Left)], w, keep);
  });
}

}  // namespace

bool medianFilterSliding(const SFlt4Context& ctx, const SFltMedian& rec) {
  SMedianSetup s;
  if (!setup(ctx, rec, s)) return false;
  const SClampedSource src{*ctx.workImage, ctx.image->width(), ctx.image->height()};
  const int32_t r = s.r;
  // Each row on its own, so that rows run on every core: the window at the
  // row's first pixel, then one column swapped in the histograms per step.
  // A window's medians depend on its pixels alone, not on the walk that
  // built it, so the bytes are those of any other order.
  const TMTC& work = *ctx.workImage;
  const int32_t w = src.w, h = src.h;
  const int32_t side = 2 * r + 1;
  const auto row = [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int) {
    // The window's rows, the edge rows repeated.
    const uint32_t* rows[2 * kMedianMaxRadius + 1];
    for (int32_t j = 0; j < side; ++j) rows[j] = work.pixelAt(0, std::clamp(y - r + j, 0, h - 1));
    SMedianWindow win;
    for (int32_t j = 0; j < side; ++j)
      for (int32_t i = -r; i <= r; ++i) win.add(rows[j][std::clamp(left + i, 0, w - 1)]);
    for (int32_t step = 0; step < n; ++step) {
      const int32_t x = left + step;
      if (step > 0) win.step(rows, side, std::clamp(x - 1 - r, 0, w - 1), std::clamp(x + r, 0, w - 1));
      colours[step] = win.result();
      has[step] = 1;
    }
  };
  return filterRowsWeighted(ctx, ctx.region, s.keep, row);
}

namespace {

// The counts of one column of the window (2r + 1 source rows, the edge rows
// repeated), per channel (blue, green, red, alpha): 256 counters and 16 bin
// counters, each at most 2 * 100 + 1, so bytes hold them. Bin counter b
// counts the values in bins 0 .. b (running sums, so that the window's sums
// of them find the bin of a k-th value by one comparison, without a prefix
// sum per pixel); a value in or out moves the bins from its own up, sixteen
// bytes at once. `lit` counts the
// pixels with alpha, the only ones counted in the colour channels. The 256
// counters lie bin by bin: the 16 counters of one bin of one channel of the
// held columns one after the other, so that bringing a window's bin up to
// date, or counting it afresh, reads neighbouring bytes.
constexpr size_t kColumnFine = 4 * 256, kColumnCoarse = 4 * 16;

// kFromBin[b]: 1 in the lanes b .. 15, 0 before; kFromBin[16] is all 0.
struct SFromBin {
  alignas(16) uint8_t lanes[17][16];
};
constexpr SFromBin kFromBin = [] {
  SFromBin t{};
  for (int b = 0; b <= 16; ++b)
    for (int i = 0; i < 16; ++i) t.lanes[b][i] = i >= b ? 1 : 0;
  return t;
}();

// A column's running bin counters (16 bytes) with a value of bin in entered
// and one of bin out left (16 for none).
inline void moveBins(uint8_t* k, uint32_t in, uint32_t out) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
  const __m128i i = _mm_load_si128(reinterpret_cast<const __m128i*>(kFromBin.lanes[in]));
  const __m128i o = _mm_load_si128(reinterpret_cast<const __m128i*>(kFromBin.lanes[out]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(k), _mm_sub_epi8(_mm_add_epi8(v, i), o));
#else
  for (int j = 0; j < 16; ++j) k[j] = static_cast<uint8_t>(k[j] + kFromBin.lanes[in][j] - kFromBin.lanes[out][j]);
#endif
}

struct SMedianColumns {
  std::vector<uint8_t> fine, coarse, lit;
  int32_t c0 = 0;     // the first source column held
  size_t stride = 0;  // bytes from one bin's counters of the held columns to the next bin's

  void hold(int32_t count) {
    fine.assign(static_cast<size_t>(count) * kColumnFine, 0);
    coarse.assign(static_cast<size_t>(count) * kColumnCoarse, 0);
    lit.assign(static_cast<size_t>(count), 0);
    stride = static_cast<size_t>(count) * 16;
  }
  // Column c's counters: value v of channel q at fineOf(c)[at(q, v)].
  uint8_t* fineOf(int32_t c) { return fine.data() + static_cast<size_t>(c - c0) * 16; }
  size_t at(uint32_t q, uint32_t v) const { return (q * 16 + (v >> 4)) * stride + (v & 15u); }
  // Bin b of channel q of column c: 16 counters.
  const uint8_t* binOf(uint32_t q, uint32_t b, int32_t c) const {
    return fine.data() + (q * 16 + b) * stride + static_cast<size_t>(c - c0) * 16;
  }
  uint8_t* coarseOf(int32_t c) { return coarse.data() + static_cast<size_t>(c - c0) * kColumnCoarse; }
  // The column's counters cleared.
  void clear(int32_t c) {
    uint8_t* f = fineOf(c);
    for (size_t bin = 0; bin < 64; ++bin) std::fill_n(f + bin * stride, 16, uint8_t{0});
    std::fill_n(coarseOf(c), kColumnCoarse, uint8_t{0});
    lit[static_cast<size_t>(c - c0)] = 0;
  }
  uint32_t opaqueIn(int32_t c) { return static_cast<uint8_t>(fineOf(c)[at(3, 255)] - fineOf(c)[at(3, 254)]); }
  // Value vi of channel q enters the column whose counters are f and bin
  // counters k, and vo leaves it (kNone: no value).
  static constexpr uint32_t kNone = 256;
  void move(uint8_t* f, uint8_t* k, uint32_t q, uint32_t vi, uint32_t vo) const {
    moveBins(k + q * 16, vi >> 4, vo >> 4);
    if ((vi >> 4) == (vo >> 4)) {
      moveBins(f + at(q, vi & 0xF0u), vi & 15u, vo & 15u);
      return;
    }
    if (vi != kNone) moveBins(f + at(q, vi & 0xF0u), vi & 15u, 16);
    if (vo != kNone) moveBins(f + at(q, vo & 0xF0u), 16, vo & 15u);
  }
  void add(int32_t c, uint32_t p) {
    move(fineOf(c), coarseOf(c), 3, p >> 24, kNone);
    colours(c, 0, p);
  }
  // Pixel po leaves column c and pi enters it (an equal alpha changes no
  // alpha counter).
  void swap(int32_t c, uint32_t po, uint32_t pi) {
    const uint32_t ao = po >> 24, ai = pi >> 24;
    if (ao != ai) move(fineOf(c), coarseOf(c), 3, ai, ao);
    colours(c, po, pi);
  }
  // The colour counters of the swap (a pixel of alpha 0 has no colour).
  void colours(int32_t c, uint32_t po, uint32_t pi) {
    const bool out = (po >> 24) != 0, in = (pi >> 24) != 0;
    if (!out && !in) return;
    uint8_t* f = fineOf(c);
    uint8_t* k = coarseOf(c);
    for (uint32_t q = 0; q < 3; ++q)
      move(f, k, q, in ? (pi >> (8 * q)) & 0xFFu : kNone, out ? (po >> (8 * q)) & 0xFFu : kNone);
    uint8_t& lt = lit[static_cast<size_t>(c - c0)];
    lt = static_cast<uint8_t>(lt + (in ? 1 : 0) - (out ? 1 : 0));
  }
};

// The window's counts of one channel: its 16 bin counters always, its 256
// counters bin by bin when a selection needs that bin (`at` is the window
// position whose counts the bin holds; a bin not asked for since a step or
// two is brought up to date column by column, one long untouched counted
// afresh from the columns).
struct SWindowChannel {
  // coarse[b + 1]: the values in bins 0 .. b; coarse[0] = 0, so that
  // coarse[b] counts those before bin b.
  uint16_t coarse[17];
  uint16_t fine[256];
  int32_t at[16];
};

constexpr int32_t kNever = std::numeric_limits<int32_t>::min();

// Sixteen window counters f plus the column counters in, less those of out
// (none for out == nullptr): the column's bytes widened to the window's words.
inline void addColumn16(uint16_t* f, const uint8_t* in, const uint8_t* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i vi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  __m128i lo = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f)), _mm_unpacklo_epi8(vi, zero));
  __m128i hi = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 8)), _mm_unpackhi_epi8(vi, zero));
  if (out != nullptr) {
    const __m128i vo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    lo = _mm_sub_epi16(lo, _mm_unpacklo_epi8(vo, zero));
    hi = _mm_sub_epi16(hi, _mm_unpackhi_epi8(vo, zero));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(f), lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(f + 8), hi);
#else
  for (int i = 0; i < 16; ++i) f[i] = static_cast<uint16_t>(f[i] + in[i] - (out != nullptr ? out[i] : 0));
#endif
}

#if defined(__SSE2__)
// Of sixteen running sums in two sets of eight words, how many are below k
// (they only grow, so those lead). Compared unsigned (each sum is below
// 2^16: a window of 201 x 201 at most) by moving both sides to signed.
inline uint32_t lanesBelow(__m128i lo, __m128i hi, uint32_t k) {
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(std::min<uint32_t>(k, 0xFFFFu) ^ 0x8000u));
  const __m128i lt = _mm_packs_epi16(_mm_cmplt_epi16(_mm_xor_si128(lo, bias), kv),
                                     _mm_cmplt_epi16(_mm_xor_si128(hi, bias), kv));
  return static_cast<uint32_t>(__builtin_ctz(~static_cast<uint32_t>(_mm_movemask_epi8(lt))));
}
#endif

// Of sixteen running sums, how many are below k.
inline uint32_t sumsBelow(const uint16_t* c, uint32_t k) {
#if defined(__SSE2__)
  return lanesBelow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8)), k);
#else
  uint32_t n = 0;
  while (n < 16 && c[n] < k) ++n;
  return n;
#endif
}

// One row of windows over the column counts: the window at column x holds
// the source columns x - r .. x + r (clamped to the plane).
struct SColumnWindow {
  SMedianColumns& cols;
  int32_t r, w;
  SWindowChannel ch[4];
  uint32_t n = 0;       // pixels with alpha in the window
  uint32_t opaque = 0;  // pixels with alpha 255
  int32_t x = 0;
  // The window position whose counts the alpha bin counters hold: they are
  // brought up to date only where a window is not all opaque (the common
  // case needs no alpha selection).
  int32_t alphaAt = kNever;

  int32_t clampX(int32_t c) const { return std::clamp(c, 0, w - 1); }

  void start(int32_t x0) {
    x = x0;
    n = 0;
    opaque = 0;
    alphaAt = kNever;
    for (SWindowChannel& c : ch) {
      std::fill_n(c.coarse, 17, uint16_t{0});
      std::fill_n(c.at, 16, kNever);
    }
    for (int32_t j = -r; j <= r; ++j) {
      const int32_t c = clampX(x0 + j);
      const uint8_t* k = cols.coarseOf(c);
      for (int32_t q = 0; q < 3; ++q) addColumn16(ch[q].coarse + 1, k + q * 16, nullptr);
      n += cols.lit[static_cast<size_t>(c - cols.c0)];
      opaque += cols.opaqueIn(c);
    }
  }
  // One column to the right.
  void step() {
    ++x;
    const int32_t cin = clampX(x + r), cout = clampX(x - 1 - r);
    if (cin == cout) return;
    const uint8_t* ki = cols.coarseOf(cin);
    const uint8_t* ko = cols.coarseOf(cout);
    for (int32_t q = 0; q < 3; ++q) addColumn16(ch[q].coarse + 1, ki + q * 16, ko + q * 16);
    n = n + cols.lit[static_cast<size_t>(cin - cols.c0)] - cols.lit[static_cast<size_t>(cout - cols.c0)];
    opaque = opaque + cols.opaqueIn(cin) - cols.opaqueIn(cout);
  }
  // Brings the alpha bin counters to the window at x.
  void alphaBins() {
    uint16_t* k = ch[3].coarse + 1;
    if (alphaAt != kNever && x - alphaAt <= r) {
      for (int32_t xx = alphaAt + 1; xx <= x; ++xx) {
        const int32_t cin = clampX(xx + r), cout = clampX(xx - 1 - r);
        if (cin != cout) addColumn16(k, cols.coarseOf(cin) + 48, cols.coarseOf(cout) + 48);
      }
    } else {
      std::fill_n(k, 16, uint16_t{0});
      for (int32_t j = -r; j <= r; ++j) addColumn16(k, cols.coarseOf(clampX(x + j)) + 48, nullptr);
    }
    alphaAt = x;
  }
  // Brings channel q's 16 counters of bin b to the window at x.
  [[gnu::always_inline]] void refresh(int32_t q, uint32_t b) {
    SWindowChannel& c = ch[q];
    uint16_t* f = c.fine + (b << 4);
    const uint32_t qq = static_cast<uint32_t>(q);
    const int32_t from = c.at[b];
    if (from == x) return;
    // Mostly the bin of the window one column back: one column in, one out.
    if (from == x - 1 && from - r >= 0 && x + r < w) {
      addColumn16(f, cols.binOf(qq, b, x + r), cols.binOf(qq, b, from - r));
      c.at[b] = x;
      return;
    }
    if (from != kNever && x - from <= r && from - r >= 0 && x + r < w) {
      // No column clamped: the columns entering and leaving lie one after
      // the other.
      const uint8_t* in = cols.binOf(qq, b, from + 1 + r);
      const uint8_t* out = cols.binOf(qq, b, from - r);
      for (int32_t xx = from + 1; xx <= x; ++xx, in += 16, out += 16) addColumn16(f, in, out);
    } else if (from != kNever && x - from <= r) {
      for (int32_t xx = from + 1; xx <= x; ++xx) {
        const int32_t cin = clampX(xx + r), cout = clampX(xx - 1 - r);
        if (cin == cout) continue;
        addColumn16(f, cols.binOf(qq, b, cin), cols.binOf(qq, b, cout));
      }
    } else {
      std::fill_n(f, 16, uint16_t{0});
      for (int32_t j = -r; j <= r; ++j) {
        addColumn16(f, cols.binOf(qq, b, clampX(x + j)), nullptr);
      }
    }
    c.at[b] = x;
  }
  // The k-th smallest value of channel q (1 <= k <= its count): the bin
  // where the running count of the bins reaches k, then the value there
  // (k past the count: SHistogram's answer from the last bin).
  uint32_t kth(int32_t q, uint32_t k) {
    const SWindowChannel& c = ch[q];
    const uint32_t b = std::min(sumsBelow(c.coarse + 1, k), 15u);
    const uint32_t below = c.coarse[b];
    refresh(q, b);
    return (b << 4) + sumsBelow(c.fine + (b << 4), k - below);
  }
  // SHistogram::selectHalf over these counts.
  uint32_t selectHalf(int32_t q, uint32_t total) {
    const uint32_t t = (total + 1) / 2;
    if (t == 0) return 0;
    const uint32_t low = kth(q, t);
    const uint32_t high = (total & 1) != 0 ? low : kth(q, t + 1);
    return low <= 255 - high ? low : high;
  }
  // A window of opaque pixels (the common case) has the alpha median 255.
  uint32_t result(uint32_t all) {
    uint32_t alpha = 255;
    if (opaque != all) {
      alphaBins();
      alpha = selectHalf(3, all);
    }
    return selectHalf(0, n) | (selectHalf(1, n) << 8) | (selectHalf(2, n) << 16) | (alpha << 24);
  }
};

}  // namespace

bool medianFilterColumns(const SFlt4Context& ctx, const SFltMedian& rec) {
  SMedianSetup s;
  if (!setup(ctx, rec, s)) return false;
  const TMTC& work = *ctx.workImage;
  const int32_t w = ctx.image->width(), h = ctx.image->height();
  const int32_t r = s.r;
  TRect region = ctx.region;
  if (!ctx.image->clipRect(region)) return true;
  // The medians of a band of kBlock rows go into a plane first, computed in
  // blocks of kStrip columns by the band's rows, each block going down its
  // rows with the counts of its columns (and r more each side), small enough
  // to stay in the cache; the band's rows are then written as every
  // filter's are, while the plane is still in the cache (a plane of the
  // whole region would be new memory, its pages cleared, on every preview).
  // A window's counts are those of its pixels whatever the order that built
  // them, so the medians are those of the sorted window, on any thread and
  // in any block.
  constexpr int32_t kStrip = 128, kBlock = 128;
  const int32_t rw = region.Right - region.Left, rh = region.Bottom - region.Top;
  const int32_t strips = (rw + kStrip - 1) / kStrip;
  const int32_t count = std::min(w, kStrip + 2 * r);
  std::vector<SMedianColumns> states(static_cast<size_t>(parallelWorkers()));
  std::unique_ptr<uint32_t[]> medians;
  try {
    for (SMedianColumns& st : states) st.hold(count);
    medians = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(rw) * std::min(rh, kBlock));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const uint32_t all = static_cast<uint32_t>((2 * r + 1) * (2 * r + 1));
  for (int32_t bandTop = region.Top; bandTop < region.Bottom; bandTop += kBlock) {
    const int32_t bandBottom = std::min(region.Bottom, bandTop + kBlock);
    const auto block = [&](int64_t item, int worker) {
      SMedianColumns& st = states[static_cast<size_t>(worker)];
      const int32_t left = region.Left + static_cast<int32_t>(item) * kStrip;
      const int32_t right = std::min(region.Right, left + kStrip);
      const int32_t top = bandTop, bottom = bandBottom;
      st.c0 = std::max(0, left - r);
      const int32_t c1 = std::min(w - 1, right - 1 + r);
      for (int32_t y = top; y < bottom; ++y) {
        const bool fresh = y == top;
        // The rows leaving and entering each column, or the window's rows.
        const uint32_t* out = work.pixelAt(0, std::clamp(y - 1 - r, 0, h - 1));
        const uint32_t* in = work.pixelAt(0, std::clamp(y + r, 0, h - 1));
        const uint32_t* rows[2 * kMedianMaxRadius + 1];
        if (fresh)
          for (int32_t j = 0; j <= 2 * r; ++j) rows[j] = work.pixelAt(0, std::clamp(y - r + j, 0, h - 1));
        // Columns are brought to this row in order, just before the window
        // first reaches them.
        int32_t ready = st.c0;
        const auto bring = [&](int32_t upTo) {
          for (; ready <= upTo; ++ready) {
            if (fresh) {
              st.clear(ready);
              for (int32_t j = 0; j <= 2 * r; ++j) st.add(ready, rows[j][ready]);
            } else if (out != in && out[ready] != in[ready]) {
              st.swap(ready, out[ready], in[ready]);
            }
          }
        };
        uint32_t* results = medians.get() + static_cast<size_t>(y - bandTop) * static_cast<size_t>(rw) +
                            static_cast<size_t>(left - region.Left);
        SColumnWindow win{st, r, w, {}, 0, 0};
        bring(std::clamp(left + r, 0, w - 1));
        win.start(left);
        for (int32_t x = left; x < right; ++x) {
          if (x > left) {
            bring(std::clamp(x + r, 0, w - 1));
            win.step();
          }
          results[x - left] = win.result(all);
        }
        bring(c1);  // every column at this row, for the next
      }
    };
    if (!parallelFor(strips, block)) return false;
    const auto row = [&](int32_t y, int32_t, int32_t n, uint32_t* colours, uint8_t* has, int) {
      std::memcpy(colours, medians.get() + static_cast<size_t>(y - bandTop) * static_cast<size_t>(rw),
                  static_cast<size_t>(n) * sizeof(uint32_t));
      std::fill_n(has, n, uint8_t{1});
    };
    if (!filterRowsWeighted(ctx, TRect{region.Left, bandTop, region.Right, bandBottom}, s.keep, row)) return false;
  }
  return true;
}

bool medianFilter(const SFlt4Context& ctx, const SFltMedian& rec) {
  return std::min<int32_t>(rec.radius, kMedianMaxRadius) >= kMedianColumnsFrom ? medianFilterColumns(ctx, rec)
                                                                               : medianFilterSliding(ctx, rec);
}

bool medianFilterReference(const SFlt4Context& ctx, const SFltMedian& rec) {
  SMedianSetup s;
  if (!setup(ctx, rec, s)) return false;
  const SClampedSource src{*ctx.workImage, ctx.image->width(), ctx.image->height()};
  std::vector<uint32_t> results;
  try {
    results.resize(static_cast<size_t>(ctx.region.Right - ctx.region.Left));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = ctx.region.Top; y < ctx.region.Bottom; ++y) {
    for (int32_t x = ctx.region.Left; x < ctx.region.Right; ++x) {
      uint32_t hb[256] = {}, hg[256] = {}, hr[256] = {}, ha[256] = {}, n = 0;
      for (int32_t j = -s.r; j <= s.r; ++j)
        for (int32_t i = -s.r; i <= s.r; ++i) {
          const uint32_t p = src.at(x + i, y + j);
          ++ha[p >> 24];
          if ((p >> 24) == 0) continue;
          ++hb[p & 0xFFu];
          ++hg[(p >> 8) & 0xFFu];
          ++hr[(p >> 16) & 0xFFu];
          ++n;
        }
      const uint32_t t = (n + 1) / 2;
      results[static_cast<size_t>(x - ctx.region.Left)] =
          medianSelectLiteral(hb, t) | (medianSelectLiteral(hg, t) << 8) | (medianSelectLiteral(hr, t) << 16) |
          (medianSelectLiteral(ha, s.alphaTarget) << 24);
    }
    if (!writeRow(ctx, y, results, s.keep)) return false;
  }
  return true;
}

bool medianKernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  return recordKernel<SFltMedian, readMedianRecord, medianFilter>(ctx, param, size);
}

}  // namespace pg
