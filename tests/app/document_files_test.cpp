// Documents to and from files and the clipboard without a window: pictures
// placed in a first layer, saves by kind with their messages, exports
// flattened onto white, native round trips, pasted layers.
#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "app/document_files.h"
#include "core/chunk_head.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/doc_setup.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "core/block_image.h"
#include "core/block_pool.h"
#include "document/paper.h"
#include "document/picture_reader.h"
#include "io/clipboard_image.h"
#include "io/native_file_reader.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "record/event_store.h"
#include "../test_support/plane_pixels.h"
#include "../test_support/temp_folder.h"

namespace pg {
namespace {

using testing::samePlanes;

std::unique_ptr<TPaper> makeDoc(int32_t w, int32_t h, bool transparent = false) {
  DocServices s;
  s.makeRecorder = eventStoreRecorderFactory();
  auto doc = std::make_unique<TPaper>(nullptr, s);
  EXPECT_TRUE(CDocSetup(*doc).newDocument("doc", nullptr, transparent, false, 96, h, w));
  return doc;
}

void fillPicture(TMTC& p) {
  testing::fillWith(p, [](int32_t x, int32_t y) {
    return ((x + y) % 3 == 0 ? 0x40000000u : 0xFF000000u) | uint32_t(x * 9) << 16 | uint32_t(y * 5) << 8 | 77u;
  });
}

TEST(DocumentFiles, PictureLoadsIntoTheFirstLayerAndSavesBackByKind) {
  testing::TempFolder dir;
  TMTC picture(30, 20);
  fillPicture(picture);
  std::unique_ptr<TPaper> doc = makeDoc(30, 20, true);
  ASSERT_TRUE(loadPictureIntoDocument(*doc, picture));
  std::unique_ptr<TMTC> layer = exportLayer(*doc, 0);
  ASSERT_TRUE(layer);
  EXPECT_TRUE(samePlanes(*layer, picture));

  // PNG layer export keeps the alpha; a native save reads back the same layer.
  ASSERT_TRUE(saveLayerToFile(*doc, 0, dir.file("layer.png")).ok);
  int32_t dpi = 0;
  std::unique_ptr<TMTC> back = loadImageFile(dir.file("layer.png"), dpi);
  ASSERT_TRUE(back);
  EXPECT_TRUE(samePlanes(*back, picture));
  EXPECT_EQ(dpi, 96);

  SSaveOutcome native = saveDocumentToFile(*doc, dir.file("d.kci"), nullptr);
  ASSERT_TRUE(native.ok);
  EXPECT_EQ(native.message, formatRes(kResSavedAs, {dir.file("d.kci")}));
  DocServices s;
  s.makeRecorder = eventStoreRecorderFactory();
  TPaper reread(nullptr, s);
  ASSERT_EQ(readNativeFile(dir.file("d.kci"), reread), kRcOk);
  std::unique_ptr<TMTC> rereadLayer = exportLayer(reread, 0);
  ASSERT_TRUE(rereadLayer);
  EXPECT_TRUE(samePlanes(*rereadLayer, picture));

  struct Case {
    const char* name;
    bool ok;
    std::string message;
  };
  const Case cases[] = {
      {"a.bmp", true, resString(kResSavedBitmap)},
      {"a.png", true, formatRes(kResSavedInFormat, {std::string("PNG")})},
      {"a.jpg", true, resString(kResSavedJpeg)},
      {"a.kes", false, resString(kResSaveKindRefused)},
      {"a.lgb", false, resString(kResSaveKindRefused)},
      {"a.xyz", false, formatRes(kResUnsupportedFormat, {std::string("a.xyz")})},
  };
  int asked = 0;
  const JpegOptionsAsk ask = [&asked](SJpegSaveOptions& o) {
    ++asked;
    o.quality = 95;
    return true;
  };
  for (const Case& c : cases) {
    const SSaveOutcome out = saveDocumentToFile(*doc, dir.file(c.name), ask);
    EXPECT_EQ(out.ok, c.ok) << c.name;
    EXPECT_EQ(out.message, c.message) << c.name;
    EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), c.ok) << c.name;
  }
  EXPECT_EQ(asked, 1);
  // A cancelled JPEG dialog writes nothing and says nothing.
  const SSaveOutcome cancelled = saveDocumentToFile(*doc, dir.file("c.jpg"), [](SJpegSaveOptions&) { return false; });
  EXPECT_FALSE(cancelled.ok);
  EXPECT_TRUE(cancelled.message.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("c.jpg")));
  // A folder without write permission: the failure message, nothing written.
  if (::geteuid() != 0) {
    std::filesystem::create_directory(dir.file("ro"));
    std::filesystem::permissions(dir.file("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const SSaveOutcome refused = saveDocumentToFile(*doc, dir.file("ro/x.png"), nullptr);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, formatRes(kResSaveFailed, {dir.file("ro/x.png")}));
    std::filesystem::permissions(dir.file("ro"), std::filesystem::perms::owner_all);
  }
}

// A file-size limit for a scope, as a full disk would set one: writes past
// it fail (the signal it raises is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit old_{};
  sighandler_t previous_{};
};

