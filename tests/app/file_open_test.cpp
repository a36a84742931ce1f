// A file opened into a document window without the window system: the route
// of each kind, the picture read before its window exists, and the filling
// of a new window with the warnings a failure shows.
#include "app/file_open.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/document_files.h"
#include "app/save_name_proposal.h"
#include "canvas/canvas_fixture.h"
#include "core/block_image.h"
#include "core/block_pool.h"
#include "document/doc_compose.h"
#include "document/flow_image.h"
#include "core/bmp_file.h"
#include "core/mem_utils.h"
#include "core/blend_modes.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/layer_thumbnail.h"
#include "io/native_file_reader.h"
#include "io/native_file_writer.h"
#include "io/file_result_text.h"
#include "io/legacy_document.h"
#include "io/native_header.h"
#include "platform/string_table.h"
#include "record/command_recorder.h"
#include "io/legacy_document_fixture.h"
#include "replay/replay_compare.h"
#include "io/thumbnail_document.h"
#include "test_support/flat_pictures.h"
#include "test_support/plane_pixels.h"
#include "test_support/png_chunks.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

TEST(FileOpen, EachKindTakesItsRoute) {
  const std::pair<const char*, OpenRoute> cases[] = {
      {"a.kci", OpenRoute::Document},      {"a.bmp", OpenRoute::Picture},      {"a.JPG", OpenRoute::Picture},
      {"a.png", OpenRoute::Picture},       {"a.psd", OpenRoute::Picture},      {"a.lgb", OpenRoute::LegacyDocument},
      {"a.kes", OpenRoute::Recording},     {"a.ke3", OpenRoute::Recording},    {"a.kv4", OpenRoute::Recording},
      {"a.lge", OpenRoute::LegacyRecording}, {"a.txt", OpenRoute::Unsupported}, {"noext", OpenRoute::Unsupported},
  };
  for (const auto& [name, route] : cases) EXPECT_EQ(openRouteOf(fileKindFromExt(name)), route) << name;
}

TEST(FileOpen, APictureIsReadWithItsResolutionOrSaysWhyNot) {
  pg::testing::TempFolder dir;
  TMTC picture(12, 7);
  pg::testing::fillWith(picture, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 20) << 8 | uint32_t(y * 30); });
  ASSERT_TRUE(saveBmp24(picture, dir.file("p.bmp"), 150));
  SPictureLoad load = loadPictureForOpen(dir.file("p.bmp"));
  ASSERT_TRUE(load.picture);
  EXPECT_EQ(load.picture->width(), 12);
  EXPECT_EQ(load.resolution, 150);
  EXPECT_TRUE(load.failure.empty());

  std::ofstream(dir.file("broken.png")) << "not a picture";
  for (const char* name : {"missing.bmp", "broken.png"}) {
    load = loadPictureForOpen(dir.file(name));
    EXPECT_FALSE(load.picture) << name;
    EXPECT_NE(load.failure.find(dir.file(name)), std::string::npos) << name;
  }
}

TEST(FileOpen, AWindowHoldsTheFileOrGivesTheWarningsToShow) {
  pg::testing::TempFolder dir;
  {
    CanvasFixture source(30, 20);
    ASSERT_TRUE(writeNativeFile(dir.file("doc.kci"), source.doc(), kNativeLayers));
  }
  std::ofstream(dir.file("broken.kci")) << "not a document";
  std::ofstream(dir.file("broken.lgb")) << "not a document either";
  TMTC picture(9, 5);
  pg::testing::fillWith(picture, [](int32_t, int32_t) { return 0xFF102030u; });

  struct Case {
    const char* file;
    OpenRoute route;
    TMTC* picture;
    bool ok;
    int32_t width;  // of the document held, when ok
  } cases[] = {
      {"doc.kci", OpenRoute::Document, nullptr, true, 30},
      {"broken.kci", OpenRoute::Document, nullptr, false, 0},
      {"p.bmp", OpenRoute::Picture, &picture, true, 9},
      {"p.bmp", OpenRoute::Picture, nullptr, false, 0},  // a picture route without its picture
      {"broken.lgb", OpenRoute::LegacyDocument, nullptr, false, 0},
      {"r.ke4", OpenRoute::Recording, nullptr, false, 0},  // recordings open through the replay
  };
  for (const Case& c : cases) {
    // The window is made as the main window makes it: the picture's size, else 1 x 1.
    CanvasFixture f(c.picture ? c.picture->Width : 1, c.picture ? c.picture->Height : 1);
    const SOpenOutcome o = fillWindowFromFile(*f.window, dir.file(c.file), c.route, c.picture);
    EXPECT_EQ(o.ok, c.ok) << c.file;
    if (c.ok) {
      EXPECT_TRUE(o.warnings.empty()) << c.file;
      EXPECT_EQ(f.doc().width(), c.width) << c.file;
      // Opening paints nothing: the working image is left for painting to make.
      EXPECT_FALSE(f.window->flow().isMade()) << c.file;
    } else if (c.route != OpenRoute::Recording) {
      EXPECT_FALSE(o.warnings.empty()) << c.file;
    }
  }
  // The picture is in the first layer, and the route used it up.
  ASSERT_TRUE(picture.Resize(9, 5));
  pg::testing::fillWith(picture, [](int32_t, int32_t) { return 0xFF102030u; });
  CanvasFixture f(9, 5);
  ASSERT_TRUE(fillWindowFromFile(*f.window, dir.file("p.bmp"), OpenRoute::Picture, &picture).ok);
  const CLayerData& layer = *f.doc().getLayer(0);
  EXPECT_EQ(layer.image->getPixel(4 + layer.offsetX, 2 + layer.offsetY), 0xFF102030u);
  EXPECT_FALSE(picture.IsAllocated());
}

