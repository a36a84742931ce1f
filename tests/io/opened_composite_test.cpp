// The composite of an opened document: composed band by band while the
// file's tiles are unpacked, the rest by the window's composition that
// follows the open. Whatever the layers, it is the composition of the whole
// document made afterwards, on one thread and on several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/block_image.h"
#include "core/blend_modes.h"
#include "core/parallel.h"
#include "core/planes.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/picture_reader.h"
#include "document/read_composition.h"
#include "io/native_file_reader.h"
#include "io/native_file_writer.h"
#include "io/native_header.h"
#include "native_fixture.h"
#include "platform/message_service.h"
#include "test_support/plane_pixels.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace opened_composite_test {

using test::NativeDoc;

// Every tile of the layer's image one colour.
void makeUniform(CLayerData& layer, uint32_t colour) {
  CBlockVMTC& image = *layer.image;
  for (int32_t i = 0; i < image.tileCount(); ++i) {
    STileRec& t = image.tileRef(i);
    if (t.committed()) image.decommitTile(t);
    t.uniform = colour;
  }
}

// Every tile of the layer's image committed with seeded pixels.
void commitEvery(CLayerData& layer, uint32_t seed) {
  for (int32_t i = 0; i < layer.image->tileCount(); ++i) test::commitVaried(*layer.image, i, seed + uint32_t(i));
}

struct Case {
  const char* what;
  int32_t w, h;
  std::function<void(NativeDoc&)> build;
  bool composedAtRead;  // whether the read itself composes bands
};

const Case kCases[] = {
    {"one layer with see-through tiles, edges inside a band", 333, 270,
     [](NativeDoc& d) { d.addLayer(1); }, true},
    {"layers of several modes, opacities, a hidden one and a dissolving one", 300, 200,
     [](NativeDoc& d) {
       d.addLayer(2);
       CLayerData& multiply = d.addLayer(3, -1, -1, lbmMultiply);
       multiply.opacity = 200;
       d.addLayer(4, -1, -1, lbmScreen).opacity = 128;
       d.addLayer(5).visible = false;
       CLayerData& dissolve = d.addLayer(6, -1, -1, lbmDifference);
       dissolve.dissolve = true;
       dissolve.dissolveAmount = 90;
       d.addLayer(7, -1, -1, lbmOverlay).opacity = 1;
     },
     true},
    {"offset layers and layers smaller than the picture, some bands without a packed tile", 260, 300,
     [](NativeDoc& d) {
       makeUniform(d.addLayer(8), 0xFF405060u);
       CLayerData& small = d.addLayer(9, 70, 45);
       small.offsetX = -20;
       small.offsetY = -100;  // shown from row 100: rows 100-144 only
       CLayerData& shifted = d.addLayer(10, 90, 200, lbmMultiply);
       shifted.offsetX = 13;
       shifted.offsetY = 150;  // its first 150 rows lie above the picture
       CLayerData& past = d.addLayer(11, 40, 40);
       past.offsetY = -290;  // its last 30 rows lie below the picture
       CLayerData& beside = d.addLayer(12, 30, 30);
       beside.offsetX = 500;  // wholly outside
     },
     true},
    {"a small layer over a full one, shown in the picture's later bands", 210, 260,
     [](NativeDoc& d) {
       d.addLayer(18);
       CLayerData& small = d.addLayer(19, 50, 40);
       commitEvery(small, 19);
       small.offsetX = -30;
       small.offsetY = -100;
     },
     true},
    {"the transparent display over a paper colour, masks beside", 190, 170,
     [](NativeDoc& d) {
       d.doc->setBackgroundFlags(false, true);
       d.doc->setPaperColorValue(PaperColor::fromPixel(0x00C08040u));
       d.addLayer(13);
       d.addLayer(14, -1, -1, lbmDarken).opacity = 77;
       d.addMask(15, 120, 90, -10, -20);
     },
     true},
    {"a paper colour under opaque and see-through tiles", 128, 129,
     [](NativeDoc& d) {
       d.doc->setPaperColorValue(PaperColor::fromPixel(0x00203040u));
       d.addLayer(16);
     },
     true},
    {"every tile uniform: nothing to unpack, composed whole afterwards", 200, 150,
     [](NativeDoc& d) { makeUniform(d.addLayer(17), 0x80FF0000u); }, false},
};

