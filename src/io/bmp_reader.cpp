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
// room for an alpha mask (56 bytes and more) only where that mask is set.
// Plain 24- and 32-bit pictures with the common 40-byte header take our own
// faster row copy.
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/bmp_file.h"
#include "core/byte_cursor.h"
#include "core/chunk_head.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/picture_read.h"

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
// The pixels RLE data may stand for, per byte of it: runs give up to 127.5;
// the skips of the rare picture drawn mostly by skipping get some room.
constexpr int64_t kRlePixelsPerByte = 512;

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
    // Without bit fields the colour masks are the depth's own. A 32-bit
    // picture's fourth byte is alpha only where the header's alpha mask
    // (56 bytes and more) says so: elsewhere it is padding, opaque.
    const uint32_t alpha = h.masks[3];
    h.masks[0] = h.masks[1] = h.masks[2] = h.masks[3] = 0;
    if (h.compression == kBiRgb && h.bits == 32 && headerSize >= 56) {
      h.hasMasks = true;
      h.masks[0] = 0x00FF0000u, h.masks[1] = 0x0000FF00u, h.masks[2] = 0x000000FFu;
      h.masks[3] = (alpha & 0x00FFFFFFu) == 0 && maskFits(alpha) ? alpha : 0;
    }
  }
  h.pixelsAt = offBits;
  return kRcOk;
}

int64_t rowBytes(int64_t width, uint32_t bits) { return ((width * bits + 31) / 32) * 4; }

// Unpacks RLE8 or RLE4 rows into one index byte a pixel, bottom row first as
// stored; pixels the data skips keep index 0. False when the data runs past
// its end or writes outside the picture.
[[nodiscard]] bool unpackRle(const uint8_t* in, size_t n, bool four, int64_t w, int64_t h, std::vector<uint8_t>& out) {
  out.assign(static_cast<size_t>(w * h), 0);
  int64_t x = 0, y = 0;
  size_t i = 0;
  const auto put = [&](uint8_t index) {
    if (x < w && y < h) out[static_cast<size_t>(y * w + x)] = index;
    ++x;
  };
  while (i < n && y < h) {
    if (i + 2 > n) return false;
    const uint8_t count = in[i], value = in[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // delta
      if (i + 2 > n) return false;
      x += in[i], y += in[i + 1];
      i += 2;
    } else {  // a literal run, padded to a whole number of 16-bit words
      const size_t bytes = four ? (size_t{value} + 1) / 2 : value;
      if (bytes > n - i) return false;
      for (int k = 0; k < value; ++k) put(four ? ((k & 1) ? in[i + k / 2] & 15 : in[i + k / 2] >> 4) : in[i + k]);
      i += (bytes + 1) & ~size_t{1};
    }
  }
  return true;  // data that ends without its end mark keeps what it drew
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

// A fourth byte that is zero everywhere is no alpha: the picture is opaque.
void makeOpaqueWhereAlphaUnused(TMTC& out) {
  for (int32_t y = 0; y < out.Height; ++y)
    for (int32_t x = 0; x < out.Width; ++x)
      if ((out.getPixel(x, y) >> 24) != 0) return;
  for (int32_t y = 0; y < out.Height; ++y)
    for (int32_t x = 0; x < out.Width; ++x) *out.pixelAt(x, y) |= 0xFF000000u;
}

struct StbFree {
  void operator()(unsigned char* p) const { stbi_image_free(p); }
};

}  // namespace

FileResult decodeBmp(const uint8_t* data, size_t size, TMTC& out, int32_t& dpi, SPictureRead* read) {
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
    noteReason(read, kResReasonStoredForm, std::to_string(h.bits) + "-bit");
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
    if (h.paletteAt > size || entries * h.paletteEntry > size - h.paletteAt) return kRcShortRead;
  }
  const size_t paletteEnd = h.paletteAt + entries * h.paletteEntry;
  // Pixels at the stated offset; an offset inside the headers means "right after them".
  const size_t pixelsAt = h.pixelsAt < paletteEnd ? paletteEnd : h.pixelsAt;
  if (pixelsAt > size) return kRcShortRead;
  const size_t available = size - pixelsAt;

  // The plain 24- and 32-bit pictures most programs write take our own row
  // copy, five times faster than stb_image's byte-by-byte reading.
  if (h.headerSize == 40 && h.compression == kBiRgb && (h.bits == 24 || h.bits == 32) && w <= kMaxImageWidth &&
      rows <= kMaxImageHeight) {
    if (rowBytes(w, h.bits) * rows > static_cast<int64_t>(available)) return kRcShortRead;
    if (!readBmpFromMemory(out, data, static_cast<int64_t>(size), &dpi)) return kRcHeaderSize;
    if (h.bits == 32 && !(read != nullptr && read->bmpAlphaAsStored)) makeOpaqueWhereAlphaUnused(out);
    return kRcOk;
  }
  std::vector<uint8_t> canonical;
  if (rle) {
    // A run of two bytes draws at most 255 pixels; data that cannot draw a
    // fair part of the picture claims a size it does not have.
    if (w * rows > int64_t{kRlePixelsPerByte} * static_cast<int64_t>(available)) return kRcShortRead;
    std::vector<uint8_t> indices;
    if (!unpackRle(data + pixelsAt, available, h.compression == kBiRle4, w, rows, indices)) return kRcShortRead;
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
  if (h.headerSize >= 40 && h.xPelsPerMeter > 0) {
    SBmpInfoHeader info;
    info.biSize = 40;
    info.biXPelsPerMeter = h.xPelsPerMeter;
    dpi = bmpInfoDpi(info);
  }
  return kRcOk;
}

}  // namespace pg
