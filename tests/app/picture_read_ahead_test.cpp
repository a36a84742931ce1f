// A picture read ahead while the program starts opens as one read when its
// window asks for it, and is read again wherever it could differ from that.
#include "app/picture_read_ahead.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "app/document_files.h"
#include "canvas/canvas_fixture.h"
#include "core/block_image.h"
#include "document/layer_data.h"
#include "io/image_codecs.h"
#include "record/event_store.h"
#include "replay/replay_compare.h"
#include "test_support/plane_pixels.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

constexpr int32_t kW = 300, kH = 170;  // cut tiles at the right and the bottom

const TMTC& testPicture(uint32_t seed) {
  static TMTC picture(kW, kH);
  pg::testing::fillWith(picture, [seed](int32_t x, int32_t y) {
    return y < 64 ? 0xFF336699u ^ seed : 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed) >> 8);
  });
  return picture;
}

// The layer's pixels, the composite, the thumbnail and the recorded stream's
// picture bytes of a window filled with load.
struct SOpened {
  std::vector<uint32_t> layer, composite, thumbnail;
  std::vector<uint8_t> recordedPixels;
};

SOpened openInto(CanvasFixture& f, const std::string& path, SPictureLoad& load) {
  SOpened out;
  EXPECT_TRUE(fillWindowFromFile(*f.window, path, load).ok);
  std::unique_ptr<TMTC> layer = exportLayer(f.doc(), 0);
  if (!layer) {
    ADD_FAILURE() << "no layer";
    return out;
  }
  out.layer = pg::testing::pixels(*layer);
  out.composite = pg::testing::pixels(f.doc().composite());
  if (f.doc().getLayer(0)->thumbnail) out.thumbnail = pg::testing::pixels(*f.doc().getLayer(0)->thumbnail);
  CEventMngr& store = *documentEventStore(f.doc());
  std::vector<uint8_t> stream(store.writePosition());
  EXPECT_TRUE(store.source().read(0, stream.data(), uint32_t(stream.size())));
  const auto pixels = ptrdiff_t(kW) * kH * 4;  // the layer image packet ends the stream
  if (stream.size() > size_t(pixels)) out.recordedPixels.assign(stream.end() - pixels, stream.end());
  return out;
}