class OpenedComposite : public ::testing::Test {
 protected:
  // Writes the case's document and reads it as the window opens a file
  // (the window composes afterwards), with workers threads.
  std::unique_ptr<NativeDoc> writeAndRead(const Case& c, int workers) {
    NativeDoc source(c.w, c.h);
    c.build(source);
    EXPECT_TRUE(writeNativeFile(path_, *source.doc, kNativeLayers | kNativeMasks));
    poisonTiles(source);
    auto opened = std::make_unique<NativeDoc>(0, 0);
    const int old = setParallelWorkers(workers);
    const FileResult read = readNativeFile(path_, *opened->doc, NativeCompose::Later);
    setParallelWorkers(old);
    EXPECT_EQ(read, kRcOk) << c.what;
    return opened;
  }

  // The source's tiles, once written, hold other pixels: the read is given
  // the memory they leave, so a band composed before its tiles are unpacked
  // shows those, not the pixels the file holds.
  static void poisonTiles(NativeDoc& source) {
    for (int32_t n = 0; n < source.layers().count(); ++n) {
      CBlockVMTC& image = *source.layers().getLayer(n)->image;
      for (int32_t i = 0; i < image.tileCount(); ++i)
        if (STileRec& t = image.tileRef(i); t.committed()) std::fill_n(image.tilePixels(t), 1024, 0x7F5A3C1Eu);
    }
  }

  // The whole document composed afterwards into a plane of its own.
  static std::vector<uint32_t> wholeComposition(TPaper& doc) {
    TMTC plane(doc.width(), doc.height());
    EXPECT_TRUE(CDocCompose(doc).composeInto(plane, SRectXYWH{0, 0, doc.width(), doc.height()}, true));
    return testing::pixels(plane);
  }

  RecordingMessageService messages_;
  ScopedMessageService scope_{messages_};
  testing::TempFolder folder_;
  std::string path_ = folder_.file("doc.kci");
};

TEST_F(OpenedComposite, IsTheWholeCompositionMadeAfterwards) {
  for (const Case& c : kCases)
    for (const int workers : {1, 4}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(workers));
      auto opened = writeAndRead(c, workers);
      TPaper& doc = *opened->doc;
      ASSERT_EQ(doc.width(), c.w);
      EXPECT_EQ(doc.composedAtRead() != nullptr, c.composedAtRead);
      CDocCompose(doc).composeOpened(true);
      EXPECT_EQ(doc.composedAtRead(), nullptr);
      EXPECT_EQ(testing::pixels(doc.composite()), wholeComposition(doc));
    }
}

// What the read composed stands for the layers as they were read: a change
// composed before the window's composition (a layer hidden, the picture
// painted) leaves that composition to make the whole composite again.
TEST_F(OpenedComposite, AChangeComposedBeforeTheWindowsCompositionIsKept) {
  const Case& c = kCases[1];
  auto opened = writeAndRead(c, 4);
  TPaper& doc = *opened->doc;
  ASSERT_NE(doc.composedAtRead(), nullptr);
  doc.getLayer(0)->visible = false;
  CDocCompose(doc).composeRect(SRectXYWH{0, 0, 8, 8}, true);
  CDocCompose(doc).composeOpened(true);
  EXPECT_EQ(testing::pixels(doc.composite()), wholeComposition(doc));
}

