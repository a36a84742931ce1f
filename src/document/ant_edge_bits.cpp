#include "document/ant_edge_bits.h"

#include "core/parallel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pg {

namespace {

constexpr int kBand = 64;  // rows per transposed block

// Bit i of out[k] is set when byte 64 k + i of the row is non-zero; bits at
// or past w stay clear.
void rowMask(const uint8_t* r, int32_t w, uint64_t* out, int64_t words) {
  int64_t k = 0;
  int64_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + 64 <= w; x += 64, ++k) {
    uint64_t unselected = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x + 16 * i));
      const auto m = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
      unselected |= static_cast<uint64_t>(m) << (16 * i);
    }
    out[k] = ~unselected;
  }
#endif
  for (; k < words; ++k, x += 64) {
    uint64_t m = 0;
    const int64_t n = std::min<int64_t>(64, std::max<int64_t>(0, w - x));
    for (int64_t i = 0; i < n; ++i)
      if (r[x + i]) m |= uint64_t{1} << i;
    out[k] = m;
  }
}

// Transposes a 64 x 64 bit block in place: bit c of a[r] becomes bit r of a[c].
void transpose64(uint64_t* a) {
  uint64_t m = 0x00000000FFFFFFFFull;
  for (int j = 32; j != 0; j >>= 1, m ^= (m << j)) {
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      const uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
      a[k] ^= t << j;
      a[k | j] ^= t;
    }
  }
}

// Points gathered on the stack and handed to the list a batch at a time.
class CPointBatch {
 public:
  explicit CPointBatch(CPointList& list) : list_(list) {}
  [[nodiscard]] bool push(int32_t x, int32_t y) {
    buf_[n_++] = TPoint{x, y};
    return n_ < kSize || flush();
  }
  [[nodiscard]] bool flush() {
    const int n = n_;
    n_ = 0;
    return list_.add(buf_, n);
  }

 private:
  static constexpr int kSize = 512;
  CPointList& list_;
  TPoint buf_[kSize];
  int n_ = 0;
};

// Pushes x = base + i for every set bit i of m.
[[nodiscard]] bool pushRowBits(CPointBatch& out, uint64_t m, int64_t base, int32_t y) {
  while (m) {
    if (!out.push(static_cast<int32_t>(base + std::countr_zero(m)), y)) return false;
    m &= m - 1;
  }
  return true;
}

// Pushes every column's edges, column by column, each from the top; bit j of
// cols[x * bands + b] is the edge at y = 64 b + j + dy.
[[nodiscard]] bool pushColumns(CPointBatch& out, const std::vector<uint64_t>& cols, int32_t w, int64_t bands,
                               int32_t dy) {
  for (int32_t x = 0; x < w; ++x) {
    const uint64_t* c = cols.data() + static_cast<size_t>(x) * static_cast<size_t>(bands);
    for (int64_t b = 0; b < bands; ++b) {
      uint64_t m = c[b];
      while (m) {
        if (!out.push(x, static_cast<int32_t>(b * kBand + std::countr_zero(m) + dy))) return false;
        m &= m - 1;
      }
    }
  }
  return out.flush();
}

}  // namespace

bool traceEdgeBits(int32_t w, int32_t h, const std::function<const uint8_t*(int32_t)>& row, CPointList& left,
                   CPointList& right, CPointList& top, CPointList& bottom) {
  if (w <= 0 || h <= 0) return true;
  // One spare bit past the row end: the right edge at x = w falls there.
  const int64_t words = (static_cast<int64_t>(w) + 1 + 63) / 64;
  const int64_t colWords = (static_cast<int64_t>(w) + 63) / 64;
  const int64_t bands = (static_cast<int64_t>(h) + kBand - 1) / kBand;
  const auto uw = static_cast<size_t>(words);
  const auto ubands = static_cast<size_t>(bands);
  try {
    // Every row's mask, and the top and bottom edges transposed into columns
    // (bit j of cols[x * bands + b] is column x's edge in row 64 b + j).
    std::vector<uint64_t> masks(uw * static_cast<size_t>(h));
    std::vector<uint64_t> topCols(static_cast<size_t>(w) * ubands, 0);
    std::vector<uint64_t> bottomCols(topCols.size(), 0);
    // Bands of 64 rows are independent: each makes the masks of its rows and
    // of the rows just above and below it.
    bool bandsOk = parallelFor(bands, [&](int64_t b, int) {
      const int64_t y0 = b * kBand;
      std::vector<uint64_t> sel(uw * (kBand + 2), 0);  // rows y0 - 1 .. y0 + 64, empty outside the plane
      auto maskOf = [&](int i) { return sel.data() + static_cast<size_t>(i) * uw; };
      for (int i = 0; i < kBand + 2; ++i) {
        const int64_t y = y0 - 1 + i;
        if (y >= 0 && y < h) rowMask(row(static_cast<int32_t>(y)), w, maskOf(i), words);
      }
      const int rowsHere = static_cast<int>(std::min<int64_t>(kBand, h - y0));
      std::copy(maskOf(1), maskOf(1 + rowsHere), masks.data() + static_cast<size_t>(y0) * uw);
      uint64_t tb[kBand];
      uint64_t bb[kBand];
      for (int64_t k = 0; k < colWords; ++k) {
        // Top edges: selected under unselected; bottom: selected over unselected.
        uint64_t anyTop = 0;
        uint64_t anyBottom = 0;
        for (int j = 0; j < kBand; ++j) {
          const uint64_t s = maskOf(j + 1)[k];
          tb[j] = s & ~maskOf(j)[k];
          bb[j] = s & ~maskOf(j + 2)[k];
          anyTop |= tb[j];
          anyBottom |= bb[j];
        }
        const int cols = static_cast<int>(std::min<int64_t>(64, w - k * 64));
        const size_t at = static_cast<size_t>(k * 64) * ubands + static_cast<size_t>(b);
        if (anyTop) {
          transpose64(tb);
          for (int c = 0; c < cols; ++c) topCols[at + static_cast<size_t>(c) * ubands] = tb[c];
        }
        if (anyBottom) {
          transpose64(bb);
          for (int c = 0; c < cols; ++c) bottomCols[at + static_cast<size_t>(c) * ubands] = bb[c];
        }
      }
    });
    if (!bandsOk) return false;
    // The four lists are filled at once, one item each.
    bool filled[4] = {false, false, false, false};
    bandsOk = parallelFor(4, [&](int64_t list, int) {
      if (list >= 2) {
        CPointBatch out(list == 2 ? top : bottom);
        filled[list] = pushColumns(out, list == 2 ? topCols : bottomCols, w, bands, list == 2 ? 0 : 1);
        return;
      }
      // Left edges: a selected pixel whose left neighbour is not; right
      // edges: an unselected pixel (or the row end) after a selected one.
      const bool leftEdges = list == 0;
      CPointBatch out(leftEdges ? left : right);
      for (int32_t y = 0; y < h; ++y) {
        const uint64_t* s = masks.data() + static_cast<size_t>(y) * uw;
        uint64_t carry = 0;
        for (int64_t k = 0; k < words; ++k) {
          const uint64_t before = (s[k] << 1) | carry;
          carry = s[k] >> 63;
          if (!pushRowBits(out, leftEdges ? s[k] & ~before : ~s[k] & before, k * 64, y)) return;
        }
      }
      filled[list] = out.flush();
    });
    return bandsOk && filled[0] && filled[1] && filled[2] && filled[3];
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace pg
