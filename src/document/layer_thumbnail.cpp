#include "document/layer_thumbnail.h"

#include <algorithm>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/block_image.h"
#include "core/parallel.h"
#include "core/planes.h"
#include "document/thumbnail_sums.h"

namespace pg {

SSize thumbnailSizeFor(SSize size, SSize box) {
  const int64_t w = std::max(size.W, 1);
  const int64_t h = std::max(size.H, 1);
  const int64_t bw = std::max(box.W, 1);
  const int64_t bh = std::max(box.H, 1);
  if (h >= w) return {static_cast<int32_t>(std::max<int64_t>(w * bh / h, 1)), static_cast<int32_t>(bh)};
  return {static_cast<int32_t>(bw), static_cast<int32_t>(std::max<int64_t>(h * bw / w, 1))};
}

void fillPlane(TMTC& plane, uint32_t colour) {
  if (!plane.IsAllocated()) return;
  for (int32_t y = 0; y < plane.Height; ++y) std::fill_n(plane.pixelAt(0, y), plane.Width, colour);
}

namespace {

// When every pixel the box reads (corners clamped to the image as the reads
// are) lies in uniform tiles of one colour, that colour is the box's mean
// exactly: the per-pixel sum can be skipped. False when any tile is painted,
// missing, or of another colour.
bool uniformBox(const CBlockVMTC& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t& colour) {
  const int32_t maxX = image.width() - 1, maxY = image.height() - 1;
  x0 = std::clamp(x0, 0, maxX);
  x1 = std::clamp(x1, 0, maxX);
  y0 = std::clamp(y0, 0, maxY);
  y1 = std::clamp(y1, 0, maxY);
  const int32_t shift = image.tileShift();
  bool first = true;
  for (int32_t row = y0 >> shift; row <= y1 >> shift; ++row)
    for (int32_t column = x0 >> shift; column <= x1 >> shift; ++column) {
      const STileRec* t = image.tileAtIndex(column, row);
      if (t == nullptr || t->committed()) return false;
      if (first) {
        colour = t->uniform;
        first = false;
      } else if (t->uniform != colour) {
        return false;
      }
    }
  return !first;
}

// The channel sums of a box (or of one of its rows). Where the processor
// has them, whole groups of four pixels are first added as 16-bit channel
// lanes, kept across the calls for one box and emptied into the sums before
// they could overflow: a box's rows cross several tiles each, and emptying
// the lanes once per tile row cost more than the adding. Integer sums in any
// order: the same as one pixel at a time.
struct SBoxSums {
  int64_t b = 0, g = 0, r = 0, a = 0;
#if defined(__SSE2__)
  // Each group of four adds two values of at most 255 to every lane: 128
  // groups stay below 65,536.
  static constexpr int32_t kGroupsPerFlush = 128;
  __m128i lanes = _mm_setzero_si128();  // B, G, R, A of even pixels, then of odd ones
  int32_t groups = 0;                   // added to the lanes since they were emptied
#endif
  void add(uint32_t p, int64_t times) {
    b += int64_t(p & 0xFF) * times;
    g += int64_t((p >> 8) & 0xFF) * times;
    r += int64_t((p >> 16) & 0xFF) * times;
    a += int64_t(p >> 24) * times;
  }
  // The lanes into the sums; call before reading them.
  void flush() {
#if defined(__SSE2__)
    if (groups == 0) return;
    alignas(16) uint16_t l[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), lanes);
    b += int64_t{l[0]} + l[4];
    g += int64_t{l[1]} + l[5];
    r += int64_t{l[2]} + l[6];
    a += int64_t{l[3]} + l[7];
    lanes = _mm_setzero_si128();
    groups = 0;
#endif
  }
};

// Adds count consecutive pixels of one row.
void addPixels(const uint32_t* p, int32_t count, SBoxSums& sums) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (count - i >= 4) {
    if (sums.groups == SBoxSums::kGroupsPerFlush) sums.flush();
    const int32_t groups = std::min((count - i) / 4, SBoxSums::kGroupsPerFlush - sums.groups);
    __m128i lanes = sums.lanes;
    for (int32_t g = 0; g < groups; ++g, i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      lanes = _mm_add_epi16(lanes, _mm_add_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)));
    }
    sums.lanes = lanes;
    sums.groups += groups;
  }
#endif
  for (; i < count; ++i) sums.add(p[i], 1);
}