// Files of under 100 bytes whose headers state 10,000 x 10,000 pixels: each
// is refused with what is really wrong, and nothing near the stated size
// (400 MB) is asked for on the way (the largest block the open takes is
// watched).
TEST(FileOpen, AFewBytesThatClaimALargePictureAreRefusedWithTheirReason) {
  using pg::testing::appendPngChunk;
  using pg::testing::pngHead;
  const auto png = [](uint8_t depth, uint8_t colour, bool interlaced, const char* type, std::vector<uint8_t> data,
                      bool end) {
    std::vector<uint8_t> b = pngHead(10000, 10000, depth, colour, interlaced);
    appendPngChunk(b, type, data);
    if (end) appendPngChunk(b, "IEND", {});
    return b;
  };
  // A zlib stream that starts a stored block of 65,535 bytes and ends after two.
  const std::vector<uint8_t> endingStream = {0x78, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0, 0};
  // A compressed text of a keyword and a stream that ends.
  std::vector<uint8_t> text = {'a', 0, 0};
  text.insert(text.end(), endingStream.begin(), endingStream.begin() + 9);
  SLegacyDocHeader noLayers = legacyHeader(10000, 10000);
  noLayers.storage = 1;
  // An 8-bit RLE BMP whose few bytes end the picture at once.
  std::vector<uint8_t> rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, 40, 0, 0, 0, 0x10, 0x27, 0, 0,
                              0x10, 0x27, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const std::string shortRead = fileResultReason(kRcShortRead);
  const std::string damaged = resString(kResReasonDamaged);
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {"empty_data.png", png(8, 6, false, "IDAT", {}, true), damaged},
      {"ending_stream.png", png(8, 6, false, "IDAT", endingStream, false), shortRead},
      {"ending_stream_16_interlaced.png", png(16, 6, true, "IDAT", endingStream, false), shortRead},
      {"text_only.png", png(16, 0, true, "zTXt", text, false), shortRead},
      {"profile_only.png", png(8, 2, false, "iCCP", text, true), damaged},
      {"rle.bmp", rle, shortRead},
      {"no_layers.lgb", writeLegacyDocument(noLayers, {}, {}), resString(67804)},
  };
  pg::testing::TempFolder dir;
  for (const Case& c : cases) {
    ASSERT_LT(c.bytes.size(), 100u) << c.file;
    const std::string path = dir.file(c.file);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    size_t largest = 0;
    const AllocFailHook before = setAllocFailHook([&largest](size_t bytes) {
      largest = std::max(largest, bytes);
      return false;
    });
    std::string failure;
    const OpenRoute route = openRouteOf(fileKindFromExt(path));
    if (route == OpenRoute::Picture) {
      const SPictureLoad load = loadPictureForOpen(path);
      EXPECT_FALSE(load.picture) << c.file;
      failure = load.failure;
    } else {
      CanvasFixture f(1, 1);
      const SOpenOutcome o = fillWindowFromFile(*f.window, path, route, nullptr);
      EXPECT_FALSE(o.ok) << c.file;
      EXPECT_EQ(f.doc().width(), 1) << c.file;
      for (const std::string& w : o.warnings) failure += w;
    }
    (void)setAllocFailHook(before);
    EXPECT_NE(failure.find(path), std::string::npos) << c.file << ": " << failure;
    EXPECT_NE(failure.find(c.reason), std::string::npos) << c.file << ": " << failure;
    EXPECT_LT(largest, size_t{16} << 20) << c.file;
  }
}

// The window makes the picture of a document it opens itself (the reader
// leaves it to it): what it shows is the picture the read document composes
// by itself, pixel for pixel, through layers of several modes and opacities.
TEST(FileOpen, AnOpenedDocumentShowsThePictureItsLayersCompose) {
  pg::testing::TempFolder dir;
  {
    CanvasFixture source(70, 45);
    TPaper& doc = source.doc();
    const uint8_t modes[] = {lbmNormal, lbmMultiply, lbmScreen};
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t at = CLayerOps(doc).insertLayer(i + 1, 70, 45, true, uint8_t(120 + 60 * i), modes[i]);
      ASSERT_GE(at, 0);
      CBlockVMTC& image = *doc.getLayer(at)->image;
      for (int32_t y = 0; y < 45; ++y)
        for (int32_t x = (i * 17) % 70; x < 70; x += 2)
          ASSERT_TRUE(image.setPixel(x, y, uint32_t(0x40 + 50 * i) << 24 | uint32_t(x * 2654435761u + uint32_t(y * 97)) >> 8));
    }
    ASSERT_TRUE(writeNativeFile(dir.file("layers.kci"), doc, kNativeLayers));
  }
  CanvasFixture reference(1, 1);
  TPaper read(nullptr, reference.doc().services());
  ASSERT_EQ(readNativeFile(dir.file("layers.kci"), read), kRcOk);
  CanvasFixture f(1, 1);
  ASSERT_TRUE(fillWindowFromFile(*f.window, dir.file("layers.kci"), OpenRoute::Document, nullptr).ok);
  ASSERT_EQ(f.doc().layerCount(), 4);
  EXPECT_TRUE(pg::testing::samePlanes(f.doc().composite(), read.composite()));
}

