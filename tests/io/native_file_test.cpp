// The native file as a whole: what the writer puts where, what the reader
// makes of it, and how each fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "core/mem_utils.h"
#include "core/parallel.h"
#include "core/planes.h"
#include "document/doc_compose.h"
#include "document/doc_setup.h"
#include "io/file_result_text.h"
#include "io/native_file_reader.h"
#include "io/native_file_writer.h"
#include "io/native_header.h"
#include "io/native_layer_chunk.h"
#include "io/native_tile_blocks.h"
#include "io/saved_block_cache.h"
#include "document/layer_thumbnail.h"
#include "io/thumbnail_chunk.h"
#include "full_disk.h"
#include "native_fixture.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "record/progress.h"
#include "record/packet_walker.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace native_file_test {

using test::FullDisk;
using test::NativeDoc;
using test::fileBytes;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kAll = kNativeLayers | kNativeMasks | kNativeThumbnail | kNativeEvents;

void putFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class NativeFile : public ::testing::Test {
 protected:
  NativeFile() : scoped_(messages_) {}

  std::string path(const std::string& name = "doc.kci") const { return folder_.file(name); }

  // Writes the document and reads it into a fresh one; both must succeed.
  std::unique_ptr<NativeDoc> roundTrip(NativeDoc& source, uint32_t flags) {
    EXPECT_TRUE(writeNativeFile(path(), *source.doc, flags));
    auto loaded = std::make_unique<NativeDoc>(0, 0);
    EXPECT_EQ(readNativeFile(path(), *loaded->doc), kRcOk);
    return loaded;
  }

  // Reads the bytes as a file into a fresh document: the code must be the
  // one given, and a refused file must leave the document untouched.
  void expectReadOrUntouched(const Bytes& file, FileResult code, const char* what) const {
    putFile(path("case.kci"), file);
    NativeDoc target(0, 0);
    EXPECT_EQ(readNativeFile(path("case.kci"), *target.doc), code) << what;
    if (code != kRcOk) {
      EXPECT_EQ(target.doc->width(), 0) << what;
      EXPECT_EQ(target.doc->layers()->count(), 0) << what;
      EXPECT_FALSE(target.doc->isReady()) << what;
    }
  }

  std::vector<std::string> shown() const {
    std::vector<std::string> texts;
    for (const auto& m : messages_.shown()) texts.push_back(m.text);
    return texts;
  }

  testing::TempFolder folder_;
  RecordingMessageService messages_;
  ScopedMessageService scoped_;
};

// A document with everything the file carries.
void furnish(NativeDoc& d) {
  d.record(5);
  d.doc->setResolution(350);
  d.doc->setBackgroundFlags(false, true);
  d.doc->setPaperColorValue(PaperColor::fromPixel(0x00C0B0A0));
  CLayerData& a = d.addLayer(1);
  a.opacity = 128;
  CLayerData& b = d.addLayer(2, 160, 96, 8);  // larger than the document, placed by its offset
  b.offsetX = 33;
  b.offsetY = 9;
  b.protectAlpha = true;
  b.dissolve = true;
  b.dissolveAmount = 77;
  b.seedRandom(0xDEADBEEF);
  CLayerData& c = d.addLayer(3, -1, -1, 21);
  c.visible = false;
  c.name = "";
  d.layers().setCurrent(1);
  d.layers().setNameCounter(41);
  // The list's first, empty mask, and two with images.
  d.addMask(4, 90, 64, -5, 12);
  d.addMask(5, 130, 200, 20, 0);
  d.masks().setCurrent(1);
  d.masks().setNameCounter(7);
  d.doc->undoSetSelectionFlags(true, true);
  CDocCompose(*d.doc).redraw(false);
}

TEST_F(NativeFile, RoundTripOfEverything) {
  NativeDoc source(100, 70);
  furnish(source);
  auto loaded = roundTrip(source, kAll);
  const TPaper& a = *source.doc;
  const TPaper& b = *loaded->doc;
  EXPECT_TRUE(messages_.shown().empty()) << shown().front();

  EXPECT_EQ(b.name(), "");  // whoever opened the file names the document
  EXPECT_EQ(b.width(), 100);
  EXPECT_EQ(b.height(), 70);
  EXPECT_EQ(b.resolution(), 350);
  EXPECT_FALSE(b.showCanvasColor());
  EXPECT_TRUE(b.showBgPattern());
  EXPECT_EQ(b.paperColor(), a.paperColor());
  EXPECT_TRUE(b.isReady());

  ASSERT_EQ(b.layers()->count(), 3);
  for (int32_t i = 0; i < 3; ++i) test::expectSameLayer(*a.layers()->getLayer(i), *b.layers()->getLayer(i));
  EXPECT_EQ(b.layers()->current(), 1);
  EXPECT_EQ(b.layers()->nameCounter(), 41);

  ASSERT_EQ(b.masks()->count(), 3);
  for (int32_t i = 0; i < 3; ++i) test::expectSameMask(*a.masks()->getMask(i), *b.masks()->getMask(i));
  EXPECT_EQ(b.masks()->current(), 1);
  EXPECT_EQ(b.masks()->nameCounter(), 7);
  EXPECT_TRUE(b.antsShown());
  EXPECT_TRUE(b.selectionEnabled());
  EXPECT_TRUE(b.masks()->hasAnts());

  // The recording comes back whole, followed by the reset point the reader
  // writes, and walks.
  const CEventMngr& store = loaded->store();
  const std::vector<uint8_t> saved = test::committedStream(source.store());
  const std::vector<uint8_t> back = test::committedStream(store);
  ASSERT_GT(back.size(), saved.size());
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), back.begin()));
  EXPECT_EQ(store.committedCount(), source.store().committedCount() + 1);
  EXPECT_TRUE(walkPackets(store.source(), 0, store.writePosition()).wellFormed());
  EXPECT_TRUE(store.isRecording());

  // The thumbnail is the source's picture, and the loaded document's
  // composite shows the same picture.
  TMTC expected, thumb, again;
  ASSERT_TRUE(makeDocumentThumbnail(*source.doc, expected));
  uint32_t w = 0, h = 0;
  ASSERT_EQ(readNativeThumbnail(path(), thumb, w, h), kRcOk);
  EXPECT_EQ(w, 100u);
  EXPECT_EQ(h, 70u);
  ASSERT_EQ(thumb.size(), expected.size());
  ASSERT_TRUE(makeDocumentThumbnail(*loaded->doc, again));
  for (int32_t y = 0; y < thumb.Height; ++y)
    for (int32_t x = 0; x < thumb.Width; ++x) {
      ASSERT_EQ(thumb.getPixel(x, y), expected.getPixel(x, y)) << x << "," << y;
      ASSERT_EQ(again.getPixel(x, y), expected.getPixel(x, y)) << x << "," << y;
    }
}

// A layer moved far off the picture is rebuilt past the largest image
// (10,000 pixels a side), and a selection made over it (a colour range with
// the layer as its source) is a mask of its size: both read back as saved.
TEST_F(NativeFile, ALayerAndAMaskGrownPastTheLargestImageReadBack) {
  NativeDoc source(200, 40);
  source.record(5);
  CLayerData& grown = source.addLayer(1, 10300, 40);
  grown.offsetX = 10050;
  source.addMask(2, 10300, 40, 10050, 0);
  source.masks().setCurrent(1);
  CDocCompose(*source.doc).redraw(false);
  auto loaded = roundTrip(source, kAll);
  EXPECT_TRUE(messages_.shown().empty()) << shown().front();
  ASSERT_EQ(loaded->doc->layers()->count(), 1);
  test::expectSameLayer(*source.doc->getLayer(0), *loaded->doc->getLayer(0));
  ASSERT_EQ(loaded->doc->masks()->count(), 2);
  test::expectSameMask(*source.masks().getMask(1), *loaded->doc->masks()->getMask(1));
}

TEST_F(NativeFile, WrittenAgainGivesTheSameBytes) {
  // The recording is left out: reading adds its reset point to it.
  const uint32_t flags = kAll & ~kNativeEvents;
  NativeDoc source(70, 45);
  furnish(source);
  ASSERT_TRUE(writeNativeFile(path("a.kci"), *source.doc, flags));
  NativeDoc loaded(0, 0);
  ASSERT_EQ(readNativeFile(path("a.kci"), *loaded.doc), kRcOk);
  ASSERT_TRUE(writeNativeFile(path("b.kci"), *loaded.doc, flags));
  EXPECT_EQ(fileBytes(path("a.kci")), fileBytes(path("b.kci")));
}

