// The thumbnail chunk: scrambling, the chunk writer and readers, the walk to
// the document thumbnail, and the document's thumbnail picture.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <random>

#include "core/planes.h"
#include "document/doc_compose.h"
#include "io/thumbnail_chunk.h"
#include "io/thumbnail_document.h"
#include "native_fixture.h"

namespace pg {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a descriptor whose source size is three times the picture size, with the key
// kThumbnailKey; the default group 4 and step 3 are the values the document's own chunk stores, as
// ChunkOfTheDocument checks.
SThumbnailDesc desc(uint16_t format, uint16_t kind, uint32_t w, uint32_t h, uint8_t g = 4, uint8_t s = 3) {
  SThumbnailDesc d;
  d.format = format;
  d.kind = kind;
  d.group = g;
  d.key = kThumbnailKey;
  d.step = s;
  d.sourceWidth = w * 3;
  d.sourceHeight = h * 3;
  d.width = w;
  d.height = h;
  return d;
}

// Fills n bytes with values 0 to 6 from a Mersenne Twister seeded with seed, so the same seed
// always gives the same bytes.
Bytes seeded(size_t n, uint32_t seed) {
  Bytes b(n);
  std::mt19937 rng(seed);
  for (uint8_t& v : b) v = uint8_t(rng() % 7);  // packs to well below the raw size
  return b;
}

TEST(ThumbnailScramble, TenBytesWithGroupsOfFour) {
  SThumbnailDesc d;
  d.group = 4;
  d.step = 3;
  Bytes b(10);
  std::iota(b.begin(), b.end(), uint8_t{0});
  const Bytes original = b;
  // Without a key only the groups turn; the last two bytes are no group.
  scrambleThumbnailData(b.data(), b.size(), d);
  // Groups of four are reversed in place: 0,1,2,3 becomes 3,2,1,0 and 4..7 becomes 7..4, while
  // bytes 8 and 9 stay put because they are fewer than a group.
  EXPECT_EQ(b, (Bytes{3, 2, 1, 0, 7, 6, 5, 4, 8, 9}));
  unscrambleThumbnailData(b.data(), b.size(), d);
  EXPECT_EQ(b, original);
  // With a key, bytes 0, 4 and 8 are XORed with its complement as well.
  d.key = 0x0F;
  scrambleThumbnailData(b.data(), b.size(), d);
  // The XOR lands on the first byte of each four-byte stride, byte 8 included even though its
  // partial group is not reversed; the complement of 0x0F is 0xF0.
  EXPECT_EQ(b, (Bytes{3 ^ 0xF0, 2, 1, 0, 7 ^ 0xF0, 6, 5, 4, 8 ^ 0xF0, 9}));
  unscrambleThumbnailData(b.data(), b.size(), d);
  EXPECT_EQ(b, original);
}

TEST(ThumbnailScramble, UndoneForAnyParametersAcrossPieces) {
  struct Case {
    uint8_t g, k, s, t;
    size_t length;
  };
  // The cases cover group 0 and 1, key 0, a tail of 200 longer than its 100 bytes, and lengths of
  // 16384 and 16385.
  const Case cases[] = {
      {4, kThumbnailKey, 3, 0, 40000}, {7, 0x11, 3, 0, 16384}, {5, 0xFF, 1, 0, 16385}, {16, 1, 0, 9, 50000},
      {255, 0x80, 254, 3, 33000},      {0, 0x42, 2, 0, 20000}, {1, 0, 0, 0, 100},      {9, 0x42, 5, 200, 100},
  };
  for (const Case& c : cases) {
    SThumbnailDesc d;
    d.group = c.g;
    d.key = c.k;
    d.step = c.s;
    d.tail = c.t;
    Bytes b = seeded(c.length, c.g);
    // Overwrites the seeded bytes with i*31+7, so seeded only supplies a buffer of the right size;
    // because 31 is odd, any 256 consecutive bytes are distinct, and even a group of 255 has
    // distinct bytes to reorder.
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 31 + 7);
    const Bytes original = b;
    scrambleThumbnailData(b.data(), b.size(), d);
    // A change is expected only when something can move or flip (a group of at least 2 or a
    // nonzero key) and some byte lies outside the tail; the case with group 1 and key 0 is not
    // checked for a change.
    if ((c.g >= 2 || c.k != 0) && c.length > c.t) {
      EXPECT_NE(b, original) << int(c.g);
    }
    // The tail is never touched.
    for (size_t i = c.length - std::min<size_t>(c.t, c.length); i < c.length; ++i) {
      ASSERT_EQ(b[i], original[i]);
    }
    unscrambleThumbnailData(b.data(), b.size(), d);
    EXPECT_EQ(b, original) << int(c.g) << " " << c.length;
  }
}

