// The Edit menu's clipboard commands on a recorded document through the
// in-process clipboard: cut and paste give the piece back where it was with
// its layer's attributes and replay alike, a copied layer pastes as the same
// layer, the picture's copy announces the selection's box, and a paste
// without a picture says so. A picture past the clipboard file's limit goes
// through the file and pastes as it was copied, replaying alike.
#include "app/clipboard_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "app/command_fixture.h"
#include "app/document_files.h"
#include "app/dialog_texts.h"
#include "document/layer_data.h"
#include "document/layer_ops.h"
#include "io/clipboard_image.h"
#include "platform/clipboard.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "test_support/clipboard_fixture.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

class ClipboardCommands : public pg::testing::MemoryClipboardTest {};

TEST_F(ClipboardCommands, CutAndPasteGiveThePieceBackWithItsLayerAndReplayAlike) {
  CommandFixture f;
  ASSERT_TRUE(CLayerOps(f.doc()).setLayerBlendMode(0, 2, true));
  ASSERT_TRUE(CLayerOps(f.doc()).setLayerOpacity(0, 140, true));
  const uint32_t inside = f.docPixel(40, 30);
  f.selectFrom(30, 20);
  const SClipOutcome cut = cutToClipboard(f.doc(), f.flow());
  ASSERT_TRUE(cut.done);
  EXPECT_TRUE(cut.warning.empty());
  EXPECT_EQ(f.docPixel(40, 30) >> 24, 0u);  // the selected part left the layer
  const SClipOutcome paste = pasteAsNewLayer(f.doc(), f.flow());
  ASSERT_TRUE(paste.done);
  ASSERT_EQ(f.doc().layerCount(), 2);
  const CLayerData& pasted = *f.doc().getLayer(1);
  EXPECT_EQ(pasted.blendMode, 2);
  EXPECT_EQ(pasted.opacity, 140);
  EXPECT_EQ(pasted.image->getPixel(40 + pasted.offsetX, 30 + pasted.offsetY), inside);
  f.expectReplaySame("cut and paste");
}

TEST_F(ClipboardCommands, ACopiedLayerPastesAsTheSameLayer) {
  CommandFixture f;
  ASSERT_TRUE(CLayerOps(f.doc()).setLayerName(0, "ink", true));
  ASSERT_TRUE(copyLayerToClipboard(f.doc()).done);
  ASSERT_TRUE(pasteAsNewLayer(f.doc(), f.flow()).done);
  ASSERT_EQ(f.doc().layerCount(), 2);
  const CLayerData& a = *f.doc().getLayer(0);
  const CLayerData& b = *f.doc().getLayer(1);
  EXPECT_EQ(b.name, "ink");
  for (const auto& [x, y] : {std::pair{20, 17}, std::pair{0, 0}, std::pair{63, 47}})
    EXPECT_EQ(b.image->getPixel(x + b.offsetX, y + b.offsetY), a.image->getPixel(x + a.offsetX, y + a.offsetY))
        << x << "," << y;
}

TEST_F(ClipboardCommands, ThePicturesCopyAnnouncesTheSelectionsBox) {
  CommandFixture f;
  SRectXYWH box;
  ASSERT_TRUE(copyImageToClipboard(f.doc()).done);
  EXPECT_FALSE(getClipBox(box));  // the whole picture lands at the top left
  f.selectFrom(30, 20);
  ASSERT_TRUE(copyImageToClipboard(f.doc()).done);
  ASSERT_TRUE(getClipBox(box));
  EXPECT_EQ(box.X, 30);
  EXPECT_EQ(box.Y, 20);
  EXPECT_EQ(box.Width, 64 - 30);
  EXPECT_EQ(box.Height, 48 - 20);
}

TEST_F(ClipboardCommands, NothingToTakeOrGiveLeavesTheDocumentAlone) {
  CommandFixture f;
  const std::string before = picture(f.doc());
  const SClipOutcome cut = cutToClipboard(f.doc(), f.flow());  // no selection
  EXPECT_FALSE(cut.done);
  EXPECT_TRUE(cut.warning.empty());
  ASSERT_TRUE(clipboardEmpty(true));
  const SClipOutcome paste = pasteAsNewLayer(f.doc(), f.flow());
  EXPECT_FALSE(paste.done);
  EXPECT_EQ(paste.warning, resString(kResNoClipboardBitmap));
  EXPECT_EQ(picture(f.doc()), before);
}


// A picture of 2048 x 2048 (16 MB of pixels) goes through the clipboard
// file; the paste gives its pixels back as a layer of the document's size,
// which takes the tiles read from the file as they are, and the recording
// replays to the same document.
TEST_F(ClipboardCommands, APictureThroughTheClipboardFilePastesAsCopiedAndReplaysAlike) {
  struct SCase {
    const char* what;
    bool layer;  // Copy (the layer, its alpha kept) or Copy Whole Image (opaque)
  };
  for (const SCase& c : {SCase{"layer", true}, SCase{"whole image", false}}) {
    CommandFixture f(2048, 2048);
    f.paint(f.line(100, 1900, 2000, 60, 40));
    const SClipOutcome copied = c.layer ? copyLayerToClipboard(f.doc()) : copyImageToClipboard(f.doc());
    ASSERT_TRUE(copied.done) << c.what;
    ASSERT_TRUE(std::filesystem::exists(clipboardFile())) << c.what;
    // What was copied: the layer with its alpha, or the picture as shown, opaque.
    const CLayerData& source = *f.doc().getLayer(0);
    std::unique_ptr<TMTC> shown = exportComposite(f.doc());
    ASSERT_TRUE(shown) << c.what;
    const auto copiedPixel = [&](int32_t x, int32_t y) {
      return c.layer ? source.image->getPixel(x + source.offsetX, y + source.offsetY)
                     : (*shown->pixelAt(x, y) | 0xFF000000u);
    };
    constexpr std::pair<int32_t, int32_t> kPoints[] = {{0, 0}, {1000, 980}, {150, 1880}, {1100, 1000}, {2047, 2047}};
    std::vector<uint32_t> expected;
    for (const auto& [x, y] : kPoints) expected.push_back(copiedPixel(x, y));
    ASSERT_TRUE(pasteAsNewLayer(f.doc(), f.flow()).done) << c.what;
    ASSERT_EQ(f.doc().layerCount(), 2) << c.what;
    const CLayerData& pasted = *f.doc().getLayer(1);
    EXPECT_EQ(pasted.imageWidth(), 2048) << c.what;
    for (size_t i = 0; i < std::size(kPoints); ++i) {
      const auto [x, y] = kPoints[i];
      EXPECT_EQ(pasted.image->getPixel(x + pasted.offsetX, y + pasted.offsetY), expected[i]) << c.what << " " << x << "," << y;
    }
    f.expectReplaySame(c.what);
  }
}

}  // namespace
}  // namespace pg::test
