// BMP files of other programs through stb_image (Debian's libstb): 1-, 4-
// and 8-bit palettes, 16 and 32 bits with or without bit fields, 24 bits,
// OS/2 and Windows headers of every size, bottom-up or top-down. RLE4 and
// RLE8, which stb_image does not read, are unpacked here into 8-bit indices
// first.
//
// stb_image trusts its input more than we do: it takes the picture's memory
// from the header alone, reads zeros past the end of the data, insists on
// pixels right after the palette and accepts bit fields wider than it can
// shift. So the header is read and proven here first (size within the
// limit, a depth and compression that exist, masks of at most 8 bits, every
// pixel row present in the data), and stb_image is handed a canonical copy:
// a file header, a V4 header stating the masks, the palette as four-byte
// entries and the rows right after it. A 32-bit picture without an alpha
// mask then has its fourth byte read as alpha only when some pixel has a
// non-zero value there, as other programs show it; one whose header has
// room for masks (56 bytes and more) never, whatever masks it states (they
// belong to bit fields).
// Plain 24- and 32-bit pictures with the common 40-byte header take our own
// faster row copy; so does every uncompressed 1-, 4-, 8-, 24- and 32-bit
// picture read into tiles from its file, whose rows are read a band at a
// time rather than the file whole.
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

#include "core/bmp_file.h"
#include "core/byte_cursor.h"
#include "core/chunk_head.h"
#include "core/streams.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/picture_read.h"
#include "io/picture_rows.h"