// The lists are read apart from the document: their thumbnails still take
// the edges of the reading document's tool window.
TEST_F(NativeFile, ReadThumbnailsFitTheReadersToolWindow) {
  NativeDoc source(100, 70);
  furnish(source);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kAll));
  struct Link : CToolWindowLink {
    int32_t layerThumbHeight() const override { return 20; }
    int32_t maskThumbHeight() const override { return 10; }
  } link;
  NativeDoc loaded(0, 0, &link);
  ASSERT_EQ(readNativeFile(path(), *loaded.doc), kRcOk);
  ASSERT_GT(loaded.layers().count(), 0);
  for (int32_t i = 0; i < loaded.layers().count(); ++i) {
    const TMTC& t = *loaded.layers().getLayer(i)->thumbnail;
    EXPECT_EQ(std::max(t.Width, t.Height), 20) << "layer " << i;
  }
  int32_t masks = 0;
  for (int32_t i = 0; i < loaded.masks().count(); ++i) {
    const CMaskData& m = *loaded.masks().getMask(i);
    if (!m.hasImage()) continue;
    ++masks;
    EXPECT_EQ(m.thumbnail->Width, 10) << "mask " << i;
    EXPECT_EQ(m.thumbnail->Height, 7) << "mask " << i;
  }
  EXPECT_GT(masks, 0);
}

// A read layer's thumbnail is summed as its tiles are unpacked, on every
// core: it is the one its image gives, at any number of threads, for layers
// larger and smaller than the document, placed by offsets.
TEST_F(NativeFile, ReadLayerThumbnailsAreThoseOfTheirImages) {
  NativeDoc source(700, 500);
  furnish(source);
  CLayerData& small = source.addLayer(6, 90, 40);
  small.offsetX = -30;
  small.offsetY = 17;
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kAll));
  for (const int workers : {1, 2, 5}) {
    const int old = setParallelWorkers(workers);
    NativeDoc loaded(0, 0);
    const FileResult read = readNativeFile(path(), *loaded.doc);
    setParallelWorkers(old);
    ASSERT_EQ(read, kRcOk) << workers;
    ASSERT_EQ(loaded.layers().count(), source.layers().count());
    for (int32_t i = 0; i < loaded.layers().count(); ++i) {
      const CLayerData& l = *loaded.layers().getLayer(i);
      ASSERT_TRUE(l.thumbnail && l.thumbnail->IsAllocated());
      TMTC plain(l.thumbnail->Width, l.thumbnail->Height);
      ASSERT_TRUE(stretchImageToThumbnail(*l.image, SRectXYWH{l.offsetX, l.offsetY, l.width, l.height}, plain));
      for (int32_t y = 0; y < plain.Height; ++y)
        for (int32_t x = 0; x < plain.Width; ++x)
          ASSERT_EQ(l.thumbnail->getPixel(x, y), plain.getPixel(x, y))
              << "layer " << i << " at " << x << "," << y << " on " << workers;
    }
  }
}

// A document of many layers, most of them holding fewer pixels than a
// thumbnail's sums take (whose thumbnails come from their pixels) and some
// more (summed as they are unpacked), opens to the same pixels and
// thumbnails on one thread and on several.
TEST_F(NativeFile, ManyLayersOpenAlikeOnOneThreadAndOnSeveral) {
  NativeDoc source(700, 500);
  for (uint32_t n = 0; n < 120; ++n) {
    CLayerData& l = n % 10 == 0 ? source.addLayer(n) : source.addLayer(n, 1 + int32_t(n % 70), 1 + int32_t(n % 45));
    l.offsetX = int32_t(n * 7 % 680) - 20;
    l.offsetY = int32_t(n * 13 % 490) - 10;
  }
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  std::vector<std::unique_ptr<NativeDoc>> opened;
  for (const int workers : {1, 6}) {
    const int old = setParallelWorkers(workers);
    opened.push_back(std::make_unique<NativeDoc>(0, 0));
    const FileResult read = readNativeFile(path(), *opened.back()->doc);
    setParallelWorkers(old);
    ASSERT_EQ(read, kRcOk) << workers;
  }
  const CLayerMngr& one = opened[0]->layers();
  const CLayerMngr& several = opened[1]->layers();
  ASSERT_EQ(one.count(), source.layers().count());
  ASSERT_EQ(several.count(), one.count());
  for (int32_t i = 0; i < one.count(); ++i) {
    const CLayerData& a = *one.getLayer(i);
    const CLayerData& b = *several.getLayer(i);
    ASSERT_EQ(a.imageWidth(), b.imageWidth()) << "layer " << i;
    ASSERT_EQ(a.imageHeight(), b.imageHeight()) << "layer " << i;
    for (int32_t y = 0; y < a.imageHeight(); ++y)
      for (int32_t x = 0; x < a.imageWidth(); ++x)
        ASSERT_EQ(a.image->getPixelClamped(x, y), b.image->getPixelClamped(x, y)) << "layer " << i << " at " << x << "," << y;
    ASSERT_TRUE(a.thumbnail && b.thumbnail);
    ASSERT_EQ(a.thumbnail->size(), b.thumbnail->size()) << "layer " << i;
    for (int32_t y = 0; y < a.thumbnail->Height; ++y)
      for (int32_t x = 0; x < a.thumbnail->Width; ++x)
        ASSERT_EQ(a.thumbnail->getPixel(x, y), b.thumbnail->getPixel(x, y)) << "thumbnail " << i << " at " << x << "," << y;
  }
}

// A large header whose size no layer of the file backs (many small layers,
// fewer than it announces: what fuzzing found) is refused from the chunks'
// heads, before a single layer is made; one that announces what it holds,
// or whose layer spans it, is read.
TEST_F(NativeFile, ALargeSizeNoLayerBacksIsRefusedBeforeAnyLayerIsRead) {
  NativeDoc small(64, 64);
  for (uint32_t n = 0; n < 50; ++n) small.addLayer(n, 1, 1);
  ASSERT_TRUE(writeNativeFile(path("small.kci"), *small.doc, kNativeLayers));
  Bytes lie = fileBytes(path("small.kci"));
  putChunkU32(lie.data() + 8, 10000);
  putChunkU32(lie.data() + 12, 10000);
  lie[40] = uint8_t(lie[40] + 1);  // one layer more than it holds

  Bytes spanned = lie;  // the same, whose first layer's image spans the document
  {
    NativeDoc big(2100, 2100);
    big.addLayer(7);
    ASSERT_TRUE(writeNativeFile(path("big.kci"), *big.doc, kNativeLayers));
    const Bytes bigBytes = fileBytes(path("big.kci"));
    spanned.insert(spanned.begin() + 56, bigBytes.begin() + 56, bigBytes.end());
    putChunkU32(spanned.data() + 8, 2100);
    putChunkU32(spanned.data() + 12, 2100);
  }
  Bytes whole = lie;  // announcing what it holds
  whole[40] = uint8_t(whole[40] - 1);

  // Counts the layers read: each steps the progress once.
  struct CountingProgress : ProgressService {
    struct Steps : IProgress {
      explicit Steps(int64_t& n) : count(n) {}
      void setCaption(const std::string&) override {}
      void setTitle(const std::string&) override {}
      void setText(const std::string&) override {}
      void setTotal(int64_t, int64_t) override {}
      void step(int64_t n) override { count += n; }
      void setPosition(int64_t) override {}
      int64_t& count;
    };
    std::unique_ptr<IProgress> showProgress(int64_t, const std::string&, const std::string&) override {
      return std::make_unique<Steps>(steps);
    }
    int64_t steps = 0;
  };
  const struct {
    const char* what;
    const Bytes& file;
    FileResult code;
    int64_t layersRead;
  } cases[] = {
      {"small layers, one fewer than announced", lie, kRcShortRead, 0},
      {"a layer spans the document", spanned, kRcOk, 51},
      {"every announced layer there", whole, kRcOk, 50},
  };
  for (const auto& c : cases) {
    CountingProgress counting;
    ProgressService* previous = setProgressService(&counting);
    expectReadOrUntouched(c.file, c.code, c.what);
    setProgressService(previous);
    EXPECT_EQ(counting.steps, c.layersRead) << c.what;
  }
}

