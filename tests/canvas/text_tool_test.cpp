// The text tool without its window: rendering at the clicked point, the
// preview, and the placement into the layer or the selection as one
// recorded, undoable step.
#include "canvas/text_tool.h"

#include <gtest/gtest.h>

#include "brush/stroke_settings.h"
#include "canvas/draw_window.h"
#include "canvas_fixture.h"
#include "document/layer_ops.h"
#include "document/mask_ops.h"
#include "replay_saved_events.h"
#include "core/block_image.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "io/thumbnail_document.h"
#include "platform/message_service.h"
#include "record/event_file.h"
#include "record/event_store.h"
#include "record/packet_catalogue.h"
#include "record/packet_walker.h"
#include "test_support/temp_folder.h"
#include "test_support/small_layer.h"
#include "test_support/fake_canvas_host.h"

namespace pg::test {
namespace text_tool_test {

uint32_t eventsOf(TPaper& doc) { return static_cast<CDocEventRecorder*>(doc.events())->store().committedCount(); }

std::vector<uint32_t> layerPixels(TPaper& doc) {
  const CLayerData* l = doc.currentLayer();
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < doc.height(); ++y)
    for (int32_t x = 0; x < doc.width(); ++x) out.push_back(l->image->getPixel(x + l->offsetX, y + l->offsetY));
  return out;
}

// Dark pixels of the layer inside a document rectangle.
int darkIn(TPaper& doc, const TRect& r) {
  const CLayerData* l = doc.currentLayer();
  int n = 0;
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    for (int32_t x = r.Left; x < r.Right; ++x) n += (l->image->getPixel(x + l->offsetX, y + l->offsetY) & 0xFF) < 128;
  return n;
}

STextToolSettings japanese(bool vertical) {
  STextToolSettings s;
  s.faceName = "IPAGothic";
  s.charSet = kShiftJisCharSet;
  s.size = 32;
  s.vertical = vertical;
  s.text = "日本語\nかな";
  return s;
}

TEST(TextTool, TextIsPlacedInOneRecordedStepThatUndoes) {
  for (bool vertical : {false, true}) {
    CanvasFixture f;
    f.shared.setMainColor(0x000000);
    const std::vector<uint32_t> blank = layerPixels(f.doc());
    const uint32_t before = eventsOf(f.doc());
    std::vector<uint32_t> placed;
    {
      CTextToolSession session(*f.window, {150, 100}, false);
      SRectXYWH bounds{};
      ASSERT_GT(session.render(japanese(vertical), bounds), 0) << vertical;
      ASSERT_TRUE(session.commit(japanese(vertical))) << vertical;
      EXPECT_GT(darkIn(f.doc(), xywhToRect(bounds)), 50) << vertical;
      placed = layerPixels(f.doc());
    }
    EXPECT_EQ(eventsOf(f.doc()), before + 1) << vertical;
    // The same text at the same place gives the same pixels (what a replay of
    // the recorded text does).
    CanvasFixture g;
    g.shared.setMainColor(0x000000);
    {
      CTextToolSession again(*g.window, {150, 100}, false);
      ASSERT_TRUE(again.commit(japanese(vertical)));
    }
    EXPECT_EQ(layerPixels(g.doc()), placed) << vertical;
    ASSERT_TRUE(f.window->undo());
    EXPECT_EQ(layerPixels(f.doc()), blank) << vertical;
  }
}

// The mask values of the current selection over the document.
std::vector<uint8_t> selectionValues(TPaper& doc) {
  std::vector<uint8_t> out;
  const CMaskData* m = doc.masks()->currentMask();
  if (m == nullptr || !m->hasImage()) return out;
  for (int32_t y = 0; y < doc.height(); ++y)
    for (int32_t x = 0; x < doc.width(); ++x) out.push_back(m->image->getPixel(x - m->offsetX, y - m->offsetY));
  return out;
}

// Japanese text, vertical and across, in red on a second layer and as a
// selection, recorded and saved as an event file; a second window replays
// the file to the same layer pixels and the same selection.
TEST(TextTool, RecordedTextReplaysToTheSamePixels) {
  pg::testing::TempFolder dir;
  const std::string path = dir.file("text.ke4");
  CanvasFixture f;
  f.shared.setMainColor(0x2040C0);
  ASSERT_TRUE(CLayerOps(f.doc()).newLayerCmd(&f.window->flow(), 3, true));
  {
    CTextToolSession vertical(*f.window, {150, 60}, false);
    ASSERT_TRUE(vertical.commit(japanese(true)));
  }
  f.shared.setMainColor(0x000000);
  {
    CTextToolSession across(*f.window, {20, 200}, false);
    ASSERT_TRUE(across.commit(japanese(false)));
  }
  {
    CTextToolSession select(*f.window, {250, 40}, true);
    ASSERT_TRUE(select.commit(japanese(true)));
  }
  const std::vector<uint32_t> placed = layerPixels(f.doc());
  const std::vector<uint8_t> selected = selectionValues(f.doc());
  ASSERT_FALSE(selected.empty());
  CanvasFixture g;
  replaySavedEvents(f, path, g);
  ASSERT_EQ(g.doc().layerCount(), 2);
  EXPECT_EQ(g.doc().currentLayerIndex(), f.doc().currentLayerIndex());
  EXPECT_TRUE(layerPixels(g.doc()) == placed);
  EXPECT_TRUE(selectionValues(g.doc()) == selected);
}

// Text selections made with the add and subtract modifiers combine with the
// selection there is; the recording carries the combine mode, so a replay of
// the saved events gives the same selection (a plain replace would lose the
// first text).
TEST(TextTool, TextSelectionsReplayWithTheirCombineMode) {
  pg::testing::TempFolder dir;
  const std::string path = dir.file("select.ke4");
  CanvasFixture f;
  struct Step {
    TPoint at;
    SKeyState keys;
  };
  SKeyState add, subtract;
  add.shift = true;
  subtract.alt = true;
  f.shared.prefs.shortcutMode = 0;
  const Step steps[] = {{{40, 40}, SKeyState{}}, {{60, 150}, add}, {{50, 60}, subtract}};
  std::vector<std::vector<uint8_t>> after;
  for (const Step& s : steps) {
    f.window->setKeyState(s.keys);
    CTextToolSession select(*f.window, s.at, true);
    ASSERT_TRUE(select.commit(japanese(false)));
    after.push_back(selectionValues(f.doc()));
  }
  f.window->setKeyState(SKeyState{});
  // Each step changed the selection, and the added text kept the first.
  EXPECT_NE(after[1], after[0]);
  EXPECT_NE(after[2], after[1]);
  CanvasFixture g;
  replaySavedEvents(f, path, g);
  EXPECT_TRUE(selectionValues(g.doc()) == after.back());
}

TEST(TextTool, VerticalTextRunsDownAndLinesGoLeft) {
  CanvasFixture f;
  CTextToolSession session(*f.window, {200, 40}, false);
  SRectXYWH h{}, v{};
  ASSERT_GT(session.render(japanese(false), h), 0);
  ASSERT_GT(session.render(japanese(true), v), 0);
  EXPECT_GT(h.Width, h.Height);
  EXPECT_GT(v.Height, v.Width);
}

TEST(TextTool, TheSelectToolMakesTheTextASelection) {
  CanvasFixture f;
  const std::vector<uint32_t> blank = layerPixels(f.doc());
  const uint32_t before = eventsOf(f.doc());
  {
    CTextToolSession session(*f.window, {100, 100}, true);
    ASSERT_TRUE(session.commit(japanese(false)));
  }
  EXPECT_EQ(eventsOf(f.doc()), before + 1);
  EXPECT_TRUE(f.doc().hasSelection());
  EXPECT_EQ(layerPixels(f.doc()), blank);
  ASSERT_TRUE(f.window->undo());
  EXPECT_FALSE(f.doc().hasSelection());
}

// The text's event names the layer and the mask it works on (the second of
// each here), painted (subcode 16) and selected (17), in every packet.
TEST(TextTool, TheTextEventNamesItsLayerAndMask) {
  for (const bool select : {false, true}) {
    SCOPED_TRACE(select ? "selected" : "painted");
    CanvasFixture f;
    TPaper& doc = f.doc();
    ASSERT_TRUE(CLayerOps(doc).newLayerEx(&f.window->flow(), 1, true, 255, 3, doc.height(), doc.width(), true));
    ASSERT_TRUE(CMaskOps(doc).newMask(f.window->flow(), doc.currentLayerIndex(), 0, true));
    ASSERT_EQ(doc.currentLayerIndex(), 1);
    ASSERT_EQ(doc.masks()->current(), 1);
    CEventMngr& store = static_cast<CDocEventRecorder*>(doc.events())->store();
    const uint32_t from = store.writePosition();
    {
      CTextToolSession session(*f.window, {60, 80}, select);
      ASSERT_TRUE(session.commit(japanese(false)));
    }
    int regions = 0;
    EXPECT_TRUE(walkPackets(store.source(), from, store.writePosition(), [&](const SPacketInfo& p) {
                  if (p.type != kPktRegionFill) return true;
                  ++regions;
                  EXPECT_EQ(p.subcode, select ? kRegionTextSelection : kRegionTextPaint);
                  uint8_t ids[4];
                  EXPECT_TRUE(store.source().read(p.bodyOffset(), ids, 4));
                  EXPECT_EQ(ids[0] | ids[1] << 8, 1) << "layer";
                  EXPECT_EQ(ids[2] | ids[3] << 8, 1) << "mask";
                  return true;
                }).wellFormed());
    EXPECT_GE(regions, 1);
  }
}

TEST(TextTool, AnEmptyTextNeverDrawsAndRemovesThePreview) {
  CanvasFixture f;
  const std::vector<uint32_t> blank = layerPixels(f.doc());
  CTextToolSession session(*f.window, {100, 100}, false);
  session.updatePreview(japanese(false));
  EXPECT_TRUE(session.preview().shown());
  EXPECT_EQ(layerPixels(f.doc()), blank);  // the preview is over the view only
  STextToolSettings empty = japanese(false);
  empty.text.clear();
  session.updatePreview(empty);
  EXPECT_FALSE(session.preview().shown());
  EXPECT_FALSE(session.commit(empty));
  EXPECT_FALSE(f.window->canUndo());
}

// The current layer's image made 100 x 50 at (250, 120) of the 400 x 300
// picture, as a file may bring it; the flow's planes keep the picture's size
// from the layer they held before.
void shrinkCurrentLayer(CanvasFixture& f) {
  TPaper& doc = f.doc();
  ASSERT_TRUE(doc.loadFlowImage(f.window->flow(), doc.currentLayerIndex(), true));
  testing::giveLayerASmallImage(*doc.currentLayer(), 100, 50, 250, 120);
  ASSERT_TRUE(doc.loadFlowImage(f.window->flow(), doc.currentLayerIndex(), true));
  ASSERT_GT(f.window->flow().coverage.Width, 100);
}

// Text clicked beside a layer smaller than the picture, painted and as a
// selection: wholly beside the image (to its left, or where the flow's
// coverage reaches past the image) OK is refused with a warning that says
// why, and nothing changes; a text reaching onto the image is shown and
// placed there only.
TEST(TextTool, TextBesideALayerSmallerThanThePictureIsRefusedWithAWord) {
  const TRect image{250, 120, 350, 170};
  struct SCase {
    TPoint at;
    bool select;
    bool placed;
  };
  const SCase cases[] = {{{20, 40}, false, false}, {{20, 40}, true, false},   {{360, 220}, false, false},
                         {{360, 220}, true, false}, {{260, 150}, false, true}, {{260, 150}, true, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.X) + "," + std::to_string(c.at.Y) + (c.select ? " selected" : " painted"));
    RecordingMessageService messages;
    ScopedMessageService scope{messages};
    CanvasFixture f;
    f.shared.setMainColor(0x000000);
    shrinkCurrentLayer(f);
    const std::vector<uint32_t> blank = layerPixels(f.doc());
    const uint32_t events = eventsOf(f.doc());
    CTextToolSession session(*f.window, c.at, c.select);
    session.updatePreview(japanese(false));
    EXPECT_EQ(session.preview().shown(), c.placed);
    const TChannel& coverage = f.window->flow().coverage;
    int64_t inked = 0;
    for (int32_t y = 0; y < coverage.Height; ++y)
      for (int32_t x = 0; x < coverage.Width; ++x) inked += coverage.getPixel(x, y) != 0;
    EXPECT_EQ(inked, 0) << "no ink left beside the image";
    if (session.preview().shown()) {
      TRect shown = xywhToRect(session.preview().rect);
      EXPECT_TRUE(intersectRect(shown, image));
      EXPECT_EQ(shown, xywhToRect(session.preview().rect)) << "the preview stays on the image";
    }
    EXPECT_EQ(session.commit(japanese(false)), c.placed);
    EXPECT_EQ(session.misplaced(), !c.placed);
    EXPECT_EQ(eventsOf(f.doc()), events + (c.placed ? 1u : 0u));
    EXPECT_EQ(f.window->canUndo(), c.placed);
    if (c.placed) {
      EXPECT_TRUE(messages.shown().empty());
      EXPECT_EQ(f.doc().hasSelection(), c.select);
      EXPECT_EQ(layerPixels(f.doc()) != blank, !c.select);
      continue;
    }
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text,
              "文字がレイヤーの画像の外にあります。レイヤーの上をクリックすると文字がそこへ移ります。");
    EXPECT_EQ(layerPixels(f.doc()), blank);
    EXPECT_FALSE(f.doc().hasSelection());
  }
  // A text of spaces and line breaks has nothing to place, wherever it is.
  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  CanvasFixture f;
  shrinkCurrentLayer(f);
  STextToolSettings blank = japanese(false);
  blank.text = " \n\xE3\x80\x80\t";
  CTextToolSession session(*f.window, {20, 40}, false);
  EXPECT_FALSE(session.commit(blank));
  EXPECT_FALSE(session.misplaced());
  EXPECT_TRUE(messages.shown().empty());
}