// A picture handed over to its window gives its composite's memory back
// while it moves into the layer (large enough that the pages really go):
// the window shows exactly what a picture copied in shows.
TEST(FileOpen, APictureHandedOverShowsAsOneCopiedIn) {
  pg::testing::TempFolder dir;
  constexpr int32_t kW = 1200, kH = 1000;
  const auto colour = [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF); };
  TMTC given(kW, kH), copied(kW, kH);
  pg::testing::fillWith(given, colour);
  pg::testing::fillWith(copied, colour);
  ASSERT_TRUE(saveBmp24(copied, dir.file("p.bmp"), 72));
  CanvasFixture taken(kW, kH), loaded(kW, kH);
  ASSERT_TRUE(fillWindowFromFile(*taken.window, dir.file("p.bmp"), OpenRoute::Picture, &given).ok);
  ASSERT_TRUE(loadPictureIntoDocument(loaded.doc(), copied));
  const TTC& a = taken.doc().composite();
  const TTC& b = loaded.doc().composite();
  ASSERT_EQ(a.size(), b.size());
  int32_t differing = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) differing += a.getPixel(x, y) != b.getPixel(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(a.getPixel(300, 200) & 0xFFFFFFu, colour(300, 200) & 0xFFFFFFu);
  EXPECT_FALSE(taken.window->flow().isMade());
}