// The blocks are packed on every core and written as they are ready: the file
// must be the same byte for byte whatever the number of threads, with layers
// of more runs than the packers may hold ahead of the writer.
TEST_F(NativeFile, SavedBytesDoNotDependOnTheNumberOfThreads) {
  NativeDoc source(1200, 900);  // some 500 runs a layer
  furnish(source);
  Bytes first;
  for (int workers : {1, 2, 8}) {
    const int old = setParallelWorkers(workers);
    const bool saved = writeNativeFile(path(), *source.doc, kAll);
    setParallelWorkers(old);
    ASSERT_TRUE(saved) << workers;
    const Bytes bytes = fileBytes(path());
    if (first.empty())
      first = bytes;
    else
      EXPECT_TRUE(bytes == first) << workers << " threads";
  }
}

TEST_F(NativeFile, HeaderFields) {
  NativeDoc source(123, 45);
  furnish(source);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kAll));
  const Bytes file = fileBytes(path());
  ASSERT_GE(file.size(), 56u);
  EXPECT_EQ(checkNativeHeader(file.data()), kRcOk);
  const SNativeHeader h = parseNativeHeader(file.data());
  EXPECT_EQ(h.width, 123u);
  EXPECT_EQ(h.height, 45u);
  EXPECT_EQ(h.version, 1u);
  EXPECT_EQ(chunkU16(file.data() + 20), 4);
  EXPECT_EQ(chunkU16(file.data() + 22), 58);
  EXPECT_EQ(h.flags, kAll | kNativeAntsShown | kNativeSelectionEnabled | kNativeCanvasColorOff | kNativeBgPattern |
                         kNativeLayerCounter | kNativeMaskCounter);
  EXPECT_EQ(h.paperColor, 0x00C0B0A0u);
  EXPECT_EQ(h.currentLayer, 1);
  EXPECT_EQ(h.currentMask, 1);
  EXPECT_EQ(h.resolution, 350);
  EXPECT_EQ(h.layerCount, 3);
  EXPECT_EQ(h.layerNameCounter, 41);
  EXPECT_EQ(h.maskCount, 3);
  EXPECT_EQ(h.maskNameCounter, 7);
  for (int i = 48; i < 56; ++i) EXPECT_EQ(file[size_t(i)], 0) << i;
  EXPECT_EQ(chunkU16(file.data() + 38), 0);
}

TEST_F(NativeFile, SectionFlagsChooseTheChunks) {
  NativeDoc source(64, 64);
  furnish(source);
  struct Case {
    uint32_t flags;
    std::vector<uint32_t> tags;
  };
  const uint32_t L = kTagLayer, B = kTagLayerTiles, M = kTagMask, K = kTagMaskTiles, T = kTagThumbnail,
                 E = kTagEventsPacked, V = kTagEventBlock;
  const Case cases[] = {
      {kNativeLayers | kNativeThumbnail, {T, L, B, L, B, L, B}},
      {kNativeLayers, {L, B, L, B, L, B}},
      {kNativeLayers | kNativeMasks, {L, B, L, B, L, B, M, M, K, M, K}},
      {kNativeLayers | kNativeEvents, {L, B, L, B, L, B, E, V}},
      {0, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeNativeFile(path(), *source.doc, c.flags));
    const Bytes file = fileBytes(path());
    std::vector<uint32_t> tags = test::tagsOf(file);
    // Runs of tile blocks count once.
    tags.erase(std::unique(tags.begin(), tags.end(),
                           [](uint32_t a, uint32_t b) { return a == b && (a == kTagLayerTiles || a == kTagMaskTiles); }),
               tags.end());
    EXPECT_EQ(tags, c.tags) << "flags " << c.flags;
    const SNativeHeader h = parseNativeHeader(file.data());
    EXPECT_EQ(h.flags & 0xF, c.flags);
    EXPECT_EQ((h.flags & (kNativeAntsShown | kNativeSelectionEnabled | kNativeMaskCounter)) != 0,
              (c.flags & kNativeMasks) != 0);
    EXPECT_EQ((h.flags & kNativeLayerCounter) != 0, (c.flags & kNativeLayers) != 0);
  }
}

TEST_F(NativeFile, WithoutMasksAndEventsReopensWithOneEmptyMask) {
  NativeDoc source(64, 48);
  furnish(source);
  auto loaded = roundTrip(source, kNativeLayers | kNativeThumbnail);
  const CMaskMngr& masks = *loaded->doc->masks();
  ASSERT_EQ(masks.count(), 1);
  EXPECT_EQ(masks.current(), 0);
  EXPECT_FALSE(masks.getMask(0)->hasImage());
  EXPECT_EQ(masks.getMask(0)->name, resString(65323) + "1");
  EXPECT_FALSE(loaded->doc->antsShown());
  EXPECT_FALSE(loaded->doc->selectionEnabled());
  // The loaded document keeps its own recording.
  EXPECT_NE(test::committedStream(loaded->store()), test::committedStream(source.store()));
  EXPECT_EQ(loaded->doc->layers()->count(), 3);
}

TEST_F(NativeFile, UniformLayerIsOneBlockOfColours) {
  NativeDoc source(100, 70);
  CLayerData& l = *source.layers().getLayer(source.layers().addLayer(100, 70, 3, false, 255, true));
  l.image->fill(0x80112233u);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  const Bytes file = fileBytes(path());
  const auto chunks = test::chunksOf(file);
  ASSERT_EQ(chunks.size(), 2u);
  const uint8_t* block = file.data() + 56 + 8 + chunks[0].size;
  const uint32_t n = 4 * 3;  // 100 x 70 in 32-pixel tiles
  EXPECT_EQ(chunkU32(block + 16), kTileEncodingUniform);
  EXPECT_EQ(chunkU32(block + 20), n);
  EXPECT_EQ(chunkU32(block + 4), 32 + 4 * n);
  EXPECT_EQ(chunkU32(block + 28), 4 * n);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(chunkU32(block + 40 + 4 * i), 0x80112233u);
}

TEST_F(NativeFile, CommittedRunsAreCutAtSixteenTiles) {
  NativeDoc source(40 * 32, 32);
  CLayerData& l = source.addLayer(9, 40 * 32, 32);
  for (int32_t i = 0; i < 40; ++i) {
    STileRec& t = l.image->tileRef(i);
    EXPECT_TRUE(l.image->commitTile(t));
    l.image->tilePixels(t)[5] = uint32_t(i + 1);
  }
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  const Bytes file = fileBytes(path());
  std::vector<uint32_t> runs;
  int64_t at = 56;
  for (const SChunkHead& h : test::chunksOf(file)) {
    if (h.tag == kTagLayerTiles) {
      EXPECT_EQ(chunkU32(file.data() + at + 16), kTileEncodingPacked);
      runs.push_back(chunkU32(file.data() + at + 20));
      EXPECT_EQ(chunkU32(file.data() + at + 28), runs.back() * 4096);
      EXPECT_EQ(h.size, 32 + paddedTo4(chunkU32(file.data() + at + 24)));
    }
    at += 8 + h.size;
  }
  EXPECT_EQ(runs, (std::vector<uint32_t>{16, 16, 8}));
}

TEST_F(NativeFile, TilesScatteredInMemoryReadAndWriteAsTilesInOnePiece) {
  // Runs of tiles whose memory is one piece are packed from and unpacked
  // into the tiles themselves; scattered ones go through a buffer. Both
  // must give the same file and the same pixels.
  auto scattered = [](const CBlockVMTC& img) {
    for (int32_t i = 1; i < img.tileCount(); ++i)
      if (img.tileMemory(img.tileRef(i)) != img.tileMemory(img.tileRef(i - 1)) + 4096) return true;
    return false;
  };
  NativeDoc source(40 * 32, 32);
  CLayerData& backwards = source.addLayer(3, 40 * 32, 32);
  CLayerData& inOrder = source.addLayer(4, 40 * 32, 32);
  for (int32_t i = 0; i < 40; ++i) {
    test::commitVaried(*backwards.image, 39 - i, uint32_t(i));  // later tiles take lower blocks
    test::commitVaried(*inOrder.image, i, uint32_t(100 + i));
  }
  ASSERT_TRUE(scattered(*backwards.image));
  ASSERT_TRUE(writeNativeFile(path("a.kci"), *source.doc, kNativeLayers));

  // Free blocks left every other one, so that the reader's tiles scatter.
  NativeDoc filler(64 * 32, 32 * 32);
  CBlockVMTC& holes = *filler.addLayer(5, 64 * 32, 32 * 32).image;
  for (int32_t i = 0; i < holes.tileCount(); ++i) ASSERT_TRUE(holes.commitTile(holes.tileRef(i)));
  for (int32_t i = 1; i < holes.tileCount(); i += 2) holes.decommitTile(holes.tileRef(i));

  NativeDoc loaded(0, 0);
  ASSERT_EQ(readNativeFile(path("a.kci"), *loaded.doc), kRcOk);
  ASSERT_EQ(loaded.layers().count(), 2);
  EXPECT_TRUE(scattered(*loaded.layers().getLayer(0)->image));
  for (int32_t i = 0; i < 2; ++i) test::expectSameLayer(*source.layers().getLayer(i), *loaded.layers().getLayer(i));
  ASSERT_TRUE(writeNativeFile(path("b.kci"), *loaded.doc, kNativeLayers));
  EXPECT_EQ(fileBytes(path("a.kci")), fileBytes(path("b.kci")));
}