// Text selections made on a layer smaller than the picture (at its corner,
// as a new layer of a smaller size is made) and on a larger layer moved
// off the picture's corner, both recorded so that a replay has the same
// layer: the selection is the text's shape on the layer's image and ends at
// the image's edge, as every selection made over a layer does (select all,
// the wand). Undo and redo give it back, and the saved events replay to the
// same selection; so does a text on the moved layer whose shape one
// recorded packet cannot carry.
TEST(TextTool, TextSelectionsOnSmallAndMovedLayersEndAtTheImageAndReplay) {
  // Sixty lines of letters, each different: their shape packs to more than
  // one packet carries.
  STextToolSettings large = japanese(false);
  large.size = 11;
  large.text.clear();
  uint32_t state = 11;
  for (int line = 0; line < 60; ++line) {
    for (int i = 0; i < 110; ++i) {
      state = state * 1664525u + 1013904223u;
      large.text += char('A' + (state >> 8) % 26u);
    }
    large.text += '\n';
  }
  struct SCase {
    const char* name;
    SSize picture;
    int32_t width, height;  // the new layer's
    TPoint move;
    TRect image;  // where its image lies on the picture
    TPoint at;    // the text starts on the image and runs past its edges when it ends there
    STextToolSettings text;
  };
  const SCase cases[] = {
      {"small", {400, 300}, 120, 60, {0, 0}, {0, 0, 120, 60}, {70, 35}, japanese(false)},
      {"moved", {400, 300}, 500, 400, {-30, -20}, {-30, -20, 470, 380}, {330, 230}, japanese(false)},
      {"moved, past one packet", {1600, 1000}, 1700, 1100, {-30, -20}, {-30, -20, 1670, 1080}, {10, 10}, large}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    pg::testing::TempFolder dir;
    const std::string path = dir.file("layer.ke4");
    CanvasFixture f(c.picture.W, c.picture.H);
    TPaper& doc = f.doc();
    ASSERT_TRUE(CLayerOps(doc).newLayerEx(&f.window->flow(), 1, true, 255, 0, c.height, c.width, true));
    if (c.move.X != 0 || c.move.Y != 0) ASSERT_TRUE(CLayerOps(doc).offsetLayer(&f.window->flow(), 1, c.move, true));
    ASSERT_EQ(doc.currentLayerIndex(), 1);
    ASSERT_EQ(doc.currentLayer()->imageRect(), c.image);
    CEventMngr& store = static_cast<CDocEventRecorder*>(doc.events())->store();
    const uint32_t from = store.writePosition();
    {
      CTextToolSession select(*f.window, c.at, true);
      ASSERT_TRUE(select.commit(c.text));
    }
    int regions = 0;
    EXPECT_TRUE(walkPackets(store.source(), from, store.writePosition(), [&](const SPacketInfo& p) {
                  regions += p.type == kPktRegionFill;
                  return true;
                }).wellFormed());
    EXPECT_EQ(regions > 1, c.text.size == 11) << regions << " packets";
    const std::vector<uint8_t> selected = selectionValues(doc);
    ASSERT_FALSE(selected.empty());
    int32_t inside = 0, outside = 0;
    for (int32_t y = 0; y < doc.height(); ++y)
      for (int32_t x = 0; x < doc.width(); ++x) {
        const uint8_t v = selected[size_t(y) * size_t(doc.width()) + size_t(x)];
        (ptInRect(c.image, TPoint{x, y}) ? inside : outside) += v != 0;
      }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // On the whole picture the same text reaches past the small image.
    CanvasFixture whole(c.picture.W, c.picture.H);
    CTextToolSession probe(*whole.window, c.at, true);
    SRectXYWH ink{};
    ASSERT_GT(probe.render(c.text, ink), 0);
    if (c.image.Right < doc.width()) {
      EXPECT_GT(ink.X + ink.Width, c.image.Right);
      EXPECT_GT(ink.Y + ink.Height, c.image.Bottom);
    }
    ASSERT_TRUE(f.window->undo());
    EXPECT_FALSE(doc.hasSelection());
    ASSERT_TRUE(f.window->redo());
    EXPECT_TRUE(selectionValues(doc) == selected);
    CanvasFixture g(c.picture.W, c.picture.H);
    replaySavedEvents(f, path, g);
    EXPECT_EQ(g.doc().currentLayer()->imageRect(), c.image);
    EXPECT_TRUE(selectionValues(g.doc()) == selected);
  }
}

