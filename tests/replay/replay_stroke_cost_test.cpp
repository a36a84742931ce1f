// A recorded stroke costs the pixels it can touch: its steps times the
// width of its dabs and the rectangle merged at its end. A recording whose
// strokes cost far more than its bytes could hold of drawn points stops with
// the reason; one within its allowance plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/little_endian.h"
#include "brush/paint_param_records.h"
#include "brush/pen_shape_param.h"
#include "record/packet_catalogue.h"
#include "record/state_packets.h"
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

// A pen-method stroke with the largest round nib (a radius of 200 pixels)
// zigzagging across a 512-pixel image, its dabs spaced by a tenth of the
// nib or, past the threshold `every`, falling on every step.
StreamBuilder engineZigzag(int32_t every) {
  StreamBuilder s = StreamBuilder().imageCreate(512, 512);
  SPenShapeParam nib;
  nib.init(200.0f);
  std::vector<uint8_t> shape(kNibShapeBytes);
  encodeNibShape(nib, false, shape.data());
  s.packet(kPktState, kStateNibShape, shape);
  SStrokeParam param;
  param.spacing = 100;
  param.dabEveryStep = every;
  std::vector<uint8_t> stroke(kStrokeParamBytes);
  encodeStrokeParam(param, stroke.data());
  s.packet(kPktState, kStateStrokeParam, stroke).packet(kPktStrokeBeginPen, 0, {0, 0, 0, 0});
  std::vector<uint8_t> chunk(16 * 12);
  for (int i = 0; i < 16; ++i) {
    writeF32(chunk.data() + i * 12, i % 2 ? 511.0f : 0.0f);
    writeF32(chunk.data() + i * 12 + 4, float(i * 30));
    writeF32(chunk.data() + i * 12 + 8, 1.0f);
  }
  return s.packet(kPktStrokeLast, 16, chunk);
}

// A pen-method stroke costs its nib on every step it dabs.
TEST(ReplayStrokeCost, StopsAStrokeThatCostsMoreThanItsBytesAllow) {
  struct Case {
    const char* what;
    StreamBuilder stream;
    bool plays;
  };
  const std::vector<Case> cases = {
      {"63 crossings within the allowance", zigzag(4), true},
      {"79 crossings past it", zigzag(5), false},
      {"the largest nib, dabs spaced by a tenth of it", engineZigzag(0), true},
      {"the largest nib, a dab on every step", engineZigzag(1000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawReplay r(c.stream);
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    ReplayStep step = ReplayStep::EventDone;
    for (int i = 0; i < 8 && step == ReplayStep::EventDone; ++i) step = r.engine->replayNext();
    EXPECT_EQ(step == ReplayStep::Error, !c.plays);
    if (!c.plays) {
      EXPECT_EQ(r.engine->lastError(), ReplayError::BadField);
    }
    EXPECT_GE(r.y.doc->layerCount(), 1);
  }
}

}  // namespace replay_stroke_cost_test
}  // namespace pg