// The picture as a CMYK JPEG (libjpeg's own Adobe form): what a print shop
// sends, read through the decoder's CMYK rows.
std::vector<uint8_t> cmykJpeg(const TMTC& picture) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&c, &buffer, &length);
  c.image_width = JDIMENSION(picture.Width);
  c.image_height = JDIMENSION(picture.Height);
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(picture.Width) * 4);
  for (int32_t y = 0; y < picture.Height; ++y) {
    for (int32_t x = 0; x < picture.Width; ++x) {
      const uint32_t p = picture.getPixel(x, y);
      for (int i = 0; i < 4; ++i) row[size_t(x) * 4 + size_t(i)] = uint8_t(255 - (p >> (8 * i) & 255) / (i == 3 ? 4 : 1));
    }
    JSAMPROW at = row.data();
    jpeg_write_scanlines(&c, &at, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(buffer, buffer + length);
  std::free(buffer);
  return bytes;
}

// A picture read into tiles a band at a time opens exactly as one read
// whole: the same layer pixels and tiles, composite and recorded bytes, and
// its recording replays to it. Banded and whole-plane decoders alike (an
// interlaced PNG and a JPEG to be turned come whole).
TEST(FileOpen, APictureReadInTilesOpensAsOneReadWhole) {
  pg::testing::TempFolder dir;
  constexpr int32_t kW = 300, kH = 170;  // partial tiles at the right and the bottom
  TMTC picture(kW, kH);
  pg::testing::fillWith(picture, [](int32_t x, int32_t y) {
    return y < 64 ? 0xFF336699u : 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
  });
  ASSERT_EQ(pngSaveImage(dir.file("p.png"), picture, 96, false), kRcOk);
  ASSERT_EQ(bmpSaveImage(dir.file("p.bmp"), picture, 96, false), kRcOk);
  ASSERT_EQ(jpegSaveImage(dir.file("p.jpg"), picture, 96, {}), kRcOk);
  SJpegSaveOptions grey;
  grey.greyscale = true;
  ASSERT_EQ(jpegSaveImage(dir.file("grey.jpg"), picture, 96, grey), kRcOk);
  ASSERT_TRUE(saveBmp24(picture, dir.file("q.bmp"), 96));
  ASSERT_EQ(bmpSaveImage(dir.file("r.bmp"), picture, 96, true), kRcOk);  // 32 bits
  // Palette rows top-down behind a V4 header: read whole by stb_image, into
  // tiles by the row copy.
  std::vector<uint32_t> shades(256);
  for (uint32_t i = 0; i < 256; ++i) shades[i] = i * 0x010203u;
  const auto shade = [&picture](uint32_t x, uint32_t y) { return picture.getPixel(int32_t(x), int32_t(y)) & 255; };
  // PSDs, packed and raw; one whose transparency the white matte was
  // blended into (its pixels are brought back from it) and one where it
  // was not, as a single pixel darker than the matte shows.
  const auto psdPixel = [&picture](uint32_t x, uint32_t y) { return picture.getPixel(int32_t(x), int32_t(y)); };
  const auto matted = [&picture](uint32_t x, uint32_t y, bool darkPixel) {
    const uint32_t a = y < 100 ? 255 : (x * 7 + y) & 255;
    uint32_t p = a << 24;
    for (int s = 0; s < 24; s += 8) {
      const uint32_t c = (picture.getPixel(int32_t(x), int32_t(y)) >> s) & 255;
      p |= ((c * a + 255 * (255 - a) + 127) / 255) << s;
    }
    return darkPixel && x == 7 && y == 150 ? 0x10000000u : p;
  };
  const auto save = [&dir](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir.file(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  save("p.psd", pg::testing::rgbPsd(kW, kH, false, true, psdPixel));
  save("raw.psd", pg::testing::rgbPsd(kW, kH, false, false, psdPixel));
  save("matted.psd",
       pg::testing::rgbPsd(kW, kH, true, true, [&](uint32_t x, uint32_t y) { return matted(x, y, false); }));
  save("unmatted.psd",
       pg::testing::rgbPsd(kW, kH, true, false, [&](uint32_t x, uint32_t y) { return matted(x, y, true); }));
  save("s.bmp", pg::testing::indexedBmp(kW, kH, 8, true, shades, shade));
  save("t.bmp", pg::testing::indexedBmp(kW, kH, 4, false, shades, shade));
  save("cmyk.jpg", cmykJpeg(picture));
  // Pictures whose rows are kept as they are read; the opaque ones' first
  // composite is made of them then, a see-through one (its alpha in its
  // late bands) composes its own.
  const auto keptRows = [](const std::string& name) {
    return name == "p.png" || name.ends_with(".jpg") || name.ends_with("matted.psd");
  };
  for (const char* name : {"p.png", "p.bmp", "p.jpg", "grey.jpg", "cmyk.jpg", "q.bmp", "r.bmp", "s.bmp", "t.bmp",
                           "p.psd", "raw.psd", "matted.psd", "unmatted.psd"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    int32_t dpi = 0;
    FileResult code = kRcOk;
    std::unique_ptr<TMTC> plane = loadImageFile(path, dpi, &code);
    ASSERT_TRUE(plane);
    SPictureLoad load = loadPictureForOpen(path);
    ASSERT_TRUE(load.picture);
    EXPECT_EQ(load.resolution, std::string(name).ends_with(".psd") || std::string(name) == "cmyk.jpg" ? 72 : 96);
    // Read again as File > Open reads it: its rows kept for the recording
    // (and, opaque, for the composite) as it was read band by band.
    SPictureLoad kept = loadPictureForOpen(path);
    ASSERT_TRUE(kept.picture);
    if (keptRows(name)) {
      EXPECT_TRUE(kept.rows);
      EXPECT_EQ(bool(kept.composite), !std::string(name).ends_with("matted.psd"));
    }
    CanvasFixture whole(kW, kH), tiled(kW, kH), fromRows(kW, kH);
    ASSERT_TRUE(fillWindowFromFile(*whole.window, path, OpenRoute::Picture, plane.get()).ok);
    ASSERT_TRUE(fillWindowFromFile(*tiled.window, path, OpenRoute::Picture, load.picture).ok);
    ASSERT_TRUE(fillWindowFromFile(*fromRows.window, path, kept).ok);
    EXPECT_FALSE(load.picture);
    const CBlockVMTC& a = *whole.doc().getLayer(0)->image;
    const CBlockVMTC& b = *tiled.doc().getLayer(0)->image;
    // The flat top rows of tiles are uniform, their cut tile at the right too
    // (a JPEG's flat rows are flat only away from the noise).
    EXPECT_LE(b.committedTiles(), a.committedTiles());
    if (!std::string(name).ends_with(".jpg") && !std::string(name).ends_with("matted.psd")) {
      EXPECT_EQ(b.committedTiles(), 10 * 6 - 2 * 10);
    }
    std::unique_ptr<TMTC> pa = exportLayer(whole.doc(), 0), pb = exportLayer(tiled.doc(), 0);
    ASSERT_TRUE(pa && pb);
    EXPECT_TRUE(pg::testing::samePlanes(*pa, *pb));
    // The matte goes from every band or from none: a pixel darker than it in
    // a late band keeps the early bands as stored.
    if (std::string(name) == "matted.psd") {
      // Back from the matte to a step of rounding.
      const uint32_t got = pb->getPixel(3, 120), want = picture.getPixel(3, 120);
      EXPECT_EQ(got >> 24, matted(3, 120, false) >> 24);
      for (int shift = 0; shift < 24; shift += 8)
        EXPECT_LE(std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)), 1) << shift;
    }
    if (std::string(name) == "unmatted.psd") {
      EXPECT_EQ(pb->getPixel(3, 120), matted(3, 120, false));
    }
    CEventMngr& sa = *documentEventStore(whole.doc());
    std::vector<uint8_t> ba(sa.writePosition());
    ASSERT_TRUE(sa.source().read(0, ba.data(), uint32_t(ba.size())));
    // The layer image packet ends the stream with its pixels (the stream's
    // start carries the time each document was made, and its head the name
    // each fixture gave its document).
    const auto pixels = ptrdiff_t(kW) * kH * 4;
    ASSERT_GT(ba.size(), size_t(pixels));
    for (CanvasFixture* other : {&tiled, &fromRows}) {
      SCOPED_TRACE(other == &tiled ? "tiles" : "rows kept");
      std::unique_ptr<TMTC> po = exportLayer(other->doc(), 0);
      ASSERT_TRUE(po);
      EXPECT_TRUE(pg::testing::samePlanes(*pa, *po));
      EXPECT_TRUE(pg::testing::samePlanes(whole.doc().composite(), other->doc().composite()));
      EXPECT_TRUE(pg::testing::samePlanes(whole.doc().preview(), other->doc().preview()));
      CEventMngr& sb = *documentEventStore(other->doc());
      ASSERT_EQ(sa.writePosition(), sb.writePosition());
      std::vector<uint8_t> bb(sb.writePosition());
      ASSERT_TRUE(sb.source().read(0, bb.data(), uint32_t(bb.size())));
      EXPECT_TRUE(std::equal(ba.end() - pixels, ba.end(), bb.end() - pixels));
      expectReplaysAlike(other->doc(), name);
    }
  }
}

// A JPEG's or PNG's rows kept for its recording are its file's bytes, decoded
// again where the recording is read: the picture records, saves and replays
// as one opened whole, for pictures large enough that most of their rows are
// made again, flat rows among them, read and written while the file is
// changed or gone (the rows come from the bytes read at the open). A PNG of
// noise, whose file is more than half its pixels, has its rows copied.
TEST(FileOpen, APicturesRowsMadeAgainFromItsFileRecordAsTheRowsReadWhole) {
  pg::testing::TempFolder dir;
  constexpr int32_t kW = 600, kH = 420;  // 15 blocks of the recording's segments
  TMTC smooth(kW, kH), noise(kW, kH);
  pg::testing::fillWith(smooth, [](int32_t x, int32_t y) {
    return y < 120 ? 0xFF336699u : 0xFF000000u | uint32_t(x / 3) << 16 | uint32_t(y / 2) << 8 | uint32_t((x + y) & 255);
  });
  pg::testing::fillWith(noise, [](int32_t x, int32_t y) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u + uint32_t(y) * 0x85EBCA77u;
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    return y < 40 ? 0xFF336699u : 0xFF000000u | ((h ^ (h >> 12)) & 0xFFFFFFu);
  });
  ASSERT_EQ(pngSaveImage(dir.file("p.png"), smooth, 96, false), kRcOk);
  ASSERT_EQ(pngSaveImage(dir.file("noise.png"), noise, 96, false), kRcOk);
  ASSERT_EQ(jpegSaveImage(dir.file("p.jpg"), noise, 96, {}), kRcOk);
  SJpegSaveOptions grey;
  grey.greyscale = true;
  ASSERT_EQ(jpegSaveImage(dir.file("grey.jpg"), noise, 96, grey), kRcOk);
  const std::pair<const char*, bool> cases[] = {{"p.png", true}, {"p.jpg", true}, {"grey.jpg", true}, {"noise.png", false}};
  for (const auto& [name, madeAgain] : cases) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    int32_t dpi = 0;
    std::unique_ptr<TMTC> plane = loadImageFile(path, dpi);
    ASSERT_TRUE(plane);
    SPictureLoad kept = loadPictureForOpen(path);
    ASSERT_TRUE(kept.picture && kept.rows);
    EXPECT_EQ(kept.rows->madeAgain(), madeAgain);
    // Its file written over since: the rows come from what was read.
    ASSERT_EQ(pngSaveImage(path, smooth, 72, true), kRcOk);
    CanvasFixture whole(kW, kH), fromFile(kW, kH);
    ASSERT_TRUE(fillWindowFromFile(*whole.window, path, OpenRoute::Picture, plane.get()).ok);
    ASSERT_TRUE(fillWindowFromFile(*fromFile.window, path, kept).ok);
    std::vector<uint8_t> rows(size_t(kW) * kH * 4);
    ASSERT_TRUE(kept.rows->read(0, uint32_t(rows.size()), rows.data()));
    std::vector<uint8_t> tiles(rows.size());
    fromFile.doc().getLayer(0)->image->copyRowBytes(0, uint32_t(tiles.size()), tiles.data());
    EXPECT_EQ(rows, tiles);
    std::vector<std::vector<uint8_t>> streams;
    for (CanvasFixture* f : {&whole, &fromFile}) {
      CEventMngr& store = *documentEventStore(f->doc());
      std::vector<uint8_t> bytes(store.writePosition());
      ASSERT_TRUE(store.source().read(0, bytes.data(), uint32_t(bytes.size())));
      streams.push_back(std::move(bytes));
    }
    ASSERT_EQ(streams[0].size(), streams[1].size());
    const auto pixels = ptrdiff_t(kW) * kH * 4;  // the layer image packet ends the stream
    EXPECT_TRUE(std::equal(streams[0].end() - pixels, streams[0].end(), streams[1].end() - pixels));
    EXPECT_TRUE(std::equal(streams[0].end() - pixels, streams[0].end(), tiles.begin()));
    std::filesystem::remove(path);
    expectReplaysAlike(fromFile.doc(), name);
  }
}