// Painted, the text keeps to the selection as a brush does: across its edge
// only the part inside is shown and placed, and the recording, saved, replays
// to the same pixels; wholly outside it OK is refused with the message that
// there is no valid selection, and nothing changes.
TEST(TextTool, PaintedTextKeepsToTheSelection) {
  pg::testing::TempFolder dir;
  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  CanvasFixture f;
  f.shared.setMainColor(0x000000);
  const TRect selected{100, 50, 200, 150};
  ASSERT_TRUE(CMaskOps(f.doc()).maskFigureRect(f.window->flow(), 0, {100, 50}, {200, 150}, 0, f.shared.toolStroke(), true));
  STextToolSettings across = japanese(false);
  across.text = "日本語日本語";
  {
    CTextToolSession session(*f.window, {60, 120}, false);
    session.updatePreview(across);
    ASSERT_TRUE(session.preview().shown());
    TRect shown = xywhToRect(session.preview().rect);
    EXPECT_TRUE(intersectRect(shown, selected));
    EXPECT_EQ(shown, xywhToRect(session.preview().rect)) << "the preview stays inside the selection";
    ASSERT_TRUE(session.commit(across));
  }
  EXPECT_GT(darkIn(f.doc(), selected), 100);
  EXPECT_EQ(darkIn(f.doc(), TRect{0, 0, 400, selected.Top}) + darkIn(f.doc(), TRect{0, selected.Top, selected.Left, 300}) +
                darkIn(f.doc(), TRect{selected.Right, selected.Top, 400, 300}) +
                darkIn(f.doc(), TRect{selected.Left, selected.Bottom, selected.Right, 300}),
            0);
  EXPECT_TRUE(messages.shown().empty());
  const std::vector<uint32_t> placed = layerPixels(f.doc());
  const uint32_t events = eventsOf(f.doc());
  {
    CTextToolSession outside(*f.window, {240, 250}, false);
    outside.updatePreview(across);
    EXPECT_FALSE(outside.preview().shown());
    EXPECT_FALSE(outside.commit(across));
    EXPECT_TRUE(outside.misplaced());
  }
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].text, "有効な選択範囲がありません");
  EXPECT_EQ(eventsOf(f.doc()), events);
  EXPECT_EQ(layerPixels(f.doc()), placed);
  CanvasFixture g;
  replaySavedEvents(f, dir.file("selected.ke4"), g);
  EXPECT_TRUE(layerPixels(g.doc()) == placed);
}

TEST(TextTool, TheTextToolNeedsItsWindow) {
  CCanvasShared shared;
  EXPECT_FALSE(shared.selectMode(ToolMode::TextDraw));
  testing::FakeCanvasHost host;
  host.textTool = true;
  shared.setHost(&host);
  EXPECT_TRUE(shared.selectMode(ToolMode::TextDraw));
}

}  // namespace text_tool_test
}  // namespace pg::test