TEST_F(NativeFile, RecordSizeFollowsTheName) {
  struct Case {
    const char* name;
    uint32_t size;
  };
  for (const Case c : {Case{"abc", 76}, Case{"abcd", 80}, Case{"", 76}, Case{"abcdefg", 80}}) {
    NativeDoc source(32, 32);
    source.addLayer(1).name = c.name;
    CMemoryStream out;
    ASSERT_EQ(writeLayerRecord(out, *source.layers().getLayer(0)), kRcOk);
    EXPECT_EQ(chunkU32(out.memory() + 4), c.size) << c.name;
    EXPECT_EQ(uint64_t(out.size()), 8 + c.size);
    EXPECT_EQ(layerRecordBytes(*source.layers().getLayer(0)), 8 + c.size);
    EXPECT_EQ(chunkU16(out.memory() + 60), std::strlen(c.name) + 1);
  }
}

TEST_F(NativeFile, HeaderErrorsLeaveTheDocumentUntouched) {
  NativeDoc source(64, 48);
  source.addLayer(1);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  const Bytes good = fileBytes(path());
  struct Case {
    const char* what;
    int offset;  // -1: cut the file to 30 bytes
    uint32_t value;
    FileResult code;
  };
  const Case cases[] = {
      {"width 10,000", 8, 10000, kRcOk},        {"height 10,000", 12, 10000, kRcOk},
      {"width 10,001", 8, 10001, kRcTooLarge},  {"height 10,001", 12, 10001, kRcTooLarge},
      {"width 0", 8, 0, kRcTooLarge},           {"version 2", 16, 2, kRcVersion},
      {"size 40", 4, 40, kRcHeaderSize},        {"tag", 0, chunkTag("KPIX"), kRcWrongTag},
      {"version 0", 16, 0, kRcOk},              {"short", -1, 0, kRcShortRead},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    if (c.offset < 0)
      file.resize(30);
    else
      putChunkU32(file.data() + c.offset, c.value);
    expectReadOrUntouched(file, c.code, c.what);
  }
  NativeDoc target(0, 0);
  EXPECT_EQ(readNativeFile(path("missing.kci"), *target.doc), kRcFileMissing);
  EXPECT_EQ(readNativeFile(folder_.file(""), *target.doc), kRcCannotOpen);
}

// A header for hand-made files.
Bytes headerBytes(uint32_t w, uint32_t h, uint32_t flags) {
  SNativeHeader header;
  header.width = w;
  header.height = h;
  header.flags = flags;
  Bytes b(56);
  storeNativeHeader(b.data(), header);
  return b;
}

void appendChunk(Bytes& file, uint32_t tag, uint32_t size) {
  const size_t at = file.size();
  file.resize(at + 8 + size, 0);
  storeChunkHead(file.data() + at, {tag, size});
}

TEST_F(NativeFile, OnlyUnknownChunksGiveADefaultDocument) {
  Bytes file = headerBytes(50, 40, kNativeLayers | kNativeMasks);
  appendChunk(file, chunkTag("ABCD"), 12);
  appendChunk(file, chunkTag("WX\x01Z"), 0);
  putFile(path(), file);
  NativeDoc target(0, 0);
  ASSERT_EQ(readNativeFile(path(), *target.doc), kRcOk);
  // One message names the file, says what was found and what it means.
  EXPECT_EQ(shown(), (std::vector<std::string>{path() + "\r2個の未知のデータブロックを無視しました!  (id = WX?Z)" +
                                               "\r読み込み中にエラーが検出されました! (err=16)\r" +
                                               resString(kResReasonWrongFormat)}));
  const TPaper& doc = *target.doc;
  ASSERT_EQ(doc.layers()->count(), 1);
  const CLayerData& layer = *doc.layers()->getLayer(0);
  EXPECT_EQ(layer.blendMode, 3);
  EXPECT_TRUE(layer.visible);
  EXPECT_EQ(layer.opacity, 255);
  EXPECT_EQ(layer.imageWidth(), 50);
  EXPECT_EQ(doc.layers()->current(), 0);
  ASSERT_EQ(doc.masks()->count(), 1);
  EXPECT_FALSE(doc.masks()->getMask(0)->hasImage());
  EXPECT_EQ(doc.masks()->current(), 0);
}

// A document past 2048 x 2048 whose layers are all smaller than itself (its
// first layer deleted, a small one kept) is a file this program writes: it
// opens at its own size, and so does a new document of that size, saved; a
// bare header of that size does not.
TEST_F(NativeFile, ALargeDocumentOpensWithAnyLayerButNotFromABareHeader) {
  constexpr int32_t kSide = 2100;
  NativeDoc fresh(0, 0);
  ASSERT_TRUE(CDocSetup(*fresh.doc).newDocument("", nullptr, false, false, 72, kSide, kSide));
  ASSERT_TRUE(writeNativeFile(path("fresh.kci"), *fresh.doc, kNativeLayers | kNativeThumbnail));

  NativeDoc small(64, 48);
  small.addLayer(1);
  ASSERT_TRUE(writeNativeFile(path("small.kci"), *small.doc, kNativeLayers));
  Bytes smallLayer = fileBytes(path("small.kci"));
  putChunkU32(smallLayer.data() + 8, uint32_t(kSide));
  putChunkU32(smallLayer.data() + 12, uint32_t(kSide));

  // The same file announcing one layer more than it holds.
  Bytes layerMissing = smallLayer;
  layerMissing[40] = uint8_t(layerMissing[40] + 1);
  // A document of masks alone.
  Bytes masksOnly = headerBytes(kSide, kSide, kNativeMasks);
  masksOnly[44] = 1;
  {
    NativeDoc masked(64, 48);
    masked.addMask(4, 64, 48, 0, 0);
    ASSERT_TRUE(writeNativeFile(path("masked.kci"), *masked.doc, kNativeMasks));
    const Bytes written = fileBytes(path("masked.kci"));
    ASSERT_GT(written.size(), 56u + 80u);
    masksOnly.insert(masksOnly.end(), written.begin() + 56, written.end());
  }

  // A bare header holds nothing this program writes, nor does a header whose
  // announced layers are not all there: past 2048 x 2048 it is refused
  // before the document takes its size, for the data it lacks (its size is
  // within the limit).
  const struct {
    const char* what;
    Bytes file;
    FileResult code;
  } bare[] = {
      {"bare header, 10,000 a side", headerBytes(10000, 10000, kNativeLayers), kRcShortRead},
      {"bare header just past the area", headerBytes(kSide, kSide, 0), kRcShortRead},
      {"bare header, 3000 a side", headerBytes(3000, 3000, kNativeLayers), kRcShortRead},
      {"bare header, small", headerBytes(2000, 2000, kNativeLayers), kRcOk},
      {"a layer fewer than announced", layerMissing, kRcShortRead},
      {"masks alone", masksOnly, kRcShortRead},
  };
  for (const auto& c : bare) expectReadOrUntouched(c.file, c.code, c.what);

  for (const auto& [what, file] : {std::pair{"only a small layer", smallLayer},
                                   std::pair{"a new document saved", fileBytes(path("fresh.kci"))}}) {
    putFile(path("case.kci"), file);
    NativeDoc reopened(0, 0);
    ASSERT_EQ(readNativeFile(path("case.kci"), *reopened.doc), kRcOk) << what;
    EXPECT_EQ(reopened.doc->width(), kSide) << what;
    EXPECT_EQ(reopened.doc->height(), kSide) << what;
    EXPECT_GE(reopened.doc->layers()->count(), 1) << what;
  }
}