// Each kind read ahead gives the window what reading it at the open gives:
// the tiles, the rows kept for the recording, the composite made as it was
// read and the thumbnail gathered on the way; and it replays alike.
TEST(PictureReadAhead, APictureReadAheadOpensAsOneReadAtItsOpen) {
  pg::testing::TempFolder dir;
  const TMTC& picture = testPicture(0);
  ASSERT_EQ(pngSaveImage(dir.file("p.png"), picture, 96, false), kRcOk);
  ASSERT_EQ(jpegSaveImage(dir.file("p.jpg"), picture, 150, {}), kRcOk);
  ASSERT_EQ(bmpSaveImage(dir.file("p.bmp"), picture, 96, false), kRcOk);
  for (const char* name : {"p.png", "p.jpg", "p.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    CanvasFixture plain(kW, kH), ahead(kW, kH);
    const int32_t edge = plain.doc().layers()->thumbEdge();
    SPictureLoad read = loadPictureForOpen(path, edge);
    ASSERT_TRUE(read.picture);

    CPictureReadAhead readAhead;
    ASSERT_TRUE(readAhead.start(path, edge));
    std::optional<SPictureLoad> early = readAhead.take(path, edge);
    ASSERT_TRUE(early);
    EXPECT_FALSE(readAhead.pending());
    EXPECT_EQ(early->resolution, read.resolution);
    EXPECT_EQ(bool(early->thumbnail), bool(read.thumbnail));
    EXPECT_EQ(bool(early->rows), bool(read.rows));
    EXPECT_EQ(bool(early->composite), bool(read.composite));

    const SOpened a = openInto(plain, path, read), b = openInto(ahead, path, *early);
    EXPECT_EQ(a.layer, b.layer);
    EXPECT_EQ(a.composite, b.composite);
    EXPECT_EQ(a.thumbnail, b.thumbnail);
    ASSERT_FALSE(a.recordedPixels.empty());
    EXPECT_EQ(a.recordedPixels, b.recordedPixels);
    expectReplaysAlike(ahead.doc(), name);
  }
}

// What the read ahead cannot stand for is left to the open, which reads the
// file itself: another file, one written since it was read, one that did
// not read, a kind that is not read ahead; a read ahead is taken once, and
// its thumbnail only for the edge it was gathered at.
TEST(PictureReadAhead, WhatItCannotStandForIsReadAgainAtTheOpen) {
  pg::testing::TempFolder dir;
  const std::string png = dir.file("p.png"), other = dir.file("q.png");
  ASSERT_EQ(pngSaveImage(png, testPicture(0), 72, false), kRcOk);
  ASSERT_EQ(pngSaveImage(other, testPicture(0), 72, false), kRcOk);
  constexpr int32_t kEdge = 48;

  {
    SCOPED_TRACE("another file, then its own, then again");
    CPictureReadAhead readAhead;
    ASSERT_TRUE(readAhead.start(png, kEdge));
    EXPECT_FALSE(readAhead.start(other, kEdge));  // one read at most
    EXPECT_FALSE(readAhead.take(other, kEdge));
    EXPECT_TRUE(readAhead.pending());
    EXPECT_TRUE(readAhead.take(png, kEdge));
    EXPECT_FALSE(readAhead.take(png, kEdge));
  }
  // The file changed between the read and its open. Its time lies ahead of
  // this clock, as a write in the same step keeps it on a file system with
  // coarse times.
  const timespec ahead[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 3600, 0}};
  const std::pair<const char*, std::function<void(const std::string&)>> changes[] = {
      // Another picture in its place, of another size of file.
      {"written since", [](const std::string& f) { ASSERT_EQ(pngSaveImage(f, testPicture(0x00FF00FFu), 72, true), kRcOk); }},
      {"gone since", [](const std::string& f) { std::filesystem::remove(f); }},
      {"written in place, its size and time kept",
       [&ahead](const std::string& f) {
         std::fstream out(f, std::ios::binary | std::ios::in | std::ios::out);
         out.seekp(-20, std::ios::end);
         out.put('\x5A');
         out.close();
         ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), ahead, 0), 0);
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    const std::string changed = dir.file("changed.png");
    ASSERT_EQ(pngSaveImage(changed, testPicture(0), 72, false), kRcOk);
    ASSERT_EQ(::utimensat(AT_FDCWD, changed.c_str(), ahead, 0), 0);
    CPictureReadAhead readAhead;
    ASSERT_TRUE(readAhead.start(changed, kEdge));
    readAhead.wait();
    change(changed);
    EXPECT_FALSE(readAhead.take(changed, kEdge));
  }
  {
    SCOPED_TRACE("did not read");
    std::ofstream(dir.file("broken.jpg")) << "not a picture";
    CPictureReadAhead readAhead;
    ASSERT_TRUE(readAhead.start(dir.file("broken.jpg"), kEdge));
    EXPECT_FALSE(readAhead.take(dir.file("broken.jpg"), kEdge));
  }
  {
    SCOPED_TRACE("no regular file: never read, not even waited for");
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.jpg"));
    for (const char* name : {"missing.bmp", "pipe.png", "folder.jpg"}) {
      CPictureReadAhead readAhead;
      EXPECT_FALSE(readAhead.start(dir.file(name), kEdge)) << name;
      EXPECT_FALSE(readAhead.pending()) << name;
      EXPECT_FALSE(readAhead.take(dir.file(name), kEdge)) << name;
    }
  }
  {
    SCOPED_TRACE("cut short");
    const std::string cut = dir.file("cut.jpg");
    ASSERT_EQ(jpegSaveImage(cut, testPicture(0), 72, {}), kRcOk);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) * 2 / 3);
    SPictureLoad read = loadPictureForOpen(cut, kEdge);
    ASSERT_TRUE(read.picture);
    ASSERT_FALSE(read.warning.empty());  // it opens, with the warning the open words
    CPictureReadAhead readAhead;
    ASSERT_TRUE(readAhead.start(cut, kEdge));
    EXPECT_FALSE(readAhead.take(cut, kEdge));
  }
  {
    SCOPED_TRACE("kinds not read ahead");
    for (const char* name : {"a.psd", "a.kci", "a.kv4", "a.lgb", "a.txt"}) {
      EXPECT_FALSE(CPictureReadAhead::readsAhead(name)) << name;
      CPictureReadAhead readAhead;
      EXPECT_FALSE(readAhead.start(dir.file(name), kEdge)) << name;
      EXPECT_FALSE(readAhead.pending()) << name;
    }
    for (const char* name : {"a.jpg", "a.JPEG", "a.png", "a.bmp"}) EXPECT_TRUE(CPictureReadAhead::readsAhead(name)) << name;
  }
  {
    SCOPED_TRACE("another edge");
    CPictureReadAhead readAhead;
    ASSERT_TRUE(readAhead.start(png, kEdge));
    std::optional<SPictureLoad> early = readAhead.take(png, kEdge + 16);
    ASSERT_TRUE(early);
    EXPECT_TRUE(early->picture);
    EXPECT_FALSE(early->thumbnail);
  }
  {
    SCOPED_TRACE("never taken");
    CPictureReadAhead readAhead;
    ASSERT_TRUE(readAhead.start(png, kEdge));
  }  // waits for its read and drops it
}

}  // namespace
}  // namespace pg::test