TEST(ThumbnailChunk, RoundTripOfBothFormatsAndDepths) {
  struct Case {
    uint16_t format;
    uint16_t kind;
    uint32_t w, h;
  };
  // Case{1,2,5,5} uses kind 2, and bpp comes from pictureBytesPerPixel, so one loop exercises both
  // the four-byte and the channel readers below.
  for (const Case c : {Case{1, kPictureDocument, 256, 128}, Case{2, kPictureDocument, 13, 200},
                       Case{2, kPictureIcon, 128, 128}, Case{2, kPictureNib, 300, 17}, Case{1, 2, 5, 5}}) {
    const uint32_t bpp = pictureBytesPerPixel(c.kind);
    const Bytes pixels = seeded(size_t(c.w) * c.h * bpp, c.w);
    CMemoryStream out;
    // The four bytes written first put the chunk at offset 4, so the chunk size sits at 4 + 4 = 8
    // and the descriptor at 4 + 8 = 12.
    ASSERT_EQ(out.write("pad!", 4), 4);
    ASSERT_EQ(writeThumbnailChunk(out, desc(c.format, c.kind, c.w, c.h, 7, 3), pixels.data()), kRcOk);
    // Head size = 40 + stored + padding, the stored data padded to 4.
    const SThumbnailDesc stored = parseThumbnailDesc(out.memory() + 12);
    // The chunk size counts the 40-byte descriptor and the padded data but not the 8-byte tag and
    // size, hence a total of 4 + 48 + padded.
    EXPECT_EQ(chunkU32(out.memory() + 8), 40 + paddedTo4(stored.stored));
    EXPECT_EQ(out.size(), 4 + 48 + int64_t(paddedTo4(stored.stored)));
    EXPECT_EQ(stored.raw, c.w * c.h * bpp);
    // Format 1 stores group 0 whatever group the descriptor asked for, while format 2 keeps the 7.
    EXPECT_EQ(stored.group, c.format == 2 ? 7 : 0);

    CFixedMemStream in(out.memory(), out.size());
    ASSERT_EQ(in.seek(4, SeekOrigin::Begin), 4);
    SThumbnailDesc back;
    Bytes picture;
    int64_t length = 0;
    ASSERT_EQ(readThumbnailChunk(in, back, picture, length), kRcOk);
    EXPECT_EQ(picture, pixels);
    // length covers the whole chunk, head and padding included, and the reader leaves the stream
    // at the chunk's end.
    EXPECT_EQ(length, out.size() - 4);
    EXPECT_EQ(in.position(), out.size());
    EXPECT_EQ(back.sourceWidth, c.w * 3);
    EXPECT_EQ(back.kind, c.kind);

    // Rewinds to the chunk so the typed readers parse it again from its tag.
    ASSERT_EQ(in.seek(4, SeekOrigin::Begin), 4);
    if (bpp == 4) {
      TMTC plane;
      ASSERT_EQ(readThumbnail(in, plane), kRcOk);
      EXPECT_EQ(plane.size(), (SSize{int32_t(c.w), int32_t(c.h)}));
      // Pixel (1,0) is the second 32-bit value of the raw bytes, read with chunkU32.
      EXPECT_EQ(plane.getPixel(1, 0), chunkU32(pixels.data() + 4));
    } else {
      TChannel plane;
      ASSERT_EQ(readChannelThumbnail(in, back, plane, length), kRcOk);
      EXPECT_EQ(plane.size(), (SSize{int32_t(c.w), int32_t(c.h)}));
      EXPECT_EQ(0, std::memcmp(plane.Bits, pixels.data(), pixels.size()));
    }
  }
}