TEST_F(NativeFile, ChunkLoopEndings) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> build;
    FileResult loopCode;
  };
  const Case cases[] = {
      {"stray tile block", [](Bytes& f) { appendChunk(f, kTagLayerTiles, 32); }, kRcSkipped},
      {"stray mask block", [](Bytes& f) { appendChunk(f, kTagMaskTiles, 32); }, kRcSkipped},
      {"stray event block", [](Bytes& f) { appendChunk(f, kTagEventBlock, 20); }, kRcSkipped},
      {"thumbnail", [](Bytes& f) { appendChunk(f, kTagThumbnail, 40); }, kRcThumbSkipped},
      {"short head", [](Bytes& f) { f.resize(f.size() + 5, 0); }, kRcShortRead},
      {"chunk past the end",
       [](Bytes& f) {
         appendChunk(f, chunkTag("ABCD"), 4);
         putChunkU32(f.data() + f.size() - 8, 5);
       },
       kRcChunkPastEnd},
      {"unknown, then nothing wrong", [](Bytes& f) { appendChunk(f, chunkTag("ABCD"), 4); }, kRcWrongTag},
  };
  for (const Case& c : cases) {
    Bytes file = headerBytes(20, 20, 0);
    c.build(file);
    CFixedMemStream in(file.data(), int64_t(file.size()));
    ASSERT_EQ(in.seek(56, SeekOrigin::Begin), 56);
    auto layers = std::make_unique<CLayerMngr>();
    SNativeReadTarget target{layers.get(), nullptr, nullptr};
    SNativeReadNotes notes;
    EXPECT_EQ(readNativeChunks(in, target, nullProgress(), notes), c.loopCode) << c.what;
  }
}

TEST_F(NativeFile, BadLayerIsReportedAndLaterLayersAreRead) {
  NativeDoc source(64, 64);
  source.addLayer(1);
  test::commitVaried(*source.addLayer(2).image, 0, 7);
  source.addLayer(3);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  Bytes file = fileBytes(path());
  // The second layer's first tile block claims a raw count that is not n x 4096.
  int64_t at = 56;
  int layerSeen = 0;
  for (const SChunkHead& h : test::chunksOf(file)) {
    if (h.tag == kTagLayer) ++layerSeen;
    if (h.tag == kTagLayerTiles && layerSeen == 2) {
      ASSERT_EQ(chunkU32(file.data() + at + 16), kTileEncodingPacked);
      putChunkU32(file.data() + at + 28, chunkU32(file.data() + at + 28) + 1);
      break;
    }
    at += 8 + h.size;
  }
  putFile(path(), file);
  NativeDoc target(0, 0);
  ASSERT_EQ(readNativeFile(path(), *target.doc), kRcOk);
  // The failed layer's other blocks are skipped as strays; the loop ends on
  // the third layer, read whole.
  EXPECT_EQ(shown(), (std::vector<std::string>{path() + "\rレイヤの読み込みに失敗しました! (err=25)\r" +
                                               resString(kResReasonDamaged)}));
  ASSERT_EQ(target.doc->layers()->count(), 2);
  test::expectSameLayer(*source.layers().getLayer(0), *target.doc->layers()->getLayer(0));
  CLayerData& third = *target.doc->layers()->getLayer(1);
  EXPECT_EQ(third.name, "layer 3");
  test::expectSameTiles(*source.layers().getLayer(2)->image, *third.image, "third");
}

// A layer whose packed data does not unpack is found out only when its tiles
// are unpacked, after the chunks were walked: the file still reads as it
// always has, the layer reported and left out, the rest (the layers on either
// side, the recording) read whole, at any number of threads.
TEST_F(NativeFile, BrokenPackedDataLeavesItsLayerOut) {
  NativeDoc source(64, 64);
  source.record(5);
  source.addLayer(1);
  for (int layer = 2; layer <= 3; ++layer) test::commitVaried(*source.addLayer(layer).image, 0, uint32_t(layer));
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers | kNativeEvents));
  const Bytes whole = fileBytes(path());
  // Where each layer's first packed block is, by the layer's place in the file.
  std::vector<int64_t> packedAt;
  int64_t at = 56;
  for (const SChunkHead& h : test::chunksOf(whole)) {
    if (h.tag == kTagLayer) packedAt.push_back(-1);
    if (h.tag == kTagLayerTiles && chunkU32(whole.data() + at + 16) == kTileEncodingPacked && packedAt.back() < 0)
      packedAt.back() = at;
    at += 8 + h.size;
  }
  ASSERT_EQ(packedAt.size(), 3u);
  const std::string failed = "\rレイヤの読み込みに失敗しました! (err=25)\r" + resString(kResReasonDamaged);
  const struct {
    const char* what;
    size_t damaged;                  // the layer whose packed data is broken
    std::vector<const char*> names;  // of the layers read
  } cases[] = {
      {"the middle layer", 1, {"layer 1", "layer 3"}},
      {"the top layer", 2, {"layer 1", "layer 2"}},
  };
  for (const auto& c : cases)
    for (int workers : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << workers << " threads");
      Bytes file = whole;
      ASSERT_GT(packedAt[c.damaged], 0);
      const int64_t data = packedAt[c.damaged] + kTileBlockHeadBytes;
      for (int64_t k = 0; k < 8; ++k) file[size_t(data + k)] ^= 0xFF;
      putFile(path("case.kci"), file);
      messages_.clear();
      const int old = setParallelWorkers(workers);
      NativeDoc target(0, 0);
      const FileResult code = readNativeFile(path("case.kci"), *target.doc);
      setParallelWorkers(old);
      ASSERT_EQ(code, kRcOk);
      EXPECT_EQ(shown(), (std::vector<std::string>{path("case.kci") + failed}));
      ASSERT_EQ(target.doc->layers()->count(), int32_t(c.names.size()));
      for (size_t i = 0; i < c.names.size(); ++i) {
        const CLayerData& read = *target.doc->layers()->getLayer(int32_t(i));
        EXPECT_EQ(read.name, c.names[i]);
        const CLayerData* written = nullptr;
        for (int32_t j = 0; j < source.layers().count(); ++j)
          if (source.layers().getLayer(j)->name == read.name) written = source.layers().getLayer(j);
        ASSERT_NE(written, nullptr);
        test::expectSameTiles(*written->image, *read.image, c.names[i]);
      }
      // The recording, followed by the reset point the reader writes.
      const std::vector<uint8_t> saved = test::committedStream(source.store());
      const std::vector<uint8_t> back = test::committedStream(target.store());
      ASSERT_GT(back.size(), saved.size());
      EXPECT_TRUE(std::equal(saved.begin(), saved.end(), back.begin()));
      EXPECT_EQ(target.store().committedCount(), source.store().committedCount() + 1);
    }
}

TEST_F(NativeFile, ManyFailingChunksGiveOneWarning) {
  // Hundreds of layer, mask and event chunks that cannot be read, then one
  // whole unknown chunk so that the loop ends on a chunk that was skipped.
  Bytes file = headerBytes(20, 20, kNativeLayers | kNativeMasks);
  for (int i = 0; i < 300; ++i) {
    appendChunk(file, kTagLayer, 4);
    appendChunk(file, kTagMask, 4);
    appendChunk(file, kTagEventsPacked, 48);
  }
  putFile(path(), file);
  NativeDoc target(0, 0);
  ASSERT_EQ(readNativeFile(path(), *target.doc), kRcOk);
  ASSERT_EQ(shown().size(), 1u);
  const std::string text = shown().front();
  EXPECT_EQ(text.rfind(path() + "\rレイヤの読み込みに失敗しました! (err=", 0), 0u) << text;
  EXPECT_NE(text.find("\rイベントデータ部の読み込みに失敗しました!\rイベントは破棄されました。\r"), std::string::npos) << text;
  EXPECT_NE(text.find("\r読み込み中にエラーが検出されました!"), std::string::npos) << text;
  EXPECT_EQ(target.doc->layers()->count(), 1);
}

