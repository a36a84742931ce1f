// A recorded stroke costs the pixels it can touch: its steps times the
// width of its dabs and the rectangle merged at its end. A recording whose
// strokes cost far more than its bytes could hold of drawn points stops with
// the reason; one within its allowance plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/little_endian.h"
#include "record/packet_catalogue.h"
#include "replay_fixture.h"

namespace pg {
namespace replay_stroke_cost_test {

using test::RawReplay;
using test::StreamBuilder;

// A stroke of the default 1-pixel brush that goes back and forth across the
// pointer's reach in chunks of 16 points: each of its segments takes 60,001
// steps, almost all of them off the small image.
StreamBuilder zigzag(int chunks) {
  StreamBuilder s = StreamBuilder().imageCreate().packet(kPktStrokeBeginSimple, 0, {0, 0, 0, 0});
  std::vector<uint8_t> chunk(16 * 12);
  for (int i = 0; i < 16; ++i) {
    writeF32(chunk.data() + i * 12, i % 2 ? -30000.0f : 30000.0f);
    writeF32(chunk.data() + i * 12 + 4, 5.0f);
    writeF32(chunk.data() + i * 12 + 8, 1.0f);
  }
  for (int i = 1; i < chunks; ++i) s.packet(kPktStrokePoints, 16, chunk);
  return s.packet(kPktStrokeLast, 16, chunk);
}

TEST(ReplayStrokeCost, StopsAStrokeThatCostsMoreThanItsBytesAllow) {
  struct Case {
    const char* what;
    int chunks;
    bool plays;
  };
  const std::vector<Case> cases = {
      {"63 crossings within the allowance", 4, true},
      {"79 crossings past it", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawReplay r(zigzag(c.chunks));
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    const ReplayStep step = r.engine->replayNext();
    EXPECT_EQ(step == ReplayStep::Error, !c.plays);
    if (!c.plays) {
      EXPECT_EQ(r.engine->lastError(), ReplayError::BadField);
    }
    EXPECT_GE(r.y.doc->layerCount(), 1);
  }
}

}  // namespace replay_stroke_cost_test
}  // namespace pg