// A window made for its picture holds its composite until the picture is
// in and composes it then: it shows, records and replays the picture as a
// window set up blank and then filled does, whether the picture comes in
// tiles or as a plane, and nothing stays held.
TEST(FileOpen, AWindowMadeForItsPictureComposesItWithThePicture) {
  pg::testing::TempFolder dir;
  constexpr int32_t kW = 300, kH = 170;
  TMTC pixels(kW, kH);
  pg::testing::fillWith(pixels, [](int32_t x, int32_t y) {
    return y < 64 ? 0xFF336699u : 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
  });
  const std::string path = dir.file("p.png");
  ASSERT_EQ(pngSaveImage(path, pixels, 72, false), kRcOk);
  // In tiles, as a plane, and with all that File > Open reads (the rows kept
  // and the composite made of them as it read); each with the grid shown,
  // which the composite made as the picture was read lacks.
  for (const char* way : {"tiles", "plane", "as read"}) {
    for (const bool grid : {false, true}) {
      SCOPED_TRACE(std::string(way) + (grid ? ", grid shown" : ""));
      const auto fill = [&](TDrawWindow& window) {
        if (grid) CDocCompose(window.paper()).setGridSize(true, 16, 16, false);
        if (std::string(way) == "as read") {
          SPictureLoad load = loadPictureForOpen(path);
          if (!load.composite) ADD_FAILURE() << "no composite made as it was read";
          return load.picture && fillWindowFromFile(window, path, load).ok;
        }
        if (std::string(way) == "tiles") {
          SPictureLoad load = loadPictureForOpen(path);
          return load.picture && fillWindowFromFile(window, path, OpenRoute::Picture, load.picture).ok;
        }
        int32_t dpi = 0;
        std::unique_ptr<TMTC> plane = loadImageFile(path, dpi);
        return plane && fillWindowFromFile(window, path, OpenRoute::Picture, plane.get()).ok;
      };
      CanvasFixture blank(kW, kH);
      ASSERT_TRUE(fill(*blank.window));
      CCanvasShared shared;
      FakeHost host;
      TDrawWindow made(shared, &host);
      made.resize({500, 400});
      ASSERT_TRUE(made.newDocument("test", kW, kH, 72, false, FirstComposite::FromPicture));
      ASSERT_TRUE(fill(made));
      EXPECT_FALSE(made.paper().heldComposition().on);
      EXPECT_TRUE(pg::testing::samePlanes(made.paper().composite(), blank.doc().composite()));
      EXPECT_TRUE(pg::testing::samePlanes(made.paper().preview(), blank.doc().preview()));
      // The grid's lines are in the composite, over the picture.
      EXPECT_EQ(made.paper().composite().getPixel(16, 100) != pixels.getPixel(16, 100), grid);
      EXPECT_EQ(picture(made.paper()), picture(blank.doc()));
      expectReplaysAlike(made.paper(), way);
    }
  }
}