TEST_F(NativeFile, EventsThatCannotBeReadAreDiscarded) {
  NativeDoc source(40, 40);
  source.addLayer(1);
  source.record(3);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers | kNativeEvents));
  const Bytes good = fileBytes(path());
  int64_t kevp = 56;
  for (const SChunkHead& h : test::chunksOf(good)) {
    if (h.tag == kTagEventsPacked) break;
    kevp += 8 + h.size;
  }
  struct Case {
    const char* what;
    int64_t offset;  // from the events header
    uint32_t value;
    const char* message;
  };
  const Case cases[] = {
      {"block offset", 56 + 8, 12, "不正なイベントブロックは読み込めません!"},
      {"version", 16, 44, "イベントデータ部の読み込みに失敗しました!\rイベントは破棄されました。"},
  };
  for (const Case& c : cases) {
    messages_.clear();
    Bytes file = good;
    if (c.offset == 16)
      putChunkU16(file.data() + kevp + 16, uint16_t(c.value));
    else
      putChunkU32(file.data() + kevp + c.offset, c.value);
    putFile(path(), file);
    NativeDoc target(0, 0);
    ASSERT_EQ(readNativeFile(path(), *target.doc), kRcOk) << c.what;
    ASSERT_FALSE(shown().empty()) << c.what;
    EXPECT_EQ(shown().front().rfind(path() + "\r" + c.message, 0), 0u) << c.what << ": " << shown().front();
    // The document records afresh: nothing of the file's events, only the
    // reset point the reader writes.
    const CEventMngr& store = target.store();
    EXPECT_TRUE(store.isRecording()) << c.what;
    EXPECT_EQ(store.committedCount(), 1u) << c.what;
    EXPECT_TRUE(walkPackets(store.source(), 0, store.writePosition()).wellFormed()) << c.what;
    EXPECT_EQ(target.doc->layers()->count(), 1) << c.what;
  }
}

// The packing buffers are taken once for the whole save, not once a layer.
TEST_F(NativeFile, LayersOfASaveShareTheirPackingBuffers) {
  NativeDoc source(64, 64);
  for (int i = 1; i <= 3; ++i) test::commitVaried(*source.addLayer(i).image, 0, uint32_t(i));
  int slabs = 0;
  const int workers = setParallelWorkers(1);
  setAllocFailHook([&](size_t bytes) {
    slabs += bytes == packBufferBytes() ? 1 : 0;
    return false;
  });
  const bool saved = writeNativeFile(path(), *source.doc, kNativeLayers);
  setAllocFailHook({});
  setParallelWorkers(workers);
  EXPECT_TRUE(saved);
  EXPECT_EQ(slabs, 1);
}

// Where the chunk with the tag begins for the nth time (from 0) in a file.
int64_t chunkAt(const Bytes& file, uint32_t tag, int nth = 0) {
  int64_t at = kNativeHeaderBytes;
  for (const SChunkHead& h : test::chunksOf(file)) {
    if (h.tag == tag && nth-- == 0) return at;
    at += kChunkHeadBytes + int64_t{h.size};
  }
  ADD_FAILURE() << "no such chunk";
  return 0;
}

// Whatever fails a save (an item that cannot be written, no memory for
// packing, a disk that fills up anywhere in the file), the old file stays as
// it was byte for byte and nothing of the save is left beside it. Nothing is
// shown: the caller gets the line that names the item, for its one message.
TEST_F(NativeFile, ASaveThatFailsInAnyPartLeavesTheOldFileAsItWas) {
  NativeDoc old(32, 32);
  old.addLayer(9);
  ASSERT_TRUE(writeNativeFile(path(), *old.doc, kNativeLayers));
  const Bytes before = fileBytes(path());

  NativeDoc source(64, 64);
  furnish(source);
  source.doc->setName("work");
  ASSERT_TRUE(writeNativeFile(path("whole.kci"), *source.doc, kAll));
  const Bytes whole = fileBytes(path("whole.kci"));
  std::filesystem::remove(path("whole.kci"));
  const auto item = [](const char* word, const char* name, int code) {
    return std::string(word) + " (\"" + name + "\") の保存に失敗しました! (err=" + std::to_string(code) + ")";
  };
  struct Case {
    const char* what;
    int64_t disk;  // the bytes the disk takes, -1 for all
    bool noPackingMemory;
    std::string line;
  };
  const Case cases[] = {
      {"the disk fills in the header", 20, false, ""},
      {"the disk fills in the thumbnail", chunkAt(whole, kTagThumbnail) + 20, false, item("サムネイル", "work", 8)},
      {"the disk fills in the second layer", chunkAt(whole, kTagLayer, 1) + 100, false, item("レイヤ", "layer 2", 8)},
      {"the disk fills in a mask", chunkAt(whole, kTagMask, 1) + 10, false, item("マスク", "mask 4", 8)},
      {"the disk fills in the events", chunkAt(whole, kTagEventsPacked) + 30, false,
       item("イベントデータ", "work", 8)},
      {"the disk fills at the last byte", int64_t(whole.size()) - 1, false, item("イベントデータ", "work", 8)},
      {"no memory to pack tiles", -1, true, item("レイヤ", "layer 1", 1)},
  };
  for (const Case& c : cases) {
    std::string line = "stale";
    bool saved;
    {
      std::optional<FullDisk> disk;
      if (c.disk >= 0) disk.emplace(c.disk);
      const int workers = setParallelWorkers(1);
      if (c.noPackingMemory) {
        source.doc->savedBlocks().reset();  // no block of an earlier save to take: every run is packed
        setAllocFailHook([](size_t bytes) { return bytes == packBufferBytes(); });
      }
      saved = writeNativeFile(path(), *source.doc, kAll, &line);
      setAllocFailHook({});
      setParallelWorkers(workers);
      if (disk) {
        EXPECT_EQ(disk->askedWhenFull(), 0) << c.what << ": the save went on writing";
      }
    }
    EXPECT_FALSE(saved) << c.what;
    EXPECT_EQ(line, c.line.empty() ? "stale" : c.line) << c.what;
    EXPECT_TRUE(fileBytes(path()) == before) << c.what;
    EXPECT_EQ(folder_.entries(), 1u) << c.what;
    EXPECT_TRUE(messages_.shown().empty()) << c.what;
  }
  // An item that cannot be written at all ends the save the same way.
  source.layers().getLayer(1)->image.reset();
  std::string line;
  EXPECT_FALSE(writeNativeFile(path(), *source.doc, kAll, &line));
  EXPECT_EQ(line, item("レイヤ", "layer 2", 22));
  EXPECT_TRUE(fileBytes(path()) == before);
}

// A full disk fails the first write that does not fit: the save ends there,
// naming that one layer, not every layer after it.
TEST_F(NativeFile, AFullDiskEndsTheSaveAtTheFirstFailedWrite) {
  NativeDoc source(64, 64);
  for (uint32_t i = 1; i <= 40; ++i) test::commitVaried(*source.addLayer(i).image, 0, i);
  ASSERT_TRUE(writeNativeFile(path("whole.kci"), *source.doc, kNativeLayers));
  const int64_t third = chunkAt(fileBytes(path("whole.kci")), kTagLayer, 2);
  std::string line;
  FullDisk disk(third + 200);
  EXPECT_FALSE(writeNativeFile(path(), *source.doc, kNativeLayers, &line));
  EXPECT_EQ(disk.askedWhenFull(), 0);
  EXPECT_EQ(line, "レイヤ (\"layer 3\") の保存に失敗しました! (err=8)");
  EXPECT_FALSE(std::filesystem::exists(path()));
}

// A save that takes the blocks of the last one writes them from the memory
// that keeps them, several calls' worth for a large layer: a disk that fills
// part-way through them fails the save on that layer as any other write
// does, and the old file stays. With room again, the save writes what a save
// that packs every run writes.
TEST_F(NativeFile, ADiskThatFillsAmongKeptBlocksLeavesTheOldFile) {
  NativeDoc old(32, 32);
  old.addLayer(9);
  ASSERT_TRUE(writeNativeFile(path(), *old.doc, kNativeLayers));
  const Bytes before = fileBytes(path());

  NativeDoc source(1024, 1024);  // one layer of 4 MiB of noise: several flushes of the file
  CBlockVMTC& img = *source.addLayer(1).image;
  for (int32_t i = 0; i < img.tileCount(); ++i) test::commitVaried(img, i, uint32_t(i) + 1);
  ASSERT_TRUE(writeNativeFile(path("whole.kci"), *source.doc, kNativeLayers));  // keeps its blocks
  const Bytes whole = fileBytes(path("whole.kci"));
  const int64_t first = chunkAt(whole, kTagLayer);
  const std::string name = source.layers().getLayer(0)->name;
  for (const int64_t disk : {first + 300, first + int64_t(whole.size()) / 2, int64_t(whole.size()) - 1}) {
    SCOPED_TRACE(disk);
    std::string line;
    FullDisk full(disk);
    EXPECT_FALSE(writeNativeFile(path(), *source.doc, kNativeLayers, &line));
    EXPECT_GT(savedBlockCacheOf(*source.doc)->blocksFound(), 0u);
    EXPECT_EQ(full.askedWhenFull(), 0) << "the save went on writing";
    EXPECT_EQ(line, "レイヤ (\"" + name + "\") の保存に失敗しました! (err=8)");
    EXPECT_TRUE(fileBytes(path()) == before);
    EXPECT_EQ(folder_.entries(), 2u);  // the old file and the whole one
  }
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  EXPECT_TRUE(fileBytes(path()) == whole);
}

