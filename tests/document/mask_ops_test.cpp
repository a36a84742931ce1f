// The document's selection and mask operations: each recorded with its
// packet, undone to the exact state before and redone.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>

#include "core/plane_ops.h"
#include "doc_ops_fixture.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/tool_window_link.h"
#include "document/undo_kinds.h"
#include "document/undo_mngr_ex.h"
#include "test_support/plane_pixels.h"

namespace pg::test {
namespace mask_ops_test {

// Drives CMaskOps against a fixture document with two masks. Each operation run with its record
// flag must pass the fixture's roundTrip against an expected packet header. The same call without
// the flag must write no packets and keep no undo entry, and refused calls must leave the packet
// stream untouched. Further tests pin down how shapes combine by mode, in-place versus replacing
// inversion, growth past the image edge, thumbnails of masks made from layers, and activation one
// past the last index. Every check builds its own MaskFixture, so no state carries over. kMask is
// the high part of each expected header; each case ORs its operation code into the low eight bits.
constexpr int kMask = 10 << 8;

// One layer and a selection of the rectangle (10, 8)-(30, 20); a second
// mask holding a smaller block.
struct MaskFixture : OpsFixture {
  // Order matters here. The rectangle goes into the first mask, the block is drawn after newMask
  // into the second, and activateMask with index 0 makes the rectangle mask current again. All
  // setup runs without the record flag, so tests start with no packets or undo entries of their
  // own.
  MaskFixture() {
    addLayer(0, 1);
    EXPECT_TRUE(CMaskOps(*doc).maskFigureRect(*flow, 0, {10, 8}, {30, 20}, 0, stroke, false));
    EXPECT_TRUE(CMaskOps(*doc).newMask(*flow, 0, 0, false));
    EXPECT_TRUE(CMaskOps(*doc).maskFigureRect(*flow, 0, {40, 30}, {44, 34}, 0, stroke, false));
    EXPECT_TRUE(CMaskOps(*doc).activateMask(*flow, 0, 0, false));
  }
  // Reads the current mask at paper coordinates: 255 inside the selection, 0 outside it, and -1
  // where the point falls outside the mask's image, as the growth test shows.
  int32_t at(int32_t x, int32_t y) const { return doc->masks()->currentMask()->valueAtPaper(x, y); }
};

TEST(MaskOps, EachOperationRecordsUndoesAndRedoes) {
  // One operation under test: header is the packet header roundTrip must find, and op forwards the
  // record flag to the CMaskOps call.
  struct Case {
    const char* what;
    int header;
    std::function<bool(MaskFixture&, bool)> op;
  };
  const Case cases[] = {
      {"rect add", kMask | 16,
       [](MaskFixture& f, bool r) {
         // The integer after the points is the combine mode: 0 replace, 1 add, 2 subtract, 3
         // intersect, matching the case names here and the checks in ShapesCombineByMode.
         return CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {0, 0}, {4, 4}, 1, f.stroke, r);
       }},
      {"ellipse subtract", kMask | 19,
       [](MaskFixture& f, bool r) {
         return CMaskOps(*f.doc).maskFigureEllipse(*f.flow, 0, {12, 9}, {20, 15}, 0.3, 2, f.stroke, r);
       }},
      {"polygon replace", kMask | 18,
       [](MaskFixture& f, bool r) {
         const TPointF pts[4] = {{1, 1}, {30, 2}, {25, 40}, {3, 30}};
         return CMaskOps(*f.doc).maskFigurePolygon(*f.flow, 0, 4, pts, 0, f.stroke, r);
       }},
      {"all", kMask | 20, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).maskFillAll(*f.flow, 0, r); }},
      {"none", kMask | 1, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).maskFillNone(*f.flow, 0, r); }},
      {"invert", kMask | 3, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).maskInvert(*f.flow, 0, r); }},
      {"offset", kMask | 8,
       [](MaskFixture& f, bool r) {
         // Unlike the shape operations, offsetMask takes neither a flow nor a layer index.
         return CMaskOps(*f.doc).offsetMask({3, -2}, r);
       }},
      {"grow in place", kMask | 10,
       [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).inflateMaskInPlace(0, true, -1, r); }},
      {"shrink", kMask | 10, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).inflateMask(0, false, -1, r); }},
      {"activate", kMask | 5, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).activateMask(*f.flow, 0, 1, r); }},
      {"new", kMask | 0, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).newMask(*f.flow, 0, 0, r); }},
      {"duplicate", kMask | 4, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).duplicateMask(*f.flow, 0, 1, r); }},
      {"delete", kMask | 2, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).deleteMask(*f.flow, 0, 0, r); }},
      {"rename", kMask | 12, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).setMaskName(0, "sky", 0, r); }},
      {"move", kMask | 7, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).moveMask(*f.flow, 0, 0, 1, r); }},
      {"merge add", kMask | 9,
       [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).mergeMask(*f.flow, 0, 0, 1, 1, r); }},
      {"from layer alpha", kMask | 22,
       [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).newMaskFromLayer(*f.flow, 0, 1, 0, 0, r); }},
      {"hide outline", kMask | 13,
       [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).showWalkAnts(false, r) == false; }},
      {"disable", kMask | 14, [](MaskFixture& f, bool r) { return CMaskOps(*f.doc).enableMask(false, r) == false; }},
  };
  for (const Case& c : cases) {
    MaskFixture f;
    // roundTrip receives a lambda so it can run the operation itself with the record flag set.
    f.roundTrip([&] { return c.op(f, true); }, c.header, c.what);
    // The same without the record flag: the same result, nothing written,
    // no undo kept.
    MaskFixture g;
    // position() marks the packet stream before the call; packetsSince(from) returns only what was
    // written after that mark.
    const uint32_t from = g.position();
    EXPECT_TRUE(c.op(g, false)) << c.what;
    EXPECT_TRUE(g.packetsSince(from).empty()) << c.what;
    EXPECT_EQ(g.doc->undoMngr()->undoCount(), 0) << c.what;
  }
}

