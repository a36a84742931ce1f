// A bucket fill and a magic-wand click on a fragmented picture (a field of
// white noise): the region packs to several times what one packet carries,
// and still the fill and the selection happen, with each combine mode the
// held keys choose, and replay to the same pixels from the window's
// recording and from an event file saved from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/draw_window.h"
#include "canvas/tool_numbering.h"
#include "canvas_fixture.h"
#include "core/planes.h"
#include "core/random.h"
#include "document/layer_ops.h"
#include "record/event_store.h"
#include "record/packet_catalogue.h"
#include "record/packet_walker.h"
#include "replay/replay_fixture.h"
#include "replay_saved_events.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

constexpr int32_t kSide = 1200;

// A field of 68 % white noise, black elsewhere, opaque.
void fillNoise(TMTC& field) {
  ASSERT_TRUE(field.Resize(kSide, kSide));
  SRandomRange rng;
  initRandomRange(rng, 31337, 0, 99);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) *field.pixelAt(x, y) = nextRandomInRange(rng) < 68 ? 0xFFFFFFFFu : 0xFF000000u;
}

// A pixel of the field's largest white expanse (4-connected).
TPoint seedOfLargestExpanse(const TMTC& field) {
  std::vector<int32_t> label(size_t(kSide) * kSide, -1);
  std::vector<int32_t> stack;
  int32_t bestSize = 0;
  TPoint best{};
  for (int32_t start = 0; start < kSide * kSide; ++start) {
    if (label[size_t(start)] >= 0 || *field.pixelAt(start % kSide, start / kSide) != 0xFFFFFFFFu) continue;
    int32_t size = 0;
    stack.assign(1, start);
    label[size_t(start)] = start;
    while (!stack.empty()) {
      const int32_t at = stack.back();
      stack.pop_back();
      ++size;
      const int32_t x = at % kSide, y = at / kSide;
      const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= kSide || n[1] >= kSide) continue;
        const int32_t k = n[1] * kSide + n[0];
        if (label[size_t(k)] >= 0 || *field.pixelAt(n[0], n[1]) != 0xFFFFFFFFu) continue;
        label[size_t(k)] = start;
        stack.push_back(k);
      }
    }
    if (size > bestSize) {
      bestSize = size;
      best = {start % kSide, start / kSide};
    }
  }
  return best;
}

// The region packets (type 13) the store holds from a position on.
int32_t regionPacketsFrom(const CEventMngr& store, uint32_t from) {
  int32_t n = 0;
  const SWalkResult walk = walkPackets(store.source(), from, store.writePosition(), [&](const SPacketInfo& p) {
    n += p.type == kPktRegionFill;
    return true;
  });
  EXPECT_TRUE(walk.wellFormed());
  return n;
}

void click(CanvasFixture& f, TPointF at, uint32_t keys = 0) {
  const TPoint p = toPointRounded(f.shown(at));
  f.window->mouseDown(PointerButton::Left, keys | kLeftBit, p, false);
  f.window->mouseUp(PointerButton::Left, keys, p);
}

TEST(NoiseRegions, AFillAndAWandClickOnNoiseHappenAndReplayAlike) {
  struct SCase {
    const char* name;
    uint32_t keys;
  };
  const SCase cases[] = {{"replace", 0}, {"add", kShiftBit}, {"subtract", kAltBit}, {"intersect", kShiftBit | kAltBit}};
  TMTC field;
  fillNoise(field);
  const TPoint at = seedOfLargestExpanse(field);
  const TPointF seed{float(at.X) + 0.5f, float(at.Y) + 0.5f};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
    f.shared.useDocumentSeedFill();
    ASSERT_TRUE(CLayerOps(f.doc()).pasteLayerImage(&f.window->flow(), field, "noise", nullptr, true));
    CEventMngr& store = *documentEventStore(f.doc());
    const std::string noise = picture(f.doc());
    uint32_t from = store.writePosition();
    f.shared.setMainColor(0x3060C0);
    ASSERT_TRUE(f.shared.selectTool(ToolId::BucketFill));
    click(f, seed);
    const std::string filled = picture(f.doc());
    ASSERT_NE(filled, noise) << "the fill did nothing";
    EXPECT_GE(regionPacketsFrom(store, from), 3) << "a region one packet holds";
    ASSERT_TRUE(f.shared.selectTool(ToolId::SelectRectangle));
    f.drag({toPointRounded(f.shown({100, 150})), toPointRounded(f.shown({900, 1000}))});
    ASSERT_TRUE(f.doc().hasSelection());
    const std::string rectangle = picture(f.doc());
    from = store.writePosition();
    ASSERT_TRUE(f.shared.selectTool(ToolId::AutoSelect));
    click(f, seed, c.keys);  // the expanse the fill coloured
    const std::string selected = picture(f.doc());
    ASSERT_NE(selected, rectangle) << "the wand did nothing";
    EXPECT_GE(regionPacketsFrom(store, from), 3) << "a region one packet holds";

    RecordedDoc y(nullptr);
    y.window.replaying = true;
    CReplaySession session(*y.doc, *y.flow);
    ASSERT_EQ(session.openStore(store), ReplayStart::Started);
    EXPECT_EQ(session.step(100000), ReplayStep::End);
    EXPECT_EQ(picture(*y.doc), selected) << "replayed from the store";
    pg::testing::TempFolder dir;
    CanvasFixture g(8, 8);
    replaySavedEvents(f, dir.file("noise.ke4"), g);
    EXPECT_EQ(picture(g.doc()), selected) << "replayed from the file";
  }
}

}  // namespace
}  // namespace pg::test