// The picture saved as a PNG at path and opened into f's window as File >
// Open opens it.
void openAsPng(CanvasFixture& f, const TMTC& picture, const std::string& path) {
  ASSERT_EQ(pngSaveImage(path, picture, 72, false), kRcOk);
  SPictureLoad load = loadPictureForOpen(path);
  ASSERT_TRUE(load.picture);
  ASSERT_TRUE(fillWindowFromFile(*f.window, path, load).ok);
}

// The recording of a flat picture keeps the segments its pixels fill as
// their one pixel; it replays, live and from a saved document, to the
// picture, and so does a picture whose flat part ends inside a segment.
TEST(FileOpen, AFlatPictureRecordedAsRepeatedSegmentsReplaysToIt) {
  pg::testing::TempFolder dir;
  constexpr int32_t kW = 512, kH = 256;
  const struct {
    const char* name;
    int32_t flatRows;  // the rest of the rows vary
  } cases[] = {{"all flat", kH}, {"flat, then varied", 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMTC picture(kW, kH);
    pg::testing::fillWith(picture, [&c](int32_t x, int32_t y) {
      return y < c.flatRows ? 0xFF2050A0u : 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
    });
    CanvasFixture f(kW, kH);
    ASSERT_NO_FATAL_FAILURE(openAsPng(f, picture, dir.file("flat.png")));
    const CEventMngr& store = *documentEventStore(f.doc());
    size_t repeating = 0;
    for (size_t i = 0; i < store.segmentCount(); ++i) repeating += store.segment(i).isRepeating() ? 1 : 0;
    EXPECT_GE(repeating, size_t(c.flatRows) * kW * 4 / CEventMngr::kSegmentSize - 2);
    expectReplaysAlike(f.doc(), c.name);
  }
}

// An opened picture's recording holds no copy of it: its segments are lent
// by the layer's tiles, whose memory the two share until the layer is
// written. An edit of every pixel then gives the layer pages of its own and
// leaves the recorded picture as it was: the recording's bytes are still the
// file's, and the picture and the edit replay, live and from a saved
// document, to the window's pixels.
TEST(FileOpen, AnOpenedPicturesRecordingSharesTheLayersTilesUntilTheyChange) {
  pg::testing::TempFolder dir;
  // Only large pictures are lent in the program; this small one stands for them.
  struct SLendSmall {
    uint64_t was = CCommandRecorder::setLentPictureMinBytes(0);
    ~SLendSmall() { CCommandRecorder::setLentPictureMinBytes(was); }
  } const lendSmall;
  constexpr int32_t kW = 300, kH = 260;
  TMTC picture(kW, kH);
  pg::testing::fillWith(picture, [](int32_t x, int32_t y) {
    return 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
  });
  CanvasFixture f(kW, kH);
  ASSERT_NO_FATAL_FAILURE(openAsPng(f, picture, dir.file("noise.png")));
  const CEventMngr& store = *documentEventStore(f.doc());
  const auto lentSegments = [&store] {
    size_t lent = 0;
    for (size_t i = 0; i < store.segmentCount(); ++i) lent += store.segment(i).isLent() ? 1 : 0;
    return lent;
  };
  EXPECT_GE(lentSegments(), size_t(kW) * kH * 4 / CEventMngr::kSegmentSize - 2);
  EXPECT_GE(tilePool().sharedChunks(), 1u);
  // Where the picture's rows lie in the stream: after the packet's head.
  std::vector<uint8_t> rows(size_t(kW) * kH * 4);
  for (int32_t y = 0; y < kH; ++y) std::memcpy(rows.data() + size_t(y) * kW * 4, picture.rowAddress(y), size_t(kW) * 4);
  std::vector<uint8_t> stream(store.committedEnd());
  ASSERT_EQ(store.readRange(0, stream.data(), uint32_t(stream.size())), stream.size());
  const auto at = std::search(stream.begin(), stream.end(), rows.begin(), rows.begin() + 64);
  ASSERT_NE(at, stream.end());
  const auto recorded = [&] {
    std::vector<uint8_t> bytes(rows.size());
    EXPECT_EQ(store.readRange(uint32_t(at - stream.begin()), bytes.data(), uint32_t(bytes.size())), bytes.size());
    return bytes;
  };
  EXPECT_EQ(recorded(), rows);

  ASSERT_TRUE(CLayerFill(f.doc()).invertLayerAlpha(*f.doc().flowImage(), 0, true));
  EXPECT_EQ(f.doc().getLayer(0)->image->getPixel(5, 5) >> 24, 0u);
  EXPECT_EQ(recorded(), rows);
  expectReplaysAlike(f.doc(), "inverted");
}

// A picture read band by band gathers its layer thumbnail on the way: the
// window shows the thumbnail the tiles give, for sizes off the tile edge,
// with flat tiles among painted ones, and for a BMP whose bands come bottom
// first. Sums gathered at another edge than the layer panel's leave the
// thumbnail to the tiles. Each open replays alike.
TEST(FileOpen, AThumbnailGatheredWhileReadingIsTheOneTheTilesGive) {
  pg::testing::TempFolder dir;
  struct Case {
    const char* name;
    const char* ext;
    int32_t w, h;
    int32_t edge;  // 0: the layer panel's
  };
  const Case cases[] = {
      {"wide", ".png", 130, 70, 0},      {"tall", ".png", 45, 200, 0},          {"one pixel", ".png", 1, 1, 0},
      {"bottom up", ".bmp", 100, 90, 0}, {"another edge", ".png", 130, 70, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMTC picture(c.w, c.h);
    pg::testing::fillWith(picture, [](int32_t x, int32_t y) {
      return y < 40 ? 0xFF2050A0u : 0xFF000000u | (uint32_t(x * 2654435761u) ^ uint32_t(y * 977)) >> 8;
    });
    const std::string path = dir.file(std::string(c.name) + c.ext);
    if (std::string(c.ext) == ".png")
      ASSERT_EQ(pngSaveImage(path, picture, 72, false), kRcOk);
    else
      ASSERT_TRUE(saveBmp24(picture, path, 72));
    CanvasFixture f(c.w, c.h);
    const int32_t panelEdge = f.doc().layers()->thumbEdge();
    SPictureLoad load = loadPictureForOpen(path, c.edge > 0 ? c.edge : panelEdge);
    ASSERT_TRUE(load.picture);
    ASSERT_TRUE(load.thumbnail);  // read band by band
    ASSERT_TRUE(fillWindowFromFile(*f.window, path, load).ok);
    const CLayerData& layer = *f.doc().getLayer(0);
    ASSERT_TRUE(layer.thumbnail);
    TMTC want(layer.thumbnail->Width, layer.thumbnail->Height);
    ASSERT_TRUE(stretchImageToThumbnail(*layer.image, SRectXYWH{0, 0, c.w, c.h}, want));
    EXPECT_EQ(pg::testing::pixels(*layer.thumbnail), pg::testing::pixels(want));
    expectReplaysAlike(f.doc(), c.name);
  }
}

// An opened picture's flat rows share one row of the composite's memory; a
// stroke over them gives the rows it crosses their own pixels again and no
// other row, and the whole replays to the same layers and composite.
TEST(FileOpen, AFlatPictureSharesItsCompositeRowsAndAStrokeOverItReplays) {
  pg::testing::TempFolder dir;
  constexpr int32_t kW = 300, kH = 200, kVaried = 40;  // rows 40..79 vary
  TMTC picture(kW, kH);
  pg::testing::fillWith(picture, [](int32_t x, int32_t y) {
    return y >= kVaried && y < 2 * kVaried ? 0xFF000000u | (uint32_t(x * 7 + y) & 0xFFFFFFu) : 0xFF2050A0u;
  });
  const std::string path = dir.file("flat.png");
  ASSERT_EQ(pngSaveImage(path, picture, 72, false), kRcOk);
  SPictureLoad load = loadPictureForOpen(path);
  ASSERT_TRUE(load.picture);
  CanvasFixture f(kW, kH);
  ASSERT_TRUE(fillWindowFromFile(*f.window, path, OpenRoute::Picture, load.picture).ok);
  f.window->paintPending();
  const TSharedRowTTC& composite = f.doc().composite();
  const auto sharedRows = [&](int32_t from, int32_t to) {
    int32_t n = 0;
    for (int32_t y = from; y < to; ++y) n += composite.isShared(y) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(sharedRows(0, kVaried), kVaried);
  EXPECT_EQ(sharedRows(kVaried, 2 * kVaried), 0);
  EXPECT_EQ(sharedRows(2 * kVaried, kH), kH - 2 * kVaried);
  for (int32_t y = 0; y < kH; y += 7)
    for (int32_t x = 0; x < kW; x += 13) ASSERT_EQ(composite.getPixel(x, y), picture.getPixel(x, y)) << x << "," << y;

  // A short stroke across the middle of the rows below the varied band.
  const TPointF a = f.shown({30, 150}), b = f.shown({250, 152});
  f.drag({TPoint{int32_t(a.X), int32_t(a.Y)}, TPoint{int32_t(b.X), int32_t(b.Y)}});
  f.window->paintPending();
  EXPECT_LT(sharedRows(2 * kVaried, kH), kH - 2 * kVaried);  // the stroke's rows
  EXPECT_EQ(sharedRows(0, kVaried), kVaried);
  EXPECT_GT(sharedRows(2 * kVaried, 120), 30);
  EXPECT_NE(composite.getPixel(140, 151), 0xFF2050A0u);
  expectReplaysAlike(f.doc(), "flat rows and a stroke");
}

// A picture of one colour, however large, costs its tiles' records, not its
// pixels: 10,000 x 10,000 opens with no tile committed (a BMP's rows read
// from its file a band at a time, an interlaced PNG gathered in its own
// form). RLE data that ends early, and plain rows that end part way, open the
// same way, with the warning of a file cut short; plain rows that end with
// the headers stand for nothing and are refused as cut short.
TEST(FileOpen, ALargeFlatPictureOpensAsUniformTiles) {
  pg::testing::TempFolder dir;
  std::vector<uint8_t> rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, 40, 0, 0, 0};
  for (uint32_t v : {10000u, 10000u}) rle.insert(rle.end(), {uint8_t(v), uint8_t(v >> 8), 0, 0});
  rle.insert(rle.end(), {1, 0, 8, 0, 1, 0, 0, 0});  // planes, 8 bits, RLE8
  rle.resize(14 + 40, 0);
  rle[46] = 1;                                     // one palette entry
  rle.insert(rle.end(), {0x40, 0x80, 0xC0, 0});    // B, G, R
  // Runs of one pixel past the right edge of the first row, and no more
  // data: enough bytes to stand for the picture, none that reach its rows.
  for (int i = 0; i < 100000; ++i) rle.insert(rle.end(), {1, 0});
  const std::vector<uint8_t> flat1 =
      pg::testing::indexedBmp(10000, 10000, 1, false, {0x336699}, [](uint32_t, uint32_t) { return 0u; });
  // The bottom 5,008 rows (stored first) of 1,252 bytes after 126 of headers
  // and palette: the rows that end are the top 156 tile rows, whole.
  const std::vector<uint8_t> halfRows1(flat1.begin(), flat1.begin() + 126 + 1252 * 5008);
  const std::vector<uint8_t> interlaced1 = pg::testing::flatPng(10000, 10000, 0x336699, 1, true);
  const std::vector<uint8_t> flat24 = pg::testing::flatBmp(1, 1, 0);
  std::vector<uint8_t> header24(flat24.begin(), flat24.begin() + 54);
  for (int at : {18, 22}) header24[size_t(at)] = 0x10, header24[size_t(at) + 1] = 0x27;  // 10,000 x 10,000
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t colour, top;  // at the bottom right, at the top left
    bool cut;
  } cases[] = {
      {"flat.png", pg::testing::flatPng(10000, 10000, 0x336699), 0xFF336699u, 0xFF336699u, false},
      {"ends.bmp", rle, 0xFFC08040u, 0xFFC08040u, true},
      {"flat.psd", pg::testing::rgbPsd(10000, 10000, false, true, [](uint32_t, uint32_t) { return 0xFF336699u; }),
       0xFF336699u, 0xFF336699u, false},
      {"flat.bmp", flat1, 0xFF336699u, 0xFF336699u, false},
      {"interlaced.png", interlaced1, 0xFF336699u, 0xFF336699u, false},
      // The rows above end: transparent there, cut short.
      {"rows end.bmp", halfRows1, 0xFF336699u, 0u, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    SPictureLoad load = loadPictureForOpen(path);
    ASSERT_TRUE(load.picture) << load.failure;
    EXPECT_EQ(load.picture->width(), 10000);
    EXPECT_EQ(load.picture->height(), 10000);
    EXPECT_EQ(load.picture->committedTiles(), 0);
    EXPECT_EQ(load.picture->getPixel(9999, 9999), c.colour);
    EXPECT_EQ(load.picture->getPixel(0, 0), c.top);
    EXPECT_EQ(load.warning.empty(), !c.cut);
  }
  // A 24-bit BMP whose data ends with its headers.
  const std::string gone = dir.file("rows gone.bmp");
  std::ofstream(gone, std::ios::binary).write(reinterpret_cast<const char*>(header24.data()), std::streamsize(header24.size()));
  const SPictureLoad load = loadPictureForOpen(gone);
  EXPECT_FALSE(load.picture);
  EXPECT_NE(load.failure.find(fileResultReason(kRcShortRead)), std::string::npos) << load.failure;
}

// A PSD saved without its merged picture whose gradient fill cannot be
// drawn is a whole file, not a damaged one: it opens with the rest of its
// layers and a warning naming the layer left out (and nothing about damage),
// under its own name, which Save As then offers as for any foreign picture.
TEST(FileOpen, APsdLayerThatCannotBeDrawnIsNamedAndTheFileKeepsItsName) {
  const std::string path = std::string(PIGMORA_TEST_DATA) + "/psd/no_merged_gradient.psd";
  SPictureLoad load = loadPictureForOpen(path);
  ASSERT_TRUE(load.picture) << load.failure;
  EXPECT_EQ(load.warning, "");
  EXPECT_NE(load.leftOut.find(path), std::string::npos) << load.leftOut;
  EXPECT_NE(load.leftOut.find("\"Gradient\" (gradient fill"), std::string::npos) << load.leftOut;
  // The background is drawn, multiplied by the disc at its middle.
  EXPECT_EQ(load.picture->getPixel(0, 0) >> 24, 255u);
  CanvasFixture f(load.picture->width(), load.picture->height());
  const SOpenOutcome o = fillWindowFromFile(*f.window, path, load);
  ASSERT_TRUE(o.ok);
  EXPECT_FALSE(o.damaged);
  // Told what was left out, and that alone.
  EXPECT_EQ(o.warnings, std::vector<std::string>{load.leftOut});
  EXPECT_EQ(f.window->fileName(), path);
  EXPECT_EQ(f.doc().name(), path);
  EXPECT_EQ(proposedSaveName(f.doc().name(), f.window->fileName(), f.window->replaySource()), path);
}

}  // namespace
}  // namespace pg::test