TEST(MaskOps, WithoutTheRecordFlagNothingIsWritten) {
  MaskFixture f;
  const uint32_t from = f.position();
  ASSERT_TRUE(CMaskOps(*f.doc).maskInvert(*f.flow, 0, false));
  ASSERT_TRUE(CMaskOps(*f.doc).offsetMask({1, 1}, false));
  ASSERT_TRUE(CMaskOps(*f.doc).newMask(*f.flow, 0, 0, false));
  ASSERT_TRUE(CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {0, 0}, {4, 4}, 0, f.stroke, false));
  EXPECT_TRUE(f.packetsSince(from).empty());
  EXPECT_EQ(f.doc->undoMngr()->undoCount(), 0);
}

TEST(MaskOps, Refusals) {
  MaskFixture f;
  const std::string before = snapshot(*f.doc);
  const uint32_t from = f.position();
  // Each of these calls is refused. The list covers a zero offset, moving mask 1 to where it
  // already is, and moving to index 5 when only two masks exist. It also covers a rectangle whose
  // corners coincide, source kind 2 (only 0 and 1 are used elsewhere), and an offset of 1 << 30.
  EXPECT_FALSE(CMaskOps(*f.doc).offsetMask({0, 0}, true));
  EXPECT_FALSE(CMaskOps(*f.doc).moveMask(*f.flow, 0, 1, 1, true));
  EXPECT_FALSE(CMaskOps(*f.doc).moveMask(*f.flow, 0, 0, 5, true));
  EXPECT_FALSE(CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {5, 5}, {5, 5}, 0, f.stroke, true));
  EXPECT_FALSE(CMaskOps(*f.doc).newMaskFromLayer(*f.flow, 0, 2, 0, 0, true));
  EXPECT_FALSE(CMaskOps(*f.doc).offsetMask({1 << 30, 0}, true));
  // Deleting mask 1 without recording leaves a single mask, so the recorded delete that follows is
  // refused.
  EXPECT_TRUE(CMaskOps(*f.doc).deleteMask(*f.flow, 0, 1, false));
  EXPECT_FALSE(CMaskOps(*f.doc).deleteMask(*f.flow, 0, 0, true));  // the last mask stays
  EXPECT_TRUE(f.packetsSince(from).empty());
  (void)before;
}