std::vector<char> bytesOf(const std::string& path) {
  std::vector<char> bytes(std::filesystem::file_size(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

TEST(DocumentFiles, ASaveCutShortByAFullDiskLeavesTheOldFileAndReportsTheFailure) {
  testing::TempFolder dir;
  std::unique_ptr<TPaper> doc = makeDoc(300, 200);
  TMTC picture(300, 200);
  testing::fillRandom(picture, 5u);
  ASSERT_TRUE(loadPictureIntoDocument(*doc, picture));
  std::set<std::string> made;
  for (const char* name : {"full.kci", "full.png", "full.bmp"}) {
    const std::string path = dir.file(name);
    std::FILE* old = std::fopen(path.c_str(), "wb");
    std::fputs("the old file", old);
    std::fclose(old);
    const std::vector<char> before = bytesOf(path);
    SSaveOutcome out;
    {
      FileSizeLimit limit(4096);
      out = saveDocumentToFile(*doc, path, nullptr);
    }
    EXPECT_FALSE(out.ok) << name;
    // A native save names the item it stopped at: the thumbnail comes first.
    const std::string item = std::string(name) == "full.kci" ? "\rサムネイル (\"doc\") の保存に失敗しました! (err=8)" : "";
    // And every message ends with the cause in the system's words.
    const std::string cause = "\r" + formatRes(kResSaveCause, {fileErrorText(EFBIG)});
    EXPECT_EQ(out.message, formatRes(kResSaveFailed, {path}) + item + cause) << name;
    EXPECT_EQ(bytesOf(path), before) << name;
    made.insert(name);
    std::set<std::string> present;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) present.insert(e.path().filename().string());
    EXPECT_EQ(present, made) << "a temporary file was left behind after " << name;
  }
}

// A picture goes into its layer a row of tiles at a time, each band's flat
// tiles turning uniform at once: a flat picture never holds more committed
// tiles than one band, and the layer ends with the tiles its content needs.
// A picture taken into the document is used up.
TEST(DocumentFiles, APictureCommitsOnlyTheTilesItsContentNeeds) {
  constexpr int32_t kSide = 640;  // 20 x 20 tiles
  for (const bool take : {false, true}) {
    SCOPED_TRACE(take ? "taken" : "loaded");
    std::unique_ptr<TPaper> doc = makeDoc(kSide, kSide);
    TMTC picture(kSide, kSide);
    testing::fillWith(picture, [](int32_t x, int32_t y) { return x == 100 && y == 100 ? 0xFF000000u : 0xFF336699u; });
    CTilePool& pool = tilePool();
    const uint64_t before = pool.blocksInUse();
    pool.resetHighWater();
    ASSERT_TRUE(take ? takePictureIntoDocument(*doc, picture) : loadPictureIntoDocument(*doc, picture));
    EXPECT_LE(pool.highWater() - before, uint64_t{kSide / 32 + 1});
    const CLayerData& layer = *doc->getLayer(0);
    EXPECT_EQ(layer.image->committedTiles(), 1);
    EXPECT_EQ(layer.image->getPixel(100, 100), 0xFF000000u);
    EXPECT_EQ(layer.image->getPixel(kSide - 1, kSide - 1), 0xFF336699u);
    EXPECT_EQ(picture.IsAllocated(), !take);
  }
}

// The picture is the recording's first image: a store that cannot take it
// fails the load (the caller discards the new window), rather than leaving a
// recording that would replay onto an empty layer.
TEST(DocumentFiles, APictureTheRecordingCannotTakeFailsItsLoad) {
  TMTC picture(300, 200);
  testing::fillRandom(picture, 9u);
  for (const bool storeGrows : {true, false}) {
    SCOPED_TRACE(storeGrows ? "the store grows" : "the store keeps its first segment");
    std::unique_ptr<TPaper> doc = makeDoc(300, 200);
    auto* recorder = dynamic_cast<CDocEventRecorder*>(doc->events());
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(recorder->store().isRecording());
    CEventMngr& store = recorder->store();
    const size_t segments = store.segmentCount();
    if (!storeGrows) store.setSegmentAllocHook([segments](size_t index) { return index < segments; });
    const uint32_t eventsBefore = store.committedCount();
    EXPECT_EQ(loadPictureIntoDocument(*doc, picture), storeGrows);
    EXPECT_EQ(store.committedCount(), eventsBefore + (storeGrows ? 1u : 0u));
  }
}

TEST(DocumentFiles, ExportOfAHiddenCanvasIsFlattenedOntoWhiteAndTheDocumentStillHidesIt) {
  std::unique_ptr<TPaper> doc = makeDoc(8, 8, true);
  doc->setBackgroundFlags(false, doc->showBgPattern());
  std::unique_ptr<TMTC> picture = exportComposite(*doc);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->getPixel(3, 3) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_FALSE(doc->showCanvasColor());
}

// An opaque picture alone is read from its layer (the document keeps no
// composite for it): the export and the copy of the whole picture take the
// same pixels, and the composite made for a copy goes again after it.
TEST(DocumentFiles, TheExportOfAnOpaquePictureHeldAsItsLayerIsThePicture) {
  const uint64_t was = setLayerPictureMinBytes(1);  // so small a picture too
  std::unique_ptr<TPaper> doc = makeDoc(70, 45);
  TMTC picture(70, 45);
  testing::fillWith(picture, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 2654435761u ^ y * 40503u); });
  ASSERT_TRUE(loadPictureIntoDocument(*doc, picture));
  ASSERT_TRUE(doc->pictureInLayer());
  std::unique_ptr<TMTC> exported = exportComposite(*doc);
  ASSERT_TRUE(exported);
  EXPECT_TRUE(samePlanes(*exported, picture));
  bool same = false;
  ASSERT_TRUE(withExportComposite(*doc, [&](const TMTC& shown) {
    same = samePlanes(shown, picture);
    return true;
  }));
  EXPECT_TRUE(same);
  EXPECT_TRUE(doc->pictureInLayer());
  (void)setLayerPictureMinBytes(was);
}