// A file that holds fewer layers or masks than its header announces lost
// some (a save of an older version cut them out, a damaged copy): it opens
// with what it holds, a blank layer when none is left, and the message of
// the file says how many are missing.
TEST_F(NativeFile, FewerItemsThanTheHeaderAnnouncesAreReported) {
  NativeDoc source(64, 64);
  for (uint32_t i = 1; i <= 3; ++i) source.addLayer(i);
  source.addMask(4, 64, 64, 0, 0);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers | kNativeMasks));
  const Bytes whole = fileBytes(path());
  ASSERT_EQ(chunkU16(whole.data() + 40), 3);
  ASSERT_EQ(chunkU16(whole.data() + 44), 2);
  const Bytes headerOnly(whole.begin(), whole.begin() + kNativeHeaderBytes);
  struct Case {
    const char* what;
    Bytes file;
    uint16_t layers, masks;
    int32_t layersRead;
    std::string message;  // after the file's name; empty for none
  };
  const Case cases[] = {
      {"as announced", whole, 3, 2, 3, ""},
      {"two layers missing", whole, 5, 2, 3, "2個のレイヤが読み込めませんでした！"},
      {"a mask missing", whole, 3, 3, 3, "1個のマスクが読み込めませんでした！"},
      {"no layer left", headerOnly, 2, 0, 1, "2個のレイヤが読み込めませんでした！"},
  };
  for (const Case& c : cases) {
    Bytes file = c.file;
    putChunkU16(file.data() + 40, c.layers);
    putChunkU16(file.data() + 44, c.masks);
    putFile(path("case.kci"), file);
    messages_.clear();
    NativeDoc target(0, 0);
    ASSERT_EQ(readNativeFile(path("case.kci"), *target.doc), kRcOk) << c.what;
    EXPECT_EQ(target.doc->layers()->count(), c.layersRead) << c.what;
    if (c.message.empty()) {
      EXPECT_TRUE(messages_.shown().empty()) << c.what;
    } else {
      EXPECT_EQ(shown(), std::vector<std::string>{path("case.kci") + "\r" + c.message}) << c.what;
    }
  }
}

// A file cut short (a copy or a save that stopped) or lacking an item its
// header announces is damaged: the reader keeps every whole layer before
// the cut and every whole tile block of the layer cut, tells what is missing
// (a recording announced and absent included) and says the file is damaged,
// without showing anything when asked for a report.
TEST_F(NativeFile, ACutFileGivesWhatItHoldsAndSaysItIsDamaged) {
  NativeDoc source(256, 160);
  source.record(4);
  source.addLayer(1);
  CLayerData& cut = source.addLayer(2);
  for (int32_t i = 0; i < cut.image->tileCount(); ++i) test::commitVaried(*cut.image, i, uint32_t(i) + 9);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers | kNativeEvents));
  const Bytes whole = fileBytes(path());
  // The second layer's 40 tiles go in blocks of 16, 16 and 8.
  std::vector<int64_t> blocks;
  int64_t events = -1;
  int64_t at = kNativeHeaderBytes;
  int layers = 0;
  for (const SChunkHead& h : test::chunksOf(whole)) {
    if (h.tag == kTagLayer) ++layers;
    if (h.tag == kTagLayerTiles && layers == 2) blocks.push_back(at);
    if (h.tag == kTagEventsPacked || h.tag == kTagEventsRaw) events = at;
    at += 8 + h.size;
  }
  ASSERT_EQ(blocks.size(), 3u);
  ASSERT_GT(events, blocks.back());
  const std::string missingEvents = "1個のイベントデータが読み込めませんでした！";
  struct Case {
    const char* what;
    int64_t length;
    int32_t wholeTiles;  // of the second layer, read from the whole blocks before the cut
    bool damaged;
    std::vector<std::string> lines;  // of the warning, after the file's name
  };
  const Case cases[] = {
      {"whole", int64_t(whole.size()), 40, false, {}},
      {"cut exactly before the recording", events, 40, true, {missingEvents}},
      {"cut inside the second block", blocks[1] + 100, 16, true, {"レイヤの読み込みに失敗しました! (err=9)"}},
      {"cut inside the head of the third block", blocks[2] + 20, 32, true, {"レイヤの読み込みに失敗しました! (err=9)"}},
  };
  for (const Case& c : cases) {
    putFile(path("case.kci"), Bytes(whole.begin(), whole.begin() + c.length));
    messages_.clear();
    NativeDoc target(0, 0);
    SNativeOpenReport report;
    ASSERT_EQ(readNativeFile(path("case.kci"), *target.doc, NativeCompose::Now, &report), kRcOk) << c.what;
    EXPECT_TRUE(messages_.shown().empty()) << c.what;
    EXPECT_EQ(report.damaged, c.damaged) << c.what;
    for (const std::string& line : c.lines) EXPECT_NE(report.warning.find("\r" + line), std::string::npos) << c.what << ": " << report.warning;
    if (c.lines.empty()) {
      EXPECT_EQ(report.warning, "") << c.what;
    }
    if (c.length != events && c.length != int64_t(whole.size())) {
      EXPECT_NE(report.warning.find("\r" + missingEvents), std::string::npos) << c.what;
    }
    // The name is the caller's to give.
    EXPECT_EQ(target.doc->name(), "") << c.what;
    ASSERT_EQ(target.layers().count(), 2) << c.what;
    test::expectSameLayer(*source.layers().getLayer(0), *target.layers().getLayer(0));
    const CBlockVMTC& read = *target.layers().getLayer(1)->image;
    for (int32_t i = 0; i < read.tileCount(); ++i) {
      const STileRec& t = read.tileRef(i);
      if (i >= c.wholeTiles) {
        EXPECT_FALSE(t.committed()) << c.what << " tile " << i;
        EXPECT_EQ(t.uniform >> 24, 0u) << c.what << " tile " << i;
        continue;
      }
      ASSERT_TRUE(t.committed()) << c.what << " tile " << i;
      EXPECT_EQ(std::memcmp(read.tileMemory(t), cut.image->tileMemory(cut.image->tileRef(i)), 4096), 0)
          << c.what << " tile " << i;
    }
  }
  // Without a report the same warning is shown, as before.
  putFile(path("case.kci"), Bytes(whole.begin(), whole.begin() + events));
  messages_.clear();
  NativeDoc shownTarget(0, 0);
  ASSERT_EQ(readNativeFile(path("case.kci"), *shownTarget.doc), kRcOk);
  EXPECT_EQ(shown(), std::vector<std::string>{path("case.kci") + "\r" + missingEvents});
}

// Past 2048 x 2048 a file whose announced layers were not all read opens
// only when a layer it gave spans the document: a large painting cut short
// keeps the layers before the cut, but a small layer cannot make a header's
// large size cost its composite.
TEST_F(NativeFile, ALargeDocumentCutShortOpensWithTheLayersBeforeTheCut) {
  NativeDoc source(2100, 2100);
  CLayerData& first = source.addLayer(1);
  test::commitVaried(*first.image, 0, 5);
  CLayerData& second = source.addLayer(2);
  for (int32_t i = 0; i < 40; ++i) test::commitVaried(*second.image, i, uint32_t(i) + 9);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  const Bytes whole = fileBytes(path());
  int64_t secondLayer = -1, at = kNativeHeaderBytes;
  int layers = 0;
  for (const SChunkHead& h : test::chunksOf(whole)) {
    if (h.tag == kTagLayer && ++layers == 2) secondLayer = at;
    at += 8 + h.size;
  }
  ASSERT_GT(secondLayer, 0);
  for (const int64_t length : {secondLayer, secondLayer + 4}) {
    SCOPED_TRACE(length);
    putFile(path("case.kci"), Bytes(whole.begin(), whole.begin() + length));
    NativeDoc target(0, 0);
    SNativeOpenReport report;
    ASSERT_EQ(readNativeFile(path("case.kci"), *target.doc, NativeCompose::Now, &report), kRcOk);
    EXPECT_TRUE(report.damaged);
    EXPECT_EQ(target.doc->width(), 2100);
    ASSERT_EQ(target.layers().count(), 1);
    test::expectSameLayer(*source.layers().getLayer(0), *target.layers().getLayer(0));
  }
}