TEST(MaskOps, AMaskFromALayerIsInsertedPlainlyWhateverTheMergeMode) {
  // The event carries no merge mode, so a replay can only insert plainly:
  // every merge mode inserts the new mask after the given one, as mode 0.
  // Documents of their own: everything but the object ids compares.
  const auto state = [](const TPaper& d) {
    // The snapshot without its "id <digits> " fields.
    const std::string s = snapshot(d);
    // Copies the snapshot character by character, skipping each "id " that is followed by one or
    // more digits and then a space; for example "id 42 name" becomes "name". An "id " not followed
    // by digits and a space is copied unchanged.
    std::string out;
    for (size_t i = 0; i < s.size();) {
      size_t j = i + 3;
      if (s.compare(i, 3, "id ") == 0 && j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        if (j < s.size() && s[j] == ' ') {
          i = j + 1;
          continue;
        }
      }
      out += s[i++];
    }
    return out;
  };
  std::string plain;
  // Mode 0 runs first, so plain holds its state before modes 1 and 3 are compared with it. Every
  // mode must leave three masks with the new one at index 1, right after mask 0.
  for (int32_t mode : {0, 1, 3}) {
    MaskFixture f;
    ASSERT_TRUE(CMaskOps(*f.doc).newMaskFromLayer(*f.flow, 0, 1, mode, 0, true));
    EXPECT_EQ(f.doc->masks()->count(), 3);
    EXPECT_EQ(f.doc->masks()->current(), 1);
    if (mode == 0) plain = state(*f.doc);
    EXPECT_EQ(state(*f.doc), plain) << mode;
  }
}

TEST(MaskOps, ShapesCombineByMode) {
  MaskFixture f;
  // The rectangle's end corner is exclusive: (29, 19) is selected, while (30, 19) and (9, 8) are
  // not.
  EXPECT_EQ(f.at(10, 8), 255);
  EXPECT_EQ(f.at(9, 8), 0);
  EXPECT_EQ(f.at(29, 19), 255);
  EXPECT_EQ(f.at(30, 19), 0);
  // Subtracting from x = 20 onward clears (25, 10) and keeps (15, 10).
  ASSERT_TRUE(CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {20, 8}, {40, 20}, 2, f.stroke, true));  // subtract
  EXPECT_EQ(f.at(15, 10), 255);
  EXPECT_EQ(f.at(25, 10), 0);
  // Intersecting with the column from x = 12 to 16 keeps (13, 10) and clears (11, 10).
  ASSERT_TRUE(CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {12, 0}, {16, 48}, 3, f.stroke, true));  // intersect
  EXPECT_EQ(f.at(11, 10), 0);
  EXPECT_EQ(f.at(13, 10), 255);
  // Drawing shapes leaves the selection enabled and its outline shown.
  EXPECT_TRUE(f.doc->selectionEnabled() && f.doc->antsShown());
}

TEST(MaskOps, InvertTwiceRestoresAndAnInPlaceInvertUndoesWithoutCopies) {
  MaskFixture f;
  ASSERT_TRUE(CMaskOps(*f.doc).maskFillAll(*f.flow, 0, false));  // covers the canvas: inverts in place
  // The mask now covers the whole canvas except a hole from (1, 1) to (5, 5), which the invert
  // fills; (2, 2) goes from 0 to 255.
  ASSERT_TRUE(CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {1, 1}, {5, 5}, 2, f.stroke, false));
  const std::string before = snapshot(*f.doc);
  ASSERT_TRUE(CMaskOps(*f.doc).maskInvert(*f.flow, 0, true));
  EXPECT_EQ(f.doc->undoMngr()->peekUndo()->kind, kUndoInvertMaskInPlace);
  // An in-place invert keeps no copy of the mask in its undo entry; inverting again is its own
  // reverse, so the snapshot after the second invert matches.
  EXPECT_FALSE(f.doc->undoMngr()->peekUndo()->kept.mask);
  EXPECT_EQ(f.at(2, 2), 255);
  ASSERT_TRUE(CMaskOps(*f.doc).maskInvert(*f.flow, 0, true));
  EXPECT_EQ(snapshot(*f.doc), before);
}

// A selection moved off part of the canvas is inverted into a new, larger
// mask; its undo gives back the mask it replaced.
TEST(MaskOps, AnInvertThatReplacesTheMaskUndoesToIt) {
  MaskFixture f;
  // The offset moves the rectangle to (16, 13)-(36, 25), so it no longer covers the whole canvas
  // and the invert must build a new mask. (20, 15) lies inside the moved rectangle and becomes 0.
  ASSERT_TRUE(CMaskOps(*f.doc).offsetMask(TPoint{6, 5}, true));
  const std::string before = snapshot(*f.doc);
  ASSERT_TRUE(CMaskOps(*f.doc).maskInvert(*f.flow, 0, true));
  ASSERT_EQ(f.doc->undoMngr()->peekUndo()->kind, kUndoMaskReplaced);
  EXPECT_EQ(f.at(20, 15), 0);
  EXPECT_EQ(f.at(2, 2), 255);
  int32_t layer = 0;
  TRect rect;
  // undo reports the affected layer and rectangle through its out parameters; only its success and
  // the restored snapshot are checked.
  ASSERT_TRUE(f.doc->undo(*f.flow, layer, rect));
  EXPECT_EQ(snapshot(*f.doc), before);
}

