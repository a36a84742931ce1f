// The document: its defaults, what it owns, and the layer-list basics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "doc_fixture.h"
#include "document/image_transform.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/mask_ops.h"
#include "document/tool_window_link.h"
#include "document/undo_kinds.h"
#include "document/undo_mngr_ex.h"
#include "platform/debug_output.h"

namespace pg::test {
namespace {

// Builds a document straight on the fixture's window, not the fixture's own document, and checks
// it before any size is set. It has zero width, height and resolution, a 1:1 unrotated view with
// sine 0 and cosine 1, and a hidden 25-pixel grid. The paper is white and shown as the canvas
// colour, with no background pattern, no selection ants, and the document not yet ready.
TEST(Paper, ANewDocumentHasTheDefaults) {
  DocFixture f;
  TPaper doc(&f.window);
  EXPECT_FALSE(doc.isReady());
  EXPECT_EQ(doc.view().zoom(), (SRatio{1, 1}));
  EXPECT_EQ(doc.view().gridX(), 25);
  EXPECT_EQ(doc.view().gridY(), 25);
  EXPECT_FALSE(doc.view().showGrid());
  EXPECT_TRUE(doc.paperColor().isWhite());
  EXPECT_TRUE(doc.showCanvasColor());
  EXPECT_FALSE(doc.showBgPattern());
  EXPECT_EQ(doc.width(), 0);
  EXPECT_EQ(doc.height(), 0);
  EXPECT_EQ(doc.resolution(), 0);
  EXPECT_FALSE(doc.antsShown());
  EXPECT_FALSE(doc.selectionEnabled());
  EXPECT_EQ(doc.strokeState().engineLevel(), 1);
  EXPECT_EQ(doc.strokeState().engineMode(), 1);
  EXPECT_EQ(doc.view().sinA(), 0.0f);
  EXPECT_EQ(doc.view().cosA(), 1.0f);
  EXPECT_EQ(doc.view().angleRad(), 0.0f);
  EXPECT_EQ(doc.view().scrollOrigin(), (TPoint{0, 0}));
  EXPECT_EQ(doc.view().scrollOffset(), (TPoint{0, 0}));
  // The composite is expected to own its device context from the start.
  EXPECT_TRUE(doc.composite().OwnDC);
  EXPECT_TRUE(doc.isStandardMode());
  // What it owns: an empty layer list, the mask list with its first mask,
  // an undo manager with the preference's limit and room for 32 light
  // records, and a recorder.
  ASSERT_TRUE(doc.isComplete());
  // With no layers the current index is -1, the marker for no current layer.
  EXPECT_EQ(doc.layerCount(), 0);
  EXPECT_EQ(doc.currentLayerIndex(), -1);
  EXPECT_EQ(doc.masks()->count(), 1);
  // Both limits come from the fixture's undo preference, 8 here;
  // SetUndoCountResizesTheRecorderRingAndTheLimits shows them following a changed preference.
  EXPECT_EQ(doc.undoMngr()->undoMax(), 8);
  EXPECT_EQ(doc.undoMngr()->redoMax(), 8);
  EXPECT_EQ(doc.undoMngr()->extra(), 32);
  // Construction leaves the recorder holding no events.
  EXPECT_FALSE(doc.events()->hasEvents());
  EXPECT_EQ(doc.ownerWindow(), &f.window);
}

// The expected sizes fit the undo limit plus 34, with a floor of 8. So 8 gives 42, 0 gives 34 and
// 100 gives 134, while -30 would give 4 and -100 would give -66, both raised to 8.
TEST(Paper, TheRecorderStartsWithTheEventStreamSize) {
  const struct {
    int32_t undoMax;
    int32_t steps;
  } cases[] = {{8, 42}, {0, 34}, {-30, 8}, {-100, 8}, {100, 134}};
  for (const auto& c : cases) {
    DocFixture f(c.undoMax);
    EXPECT_EQ(f.doc->eventStreamSize(), c.steps) << c.undoMax;
    // The fixture clears its log after construction: build one more.
    std::vector<std::string> log;
    DocServices s;
    s.prefs = &f.prefs;
    // The factory gives the new recorder a pointer to the local log, so the startRecording call
    // made during construction is captured with its size.
    s.makeRecorder = [&log](TPaper&) {
      auto r = std::make_unique<FakeRecorder>();
      r->log = &log;
      return std::unique_ptr<IDocRecorder>(std::move(r));
    };
    // No owner window is needed here; only the recorder's log is read.
    TPaper doc(nullptr, s);
    EXPECT_EQ(log, (std::vector<std::string>{"startRecording " + std::to_string(c.steps)})) << c.undoMax;
  }
}

// A factory returning an empty pointer stands for a recorder that could not be made.
TEST(Paper, AMissingRecorderIsReportedAndLeavesTheDocumentIncomplete) {
  std::string debug;
  // setDebugSink returns the sink it replaces, kept so it can be put back once the document is
  // gone.
  DebugSink old = setDebugSink([&debug](std::string_view t) { debug += t; });
  DocServices s;
  s.makeRecorder = [](TPaper&) { return std::unique_ptr<IDocRecorder>(); };
  {
    TPaper doc(nullptr, s);
    EXPECT_FALSE(doc.isComplete());
    EXPECT_EQ(doc.events(), nullptr);
    // An edit still works; it records nothing.
    EXPECT_TRUE(doc.setPaperColor(PaperColor::fromRgb(9, 9, 9), true));
  }
  setDebugSink(old);
  // Exactly one line was written: neither the edit without a recorder nor the destruction adds
  // anything.
  EXPECT_EQ(debug, "failed to create eventMngr!\n");
}

// The handler is installed after construction, so the only call it can hear comes from the
// destructor at the end of the inner block.
TEST(Paper, TheChangeHandlerHearsTheEndOfTheDocument) {
  std::vector<bool> heard;
  {
    TPaper doc(nullptr);
    doc.setOnChange([&heard](TPaper& d, bool ready) {
      heard.push_back(ready);
      EXPECT_FALSE(d.isReady());
      EXPECT_NE(d.layers(), nullptr);  // still whole while it is told
    });
  }
  // One call carrying false: destruction notifies exactly once and reports the document as no
  // longer ready.
  EXPECT_EQ(heard, std::vector<bool>{false});
}

TEST(Paper, NewLayersTakeTheLinkLevelOfTheLayerBelow) {
  DocFixture f;
  // insertLayer returns the index it used, or a negative value when the index is refused.
  ASSERT_EQ(CLayerOps(*f.doc).insertLayer(0, 40, 30, true, 255, 3), 0);
  f.layer(0)->setLinkLevel(2);
  // Inserted directly above layer 0, the new layer copies its link level 2 and keeps its own
  // opacity of 200.
  ASSERT_EQ(CLayerOps(*f.doc).insertLayer(1, 40, 30, true, 200, 3), 1);
  EXPECT_EQ(f.layer(1)->linkLevel, 2);
  EXPECT_EQ(f.layer(1)->opacity, 200);
  // At the bottom there is no layer below, so the link level is 0; the visible flag false is
  // stored as given.
  ASSERT_EQ(CLayerOps(*f.doc).insertLayer(0, 40, 30, false, 255, 3), 0);
  EXPECT_EQ(f.layer(0)->linkLevel, 0);
  EXPECT_FALSE(f.layer(0)->visible);
  // Three layers exist, so the default add appends at index 3, as wide as the others at 40.
  EXPECT_EQ(CLayerOps(*f.doc).addLayerDefault(3, true, 255, 0), 3);
  EXPECT_EQ(f.layer(3)->imageWidth(), 40);
  // Index -1 is refused with a negative result and the list stays at four layers, last index 3.
  EXPECT_LT(CLayerOps(*f.doc).insertLayer(-1, 40, 30, true, 255, 3), 0);
  EXPECT_EQ(f.doc->lastLayerIndex(), 3);
  // Standard mode: a new layer keeps its transparency.
  EXPECT_EQ(f.layer(3)->image->getPixel(0, 0) >> 24, 0u);
}

TEST(Paper, MakeLayerOpaqueOnlyForTheFirstThreeKinds) {
  DocFixture f;
  f.addLayer(0, 5);
  // Kind 3 is refused and leaves the layer transparent, while kind 2 raises its alpha to 255.
  EXPECT_FALSE(CLayerOps(*f.doc).makeLayerOpaque(0, 3));
  EXPECT_EQ(f.layer(0)->image->getPixel(1, 1) >> 24, 0u);
  EXPECT_TRUE(CLayerOps(*f.doc).makeLayerOpaque(0, 2));
  EXPECT_EQ(f.layer(0)->image->getPixel(1, 1) >> 24, 255u);
  EXPECT_FALSE(CLayerOps(*f.doc).opaqueNewLayerInOlderMode(0, 0));  // standard mode
  // Index 7 names no layer, so nothing changes and false comes back.
  EXPECT_FALSE(CLayerOps(*f.doc).makeLayerOpaque(7, 0));
}

// With no layers the call returns false. With layers, the widest width and the tallest height come
// from different layers, 70 from the first and 90 from the second, giving a size no single layer
// has.
TEST(Paper, MaxLayerSizeTakesEachSideSeparately) {
  DocFixture f;
  SSize s{};
  EXPECT_FALSE(f.doc->maxLayerSize(s));
  f.addLayer(0, 1, 70, 10);
  f.addLayer(1, 2, 20, 90);
  ASSERT_TRUE(f.doc->maxLayerSize(s));
  EXPECT_EQ(s, (SSize{70, 90}));
}

TEST(Paper, CopyAndDeleteLayersWithoutRecording) {
  DocFixture f;
  f.addLayer(0, 1);
  f.addLayer(1, 2);
  f.layer(0)->name = "a";
  f.layer(0)->opacity = 99;
  // The raw copy carries the name, opacity and pixels of layer 0 onto layer 1, so the image hashes
  // must match.
  ASSERT_TRUE(CLayerOps(*f.doc).copyLayerRaw(0, 1));
  EXPECT_EQ(f.layer(1)->name, "a");
  EXPECT_EQ(f.layer(1)->opacity, 99);
  EXPECT_EQ(imageHash(*f.layer(1)->image), imageHash(*f.layer(0)->image));
  ASSERT_TRUE(CLayerOps(*f.doc).deleteLayerRaw(0));
  EXPECT_EQ(f.doc->layerCount(), 1);
  // The raw calls neither log to the recorder nor push an undo record.
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.doc->undoMngr()->undoCount(), 0);
}

// The total is the composite at 9 bytes per pixel (40 x 30 x 9 = 10800), plus the layer list, 400
// bytes for the 10 x 10 view buffer, the pattern buffer, the mask list and the undo records. The
// out parameters return the layer and undo shares on their own.
TEST(Paper, MemoryUsageAddsItsParts) {
  DocFixture f;
  f.addLayer(0, 3);
  ASSERT_TRUE(f.doc->composite().Resize(40, 30));
  ASSERT_TRUE(f.doc->view().viewBuffer().Resize(10, 10));
  // A pixel undo record makes the undo share non-zero, so a missing undo term in the sum would
  // show.
  ASSERT_TRUE(f.doc->storeUndo(0, kUndoPixels));
  uint64_t layerBytes = 0;
  uint64_t undoBytes = 0;
  const uint64_t total = f.doc->memoryUsage(layerBytes, undoBytes);
  EXPECT_EQ(layerBytes, static_cast<uint64_t>(f.doc->layers()->memorySize()));
  EXPECT_GT(undoBytes, 0u);
  EXPECT_EQ(undoBytes, f.doc->undoMemorySize());
  EXPECT_EQ(total, 40u * 30u * 9u + layerBytes + 400u + static_cast<uint64_t>(f.doc->view().patternBuffer().ByteSize()) +
                       static_cast<uint64_t>(f.doc->masks()->memorySize()) + undoBytes);
}

TEST(Paper, RepaintingALayerReachesTheWindowAndThePanel) {
  DocFixture f;
  f.addLayer(0, 3);
  f.addLayer(1, 4);
  ASSERT_TRUE(f.doc->composite().Resize(40, 30));
  // Repaints reach the window in call order: first the given rectangle unchanged, then layer 0's
  // whole 40 x 30 area.
  f.doc->repaintRect(1, TRect{1, 2, 3, 4});
  f.doc->repaintLayer(0);
  EXPECT_EQ(f.window.repainted, (std::vector<TRect>{{1, 2, 3, 4}, {0, 0, 40, 30}}));
}

TEST(Paper, SetUndoCountResizesTheRecorderRingAndTheLimits) {
  DocFixture f;
  // setUndoCount reads the preference itself. A value of 3 gives a ring of 37 in both directions
  // (3 plus 34, as in the recorder test) and limits of 3.
  f.prefs.undo = 3;
  ASSERT_TRUE(f.doc->setUndoCount());
  EXPECT_EQ(f.log, (std::vector<std::string>{"resizeUndoRing 37 37"}));
  EXPECT_EQ(f.doc->undoMngr()->undoMax(), 3);
  EXPECT_EQ(f.doc->undoMngr()->redoMax(), 3);
}

TEST(Paper, MessagesGoToTheWarningBox) {
  DocFixture f;
  f.doc->showOutOfMemoryMessage();
  f.doc->showExceptionMessage();
  // The two messages reach the warning box in the order they were shown.
  EXPECT_EQ(f.messages.warnings(),
            (std::vector<std::string>{"メモリ不足のため実行できませんでした！", "例外発生のため実行できません！"}));
}

// Every layer and mask the document makes takes the thumbnail edges of the
// tool window it was given, however it was made.
TEST(Paper, MadeLayersAndMasksFitTheToolWindowsThumbnails) {
  // Edges of 20 for layers and 10 for masks, kept distinct so a mix-up between the two would show.
  struct Link : CToolWindowLink {
    int32_t layerThumbHeight() const override { return 20; }
    int32_t maskThumbHeight() const override { return 10; }
  } link;
  DocServices links;
  links.toolWindow = &link;
  struct Case {
    const char* what;
    std::function<bool(DocFixture&)> make;
  } cases[] = {
      {"inserted", [](DocFixture& f) { return f.addLayer(1, 9) == 1; }},
      {"duplicated", [](DocFixture& f) { return CLayerOps(*f.doc).duplicateLayer(f.flow.get(), 0, false); }},
      {"turned", [](DocFixture& f) { return CImageTransform(*f.doc).rotateLayer90(*f.flow, 0, false, true); }},
      {"scaled", [](DocFixture& f) { return CImageTransform(*f.doc).scaleLayer(*f.flow, 0, false, 30, 20); }},
      {"image turned", [](DocFixture& f) { return CImageTransform(*f.doc).rotateImage90(*f.flow, true, false); }},
      {"from the selection",
       [](DocFixture& f) {
         // A full mask is filled first so that there is a selection to make the new layer from.
         return CMaskOps(*f.doc).maskFillAll(*f.flow, 0, false) &&
                CLayerFill(*f.doc).newLayerFromSelection(*f.flow, 0, 0, true, -1, false);
       }},
      {"mask from a layer", [](DocFixture& f) { return CMaskOps(*f.doc).newMaskFromLayer(*f.flow, 0, 1, 0, -1, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh fixture wired to the link, with one layer at index 0 to work on.
    DocFixture f(8, 40, 30, links);
    f.addLayer(0, 3);
    ASSERT_TRUE(c.make(f));
    for (int32_t i = 0; i < f.doc->layerCount(); ++i) {
      const TMTC& t = *f.layer(i)->thumbnail;
      // The longer side of each layer's thumbnail must equal the edge, whatever the image's
      // aspect.
      EXPECT_EQ(std::max(t.Width, t.Height), 20) << "layer " << i;
    }
    for (int32_t i = 0; i < f.doc->masks()->count(); ++i) {
      const CMaskData& m = *f.doc->masks()->getMask(i);
      // Masks without an image have no thumbnail to check.
      if (m.hasImage()) {
        EXPECT_EQ(std::max(m.thumbnail->Width, m.thumbnail->Height), 10) << "mask " << i;
      }
    }
  }
}

}  // namespace
}  // namespace pg::test