// One layer over a paper colour, its committed tiles opaque and its
// uniform ones opaque or wholly see-through: the read checks the tiles as
// they are unpacked and composes nothing, and the window's composition
// takes the layer as the picture without reading it again; the picture is
// the layer's tiles with the paper in the see-through ones, what a whole
// composition gives, wherever a reader reads it. A see-through pixel in a
// committed tile, in any band, leaves the check to the whole composition,
// which composes the composite.
TEST_F(OpenedComposite, OneLayerOpaqueButForSeeThroughTilesIsCheckedAtTheRead) {
  const uint64_t was = setLayerPictureMinBytes(1);
  const auto layer = [](TPoint seeThrough) {
    return [seeThrough](NativeDoc& d) {
      d.doc->setPaperColorValue(PaperColor::fromPixel(0x00204060u));
      CBlockVMTC& image = *d.addLayer(21).image;
      for (int32_t i = 0; i < image.tileCount(); ++i)
        if (STileRec& t = image.tileRef(i); t.committed())
          for (int32_t k = 0; k < 1024; ++k) image.tilePixels(t)[k] |= 0xFF000000u;
      if (seeThrough.X >= 0) {
        ASSERT_TRUE(image.commitRect(SRectXYWH{seeThrough.X, seeThrough.Y, 1, 1}));
        ASSERT_TRUE(image.setPixel(seeThrough.X, seeThrough.Y, 0x00102030u));
      }
    };
  };
  struct Picture {
    Case c;
    bool isPicture;
  };
  const Picture pictures[] = {
      {{"opaque and see-through tiles", 333, 270, layer({-1, -1}), false}, true},
      {{"a see-through pixel in the first band", 333, 270, layer({5, 3}), false}, false},
      {{"a see-through pixel in the last band", 333, 270, layer({330, 268}), false}, false},
  };
  for (const Picture& p : pictures)
    for (const int workers : {1, 4}) {
      SCOPED_TRACE(std::string(p.c.what) + ", threads " + std::to_string(workers));
      auto opened = writeAndRead(p.c, workers);
      TPaper& doc = *opened->doc;
      EXPECT_EQ(doc.composedAtRead() != nullptr && doc.composedAtRead()->layerIsPicture, p.isPicture);
      CDocCompose(doc).composeOpened(true);
      EXPECT_EQ(doc.pictureInLayer(), p.isPicture);
      const std::vector<uint32_t> whole = wholeComposition(doc);
      TMTC read(p.c.w, p.c.h);
      ASSERT_TRUE(CPictureReader(doc).copyRect(read, TPoint{0, 0}, SRectXYWH{0, 0, p.c.w, p.c.h}));
      EXPECT_EQ(testing::pixels(read), whole);
      for (const TPoint at : {TPoint{0, 0}, TPoint{332, 269}, TPoint{100, 33}, TPoint{200, 250}})
        EXPECT_EQ(CPictureReader(doc).pixel(at.X, at.Y), whole[size_t(at.Y) * p.c.w + at.X]) << at.X << "," << at.Y;
    }
  (void)setLayerPictureMinBytes(was);
}

// Between the read's check and the window's composition a see-through
// tile may be given memory (asked for a pixel's address, or written in
// part): the layer is still taken as the picture, and its readers show
// what a whole composition gives, the paper where the tile stays
// see-through and the written pixel composed over it.
TEST_F(OpenedComposite, ASeeThroughTileGivenMemoryBeforeTheWindowsCompositionShowsAsComposed) {
  const uint64_t was = setLayerPictureMinBytes(1);
  const Case c{"opaque and see-through tiles", 333, 270,
               [](NativeDoc& d) {
                 d.doc->setPaperColorValue(PaperColor::fromPixel(0x00204060u));
                 CBlockVMTC& image = *d.addLayer(21).image;
                 for (int32_t i = 0; i < image.tileCount(); ++i)
                   if (STileRec& t = image.tileRef(i); t.committed())
                     for (int32_t k = 0; k < 1024; ++k) image.tilePixels(t)[k] |= 0xFF000000u;
               },
               false};
  auto opened = writeAndRead(c, 4);
  TPaper& doc = *opened->doc;
  ASSERT_TRUE(doc.composedAtRead() != nullptr && doc.composedAtRead()->layerIsPicture);
  CBlockVMTC& image = *doc.getLayer(0)->image;
  std::vector<TPoint> clear;
  for (int32_t i = 0; i < image.tileCount() && clear.size() < 2; ++i)
    if (const STileRec& t = image.tileRef(i); !t.committed() && (t.uniform >> 24) == 0)
      clear.push_back(TPoint{image.tileX(t) + 2, image.tileY(t) + 1});
  ASSERT_EQ(clear.size(), 2u);
  ASSERT_NE(image.pixelPtr(clear[0].X, clear[0].Y), nullptr);
  ASSERT_TRUE(image.setPixel(clear[1].X, clear[1].Y, 0x80E0A030u));
  CDocCompose(doc).composeOpened(true);
  EXPECT_TRUE(doc.pictureInLayer());
  const std::vector<uint32_t> whole = wholeComposition(doc);
  TMTC read(c.w, c.h);
  ASSERT_TRUE(CPictureReader(doc).copyRect(read, TPoint{0, 0}, SRectXYWH{0, 0, c.w, c.h}));
  EXPECT_EQ(testing::pixels(read), whole);
  for (const TPoint at : clear)
    EXPECT_EQ(CPictureReader(doc).pixel(at.X, at.Y), whole[size_t(at.Y) * c.w + at.X]) << at.X << "," << at.Y;
  (void)setLayerPictureMinBytes(was);
}

}  // namespace opened_composite_test
}  // namespace pg