// Adds the pixels (x, y) for x0 <= x < x0 + count with the reads clamped to
// the image as getPixelClamped clamps them, tile by tile instead of pixel by
// pixel: the same sums.
void addBoxRow(const CBlockVMTC& image, int32_t x0, int32_t count, int32_t y, SBoxSums& sums) {
  const int32_t maxX = image.width() - 1;
  y = std::clamp(y, 0, image.height() - 1);
  const int64_t first = x0, last = int64_t(x0) + count - 1;  // inclusive
  if (first < 0) sums.add(image.getPixelClamped(0, y), std::min<int64_t>(last, -1) - first + 1);
  if (last > maxX) sums.add(image.getPixelClamped(maxX, y), last - std::max<int64_t>(first, maxX + 1) + 1);
  int32_t x = static_cast<int32_t>(std::max<int64_t>(first, 0));
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(last, maxX));  // inclusive
  const int32_t shift = image.tileShift(), edge = image.tileEdge();
  while (x <= end) {
    const int32_t column = x >> shift;
    const int32_t stop = std::min(end, ((column + 1) << shift) - 1);
    const STileRec* t = image.tileAtIndex(column, y >> shift);
    if (t == nullptr) break;
    if (const uint32_t* px = image.tilePixels(*t)) {
      addPixels(px + size_t((y & (edge - 1)) * edge) + (x & (edge - 1)), stop - x + 1, sums);
    } else {
      sums.add(t->uniform, stop - x + 1);
    }
    x = stop + 1;
  }
}

}  // namespace

namespace {

// The thumbnail pixels of columns [x0, x1) and rows [y0, y1), each the box
// average of its part of the source.
void stretchPart(const CBlockVMTC& image, SRectXYWH src, TMTC& thumbnail, int32_t x0, int32_t x1, int32_t y0,
                 int32_t y1) {
  const int32_t dw = thumbnail.Width;
  const int32_t dh = thumbnail.Height;
  const int64_t rx = (static_cast<int64_t>(src.Width) << 10) / dw;
  const int64_t ry = (static_cast<int64_t>(src.Height) << 10) / dh;
  const int32_t bw = src.Width / dw + 1;
  const int32_t bh = src.Height / dh + 1;
  const int64_t n = static_cast<int64_t>(bw) * bh;
  for (int32_t y = y0; y < y1; ++y) {
    const int32_t sy0 = src.Y + static_cast<int32_t>((y * ry) >> 10);
    uint32_t* out = thumbnail.pixelAt(0, y);
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t sx0 = src.X + static_cast<int32_t>((x * rx) >> 10);
      if (uint32_t colour; uniformBox(image, sx0, sy0, sx0 + bw - 1, sy0 + bh - 1, colour)) {
        out[x] = colour;
        continue;
      }
      SBoxSums sum;
      for (int32_t j = 0; j < bh;) {
        // Rows above the image read its first row and rows below it its last
        // (the reads are clamped): each such run is summed once.
        const int32_t y = sy0 + j;
        const int32_t times = y < 0 ? std::min(bh - j, -y) : y >= image.height() - 1 ? bh - j : 1;
        if (times == 1) {
          addBoxRow(image, sx0, bw, y, sum);
          ++j;
          continue;
        }
        SBoxSums row;
        addBoxRow(image, sx0, bw, y, row);
        row.flush();
        sum.b += row.b * times;
        sum.g += row.g * times;
        sum.r += row.r * times;
        sum.a += row.a * times;
        j += times;
      }
      sum.flush();
      out[x] = static_cast<uint32_t>(sum.b / n) | static_cast<uint32_t>(sum.g / n) << 8 |
               static_cast<uint32_t>(sum.r / n) << 16 | static_cast<uint32_t>(sum.a / n) << 24;
    }
  }
}

// The thumbnail cells [first, last) along one axis whose boxes reach into
// the source span [lo, hi).
void touchedCells(int32_t start, int32_t srcLen, int32_t cells, int32_t lo, int32_t hi, int32_t& first,
                  int32_t& last) {
  const int64_t step = (static_cast<int64_t>(srcLen) << 10) / cells;
  const int32_t box = srcLen / cells + 1;
  first = cells;
  last = 0;
  for (int32_t c = 0; c < cells; ++c) {
    const int32_t s0 = start + static_cast<int32_t>((c * step) >> 10);
    if (s0 + box - 1 < lo || s0 >= hi) continue;
    first = std::min(first, c);
    last = c + 1;
  }
}

}  // namespace