// Link levels travel in a chunk of the layer record's own, after the padded
// name and counted in the record's size: a linked layer comes back linked,
// and any reader of the format still reads the file, taking the name as the
// size's rest up to its zero and meeting no chunk it does not know. The
// record of a layer without links is the one it always was.
TEST_F(NativeFile, LinkLevelsComeBackInARecordEveryReaderReads) {
  NativeDoc source(64, 64);
  for (uint32_t i = 1; i <= 4; ++i) source.addLayer(i);
  source.layers().getLayer(1)->setLinkLevel(1);
  source.layers().getLayer(2)->setLinkLevel(2);
  auto loaded = roundTrip(source, kNativeLayers);
  EXPECT_TRUE(messages_.shown().empty());
  ASSERT_EQ(loaded->layers().count(), 4);
  for (int32_t i = 0; i < 4; ++i) test::expectSameLayer(*source.layers().getLayer(i), *loaded->layers().getLayer(i));

  const Bytes file = fileBytes(path());
  for (uint32_t tag : test::tagsOf(file)) EXPECT_TRUE(tag == kTagLayer || tag == kTagLayerTiles);
  constexpr uint32_t kName = 8;  // "layer N" with its zero
  EXPECT_EQ(chunkU32(file.data() + chunkAt(file, kTagLayer, 0) + 4), kLayerRecordRest + kName);
  EXPECT_EQ(chunkU32(file.data() + chunkAt(file, kTagLayer, 3) + 4), kLayerRecordRest + kName);
  const int64_t linked = chunkAt(file, kTagLayer, 2);
  EXPECT_EQ(chunkU32(file.data() + linked + 4), kLayerRecordRest + kName + 12);
  CFixedMemStream rest(file.data() + linked + kLayerRecordBytes, kName + 12);
  std::string name;
  ASSERT_EQ(readCountedString(rest, kName + 12, name), kRcOk);
  EXPECT_EQ(name, "layer 3");

  // Dragging one layer of a group elsewhere keeps its level: the list can
  // hold a linked layer at the bottom, or a level two deeper than the one
  // below it, and the file gives that list back.
  NativeDoc dragged(64, 64);
  for (uint32_t i = 1; i <= 3; ++i) dragged.addLayer(i);
  dragged.layers().getLayer(0)->setLinkLevel(1);
  dragged.layers().getLayer(1)->setLinkLevel(0);
  dragged.layers().getLayer(2)->setLinkLevel(2);
  auto back = roundTrip(dragged, kNativeLayers);
  ASSERT_EQ(back->layers().count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(back->layers().getLayer(i)->linkLevel, dragged.layers().getLayer(i)->linkLevel);
}

// Link levels from a file are untrusted: a level past the deepest, a link
// chunk that is cut or passes its record, and chunks of the record this
// reader does not know give levels within range, and every layer is read.
TEST_F(NativeFile, StoredLinkLevelsStayWithinRange) {
  NativeDoc source(64, 64);
  for (uint32_t i = 1; i <= 3; ++i) source.addLayer(i);
  source.layers().getLayer(1)->setLinkLevel(1);
  source.layers().getLayer(2)->setLinkLevel(1);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  const Bytes written = fileBytes(path());
  // The link chunk of the nth record follows its 8 bytes of name.
  const auto link = [&](int nth) { return size_t(chunkAt(written, kTagLayer, nth) + kLayerRecordBytes + 8); };
  struct Case {
    const char* what;
    std::function<void(Bytes&)> patch;
    std::vector<int32_t> levels;
  };
  const Case cases[] = {
      {"as written", [](Bytes&) {}, {0, 1, 1}},
      {"a level deeper than the layer under it", [&](Bytes& f) { putChunkU32(f.data() + link(2) + 8, 9); },
       {0, 1, 9}},
      {"a level past the deepest", [&](Bytes& f) { putChunkU32(f.data() + link(2) + 8, 0xFFFFFFFFu); },
       {0, 1, kMaxLinkLevel}},
      {"a link chunk that passes its record", [&](Bytes& f) { putChunkU32(f.data() + link(1) + 4, 100); },
       {0, 0, 1}},
      {"a link chunk too short for its level", [&](Bytes& f) { putChunkU32(f.data() + link(1) + 4, 0); },
       {0, 0, 1}},
      {"a chunk of the record this reader does not know first",
       [&](Bytes& f) {
         const size_t record = size_t(chunkAt(written, kTagLayer, 1));
         const uint8_t unknown[12] = {'K', 'X', 'Y', 'Z', 4, 0, 0, 0, 7, 7, 7, 7};
         f.insert(f.begin() + std::ptrdiff_t(link(1)), std::begin(unknown), std::end(unknown));
         putChunkU32(f.data() + record + 4, chunkU32(f.data() + record + 4) + 12);
       },
       {0, 1, 1}},
  };
  for (const Case& c : cases) {
    Bytes file = written;
    c.patch(file);
    putFile(path("case.kci"), file);
    messages_.clear();
    NativeDoc target(0, 0);
    ASSERT_EQ(readNativeFile(path("case.kci"), *target.doc), kRcOk) << c.what;
    EXPECT_TRUE(messages_.shown().empty()) << c.what;
    std::vector<int32_t> levels;
    for (int32_t i = 0; i < target.layers().count(); ++i) levels.push_back(target.layers().getLayer(i)->linkLevel);
    EXPECT_EQ(levels, c.levels) << c.what;
  }
}

TEST_F(NativeFile, SaveThatCannotCreateTheFileKeepsTheTarget) {
  NativeDoc source(32, 32);
  source.addLayer(1);
  EXPECT_FALSE(writeNativeFile(folder_.file("no/such/folder/doc.kci"), *source.doc, kNativeLayers));
  EXPECT_FALSE(writeNativeFile(folder_.file(""), *source.doc, kNativeLayers));
  // Nothing of a temporary file stays behind.
  EXPECT_EQ(folder_.entries(), 0u);
}

// The file a save replaces is held open across the rename (its storage is
// given back on another thread); a reader of the old file keeps its bytes,
// and a pipe under the target's name neither blocks the save nor survives it.
TEST_F(NativeFile, SaveReplacesTheOldFileOrAPipe) {
  NativeDoc source(64, 64);
  furnish(source);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  const Bytes old = fileBytes(path());
  std::ifstream reader(path(), std::ios::binary);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kAll));
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(reader), {}), old);
  EXPECT_NE(fileBytes(path()), old);

  ASSERT_EQ(::mkfifo(path("pipe.kci").c_str(), 0600), 0);
  ASSERT_TRUE(writeNativeFile(path("pipe.kci"), *source.doc, kAll));
  EXPECT_EQ(fileBytes(path("pipe.kci")), fileBytes(path()));
}

// A thumbnail that cannot be made fails the save like any other item.
TEST_F(NativeFile, DocumentWithoutCompositeIsNotSaved) {
  NativeDoc source(0, 0);
  source.doc->setSizeValue(32, 32);
  source.layers().setDocumentSize(32, 32);
  source.addLayer(1);
  std::string line;
  EXPECT_FALSE(writeNativeFile(path(), *source.doc, kNativeLayers | kNativeThumbnail, &line));
  EXPECT_EQ(line, "サムネイル (\"\") の保存に失敗しました! (err=" + std::to_string(fileResultNumber(kRcNothing)) + ")");
  EXPECT_EQ(folder_.entries(), 0u);
}

TEST_F(NativeFile, ThumbnailOfAFileWithoutOne) {
  NativeDoc source(300, 20);
  source.addLayer(1);
  ASSERT_TRUE(writeNativeFile(path(), *source.doc, kNativeLayers));
  TMTC picture;
  uint32_t w = 0, h = 0;
  EXPECT_EQ(readNativeThumbnail(path(), picture, w, h), kRcOk);
  EXPECT_FALSE(picture.IsAllocated());
  EXPECT_EQ(w, 300u);
  EXPECT_EQ(h, 20u);
  EXPECT_EQ(readNativeThumbnail(path("none.kci"), picture, w, h), kRcFileMissing);
}

}  // namespace native_file_test
}  // namespace pg
