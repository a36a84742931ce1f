// A version 1.1 document opened with Event > Open, played to its end and
// worked on: what is drawn afterwards replays as it was drawn, in process and
// in a window, whatever the older recording did to the layers. At every row
// kernel level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document_files.h"
#include "brush/stroke_settings.h"
#include "canvas/canvas_fixture.h"
#include "core/blend_rows.h"
#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "io/legacy_document.h"
#include "io/legacy_document_fixture.h"
#include "record/event_store.h"
#include "record/legacy_stream_fixture.h"
#include "replay/replay_fixture.h"
#include "replay/replay_session.h"
#include "sessions/random_session.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

// An 80x60 version 1.1 document of one white layer carrying the stream.
std::string writeDocument(const pg::testing::TempFolder& dir, const LegacyStream& s) {
  LegacyDocLayerData layer;
  layer.pixels.assign(80 * 60, 0xFFFFFFu);
  const std::string path = dir.file("older.lgb");
  EXPECT_TRUE(saveLegacyDocument(path, writeLegacyDocument(legacyHeader(80, 60), {layer}, s.bytes())));
  return path;
}

// Event > Open of the document, played to its end. The window becomes the
// active one while it replays, as a window just opened does.
void openAndPlay(CanvasFixture& w, const std::string& path) {
  uint32_t now = 1000;
  ASSERT_TRUE(w.window->openLegacyDocumentEvents(path, now));
  w.window->activate();
  for (int guard = 0; guard < 100000 && w.window->isReplaying(); ++guard) (void)w.window->replayStep(now += 8);
  ASSERT_FALSE(w.window->isReplaying());
  ASSERT_TRUE(w.window->isRecording());
}

// The first difference of two documents' layers ("" when equal).
std::string layerDifference(TPaper& want, TPaper& got) {
  if (want.layerCount() != got.layerCount()) return "layer count";
  for (int32_t i = 0; i < want.layerCount(); ++i) {
    const CLayerData& a = *want.getLayer(i);
    const CLayerData& b = *got.getLayer(i);
    if (a.imageRect() != b.imageRect() || a.opacity != b.opacity) return "layer " + std::to_string(i) + " frame";
    for (int32_t y = 0; y < a.imageHeight(); ++y)
      for (int32_t x = 0; x < a.imageWidth(); ++x)
        if (a.image->getPixel(x, y) != b.image->getPixel(x, y))
          return "layer " + std::to_string(i) + " at image " + std::to_string(x) + "," + std::to_string(y);
  }
  return {};
}

// The window's recording replayed into a fresh document.
std::string liveReplayDifference(CanvasFixture& w) {
  CEventMngr* store = documentEventStore(w.doc());
  if (store == nullptr || !store->seal()) return "no recording";
  RecordedDoc y(nullptr);
  y.window.replaying = true;
  CReplaySession replay(*y.doc, *y.flow);
  if (replay.openStore(*store) != ReplayStart::Started) return "the replay does not start";
  ReplayStep r = ReplayStep::EventDone;
  for (int guard = 0; guard < 100000 && r == ReplayStep::EventDone; ++guard) r = replay.step(1);
  if (r != ReplayStep::End) return "the replay did not end";
  return layerDifference(w.doc(), *y.doc);
}

// The saved file replayed in a window of its own, through Event > Open.
std::string windowReplayDifference(CanvasFixture& w, const std::string& kci) {
  CanvasFixture replay;
  uint32_t now = 5000;
  if (!replay.window->openEventFile(kci, now)) return "the window does not open the file";
  for (int guard = 0; guard < 100000 && replay.window->isReplaying(); ++guard) (void)replay.window->replayStep(now += 1);
  if (replay.window->isReplaying()) return "the window's replay did not end";
  return layerDifference(w.doc(), replay.doc());
}

class ContinuedOlderDocument : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { oldLevel_ = setRowKernelLevel(GetParam()); }
  void TearDown() override { setRowKernelLevel(oldLevel_); }
  pg::testing::TempFolder dir_;

 private:
  int oldLevel_ = 0;
};

// The older mode paints its strokes at full opacity; the first stroke drawn
// after it is the standard mode's, at the tool's own opacity, and recorded so.
TEST_P(ContinuedOlderDocument, TheFirstStrokeAfterwardsIsRecordedAtItsOwnOpacity) {
  LegacyStream s(80, 60);
  s.end();
  ASSERT_TRUE(s.ok());
  const std::string path = writeDocument(dir_, s);
  for (const ToolMode mode : {ToolMode::Pencil, ToolMode::Airbrush, ToolMode::Watercolour}) {
    SCOPED_TRACE(int(mode));
    CanvasFixture w(80, 60);
    openAndPlay(w, path);
    ASSERT_TRUE(w.shared.selectMode(mode));
    TStroke& tool = w.shared.toolStroke();
    tool.setOpacity(0.5f);
    EXPECT_FLOAT_EQ(tool.getOpacity(), 0.5f);
    w.shared.setMainColor(0x2040C0);
    const TPointF a = w.shown(TPointF{10, 12}), b = w.shown(TPointF{60, 40});
    w.drag({TPoint{int32_t(a.X), int32_t(a.Y)}, TPoint{int32_t(b.X), int32_t(b.Y)}});
    EXPECT_EQ(liveReplayDifference(w), "");
  }
}

// A layer the older recording moved past the document's edge is painted by
// its stroke alike in every replay: in a window the older stream draws on the
// window's working image.
TEST_P(ContinuedOlderDocument, ALayerMovedByTheOlderRecordingReplaysAlikeInAWindow) {
  struct Case {
    int16_t dx, dy;
  };
  for (const Case c : {Case{-6, -13}, Case{10, 8}}) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    LegacyStream s(80, 60);
    s.record(294, {0, uint8_t(uint16_t(c.dx)), uint8_t(uint16_t(c.dx) >> 8), uint8_t(uint16_t(c.dy)),
                   uint8_t(uint16_t(c.dy) >> 8)})
        .stroke(0, 0, 0x203040, 6 * 256, {{-8, 40, 1024}, {30, 66, 1024}, {86, 52, 1024}, {60, 2, 1024}})
        .end();
    ASSERT_TRUE(s.ok());
    const std::string path = writeDocument(dir_, s);
    CanvasFixture w(80, 60);
    openAndPlay(w, path);
    const std::string kci = dir_.file("continued.kci");
    ASSERT_TRUE(saveDocumentToFile(w.doc(), kci, {}).ok);
    EXPECT_EQ(liveReplayDifference(w), "");
    EXPECT_EQ(windowReplayDifference(w, kci), "");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, ContinuedOlderDocument, ::testing::Range(0, kRowKernelTopLevel + 1));

}  // namespace
}  // namespace pg::test