namespace pg {
namespace {

constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiJpeg = 4;
constexpr uint32_t kBiPng = 5;
constexpr uint32_t kBiAlphaBitFields = 6;
constexpr uint32_t kOs2Huffman = 3;  // compression 3 and 4 of an OS/2 2.x header
constexpr uint32_t kOs2Rle24 = 4;
constexpr size_t kV4HeaderSize = 108;
// The pixels a picture's data may stand for, per byte of it there: RLE runs
// give up to 127.5 (the skips of the rare picture drawn mostly by skipping get
// some room), uncompressed rows 8 at most. Data that cannot stand for a fair
// part of the picture it claims (a header whose rows end at once) is refused
// as cut short before the picture is made, so it costs what it holds.
constexpr int64_t kPixelsPerDataByte = 512;

// What the header says, in the terms every header size shares.
struct SBmpHead {
  uint32_t headerSize = 0;
  int64_t width = 0, height = 0;  // height negative: rows top-down
  uint32_t bits = 0, compression = kBiRgb;
  uint32_t colours = 0;  // palette entries stated (0: as many as the depth has)
  int32_t xPelsPerMeter = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool hasMasks = false;
  size_t paletteAt = 0, paletteEntry = 4;  // where the palette starts and its entries' size
  size_t pixelsAt = 0;
};

// A mask stb_image can take: its set bits in one run of at most 8.
bool maskFits(uint32_t m) {
  if (m == 0) return true;
  while ((m & 1u) == 0) m >>= 1;
  return (m & (m + 1)) == 0 && m <= 0xFFu;
}

// Reads the file header and the info header of any size.
[[nodiscard]] FileResult readHead(const uint8_t* data, size_t size, SBmpHead& h, SPictureRead* read) {
  CByteCursor c = CByteCursor::reading(data, size);
  uint16_t magic = 0;
  uint32_t fileSize = 0, reserved = 0, offBits = 0, headerSize = 0;
  c.field(magic).field(fileSize).field(reserved).field(offBits).field(headerSize);
  if (!c.ok()) return size >= 2 && data[0] == 'B' && data[1] == 'M' ? kRcShortRead : kRcWrongTag;
  if (magic != kBmpMagic) return kRcWrongTag;
  h.headerSize = headerSize;
  const bool os2v1 = headerSize == 12;
  const bool os2v2 = headerSize == 16 || headerSize == 64;
  if (!os2v1 && !os2v2 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124)
    return kRcHeaderSize;
  if (os2v1) {
    uint16_t w = 0, hh = 0, planes = 0, bits = 0;
    c.field(w).field(hh).field(planes).field(bits);
    h.width = w, h.height = hh, h.bits = bits;  // the plane count is not looked at, as other programs do
    h.paletteEntry = 3;
  } else {
    int32_t w = 0, hh = 0;
    uint16_t planes = 0, bits = 0;
    c.field(w).field(hh).field(planes).field(bits);
    h.width = w, h.height = hh, h.bits = bits;  // the plane count is not looked at, as other programs do
    // The 16-byte OS/2 header ends here; the others go on as the 40-byte one.
    if (headerSize >= 40) {
      uint32_t sizeImage = 0, clrImportant = 0;
      int32_t yPels = 0;
      c.field(h.compression).field(sizeImage).field(h.xPelsPerMeter).field(yPels).field(h.colours).field(clrImportant);
    }
    if (headerSize >= 52 && !os2v2) {
      c.field(h.masks[0]).field(h.masks[1]).field(h.masks[2]);
      if (headerSize >= 56) c.field(h.masks[3]);
    }
  }
  if (!c.ok()) return kRcShortRead;
  h.paletteAt = kBmpFileHeaderSize + size_t{headerSize};
  if (os2v2) {
    // OS/2 2.x: compression 3 and 4 are Huffman and RLE24, which nothing reads.
    if (h.compression == kOs2Huffman || h.compression == kOs2Rle24) {
      noteReason(read, kResReasonStoredForm, h.compression == kOs2Huffman ? "OS/2 Huffman" : "OS/2 RLE24");
      return kRcVersion;
    }
  }
  const bool fields = !os2v2 && (h.compression == kBiBitFields || h.compression == kBiAlphaBitFields);
  if (fields && headerSize == 40) {
    // The masks follow a 40-byte header.
    CByteCursor m = CByteCursor::reading(data, size);
    m.at(h.paletteAt).field(h.masks[0]).field(h.masks[1]).field(h.masks[2]);
    h.paletteAt += 12;
    if (h.compression == kBiAlphaBitFields) {
      m.field(h.masks[3]);
      h.paletteAt += 4;
    }
    if (!m.ok()) return kRcShortRead;
  }
  h.hasMasks = fields;
  if (!fields && h.headerSize >= 52 && !os2v2) {
    // Without bit fields the colour masks are the depth's own and the
    // header's masks (56 bytes and more) count for nothing, its alpha mask
    // included: a 32-bit picture's fourth byte is padding, opaque.
    h.masks[0] = h.masks[1] = h.masks[2] = h.masks[3] = 0;
    if (h.compression == kBiRgb && h.bits == 32 && headerSize >= 56) {
      h.hasMasks = true;
      h.masks[0] = 0x00FF0000u, h.masks[1] = 0x0000FF00u, h.masks[2] = 0x000000FFu;
    }
  }
  h.pixelsAt = offBits;
  return kRcOk;
}

int64_t rowBytes(int64_t width, uint32_t bits) { return ((width * bits + 31) / 32) * 4; }

// The words a refusal names a form it does not read by: a compression value
// no BMP defines by its number, a depth the compression does not go with by
// both ("24-bit RLE8").
std::string unreadForm(const SBmpHead& h) {
  static constexpr const char* kNames[] = {"", "RLE8", "RLE4", "bit fields", "JPEG", "PNG", "alpha bit fields"};
  const bool os2v2 = h.headerSize == 16 || h.headerSize == 64;  // its values stop at 4 (RLE24)
  if (h.compression >= (os2v2 ? 5u : std::size(kNames)))
    return "compression " + std::to_string(h.compression);
  const std::string depth = std::to_string(h.bits) + "-bit";
  return h.compression == kBiRgb ? depth : depth + " " + kNames[h.compression];
}

// What walking RLE data gave.
enum class RleWalk : uint8_t { Done, BadData, Stopped };

// Walks RLE8 or RLE4 data, bottom row first as stored, handing each pixel
// inside the picture to put(x, stored row, index), which answers false to
// stop. BadData when the data runs past its end; cut tells data that ended
// before its last row without the mark that ends a picture early (a file cut
// short). Pixels the data skips are never handed over.
template <typename Put>
[[nodiscard]] RleWalk walkRle(const uint8_t* in, size_t n, bool four, int64_t w, int64_t h, bool& cut, Put&& put) {
  cut = false;
  int64_t x = 0, y = 0;
  size_t i = 0;
  bool stopped = false;
  const auto draw = [&](uint8_t index) {
    if (x < w && y < h && !stopped) stopped = !put(x, y, index);
    ++x;
  };
  while (i < n && y < h && !stopped) {
    if (i + 2 > n) return RleWalk::BadData;
    const uint8_t count = in[i], value = in[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) draw(four ? ((k & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of picture
      return RleWalk::Done;
    } else if (value == 2) {  // delta
      if (i + 2 > n) return RleWalk::BadData;
      x += in[i], y += in[i + 1];
      i += 2;
    } else {  // a literal run, padded to a whole number of 16-bit words
      const size_t bytes = four ? (size_t{value} + 1) / 2 : value;
      if (bytes > n - i) return RleWalk::BadData;
      for (int k = 0; k < value; ++k) draw(four ? ((k & 1) ? in[i + k / 2] & 15 : in[i + k / 2] >> 4) : in[i + k]);
      i += (bytes + 1) & ~size_t{1};
    }
  }
  if (stopped) return RleWalk::Stopped;
  // Data that ends without its end mark keeps what it drew.
  cut = y < h;
  return RleWalk::Done;
}

// Unpacks RLE rows into one index byte a pixel, bottom row first as stored;
// pixels the data skips keep index 0.
[[nodiscard]] bool unpackRle(const uint8_t* in, size_t n, bool four, int64_t w, int64_t h, std::vector<uint8_t>& out,
                             bool& cut) {
  out.assign(static_cast<size_t>(w * h), 0);
  return walkRle(in, n, four, w, h, cut, [&](int64_t x, int64_t y, uint8_t index) {
           out[static_cast<size_t>(y * w + x)] = index;
           return true;
         }) == RleWalk::Done;
}

// RLE drawn through the palette (B, G, R of each entry, opaque; entry 0 where
// the data skips) straight into the read's bands: a band goes as soon as the
// data moves above it, so the picture costs two bands whatever its size (the
// taker may still read one while the next is drawn into the other).
[[nodiscard]] FileResult rleToBands(const uint8_t* in, size_t n, bool four, int32_t w, int32_t h,
                                    const uint32_t (&colours)[256], SPictureRead& read, bool& cut) {
  TMTC planes[2];
  for (TMTC& plane : planes)
    if (!plane.Resize(w, std::min(kPictureBandRows, h)) || !isPlaneReady(&plane)) return kRcOutOfMemory;
  // The taker is done with the planes before they go, however this ends.
  struct SSettle {
    IPictureBands& bands;
    ~SSettle() { bands.settle(); }
  } settle{*read.bands};
  if (!read.bands->start(w, h)) return kRcOutOfMemory;
  read.banded = true;
  int32_t held = (h - 1) / kPictureBandRows;  // the band being drawn; those above it are to come
  const auto bandOf = [&](int32_t index) -> TMTC& { return planes[index % 2]; };
  const auto clear = [&](TMTC& band) {
    for (int32_t r = 0; r < band.Height; ++r) std::fill_n(band.pixelAt(0, r), w, colours[0]);
  };
  const auto handOver = [&] {
    const int32_t first = held * kPictureBandRows;
    const bool taken = read.bands->take(bandOf(held), first, std::min(kPictureBandRows, h - first));
    --held;
    // The other plane: the taker was done with it before this take answered.
    if (held >= 0) clear(bandOf(held));
    return taken;
  };
  clear(bandOf(held));
  const RleWalk walk = walkRle(in, n, four, w, h, cut, [&](int64_t x, int64_t stored, uint8_t index) {
    const auto y = static_cast<int32_t>(h - 1 - stored);
    while (y / kPictureBandRows < held)
      if (!handOver()) return false;
    bandOf(held).pixelAt(static_cast<int32_t>(x), y % kPictureBandRows)[0] = colours[index];
    return true;
  });
  if (walk == RleWalk::BadData) return kRcShortRead;
  if (walk == RleWalk::Stopped) return kRcOutOfMemory;
  while (held >= 0)
    if (!handOver()) return kRcOutOfMemory;
  return kRcOk;
}

// The canonical file stb_image reads: V4 header, four-byte palette, rows.
std::vector<uint8_t> canonicalFile(const SBmpHead& h, uint32_t bits, uint32_t compression, const uint8_t* palette,
                                   size_t paletteEntries, size_t paletteEntry, const uint8_t* rows, size_t rowsSize) {
  const size_t offset = kBmpFileHeaderSize + kV4HeaderSize + 4 * paletteEntries;
  std::vector<uint8_t> b(offset + rowsSize, 0);
  uint16_t magic = kBmpMagic, planes = 1, depth = static_cast<uint16_t>(bits);
  auto fileSize = static_cast<uint32_t>(std::min<size_t>(b.size(), UINT32_MAX));
  auto pixelsAt = static_cast<uint32_t>(offset), headerSize = static_cast<uint32_t>(kV4HeaderSize), form = compression;
  auto width = static_cast<int32_t>(h.width), height = static_cast<int32_t>(h.height);
  uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  CByteCursor c = CByteCursor::writing(b.data(), kBmpFileHeaderSize + kV4HeaderSize);
  c.field(magic).field(fileSize).zeros(4).field(pixelsAt).field(headerSize).field(width).field(height);
  c.field(planes).field(depth).field(form).zeros(20).field(masks[0]).field(masks[1]).field(masks[2]).field(masks[3]);
  for (size_t e = 0; e < paletteEntries; ++e)
    for (size_t k = 0; k < 3; ++k) b[kBmpFileHeaderSize + kV4HeaderSize + 4 * e + k] = palette[e * paletteEntry + k];
  if (rowsSize > 0) std::memcpy(b.data() + offset, rows, rowsSize);
  return b;
}

// Where a mask of one whole byte lies in a 32-bit pixel (0..3); -1 for no
// mask, 4 for any other mask.
int maskByte(uint32_t m) {
  if (m == 0) return -1;
  for (int k = 0; k < 4; ++k)
    if (m == 0xFFu << (8 * k)) return k;
  return 4;
}

// The stored rows of an uncompressed picture, from the file's bytes in
// memory or from the file itself a band of rows at a time (so a large
// picture read into tiles never holds its file's size). Rows are asked for
// in the picture's order; a row the data does not hold whole is null.
class CStoredRows {
 public:
  CStoredRows(const uint8_t* pixels, const CStream* file, int64_t pixelsAt, int64_t available, int64_t stride,
              int64_t rows, bool topDown)
      : pixels_(pixels), file_(file), pixelsAt_(pixelsAt), available_(available), stride_(stride), rows_(rows),
        topDown_(topDown) {}
  // The stored bytes of picture row y; null past the data, or when the file
  // cannot be read there (fault set).
  const uint8_t* row(int64_t y) {
    const int64_t stored = topDown_ ? y : rows_ - 1 - y;
    if ((stored + 1) * stride_ > available_) return nullptr;
    if (file_ == nullptr) return pixels_ + stored * stride_;
    if (stored < first_ || stored >= first_ + count_) {
      // The band of rows to come: those after this one in the picture's order.
      const int64_t whole = available_ / stride_;
      const int64_t first = topDown_ ? stored : std::max<int64_t>(0, stored - (kPictureBandRows - 1));
      const int64_t count = std::min<int64_t>(kPictureBandRows, (topDown_ ? whole : stored + 1) - first);
      try {
        band_.resize(static_cast<size_t>(count * stride_));
      } catch (const std::bad_alloc&) {
        fault = kRcOutOfMemory;
        return nullptr;
      }
      if (!file_->readAt(pixelsAt_ + first * stride_, band_.data(), count * stride_)) {
        fault = kRcShortRead;
        return nullptr;
      }
      first_ = first, count_ = count;
    }
    return band_.data() + (stored - first_) * stride_;
  }
  // Whether the data holds every row.
  bool whole() const { return stride_ * rows_ <= available_; }
  FileResult fault = kRcOk;

 private:
  const uint8_t* pixels_;
  const CStream* file_;
  int64_t pixelsAt_, available_, stride_, rows_;
  bool topDown_;
  std::vector<uint8_t> band_;  // a file's band of rows as stored
  int64_t first_ = 0, count_ = 0;
};

// The colours of a palette (B, G, R of each entry, opaque; black past its
// entries), as RLE and palette rows draw them.
void paletteColours(const uint8_t* palette, size_t entries, size_t entrySize, uint32_t (&colours)[256]) {
  for (size_t e = 0; e < 256; ++e) {
    const uint8_t* p = e < entries ? palette + e * entrySize : nullptr;
    colours[e] = 0xFF000000u | (p != nullptr ? uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 : 0u);
  }
}

// The plain 24- and 32-bit rows most programs write, 32 bits of whole-byte
// fields (the toolkit's picture) and the 1-, 4- and 8-bit palette rows,
// copied straight from the stored rows into the plane or the read's bands.
// Only the rows and columns kept are read, so a picture past the limit (a
// clipboard picture cut to it) costs the part kept whatever its size. A
// 32-bit picture whose kept fourth bytes are all zero is opaque unless the
// read keeps alpha as stored. Rows the data does not hold are transparent
// and the read is cut short (a damaged file's recovered copy). False: a form
// this copy does not take (rc untouched).
bool copyTakes(const SBmpHead& h, int (&at)[4]) {
  at[0] = 0, at[1] = 1, at[2] = 2, at[3] = 3;  // the bytes of blue, green, red and alpha in a stored pixel
  if (h.hasMasks) {
    if (h.bits != 32) return false;
    at[0] = maskByte(h.masks[2]), at[1] = maskByte(h.masks[1]), at[2] = maskByte(h.masks[0]), at[3] = maskByte(h.masks[3]);
    return at[0] >= 0 && at[1] >= 0 && at[2] >= 0 && at[0] <= 3 && at[1] <= 3 && at[2] <= 3 && at[3] <= 3;
  }
  if (h.compression != kBiRgb) return false;
  if (h.bits == 24 || h.bits <= 8) at[3] = -1;
  return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24 || h.bits == 32;
}

[[nodiscard]] FileResult copyRows(const SBmpHead& h, const int (&at)[4], const uint32_t (&colours)[256],
                                  CStoredRows& stored, TMTC& out, SPictureRead* read) {
  const int64_t w = h.width, rows = h.height < 0 ? -h.height : h.height;
  const int32_t keptW = clampedWidth(w), keptH = clampedHeight(rows);
  const size_t step = h.bits / 8;
  const int index = h.bits <= 8 ? static_cast<int>(h.bits) : 0;
  if (read == nullptr && !stored.whole()) return kRcShortRead;
  bool alphaUsed = at[3] >= 0 && read != nullptr && read->bmpAlphaAsStored;
  for (int32_t y = 0; y < keptH && at[3] >= 0 && !alphaUsed; ++y) {
    const uint8_t* src = stored.row(y);
    if (src == nullptr) break;
    src += at[3];
    for (int32_t x = 0; x < keptW && !alphaUsed; ++x, src += step) alphaUsed = *src != 0;
  }
  if (stored.fault != kRcOk) return stored.fault;
  CPictureRows target(out, read);
  if (!target.start(keptW, keptH)) return kRcOutOfMemory;
  bool cut = false;
  for (int32_t y = 0; y < keptH; ++y) {
    const uint8_t* src = stored.row(y);
    uint8_t* dst = target.row(y);
    if (src == nullptr) {
      if (stored.fault != kRcOk) return stored.fault;
      std::memset(dst, 0, size_t(keptW) * 4);
      cut = true;
    } else if (index != 0) {
      const unsigned perByte = 8u / unsigned(index), mask = (1u << index) - 1;
      for (int32_t x = 0; x < keptW; ++x, dst += 4) {
        const unsigned shift = 8u - unsigned(index) * (1u + unsigned(x) % perByte);
        const uint32_t c = colours[(src[unsigned(x) / perByte] >> shift) & mask];
        std::memcpy(dst, &c, 4);
      }
    } else {
      for (int32_t x = 0; x < keptW; ++x, src += step, dst += 4) {
        dst[0] = src[at[0]], dst[1] = src[at[1]], dst[2] = src[at[2]];
        dst[3] = alphaUsed ? src[at[3]] : 255;
      }
    }
    if (!target.rowDone(y)) return kRcOutOfMemory;
    if (!readGoesOn(read, y + 1, keptH)) return kRcNothing;
  }
  // A caller that takes no notes is told the file was cut short, as before.
  if (cut && read == nullptr) return kRcShortRead;
  if (cut) read->cutShort = true;
  return kRcOk;
}

int32_t headDpi(const SBmpHead& h) {
  if (h.headerSize < 40 || h.xPelsPerMeter <= 0) return 0;
  SBmpInfoHeader info;
  info.biSize = 40;
  info.biXPelsPerMeter = h.xPelsPerMeter;
  return bmpInfoDpi(info);
}

struct StbFree {
  void operator()(unsigned char* p) const { stbi_image_free(p); }
};

// A BMP from its bytes (data holding size of them). With a file, data is the
// file's start (fileSize bytes in all) and its rows are read from the file
// a band at a time; a form only a whole read takes answers nothing.
[[nodiscard]] std::optional<FileResult> decodeBmpFrom(const uint8_t* data, size_t size, const CStream* file,
                                                      size_t fileSize, TMTC& out, int32_t& dpi, SPictureRead* read) {
  dpi = 0;
  SBmpHead h;
  if (const FileResult rc = readHead(data, size, h, read); rc != kRcOk) return rc;
  if (h.width < 1 || h.height == 0 || h.height == INT32_MIN) {
    noteReason(read, kResReasonBadSize);
    return kRcHeaderSize;
  }
  const int64_t w = h.width, rows = h.height < 0 ? -h.height : h.height;
  if (!pictureSizeAccepted(w, rows, read)) return kRcTooLarge;
  if (h.compression == kBiJpeg || h.compression == kBiPng) {
    noteReason(read, kResReasonStoredForm, h.compression == kBiJpeg ? "JPEG in BMP" : "PNG in BMP");
    return kRcVersion;
  }
  const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
  const bool known = (h.compression == kBiRgb && (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 ||
                                                  h.bits == 24 || h.bits == 32)) ||
                     (h.compression == kBiRle8 && h.bits == 8) || (h.compression == kBiRle4 && h.bits == 4) ||
                     (h.hasMasks && (h.bits == 16 || h.bits == 32));
  if (!known) {
    noteReason(read, kResReasonStoredForm, unreadForm(h));
    return kRcVersion;
  }
  if (h.hasMasks) {
    for (uint32_t m : h.masks)
      if (!maskFits(m)) {
        noteReason(read, kResReasonStoredForm, "bit fields");
        return kRcVersion;
      }
    if (h.masks[0] == 0 || h.masks[1] == 0 || h.masks[2] == 0) return kRcHeaderSize;
  }
  // The palette: the entries stated, or all the depth has; at most 256.
  size_t entries = 0;
  if (h.bits <= 8) {
    const size_t full = size_t{1} << h.bits;
    entries = h.colours == 0 ? full : std::min<size_t>(h.colours, 256);
    // A palette cut short by the pixel offset keeps the entries before it.
    if (h.pixelsAt > h.paletteAt) entries = std::min(entries, (h.pixelsAt - h.paletteAt) / h.paletteEntry);
    if (entries == 0) entries = full;
    if (h.paletteAt > size || entries * h.paletteEntry > size - h.paletteAt)
      return file != nullptr && fileSize > size ? std::nullopt : std::optional<FileResult>(kRcShortRead);
  }
  const size_t paletteEnd = h.paletteAt + entries * h.paletteEntry;
  // Pixels at the stated offset; an offset inside the headers means "right after them".
  const size_t pixelsAt = h.pixelsAt < paletteEnd ? paletteEnd : h.pixelsAt;
  const size_t total = file != nullptr ? fileSize : size;
  if (pixelsAt > total) return kRcShortRead;
  const size_t available = total - pixelsAt;
  if (w * rows > kPixelsPerDataByte * static_cast<int64_t>(available)) return kRcShortRead;

  // The plain 24- and 32-bit pictures most programs write take our own row
  // copy, five times faster than stb_image's byte-by-byte reading; so do a
  // picture past the limit, one whose rows end early and one read from its
  // file, in the forms the copy takes.
  int at[4] = {};
  const int64_t stride = rowBytes(w, h.bits);
  const bool whole = stride * rows <= static_cast<int64_t>(available);
  if (((h.headerSize == 40 && h.compression == kBiRgb) || w > kMaxImageWidth || rows > kMaxImageHeight || !whole ||
       file != nullptr) &&
      copyTakes(h, at)) {
    uint32_t colours[256] = {};
    if (h.bits <= 8) paletteColours(data + h.paletteAt, entries, h.paletteEntry, colours);
    CStoredRows stored(file != nullptr ? nullptr : data + pixelsAt, file, static_cast<int64_t>(pixelsAt),
                       static_cast<int64_t>(available), stride, rows, h.height < 0);
    const FileResult rc = copyRows(h, at, colours, stored, out, read);
    if (rc != kRcOk) out.FreeData();
    dpi = rc == kRcOk ? headDpi(h) : 0;
    return rc;
  }
  if (file != nullptr) return std::nullopt;
  std::vector<uint8_t> canonical;
  if (rle) {
    bool cut = false;
    if (read != nullptr && read->bands != nullptr && w <= kMaxImageWidth && rows <= kMaxImageHeight) {
      uint32_t colours[256] = {};
      paletteColours(data + h.paletteAt, entries, h.paletteEntry, colours);
      const FileResult rc = rleToBands(data + pixelsAt, available, h.compression == kBiRle4, static_cast<int32_t>(w),
                                       static_cast<int32_t>(rows), colours, *read, cut);
      read->cutShort = rc == kRcOk && cut;
      dpi = rc == kRcOk ? headDpi(h) : 0;
      return rc;
    }
    std::vector<uint8_t> indices;
    if (!unpackRle(data + pixelsAt, available, h.compression == kBiRle4, w, rows, indices, cut)) return kRcShortRead;
    if (read != nullptr) read->cutShort = cut;
    // Rows of one index byte each, padded to four bytes, bottom row first as stored.
    const int64_t stride = rowBytes(w, 8);
    std::vector<uint8_t> padded(static_cast<size_t>(stride * rows), 0);
    for (int64_t y = 0; y < rows; ++y)
      std::memcpy(padded.data() + y * stride, indices.data() + y * w, static_cast<size_t>(w));
    // RLE pictures are stored bottom-up; a 256-entry palette covers every index.
    std::vector<uint8_t> palette(256 * h.paletteEntry, 0);
    std::memcpy(palette.data(), data + h.paletteAt, entries * h.paletteEntry);
    SBmpHead up = h;
    up.height = rows;
    canonical = canonicalFile(up, 8, kBiRgb, palette.data(), 256, h.paletteEntry, padded.data(), padded.size());
  } else {
    if (read != nullptr && read->bmpAlphaAsStored && h.bits == 32 && !h.hasMasks) {
      h.hasMasks = true;
      h.masks[0] = 0x00FF0000u, h.masks[1] = 0x0000FF00u, h.masks[2] = 0x000000FFu, h.masks[3] = 0xFF000000u;
    }
    const int64_t need = rowBytes(w, h.bits) * rows;
    if (need > static_cast<int64_t>(available)) return kRcShortRead;
    canonical = canonicalFile(h, h.bits, h.hasMasks ? kBiBitFields : kBiRgb, data + h.paletteAt, entries,
                              h.paletteEntry, data + pixelsAt, static_cast<size_t>(need));
  }
  const int length = static_cast<int>(std::min<size_t>(canonical.size(), INT32_MAX));
  if (canonical.size() > static_cast<size_t>(length)) return kRcTooLarge;
  int iw = 0, ih = 0, comp = 0;
  // (stb_image tells a top-down picture's height as it is stored, negative.)
  if (stbi_info_from_memory(canonical.data(), length, &iw, &ih, &comp) == 0 || iw != w || std::abs(int64_t{ih}) != rows)
    return kRcHeaderSize;
  std::unique_ptr<unsigned char, StbFree> pixels(stbi_load_from_memory(canonical.data(), length, &iw, &ih, &comp, 4));
  if (!pixels) return kRcOutOfMemory;
  canonical = {};
  if (!out.Resize(clampedWidth(w), clampedHeight(rows)) || !isPlaneReady(&out)) return kRcOutOfMemory;
  for (int32_t y = 0; y < out.Height; ++y) {
    const unsigned char* src = pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    uint8_t* dst = out.PixelAddress(0, y);
    for (int32_t x = 0; x < out.Width; ++x, src += 4, dst += 4) {
      dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = src[3];
    }
  }
  dpi = headDpi(h);
  return kRcOk;
}

}  // namespace

FileResult decodeBmp(const uint8_t* data, size_t size, TMTC& out, int32_t& dpi, SPictureRead* read) {
  return *decodeBmpFrom(data, size, nullptr, size, out, dpi, read);
}

std::optional<FileResult> readBmpByRows(const CStream& file, TMTC& out, int32_t& dpi, SPictureRead* read) {
  dpi = 0;
  const int64_t size = file.size();
  if (size < 0) return std::nullopt;
  // The headers and the palette lie in the file's first bytes.
  std::vector<uint8_t> start(static_cast<size_t>(std::min<int64_t>(size, kBmpStartBytes)));
  if (!file.readAt(0, start.data(), static_cast<int64_t>(start.size()))) return kRcShortRead;
  return decodeBmpFrom(start.data(), start.size(), &file, static_cast<size_t>(size), out, dpi, read);
}

}  // namespace pg