TEST(ThumbnailChunk, WriterRefusals) {
  const Bytes pixels(64 * 4, 1);
  CMemoryStream out;
  EXPECT_EQ(writeThumbnailChunk(out, desc(3, kPictureDocument, 8, 8), pixels.data()), kRcThumbFormat);
  EXPECT_EQ(writeThumbnailChunk(out, desc(2, 1, 8, 8), pixels.data()), kRcPictureKind);
  EXPECT_EQ(writeThumbnailChunk(out, desc(2, kPictureDocument, 0, 8), pixels.data()), kRcNothing);
  // None of the three refusals writes anything, so the stream stays empty.
  EXPECT_EQ(out.size(), 0);
  // A sink that takes nothing: a short write, and the position back.
  uint8_t small[60];
  CFixedMemStream tight(small, sizeof small);
  ASSERT_EQ(tight.seek(2, SeekOrigin::Begin), 2);
  EXPECT_EQ(writeThumbnailChunk(tight, desc(2, kPictureDocument, 8, 8), pixels.data()), kRcShortWrite);
  EXPECT_EQ(tight.position(), 2);
}

TEST(ThumbnailChunk, ReaderCodes) {
  const Bytes pixels = seeded(16 * 16 * 4, 3);
  CMemoryStream out;
  ASSERT_EQ(writeThumbnailChunk(out, desc(2, kPictureDocument, 16, 16), pixels.data()), kRcOk);
  const Bytes good = out.bytes();
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    FileResult code;
  };
  // Offsets count from the chunk's start: tag 0, size 4, format 8, kind 10, key byte 13, tail byte
  // 15, width 24, height 28, stored count 32, raw count 36; the good 16x16 document chunk has a
  // raw count of 1024, so 1023 is one short, 47 bytes is one under the 48-byte head, and size
  // minus 39 is one stored byte more than the chunk leaves after its descriptor.
  const Case cases[] = {
      {"short head", [](Bytes& b) { b.resize(47); }, kRcShortRead},
      {"tag", [](Bytes& b) { putChunkU32(b.data(), kTagLayer); }, kRcWrongTag},
      {"format 3", [](Bytes& b) { putChunkU16(b.data() + 8, 3); }, kRcThumbFormat},
      {"format 0", [](Bytes& b) { putChunkU16(b.data() + 8, 0); }, kRcThumbFormat},
      {"kind 7", [](Bytes& b) { putChunkU16(b.data() + 10, 7); }, kRcPictureKind},
      {"document wider than 256", [](Bytes& b) { putChunkU32(b.data() + 24, 257); }, kRcTooLarge},
      {"height 0", [](Bytes& b) { putChunkU32(b.data() + 28, 0); }, kRcTooLarge},
      {"raw count", [](Bytes& b) { putChunkU32(b.data() + 36, 16 * 16 * 4 - 1); }, kRcHeaderSize},
      {"stored past the chunk", [](Bytes& b) { putChunkU32(b.data() + 32, chunkU32(b.data() + 4) - 39); },
       kRcHeaderSize},
      {"stored 0", [](Bytes& b) { putChunkU32(b.data() + 32, 0); }, kRcHeaderSize},
      {"tail past the data", [](Bytes& b) { b[15] = 255; putChunkU32(b.data() + 32, 3); }, kRcHeaderSize},
      {"chunk size below 40", [](Bytes& b) { putChunkU32(b.data() + 4, 39); }, kRcHeaderSize},
      {"data cut short", [](Bytes& b) { b.resize(60); }, kRcShortRead},
      {"damaged data", [](Bytes& b) { b[50] ^= 0x5A; }, kRcHeaderSize},
      {"wrong key", [](Bytes& b) { b[13] ^= 1; }, kRcHeaderSize},
      // 400 MB claimed by an icon whose few stored bytes cannot unpack to it:
      // refused before the picture's memory is taken.
      {"an icon of 10,000 x 10,000 from a few bytes",
       [](Bytes& b) {
         // The raw count is set to 10000 x 10000 x 4 = 400,000,000, which still fits a uint32 and
         // matches width, height and depth, so only the few stored bytes can show that the picture
         // is not there.
         putChunkU16(b.data() + 10, kPictureIcon);
         putChunkU32(b.data() + 24, 10000);
         putChunkU32(b.data() + 28, 10000);
         putChunkU32(b.data() + 36, 10000u * 10000u * 4u);
       },
       kRcHeaderSize},
  };
  // Each case changes a fresh copy of the good chunk, so no case sees another's change.
  for (const Case& c : cases) {
    Bytes b = good;
    c.change(b);
    CFixedMemStream in(b.data(), int64_t(b.size()));
    SThumbnailDesc d;
    Bytes picture;
    int64_t length = 0;
    EXPECT_EQ(readThumbnailChunk(in, d, picture, length), c.code) << c.what;
  }
  // The readers of one depth refuse the other.
  CFixedMemStream in(good.data(), int64_t(good.size()));
  TChannel channel;
  SThumbnailDesc d;
  int64_t length = 0;
  EXPECT_EQ(readChannelThumbnail(in, d, channel, length), kRcPictureKind);
  CMemoryStream nib;
  const Bytes bytes(25, 9);
  ASSERT_EQ(writeThumbnailChunk(nib, desc(2, kPictureNib, 5, 5), bytes.data()), kRcOk);
  CFixedMemStream nibIn(nib.memory(), nib.size());
  TMTC plane;
  EXPECT_EQ(readThumbnail(nibIn, plane), kRcPictureKind);
}