// The same for a layer opaque but for uniform tiles wholly see-through
// over a paper colour: the export and the copy of the whole picture show
// the paper there, as the layers compose; so they do after a see-through
// tile was given memory with no change composed (asked for a pixel's
// address, written in part).
TEST(DocumentFiles, TheExportOfAPictureWithSeeThroughTilesShowsThePaper) {
  const uint64_t was = setLayerPictureMinBytes(1);
  struct Since {
    const char* name;
    std::function<void(CBlockVMTC&)> apply;  // on the see-through tile at (0, 0)
    bool pictureAfterTheCopy;  // the whole composition after it finds the layer the picture
  };
  const Since sinces[] = {
      {"as made", [](CBlockVMTC&) {}, true},
      {"a pixel's address asked", [](CBlockVMTC& img) { ASSERT_NE(img.pixelPtr(3, 4), nullptr); }, false},
      {"a pixel half see-through", [](CBlockVMTC& img) { ASSERT_TRUE(img.setPixel(3, 4, 0x80F02040u)); }, false},
  };
  for (const Since& since : sinces) {
    SCOPED_TRACE(since.name);
    std::unique_ptr<TPaper> doc = makeDoc(70, 45);
    doc->setPaperColorValue(PaperColor::fromRgb(0x21, 0x84, 0x3C));
    CBlockVMTC& img = *doc->getLayer(0)->image;
    for (int32_t i = 0; i < img.tileCount(); ++i) {
      STileRec& t = img.tileRef(i);
      if (i % 2 == 0) {
        t.uniform = 0x00FFFFFFu;  // see-through: the paper shows
        continue;
      }
      ASSERT_TRUE(img.commitTile(t));
      for (int32_t k = 0; k < 1024; ++k) img.tilePixels(t)[k] = 0xFF000000u | uint32_t(k * 2654435761u ^ i * 40503u);
    }
    CDocCompose(*doc).redraw(true);
    ASSERT_TRUE(doc->pictureInLayer());
    since.apply(img);
    TMTC composed(70, 45);
    ASSERT_TRUE(CDocCompose(*doc).composeInto(composed, SRectXYWH{0, 0, 70, 45}, true));
    std::unique_ptr<TMTC> exported = exportComposite(*doc);
    ASSERT_TRUE(exported);
    EXPECT_TRUE(samePlanes(*exported, composed));
    bool same = false;
    ASSERT_TRUE(withExportComposite(*doc, [&](const TMTC& shown) {
      same = samePlanes(shown, composed);
      return true;
    }));
    EXPECT_TRUE(same);
    EXPECT_EQ(doc->pictureInLayer(), since.pictureAfterTheCopy);
  }
  (void)setLayerPictureMinBytes(was);
}

