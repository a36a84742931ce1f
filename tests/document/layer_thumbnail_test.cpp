// The layer thumbnail's box average against a plain per-pixel reference, on
// images whose tiles are uniform (alike or not) or painted, with boxes that
// run past the image's edges.
#include "document/layer_thumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/block_image.h"
#include "core/blend_rows.h"
#include "core/parallel.h"
#include "core/planes.h"
#include "document/thumbnail_sums.h"

namespace pg {
namespace {

void referenceStretch(const CBlockVMTC& image, SRectXYWH src, TMTC& thumbnail) {
  const int32_t dw = thumbnail.Width, dh = thumbnail.Height;
  const int64_t rx = (int64_t{src.Width} << 10) / dw, ry = (int64_t{src.Height} << 10) / dh;
  const int32_t bw = src.Width / dw + 1, bh = src.Height / dh + 1;
  const int64_t n = int64_t{bw} * bh;
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = 0; x < dw; ++x) {
      const int32_t sx0 = src.X + int32_t((x * rx) >> 10), sy0 = src.Y + int32_t((y * ry) >> 10);
      int64_t sum[4] = {};
      for (int32_t j = 0; j < bh; ++j)
        for (int32_t i = 0; i < bw; ++i) {
          const uint32_t p = image.getPixelClamped(sx0 + i, sy0 + j);
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) v |= uint32_t(sum[c] / n) << (8 * c);
      *thumbnail.pixelAt(x, y) = v;
    }
}

TEST(LayerThumbnail, BoxAverageMatchesThePlainReference) {
  struct Case {
    const char* what;
    int32_t w, h;
    SRectXYWH src;
    SSize thumb;
    int colours;       // distinct uniform colours drawn from
    int paintedEvery;  // every n-th tile painted (0: none)
    bool saturated;    // painted pixels all 0xFFFFFFFF (the sums' largest), else random
  };
  const Case cases[] = {
      {"one uniform colour", 1000, 700, {0, 0, 1000, 700}, {48, 34}, 1, 0, false},
      {"two uniform colours", 1000, 700, {0, 0, 1000, 700}, {48, 34}, 2, 0, false},
      {"uniform with painted tiles", 640, 640, {0, 0, 640, 640}, {48, 48}, 1, 7, false},
      {"rectangle past the image", 500, 300, {-40, 25, 600, 320}, {40, 21}, 3, 11, false},
      {"small image in a far larger rectangle", 100, 80, {-600, -500, 1500, 1200}, {48, 36}, 2, 3, false},
      {"thumbnail larger than the image", 50, 40, {0, 0, 50, 40}, {64, 51}, 2, 3, false},
      {"large enough for rows on every core", 2048, 1400, {0, 0, 2048, 1400}, {48, 33}, 2, 5, false},
      // Boxes of 4,000 pixels and more: the lanes are emptied many times in
      // one box, and never overflow.
      {"saturated boxes wider than the lanes hold", 4200, 700, {0, 0, 4200, 700}, {1, 2}, 1, 1, true},
      {"saturated boxes past the edges", 300, 200, {-100, -90, 500, 400}, {3, 2}, 1, 1, true},
      // Boxes of 33 pixels 32.26 apart: their edges fall at every offset
      // inside a tile, and neighbours share a column and a row.
      {"box edges at every offset in a tile", 1000, 1000, {0, 0, 1000, 1000}, {31, 31}, 1, 1, false},
      {"thumbnail as large as the image", 70, 45, {0, 0, 70, 45}, {70, 45}, 2, 2, false},
      // Hundreds of one-pixel boxes in one tile column: more runs than one
      // call of the tile sums takes.
      {"thumbnail far wider than the image", 40, 30, {0, 0, 40, 30}, {300, 9}, 1, 1, true},
      {"one-pixel boxes past the edges", 40, 30, {-5, -3, 50, 40}, {300, 90}, 2, 1, false},
  };
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBlockVMTC image(c.w, c.h);
    ASSERT_TRUE(image.isValid());
    uint32_t palette[3];
    for (uint32_t& p : palette) p = rng();
    for (int32_t i = 0; i < image.tileCount(); ++i) {
      STileRec& t = image.tileRef(i);
      t.uniform = palette[(i / 5) % c.colours];
      if (c.paintedEvery && i % c.paintedEvery == 0) {
        ASSERT_TRUE(image.commitTile(t));
        uint32_t* p = image.tilePixels(t);
        for (int32_t k = 0; k < 1024; ++k) p[k] = c.saturated ? 0xFFFFFFFFu : uint32_t(rng());
      }
    }
    TMTC plain(c.thumb.W, c.thumb.H);
    referenceStretch(image, c.src, plain);
    // The rows are made on every core: the same pixels at any thread count.
    // So are the sums gathered tile by tile as a reader fills the tiles, the
    // tiles in a shuffled order spread over the threads.
    std::vector<int32_t> order(size_t(image.tileCount()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    std::shuffle(order.begin(), order.end(), rng);
    for (const int workers : {1, 2, 5}) {
      const int old = setParallelWorkers(workers);
      TMTC fast(c.thumb.W, c.thumb.H);
      const bool made = stretchImageToThumbnail(image, c.src, fast);
      setParallelWorkers(old);
      ASSERT_TRUE(made);
      for (int32_t y = 0; y < c.thumb.H; ++y)
        for (int32_t x = 0; x < c.thumb.W; ++x)
          ASSERT_EQ(*fast.pixelAt(x, y), *plain.pixelAt(x, y)) << x << "," << y << " on " << workers;
      for (int level = 0; level <= kRowKernelTopLevel; ++level) {
        const int oldLevel = setRowKernelLevel(level);
        TMTC gathered(c.thumb.W, c.thumb.H);
        CThumbnailBoxSums sums(SSize{c.w, c.h}, c.src, c.thumb);
        ASSERT_TRUE(sums.begin(workers));
        for (size_t k = 0; k < order.size(); ++k) {
          const STileRec& t = image.tileRef(order[k]);
          const int32_t column = order[k] % image.columns(), row = order[k] / image.columns();
          if (const uint32_t* p = image.tilePixels(t))
            sums.addTile(int(k % size_t(workers)), column, row, p);
          else
            sums.addUniform(int(k % size_t(workers)), column, row, t.uniform);
        }
        setRowKernelLevel(oldLevel);
        EXPECT_FALSE(sums.writeTo(gathered));  // not before every tile is in
        sums.markComplete();
        ASSERT_TRUE(sums.writeTo(gathered));
        for (int32_t y = 0; y < c.thumb.H; ++y)
          for (int32_t x = 0; x < c.thumb.W; ++x)
            ASSERT_EQ(*gathered.pixelAt(x, y), *plain.pixelAt(x, y))
                << x << "," << y << " gathered on " << workers << " at level " << level;
        TMTC other(c.thumb.W + 1, c.thumb.H);
        EXPECT_FALSE(sums.writeTo(other));  // a plane of another size is left alone
      }
    }
  }
}

// The tile sums at every version against the plain ones: every span of
// columns at once (each start and end 0 .. 32, so within and across the
// vector steps), for rows starting at every offset, on noise and on
// saturated pixels (the 16-bit lanes' largest, and the wrapping 32-bit
// lanes' most carries). The AVX2 version is there exactly when the row
// kernels are at the AVX2 level.
TEST(LayerThumbnail, TileSpanSumsMatchThePlainSums) {
  std::vector<STileSpan> spans;
  for (int32_t x0 = 0; x0 < 32; ++x0)
    for (int32_t x1 = x0 + 1; x1 <= 32; ++x1) spans.push_back({x0, x1});
  std::mt19937 rng(17);
  std::vector<uint32_t> noise(1024), saturated(1024, 0xFFFFFFFFu);
  for (uint32_t& p : noise) p = rng();
  std::vector<int32_t> plain(4 * spans.size()), fast(4 * spans.size());
  for (const std::vector<uint32_t>* tile : {&noise, &saturated})
    for (int32_t y0 = 0; y0 < 32; ++y0)
      for (const int32_t y1 : {y0 + 1, std::min(y0 + 7, 32), 32}) {
        plainSumTileSpans(tile->data(), y0, y1, spans.data(), spans.size(), plain.data());
        if (const TileSpanSums sse2 = sse2TileSpanSums()) {
          std::fill(fast.begin(), fast.end(), -1);
          sse2(tile->data(), y0, y1, spans.data(), spans.size(), fast.data());
          ASSERT_EQ(fast, plain) << "SSE2, rows " << y0 << ".." << y1;
        }
        for (int level = 0; level <= kRowKernelTopLevel; ++level) {
          const int oldLevel = setRowKernelLevel(level);
          const TileSpanSums avx2 = avx2TileSpanSums();
          const bool expected = rowKernelsUseAvx2();
          setRowKernelLevel(oldLevel);
          ASSERT_EQ(avx2 != nullptr, expected) << "level " << level;
          if (avx2 != nullptr) {
            std::fill(fast.begin(), fast.end(), -1);
            avx2(tile->data(), y0, y1, spans.data(), spans.size(), fast.data());
            ASSERT_EQ(fast, plain) << "AVX2, rows " << y0 << ".." << y1;
          }
        }
      }
}

TEST(LayerThumbnail, UpdatingAChangedRectangleMatchesAWholeUpdate) {
  struct Case {
    const char* what;
    SRectXYWH src;
    SRectXYWH changed;
  };
  const Case cases[] = {
      {"a dab in the middle", {0, 0, 900, 600}, {400, 250, 30, 20}},
      {"a stroke along the top edge", {0, 0, 900, 600}, {0, 0, 900, 5}},
      {"one pixel in the corner", {0, 0, 900, 600}, {899, 599, 1, 1}},
      {"with a layer offset", {30, -20, 900, 600}, {500, 100, 60, 60}},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBlockVMTC image(960, 640);
    ASSERT_TRUE(image.isValid());
    TMTC whole(48, 32), part(48, 32);
    ASSERT_TRUE(stretchImageToThumbnail(image, c.src, whole));
    ASSERT_TRUE(stretchImageToThumbnail(image, c.src, part));
    // Paint the changed rectangle, then bring the thumbnails up to date.
    for (int32_t y = c.changed.Y; y < c.changed.Y + c.changed.Height; ++y)
      for (int32_t x = c.changed.X; x < c.changed.X + c.changed.Width; ++x) {
        uint32_t* p = image.pixelPtr(x, y);
        ASSERT_NE(p, nullptr);
        *p = rng();
      }
    ASSERT_TRUE(stretchImageToThumbnail(image, c.src, whole));
    ASSERT_TRUE(stretchImageToThumbnailRect(image, c.src, part, c.changed));
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 48; ++x) ASSERT_EQ(*part.pixelAt(x, y), *whole.pixelAt(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace pg
