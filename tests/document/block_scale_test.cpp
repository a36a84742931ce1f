// The tiled images' resamplers ask whether to stop between spans of rows:
// answered no they give the pixels of the plane resampler (the area
// average) or of the unasked run (the sixteen-sample stretch); answered yes
// they stop there and say so; given no flag they never ask.
#include <gtest/gtest.h>

#include <random>

#include "core/area_scale.h"
#include "core/block_image.h"
#include "core/stop_check.h"
#include "document/block_scale.h"

namespace pg {
namespace {

// Some tiles uniform (a random colour), the rest random pixels.
void fillSeeded(CBlockVMTC& img, TMTC& plane, std::mt19937& rng) {
  const int32_t s = img.tileShift();
  for (int32_t y = 0; y < img.height(); ++y)
    for (int32_t x = 0; x < img.width(); ++x) {
      const uint32_t tile = uint32_t((y >> s) * 977 + (x >> s)) * 2654435761u;
      const uint32_t v = (tile >> 7) % 3 == 0 ? tile ^ 0x5A5A5A5Au : uint32_t(rng());
      ASSERT_TRUE(img.setPixel(x, y, v));
      *plane.pixelAt(x, y) = v;
    }
}

// Counts the questions and answers yes at the stopAt-th (never for 0).
struct SQuestions {
  int asked = 0;
  int stopAt = 0;
  CStopCheck check{[this] { return ++asked == stopAt; }};
};

struct SSizes {
  SSize src, dst;
};
// Reductions (the strongest asks every row), enlargements, one of each way.
constexpr SSizes kSizes[] = {{{90, 700}, {70, 500}},  {{40, 900}, {33, 9}},   {{30, 200}, {95, 650}},
                             {{200, 80}, {13, 333}}, {{1, 1}, {17, 300}},     {{64, 64}, {64, 64}}};

TEST(BlockScaleStops, AreaAverageInSpansEqualsThePlaneResampler) {
  std::mt19937 rng(7321);
  for (const SSizes& c : kSizes) {
    SCOPED_TRACE(std::to_string(c.src.W) + "x" + std::to_string(c.src.H) + " to " + std::to_string(c.dst.W) + "x" +
                 std::to_string(c.dst.H));
    CBlockVMTC src(c.src.W, c.src.H), dst(c.dst.W, c.dst.H);
    TMTC plane(c.src), expected(c.dst);
    fillSeeded(src, plane, rng);
    CScaleImageTMTC reference(plane, &expected);
    ASSERT_TRUE(reference.execute(SRectXYWH{0, 0, c.src.W, c.src.H}, SRectXYWH{0, 0, c.dst.W, c.dst.H}));
    bool stopped = false;
    int questions = 0;
    {
      SQuestions q;
      ASSERT_TRUE(resampleLayerImage(src, dst, c.dst.W, c.dst.H, &stopped));
      questions = q.asked;
    }
    EXPECT_FALSE(stopped);
    for (int32_t y = 0; y < c.dst.H; ++y)
      for (int32_t x = 0; x < c.dst.W; ++x) ASSERT_EQ(dst.getPixel(x, y), expected.getPixel(x, y)) << x << "," << y;
    // A tall destination asks between its spans; a stop at the last
    // question leaves rows unwritten.
    if (c.dst.H < 200) continue;
    EXPECT_GE(questions, 3);
    CBlockVMTC cut(c.dst.W, c.dst.H);
    const uint32_t blank = cut.getPixel(c.dst.W - 1, c.dst.H - 1);
    ASSERT_NE(expected.getPixel(c.dst.W - 1, c.dst.H - 1), blank);
    SQuestions last;
    last.stopAt = questions;
    EXPECT_FALSE(resampleLayerImage(src, cut, c.dst.W, c.dst.H, &stopped));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(last.asked, questions);
    EXPECT_EQ(cut.getPixel(c.dst.W - 1, c.dst.H - 1), blank) << "the last row was written";
    // Without the flag nothing is asked.
    SQuestions never;
    never.stopAt = 1;
    CBlockVMTC whole(c.dst.W, c.dst.H);
    ASSERT_TRUE(resampleLayerImage(src, whole, c.dst.W, c.dst.H));
    EXPECT_EQ(never.asked, 0);
  }
}

TEST(BlockScaleStops, StretchAsksBetweenSpansAndStopsWhereAsked) {
  std::mt19937 rng(99);
  CBlockVMTC src(120, 800), plain(90, 700);
  TMTC unused(120, 800);
  fillSeeded(src, unused, rng);
  ASSERT_TRUE(plain.stretchFrom(src));
  int questions = 0;
  {
    SQuestions q;
    CBlockVMTC asked(90, 700);
    bool stopped = false;
    ASSERT_TRUE(asked.stretchFrom(src, &stopped));
    EXPECT_FALSE(stopped);
    questions = q.asked;
    for (int32_t y = 0; y < 700; ++y)
      for (int32_t x = 0; x < 90; ++x) ASSERT_EQ(asked.getPixel(x, y), plain.getPixel(x, y)) << x << "," << y;
  }
  EXPECT_GE(questions, 3);
  const uint32_t blank = CBlockVMTC(90, 700).getPixel(89, 699);
  ASSERT_NE(plain.getPixel(89, 699), blank);
  for (const int stopAt : {1, questions}) {
    SQuestions q;
    q.stopAt = stopAt;
    CBlockVMTC cut(90, 700);
    bool stopped = false;
    EXPECT_FALSE(cut.stretchFrom(src, &stopped)) << stopAt;
    EXPECT_TRUE(stopped) << stopAt;
    EXPECT_EQ(q.asked, stopAt);
    EXPECT_EQ(cut.getPixel(89, 699), blank) << "the last row was written";
  }
  SQuestions never;
  never.stopAt = 1;
  CBlockVCH mask(40, 600), scaled(30, 500);
  ASSERT_TRUE(mask.setPixel(3, 500, 200));
  ASSERT_TRUE(scaled.stretchFrom(mask));
  EXPECT_EQ(never.asked, 0);
}

}  // namespace
}  // namespace pg