TEST(ThumbnailChunk, FindPassesOverOtherChunksAndPictures) {
  const Bytes grey(20 * 10, 7);
  const Bytes colour = seeded(20 * 10 * 4, 11);
  CMemoryStream out;
  // The stream holds an ABCD chunk of 4 bytes (12 in all), then a kind-2 picture, then the
  // document picture, which findThumbnail must reach past the other two.
  SChunkHead other{chunkTag("ABCD"), 4};
  uint8_t head[8];
  storeChunkHead(head, other);
  ASSERT_EQ(out.write(head, 8), 8);
  ASSERT_EQ(out.write("1234", 4), 4);
  ASSERT_EQ(writeThumbnailChunk(out, desc(2, 2, 20, 10), grey.data()), kRcOk);
  ASSERT_EQ(writeThumbnailChunk(out, desc(2, kPictureDocument, 20, 10), colour.data()), kRcOk);
  {
    CFixedMemStream in(out.memory(), out.size());
    TMTC picture;
    ASSERT_EQ(findThumbnail(in, picture), kRcOk);
    ASSERT_EQ(picture.size(), (SSize{20, 10}));
    // The last pixel equals the last four raw bytes of the colour picture, so the document picture
    // was read whole and not the grey one.
    EXPECT_EQ(picture.getPixel(19, 9), chunkU32(colour.data() + colour.size() - 4));
  }
  struct Case {
    const char* what;
    size_t cut;  // the stream is cut to this many bytes
    FileResult code;
    bool found;
  };
  // Ends after the grey chunk: the 12 bytes of ABCD, the grey chunk's own 8-byte head, and the
  // size stored at offset 16.
  const size_t afterGrey = size_t(12 + 8 + chunkU32(out.memory() + 12 + 4));
  // Cut 10 leaves ABCD's head claiming 4 bytes with only 2 present; afterGrey + 5 leaves a partial
  // head; 12 + 50 keeps the grey chunk's 48-byte head and only 2 bytes after it; cuts at a chunk
  // boundary end the walk without error.
  const Case cases[] = {
      {"no picture at all", 0, kRcOk, false},
      {"only other chunks", afterGrey, kRcOk, false},
      {"short head", afterGrey + 5, kRcShortRead, false},
      {"chunk past the end", 10, kRcChunkPastEnd, false},
      {"picture chunk past the end", 12 + 50, kRcChunkPastEnd, false},
  };
  for (const Case& c : cases) {
    CFixedMemStream in(out.memory(), int64_t(c.cut));
    TMTC picture;
    EXPECT_EQ(findThumbnail(in, picture), c.code) << c.what;
    // The picture stays unallocated on every failure and whenever no document picture is found.
    EXPECT_EQ(picture.IsAllocated(), c.found) << c.what;
  }
}

TEST(DocumentThumbnail, FitsTheSquareWithTheDocumentsAspect) {
  struct Case {
    int32_t w, h, tw, th;
  };
  // The longer side becomes 256 and the other keeps the aspect: 1000x500 gives 256x128, 40x30 is
  // scaled up to 256x192, and 4000x10 gives 0.64, which comes out as 1.
  for (const Case c : {Case{1000, 500, 256, 128}, Case{500, 1000, 128, 256}, Case{300, 300, 256, 256},
                       Case{4000, 10, 256, 1}, Case{40, 30, 256, 192}}) {
    test::NativeDoc d(c.w, c.h);
    TMTC picture;
    ASSERT_TRUE(makeDocumentThumbnail(*d.doc, picture));
    EXPECT_EQ(picture.size(), (SSize{c.tw, c.th})) << c.w << "x" << c.h;
  }
}