namespace {

using SRun = CThumbnailBoxSums::SRun;

// The runs of one axis: for each of cells boxes of box positions starting
// at start + (c * step) >> 10, as stretchPart places them, the positions
// inside 0 .. length - 1 once each, and those before and after the image as
// extra weight on its first and last position (the reads are clamped), cut
// at the tiles' edges.
void axisRuns(int32_t start, int32_t srcLength, int32_t cells, int32_t length, std::vector<std::vector<SRun>>& tiles) {
  const int32_t shift = CBlockVMTC::kShift;
  tiles.assign(size_t((int64_t{length} + CBlockVMTC::kEdge - 1) >> shift), {});
  const int64_t step = (int64_t{srcLength} << 10) / cells;
  const int64_t box = srcLength / cells + 1;
  const int64_t last = length - 1;
  const auto add = [&](int64_t from, int64_t to, int32_t c, int64_t weight) {
    for (int64_t t = from >> shift; t <= to >> shift; ++t)
      tiles[size_t(t)].push_back({int32_t(std::max(from, t << shift)), int32_t(std::min(to, ((t + 1) << shift) - 1)), c,
                                   weight});
  };
  for (int32_t c = 0; c < cells; ++c) {
    const int64_t s0 = start + int64_t((c * step) >> 10);
    const int64_t s1 = s0 + box - 1;
    if (s0 < 0) add(0, 0, c, std::min<int64_t>(s1, -1) - s0 + 1);
    if (s1 > last) add(last, last, c, s1 - std::max<int64_t>(s0, last + 1) + 1);
    if (std::max<int64_t>(s0, 0) <= std::min(s1, last)) add(std::max<int64_t>(s0, 0), std::min(s1, last), c, 1);
  }
}

}  // namespace

CThumbnailBoxSums::CThumbnailBoxSums(SSize imageSize, SRectXYWH src, SSize thumbnail)
    : image_(imageSize), src_(src), thumb_(thumbnail) {}

bool CThumbnailBoxSums::begin(int workers) {
  complete_ = false;
  if (workers < 1 || image_.W <= 0 || image_.H <= 0 || src_.Width <= 0 || src_.Height <= 0 || thumb_.W <= 0 ||
      thumb_.H <= 0)
    return false;
  try {
    axisRuns(src_.X, src_.Width, thumb_.W, image_.W, columns_);
    axisRuns(src_.Y, src_.Height, thumb_.H, image_.H, rows_);
    columnSpans_.assign(columns_.size(), {});
    for (size_t c = 0; c < columns_.size(); ++c)
      for (const SRun& run : columns_[c])
        columnSpans_[c].push_back({run.from & (CBlockVMTC::kEdge - 1), (run.to & (CBlockVMTC::kEdge - 1)) + 1});
    sums_.assign(size_t(workers), std::vector<SSums>(size_t(thumb_.W) * size_t(thumb_.H)));
    spanSums_ = tileSpanSums();
    return true;
  } catch (const std::bad_alloc&) {
    sums_.clear();
    return false;
  }
}

uint64_t CThumbnailBoxSums::sumsBytes(int workers) const {
  return uint64_t(std::max(workers, 0)) * uint64_t(std::max(thumb_.W, 0)) * uint64_t(std::max(thumb_.H, 0)) *
         sizeof(SSums);
}

void CThumbnailBoxSums::addTile(int worker, int32_t column, int32_t row, const uint32_t* pixels) {
  std::vector<SSums>& sums = sums_[size_t(worker)];
  const std::vector<SRun>& across = columns_[size_t(column)];
  const STileSpan* spans = columnSpans_[size_t(column)].data();
  const int32_t inTile = CBlockVMTC::kEdge - 1;
  // A tile lies across one to three boxes each way: its rows are summed
  // once per row run and split into all its column runs at once. Only a
  // thumbnail far wider than the image has more column runs in a tile than
  // one call takes; its rows are then summed once per batch.
  constexpr size_t kSpansPerCall = 64;
  int32_t part[4 * kSpansPerCall];
  for (size_t first = 0; first < across.size(); first += kSpansPerCall) {
    const size_t count = std::min(kSpansPerCall, across.size() - first);
    for (const SRun& ry : rows_[size_t(row)]) {
      spanSums_(pixels, ry.from & inTile, (ry.to & inTile) + 1, spans + first, count, part);
      SSums* line = sums.data() + size_t(ry.box) * size_t(thumb_.W);
      for (size_t i = 0; i < count; ++i) {
        const SRun& rx = across[first + i];
        const int64_t w = rx.weight * ry.weight;
        SSums& s = line[size_t(rx.box)];
        const int32_t* p = part + 4 * i;
        if (w == 1) {  // all but the boxes' reads past the image's edges
          s.b += p[0];
          s.g += p[1];
          s.r += p[2];
          s.a += p[3];
        } else {
          s.b += p[0] * w;
          s.g += p[1] * w;
          s.r += p[2] * w;
          s.a += p[3] * w;
        }
      }
    }
  }
}