TEST(MaskOps, GrowingPastTheImageEdgeOnlyInTheGrownForm) {
  MaskFixture f;
  // A rectangle at the origin leaves the mask's image starting at x = 0, so growing left by one
  // pixel would leave that image.
  ASSERT_TRUE(CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {0, 0}, {5, 5}, 0, f.stroke, false));
  const CMaskData* m = f.doc->masks()->currentMask();
  ASSERT_EQ(m->offsetX, 0);
  ASSERT_TRUE(CMaskOps(*f.doc).inflateMaskInPlace(0, true, -1, false));
  // Growing in place keeps the image bounds, so (-1, 0) still reads as outside while (5, 5) joins
  // the selection.
  EXPECT_EQ(f.doc->masks()->currentMask()->valueAtPaper(-1, 0), -1);  // outside the image
  EXPECT_EQ(f.at(5, 5), 255);
  // The grown form enlarges the image, so (-1, 0) becomes selected; after two one-pixel grows, (6,
  // 6) is selected and (7, 7) is not.
  ASSERT_TRUE(CMaskOps(*f.doc).inflateMask(0, true, -1, false));
  EXPECT_EQ(f.doc->masks()->currentMask()->valueAtPaper(-1, 0), 255);
  EXPECT_EQ(f.at(6, 6), 255);
  EXPECT_EQ(f.at(7, 7), 0);
}

// A mask made from a layer shows in its list the thumbnail a mask of the same
// image drawn from scratch shows: the document's area fitted to the list's
// edge, the layer's offset included.
TEST(MaskOps, AMaskFromALayerHasTheThumbnailOfItsImage) {
  struct Link final : CToolWindowLink {
    // Sets the thumbnail size the mask list asks for, which the made mask's thumbnail width is
    // checked against.
    int32_t maskThumbHeight() const override { return 20; }
  };
  struct Case {
    const char* what;
    int32_t sourceKind;  // 0 luminance, 1 alpha
    int32_t w, h, offsetX, offsetY;  // the layer's image; -1: the document's size
  };
  const Case cases[] = {
      {"luminance, the document's size", 0, -1, -1, 0, 0},
      {"alpha, the document's size", 1, -1, -1, 0, 0},
      {"luminance, smaller and moved", 0, 40, 20, 13, 9},
      {"alpha, past the document's corner", 1, 40, 30, -11, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MaskFixture f;
    Link link;
    f.doc->masks()->setThumbSource(&link);
    // addLayer returns the new layer's index; its offset is set before the mask is made, so the
    // thumbnail must account for it.
    const int32_t at = f.addLayer(1, 7, c.w, c.h);
    f.layer(at)->offsetX = c.offsetX;
    f.layer(at)->offsetY = c.offsetY;
    ASSERT_TRUE(CMaskOps(*f.doc).newMaskFromLayer(*f.flow, at, c.sourceKind, 0, 0, true));
    const CMaskData& made = *f.doc->masks()->currentMask();
    ASSERT_TRUE(made.hasImage());

    // Rebuilds the same pixels and offset in a fresh mask, then fits its thumbnail to the
    // document's size and the link's height; both thumbnails must have equal planes.
    std::unique_ptr<CMaskData> scratch = CMaskData::createSized(0, made.imageWidth(), made.imageHeight());
    ASSERT_TRUE(scratch);
    ASSERT_TRUE(scratch->image->assignFrom(*made.image));
    scratch->offsetX = made.offsetX;
    scratch->offsetY = made.offsetY;
    ASSERT_TRUE(scratch->fitThumbnail(f.doc->width(), f.doc->height(), link.maskThumbHeight()));
    EXPECT_EQ(made.thumbnail->Width, 20);
    EXPECT_TRUE(testing::samePlanes(*made.thumbnail, *scratch->thumbnail));
    // link is destroyed before f at the end of each pass, so the masks must stop pointing at it
    // first.
    f.doc->masks()->setThumbSource(nullptr);
  }
}

TEST(MaskOps, ActivatingTheIndexAfterTheLastAddsAMask) {
  MaskFixture f;
  ASSERT_EQ(f.doc->masks()->count(), 2);
  // Index 2 equals the mask count, so activating it appends a third mask and makes it current.
  ASSERT_TRUE(CMaskOps(*f.doc).activateMask(*f.flow, 0, 2, true));
  EXPECT_EQ(f.doc->masks()->count(), 3);
  EXPECT_EQ(f.doc->masks()->current(), 2);
}

}  // namespace mask_ops_test
}  // namespace pg::test