// Every pixel of a plane, row by row.
std::vector<uint32_t> pixelsOf(const TMTC& plane) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < plane.Height; ++y)
    for (int32_t x = 0; x < plane.Width; ++x) out.push_back(plane.getPixel(x, y));
  return out;
}

TEST(DocumentThumbnail, OpaquePictureWithoutTheGrid) {
  test::NativeDoc d(64, 64);
  d.addLayer(1);
  d.layers().getLayer(0)->opacity = 100;
  // The last loop still requires alpha 255 for every pixel of the thumbnail made from this
  // transparent picture.
  d.doc->setBackgroundFlags(false, d.doc->showBgPattern());  // a picture with transparency
  d.doc->view().setGrid(false, 4, 4);
  CDocCompose(*d.doc).redraw(false);
  const std::vector<uint32_t> plainComposite = pixelsOf(d.doc->composite());
  TMTC plain;
  ASSERT_TRUE(makeDocumentThumbnail(*d.doc, plain));
  d.doc->view().setGrid(true, 4, 4);
  // Redrawn with the grid on, the composite must differ from the plain one, so the comparisons
  // below can tell the grid apart.
  CDocCompose(*d.doc).redraw(true);
  const std::vector<uint32_t> withGrid = pixelsOf(d.doc->composite());
  EXPECT_NE(withGrid, plainComposite);
  TMTC picture;
  // Taken while the grid shows, the thumbnail must still match the one taken without it, and the
  // composite afterwards must equal the gridded one.
  ASSERT_TRUE(makeDocumentThumbnail(*d.doc, picture));
  // The picture has no grid, and the grid is back in the composite.
  EXPECT_EQ(pixelsOf(picture), pixelsOf(plain));
  EXPECT_EQ(pixelsOf(d.doc->composite()), withGrid);
  for (uint32_t p : pixelsOf(picture)) ASSERT_EQ(p >> 24, 255u);
}

TEST(DocumentThumbnail, ChunkOfTheDocument) {
  test::NativeDoc d(100, 50);
  d.addLayer(3);
  CDocCompose(*d.doc).redraw(false);
  CMemoryStream out;
  // Written at the stream start, the descriptor sits at offset 8; a 100x50 document gives 256x128
  // with format 2, group 4, step 3, the key and tail 0.
  ASSERT_EQ(writeThumbnail(out, *d.doc, 2), kRcOk);
  const SThumbnailDesc stored = parseThumbnailDesc(out.memory() + 8);
  EXPECT_EQ(stored.format, 2);
  EXPECT_EQ(stored.kind, kPictureDocument);
  EXPECT_EQ(stored.group, 4);
  EXPECT_EQ(stored.step, 3);
  EXPECT_EQ(stored.key, kThumbnailKey);
  EXPECT_EQ(stored.tail, 0);
  EXPECT_EQ(stored.sourceWidth, 100u);
  EXPECT_EQ(stored.sourceHeight, 50u);
  EXPECT_EQ(stored.width, 256u);
  EXPECT_EQ(stored.height, 128u);
  // Format 5 and the 0x0 document are refused with their own codes.
  EXPECT_EQ(writeThumbnail(out, *d.doc, 5), kRcThumbFormat);
  test::NativeDoc empty(0, 0);
  EXPECT_EQ(writeThumbnail(out, *empty.doc, 2), kRcNothing);

  // The event file's hook writes the same chunk.
  CPaperEventDocument events(*d.doc);
  CMemoryStream hook;
  ASSERT_EQ(events.writeThumbnailChunk(hook), kRcOk);
  // The hook's bytes are compared with the first hook.size() bytes of out, which begin with the
  // chunk written by writeThumbnail above.
  EXPECT_EQ(hook.bytes(), Bytes(out.memory(), out.memory() + hook.size()));
  // The event document reports the document's own store and its 100x50 size.
  EXPECT_EQ(events.eventStore(), &d.store());
  EXPECT_EQ(events.eventImageWidth(), 100u);
  EXPECT_EQ(events.eventImageHeight(), 50u);
}

}  // namespace
}  // namespace pg
