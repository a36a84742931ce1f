/*
 * Builds, scrambles, reads and searches for the thumbnail chunk described in the header. A single
 * field list, thumbnailDescFields, drives both storing and parsing the 40-byte description, so its
 * layout is kept in one place. Writing packs the pixels, fills in the stored and raw counts,
 * scrambles the packed bytes when the format asks, and writes head, description and body in one
 * call. Reading checks every count against the others before taking memory, then reads,
 * unscrambles and expands the stored bytes to exactly raw bytes. readPlane copies that result into
 * a picture plane, and findThumbnail skips chunks until it reaches a document thumbnail.
 */
#include "io/thumbnail_chunk.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "core/block_compress.h"
#include "core/byte_cursor.h"
#include "core/chunk_head.h"
#include "core/limits.h"
#include "core/planes.h"

namespace pg {

namespace {

constexpr uint32_t kDescRest = kThumbnailDescBytes;  // the size of an empty chunk

// Every complete group of `group` bytes of the piece reversed.
void reverseGroups(uint8_t* p, uint64_t length, uint8_t group) {
  // A group of 0 or 1 would change nothing, and one longer than the piece has no complete group;
  // with length 10 and group 4, bytes 0..3 and 4..7 are reversed and bytes 8 and 9 stay.
  if (group < 2 || group > length) return;
  for (uint64_t i = 0; i + group <= length; i += group) std::reverse(p + i, p + i + group);
}

// Every (step + 1)-th byte from the first XORed with the complement of key.
void xorEvery(uint8_t* p, uint64_t length, uint8_t key, uint8_t step) {
  // A key of 0 skips the XOR entirely rather than XORing with its complement.
  if (key == 0) return;
  const uint8_t mask = uint8_t(~key);
  // Step 0 touches every byte and step 2 touches bytes 0, 3, 6 and so on, counted from the piece's
  // start, not the buffer's.
  for (uint64_t i = 0; i < length; i += uint64_t{step} + 1) p[i] ^= mask;
}

template <class Piece>
void forEachPiece(uint8_t* data, uint64_t length, uint8_t tail, Piece piece) {
  // The last tail bytes are never scrambled, and a tail of at least the length leaves nothing to
  // do; with 40,000 bytes and tail 0 the pieces are 16,384, 16,384 and 7,232.
  const uint64_t n = length > tail ? length - tail : 0;
  for (uint64_t at = 0; at < n; at += kScramblePiece) piece(data + at, std::min<uint64_t>(kScramblePiece, n - at));
}


// The largest side a picture of the kind may have.
uint32_t maxSide(uint16_t kind) {
  return kind == kPictureDocument ? uint32_t(kDocumentThumbnailSide) : uint32_t(kMaxImageWidth);
}

}  // namespace

namespace {

// The 40 bytes after the chunk head that describe the picture.
void thumbnailDescFields(CByteCursor& c, SThumbnailDesc& d) {
  c.field(d.format).field(d.kind).field(d.group).field(d.key).field(d.step).field(d.tail);
  c.field(d.sourceWidth).field(d.sourceHeight).field(d.width).field(d.height).field(d.stored).field(d.raw);
  // The fields take 2 + 2 + 4 x 1 + 6 x 4 = 32 bytes, and the remaining 8 of the 40 are the zero
  // field.
  c.zeros(kThumbnailDescBytes - 32);
}

}  // namespace

void storeThumbnailDesc(uint8_t* bytes, const SThumbnailDesc& d) {
  // The buffer holds kThumbnailDescBytes, exactly what the fields take.
  (void)writeRecord(bytes, kThumbnailDescBytes, d, thumbnailDescFields);
}

SThumbnailDesc parseThumbnailDesc(const uint8_t* bytes) {
  SThumbnailDesc d;
  // The bytes are the description's own size: its fields fit.
  (void)readRecord(bytes, kThumbnailDescBytes, d, thumbnailDescFields);
  return d;
}

// The tail and the stored and raw counts stay 0; writeThumbnailChunk fills the counts and forces
// the tail to 0.
SThumbnailDesc scrambledPictureDesc(uint16_t kind, uint8_t group, uint8_t step, int32_t width, int32_t height) {
  return SThumbnailDesc{.format = kThumbnailScrambled,
                        .kind = kind,
                        .group = group,
                        .key = kThumbnailKey,
                        .step = step,
                        .sourceWidth = uint32_t(width),
                        .sourceHeight = uint32_t(height),
                        .width = uint32_t(width),
                        .height = uint32_t(height)};
}

uint32_t pictureBytesPerPixel(uint16_t kind) {
  switch (kind) {
    case kPictureDocument:
    case kPictureIcon:
      return 4;
    case 2:
    case kPictureNib:
      return 1;
    default:
      return 0;
  }
}

void scrambleThumbnailData(uint8_t* data, uint64_t length, const SThumbnailDesc& d) {
  // Reversal comes before the XOR here and after it when unscrambling: reversing moves bytes onto
  // and off the XORed positions, so only the exact reverse order restores them.
  forEachPiece(data, length, d.tail, [&](uint8_t* p, uint64_t n) {
    reverseGroups(p, n, d.group);
    xorEvery(p, n, d.key, d.step);
  });
}

void unscrambleThumbnailData(uint8_t* data, uint64_t length, const SThumbnailDesc& d) {
  forEachPiece(data, length, d.tail, [&](uint8_t* p, uint64_t n) {
    xorEvery(p, n, d.key, d.step);
    reverseGroups(p, n, d.group);
  });
}

FileResult writeThumbnailChunk(CStream& stream, const SThumbnailDesc& desc, const uint8_t* pixels) {
  const int64_t start = stream.position();
  const FileResult code = guardedCode([&]() -> FileResult {
    if (desc.format != kThumbnailPlain && desc.format != kThumbnailScrambled) return kRcThumbFormat;
    const uint32_t bpp = pictureBytesPerPixel(desc.kind);
    if (bpp == 0) return kRcPictureKind;
    // Computed in 64 bits so width x height x bpp cannot wrap; 256 x 256 x 4 gives 262,144.
    const uint64_t raw = uint64_t{desc.width} * desc.height * bpp;
    if (raw == 0 || pixels == nullptr) return kRcNothing;
    if (raw > std::numeric_limits<uint32_t>::max()) return kRcTooLarge;
    std::vector<uint8_t> packed;
    const uint64_t p = compressToMemory(pixels, raw, packed);
    // A packed length of 0 is reported as a memory failure.
    if (p == 0) return kRcOutOfMemory;
    SThumbnailDesc d = desc;
    // The tail is forced to 0 so every packed byte is scrambled, whatever the caller's description
    // said.
    d.tail = 0;
    d.stored = uint32_t(p);
    d.raw = uint32_t(raw);
    if (d.format == kThumbnailPlain) d.group = d.key = d.step = 0;
    const uint64_t body = paddedTo4(p);
    std::vector<uint8_t> chunk(size_t(kThumbnailHeadBytes + body), 0);
    // With 1,001 packed bytes the body pads to 1,004 and the size field holds 40 + 1,004; the
    // vector starts zeroed, so the padding is zeros.
    storeChunkHead(chunk.data(), {kTagThumbnail, uint32_t(kDescRest + body)});
    storeThumbnailDesc(chunk.data() + kChunkHeadBytes, d);
    std::memcpy(chunk.data() + kThumbnailHeadBytes, packed.data(), size_t(p));
    // Only the p packed bytes are scrambled, never the padding, which matches the reader
    // unscrambling exactly the stored bytes.
    if (d.format == kThumbnailScrambled) scrambleThumbnailData(chunk.data() + kThumbnailHeadBytes, p, d);
    return stream.writeExact(chunk.data(), int64_t(chunk.size())) ? kRcOk : kRcShortWrite;
  });
  // Back to where the chunk began, as far as the stream can go: the failure
  // is answered either way.
  if (code != kRcOk) (void)stream.seek(start, SeekOrigin::Begin);
  return code;
}

FileResult readThumbnailChunk(CStream& stream, SThumbnailDesc& desc, std::vector<uint8_t>& pixels,
                           int64_t& chunkLength) {
  return guardedCode([&]() -> FileResult {
    const int64_t start = stream.position();
    uint8_t head[kThumbnailHeadBytes];
    if (!stream.readExact(head, kThumbnailHeadBytes)) return kRcShortRead;
    const SChunkHead chunk = parseChunkHead(head);
    if (chunk.tag != kTagThumbnail) return kRcWrongTag;
    desc = parseThumbnailDesc(head + kChunkHeadBytes);
    if (desc.format != kThumbnailPlain && desc.format != kThumbnailScrambled) return kRcThumbFormat;
    const uint32_t bpp = pictureBytesPerPixel(desc.kind);
    if (bpp == 0) return kRcPictureKind;
    const uint32_t side = maxSide(desc.kind);
    if (desc.width < 1 || desc.height < 1 || desc.width > side || desc.height > side) return kRcTooLarge;
    // Every count must agree before memory is taken.
    if (uint64_t{desc.raw} != uint64_t{desc.width} * desc.height * bpp || desc.stored < 1 ||
        desc.tail > desc.stored || uint64_t{desc.stored} + kDescRest > chunk.size)
      return kRcHeaderSize;
    // A picture its stored bytes could never unpack to is no picture of the
    // file: it is refused before its memory is taken and cleared.
    if (uint64_t{desc.raw} > largestExpansion(desc.stored)) return kRcHeaderSize;
    // Compared with what the stream still holds, so a huge stored count is refused before its
    // buffer is allocated.
    if (int64_t{desc.stored} > stream.remaining()) return kRcShortRead;
    std::vector<uint8_t> stored(desc.stored);
    if (!stream.readExact(stored.data(), desc.stored)) return kRcShortRead;
    // The end comes from the head's size field, not from stored, so padding after the packed data
    // is skipped.
    const int64_t end = start + kChunkHeadBytes + int64_t{chunk.size};
    if (end > stream.size() || stream.seek(end, SeekOrigin::Begin) != end) return kRcSeekFailed;
    // G, K, S and T come from the file's own description, so chunks written with any of these
    // settings unscramble the same way.
    if (desc.format == kThumbnailScrambled) unscrambleThumbnailData(stored.data(), stored.size(), desc);
    std::vector<uint8_t> picture(desc.raw);
    if (!expandExact(stored.data(), stored.size(), picture.data(), picture.size())) return kRcHeaderSize;
    // pixels and chunkLength change only on success, while desc has already been overwritten by
    // then.
    pixels = std::move(picture);
    chunkLength = end - start;
    return kRcOk;
  });
}

namespace {

// Reads a picture of one of two kinds into a plane of its size, copying the
// bytes in the plane's memory order.
template <class Plane>
[[nodiscard]] FileResult readPlane(CStream& stream, SThumbnailDesc& desc, Plane& picture, int64_t& chunkLength, uint32_t bpp) {
  return guardedCode([&]() -> FileResult {
    std::vector<uint8_t> pixels;
    if (const FileResult code = readThumbnailChunk(stream, desc, pixels, chunkLength); code != kRcOk) return code;
    // The chunk's kind must match the plane's pixel size, so a 1-byte nib image is refused for a
    // 4-byte plane.
    if (pictureBytesPerPixel(desc.kind) != bpp) return kRcPictureKind;
    if (!picture.Resize(int32_t(desc.width), int32_t(desc.height))) return kRcOutOfMemory;
    // Bits is the start of the plane's block whatever its row order.
    std::memcpy(picture.Bits, pixels.data(), size_t(std::min<int64_t>(picture.ByteSize(), int64_t(pixels.size()))));
    return kRcOk;
  });
}

}  // namespace

FileResult readThumbnail(CStream& stream, TMTC& picture) {
  SThumbnailDesc desc;
  int64_t length = 0;
  return readPlane(stream, desc, picture, length, 4);
}

FileResult readChannelThumbnail(CStream& stream, SThumbnailDesc& desc, TChannel& picture, int64_t& chunkLength) {
  return readPlane(stream, desc, picture, chunkLength, 1);
}

FileResult findThumbnail(CStream& stream, TMTC& picture) {
  return guardedCode([&]() -> FileResult {
    // The walk stops at the stream's end; finishing without a document thumbnail answers kRcOk and
    // leaves picture untouched.
    while (stream.position() < stream.size()) {
      const int64_t start = stream.position();
      SChunkHead head;
      if (readChunkHead(stream, head) != kRcOk) return kRcShortRead;
      if (head.tag == kTagThumbnail) {
        uint8_t desc[kThumbnailDescBytes];
        if (!stream.readExact(desc, kThumbnailDescBytes)) return kRcShortRead;
        if (parseThumbnailDesc(desc).kind == kPictureDocument) {
          // Going back to the chunk's start lets readThumbnail parse the head and description
          // again as a whole chunk.
          if (stream.seek(start, SeekOrigin::Begin) != start) return kRcSeekFailed;
          return readThumbnail(stream, picture);
        }
      }
      // Other chunks, and thumbnails of other kinds, are skipped by their size field from their
      // own start, so the description read above does not shift the next position.
      const int64_t next = start + kChunkHeadBytes + int64_t{head.size};
      if (next > stream.size()) return kRcChunkPastEnd;
      if (stream.seek(next, SeekOrigin::Begin) != next) return kRcSeekFailed;
    }
    return kRcOk;
  });
}

}  // namespace pg