void CThumbnailBoxSums::addUniform(int worker, int32_t column, int32_t row, uint32_t colour) {
  std::vector<SSums>& sums = sums_[size_t(worker)];
  for (const SRun& ry : rows_[size_t(row)])
    for (const SRun& rx : columns_[size_t(column)]) {
      const int64_t n = int64_t{rx.to - rx.from + 1} * (ry.to - ry.from + 1) * rx.weight * ry.weight;
      SSums& s = sums[size_t(ry.box) * size_t(thumb_.W) + size_t(rx.box)];
      s.b += int64_t(colour & 0xFF) * n;
      s.g += int64_t((colour >> 8) & 0xFF) * n;
      s.r += int64_t((colour >> 16) & 0xFF) * n;
      s.a += int64_t(colour >> 24) * n;
    }
}

bool CThumbnailBoxSums::writeTo(TMTC& thumbnail) const {
  if (!complete_ || sums_.empty() || !thumbnail.IsAllocated() || thumbnail.size() != thumb_) return false;
  const int64_t n = int64_t{src_.Width / thumb_.W + 1} * (src_.Height / thumb_.H + 1);
  for (int32_t y = 0; y < thumb_.H; ++y) {
    uint32_t* out = thumbnail.pixelAt(0, y);
    for (int32_t x = 0; x < thumb_.W; ++x) {
      const size_t at = size_t(y) * size_t(thumb_.W) + size_t(x);
      SSums t;
      for (const std::vector<SSums>& w : sums_) {
        t.b += w[at].b;
        t.g += w[at].g;
        t.r += w[at].r;
        t.a += w[at].a;
      }
      out[x] = static_cast<uint32_t>(t.b / n) | static_cast<uint32_t>(t.g / n) << 8 |
               static_cast<uint32_t>(t.r / n) << 16 | static_cast<uint32_t>(t.a / n) << 24;
    }
  }
  return true;
}

bool stretchImageToThumbnail(const CBlockVMTC& image, SRectXYWH src, TMTC& thumbnail) {
  if (!image.isValid() || !thumbnail.IsAllocated() || src.Width <= 0 || src.Height <= 0) return false;
  // Every row of a large image's thumbnail reads many rows of tiles: the
  // rows are made on every core (each writes only its own pixels).
  const int64_t pixelsPerRow = int64_t{src.Width} * (src.Height / thumbnail.Height + 1);
  if (pixelsPerRow < (int64_t{1} << 16) || thumbnail.Height < 2) {
    stretchPart(image, src, thumbnail, 0, thumbnail.Width, 0, thumbnail.Height);
    return true;
  }
  return parallelFor(thumbnail.Height, [&](int64_t y, int) {
    stretchPart(image, src, thumbnail, 0, thumbnail.Width, int32_t(y), int32_t(y) + 1);
  });
}

bool stretchImageToThumbnailRect(const CBlockVMTC& image, SRectXYWH src, TMTC& thumbnail, SRectXYWH changed) {
  if (!image.isValid() || !thumbnail.IsAllocated() || src.Width <= 0 || src.Height <= 0) return false;
  if (changed.Width <= 0 || changed.Height <= 0) return true;
  int32_t x0, x1, y0, y1;
  touchedCells(src.X, src.Width, thumbnail.Width, changed.X, changed.X + changed.Width, x0, x1);
  touchedCells(src.Y, src.Height, thumbnail.Height, changed.Y, changed.Y + changed.Height, y0, y1);
  if (x0 < x1 && y0 < y1) stretchPart(image, src, thumbnail, x0, x1, y0, y1);
  return true;
}

}  // namespace pg