TEST(DocumentFiles, DatedBmpNamesAndLayerExportNames) {
  std::tm date{};
  date.tm_year = 126;
  date.tm_mon = 0;
  date.tm_mday = 5;
  const std::set<std::string> taken = {"/p/2026-1-5-0.bmp", "/p/2026-1-5-1.bmp"};
  EXPECT_EQ(datedBmpName("/p", date, [&](const std::string& n) { return taken.count(n) != 0; }), "/p/2026-1-5-2.bmp");
  EXPECT_EQ(datedBmpName("/q/", date, nullptr), "/q/2026-1-5-0.bmp");
  EXPECT_EQ(layerExportName("pic", 2, "ink"), "pic[2](ink)");
  EXPECT_EQ(layerExportName("", 0, "bg"), "名称未設定[0](bg)");
}

TEST(DocumentFiles, ACopyOfASelectionTakesTheSelectedPartWithItsValues) {
  std::unique_ptr<TPaper> doc = makeDoc(40, 30);
  TMTC picture(40, 30);
  testing::fillWith(picture, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 6) << 8 | uint32_t(y); });
  ASSERT_TRUE(loadPictureIntoDocument(*doc, picture));
  SRectXYWH box;
  EXPECT_FALSE(selectionBox(*doc, box));
  // A 10 x 5 selection at (8, 4): value 255, one pixel 128.
  ASSERT_EQ(doc->masks()->addMask(0), 0);
  doc->masks()->setCurrent(0);
  CMaskData& mask = *doc->masks()->currentMask();
  ASSERT_TRUE(mask.createImage(40, 30));
  for (int32_t y = 4; y < 9; ++y)
    for (int32_t x = 8; x < 18; ++x) *mask.image->pixelAddress(x, y, true) = 255;
  *mask.image->pixelAddress(10, 6, true) = 128;
  doc->undoSetSelectionFlags(true, doc->antsShown());

  // The whole layer, selected pixels kept in place, the rest transparent.
  std::unique_ptr<TMTC> part = selectedLayerImage(*doc, 0, box);
  ASSERT_TRUE(part);
  EXPECT_EQ(box.X, 8);
  EXPECT_EQ(box.Y, 4);
  EXPECT_EQ(box.Width, 10);
  EXPECT_EQ(box.Height, 5);
  ASSERT_EQ(part->Width, 40);
  ASSERT_EQ(part->Height, 30);
  EXPECT_EQ(part->getPixel(8, 4), picture.getPixel(8, 4));
  EXPECT_EQ(part->getPixel(10, 6) >> 24, 128u);
  EXPECT_EQ(part->getPixel(7, 4) >> 24, 0u);
  EXPECT_EQ(part->getPixel(18, 8) >> 24, 0u);
}

}  // namespace
}  // namespace pg
