// PNG through libpng. libpng reports errors by longjmp, so the functions that
// call it keep no object with a destructor between setjmp and the calls; the
// caller owns every buffer.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/chunk_head.h"
#include "core/limits.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/picture_rows.h"

namespace pg {
namespace {

struct SPngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
  // Rows libpng still has to decode (every pass of an interlaced image).
  uint64_t rowsLeft = 0;
  // The data ended before libpng had what it asked for.
  bool cut = false;
};

// Why libpng stopped, from its message: the data cut short, a checksum that
// does not match, a size past its limits, or anything else (damaged data).
enum class PngFault : uint8_t { None, Cut, Checksum, TooLarge, Damaged };
struct SPngErrors {
  PngFault fault = PngFault::None;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<SPngSource*>(png_get_io_ptr(png));
  // Once every row is decoded, libpng would inflate whatever compressed data
  // follows to its end: a short file could keep it busy for seconds. Nothing
  // past the last row is read.
  if (src->rowsLeft == 0) png_error(png, "rows complete");
  if (count > src->size - src->pos) {
    src->cut = true;
    png_error(png, "truncated");
  }
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

void quietWarning(png_structp, png_const_charp) {}
// Errors end the read or write through the jump set by its caller, without a
// message; a reader's error keeps what kind of fault it was.
[[noreturn]] void quietError(png_structp png, png_const_charp message) {
  if (auto* errors = static_cast<SPngErrors*>(png_get_error_ptr(png)); errors != nullptr && message != nullptr &&
                                                                        errors->fault == PngFault::None) {
    const std::string_view m(message);
    if (m.find("CRC") != std::string_view::npos)
      errors->fault = PngFault::Checksum;
    else if (m.find("exceeds") != std::string_view::npos || m.find("too large") != std::string_view::npos)
      errors->fault = PngFault::TooLarge;
    else
      errors->fault = PngFault::Damaged;
  }
  png_longjmp(png, 1);
}

struct SPngHeader {
  SPictureRead* read = nullptr;
  png_uint_32 width = 0, height = 0;
  int32_t dpi = 0;
  int passes = 1;
  // In: the passes are gathered in the picture's own form (see
  // SCompactForm) rather than as B, G, R, A.
  bool compact = false;
};

// Reads the header and sets the transforms to 8-bit B, G, R, A. Answers a code.
[[nodiscard]] FileResult readHeader(png_structp png, png_infop info, SPngHeader& head) {
  if (setjmp(png_jmpbuf(png))) return kRcShortRead;
  png_read_info(png, info);
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &head.width, &head.height, &depth, &colour, &interlace, nullptr, nullptr);
  png_uint_32 xppu = 0, yppu = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xppu, &yppu, &unit) != 0 && unit == PNG_RESOLUTION_METER)
    head.dpi = static_cast<int32_t>(static_cast<double>(xppu) * 2.54 / 100.0 + 0.41);
  if (!pictureSizeAccepted(head.width, head.height, head.read)) return kRcTooLarge;
  if (head.compact) {
    // Only what must come before the passes are combined: 16-bit samples are
    // compared with their transparent value whole, then cut to 8 bits.
    if (depth == 16) {
      if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
      png_set_strip_16(png);
    }
    head.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return kRcOk;
  }
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  head.passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(head.width) * 4) return kRcVersion;
  return kRcOk;
}

// Counts the rows as libpng decodes them (it calls this for each row, before
// the row is stored).
void countRow(png_structp png, png_row_infop, png_bytep) {
  auto* src = static_cast<SPngSource*>(png_get_io_ptr(png));
  if (src->rowsLeft > 0) --src->rowsLeft;
}

// The rows libpng decodes for an image: its height, or the rows of every
// non-empty pass of an interlaced one.
uint64_t decodedRows(png_uint_32 width, png_uint_32 height, bool interlaced) {
  if (!interlaced) return height;
  uint64_t rows = 0;
  for (int pass = 0; pass < 7; ++pass)
    if (PNG_PASS_COLS(width, pass) > 0) rows += PNG_PASS_ROWS(height, pass);
  return rows;
}

// The rows a picture starts with; it grows as its rows arrive.
constexpr int32_t kFirstRows = 64;

// The plane made at least `rows` rows high, doubling its height on the way
// so that growing costs little; never past `height`.
[[nodiscard]] bool planeHolds(TMTC& out, int32_t rows, int32_t height) {
  if (rows <= out.Height) return true;
  return out.growRows(std::min(height, std::max(rows, 2 * out.Height)));
}

// One row from libpng into the row's pixels: 0 read, 1 the data ended
// after the last row (libpng's clean-up only), 2 the data failed.
[[nodiscard]] int readOneRow(png_structp png, png_bytep row) {
  const auto* src = static_cast<const SPngSource*>(png_get_io_ptr(png));
  // A read refused after the last row ends libpng's clean-up, not the image.
  if (setjmp(png_jmpbuf(png))) return src->rowsLeft == 0 ? 1 : 2;
  png_read_row(png, row, nullptr);
  return 0;
}

// Reads the rows pass by pass into the plane, which is made as the first
// pass's rows arrive: the header alone never buys the whole picture, only
// rows the data really decodes do.
[[nodiscard]] FileResult readRows(png_structp png, TMTC& out, png_uint_32 width, png_uint_32 height, int passes,
                                  const SPictureRead* read) {
  const auto h = static_cast<int32_t>(height);
  if (!out.Resize(static_cast<int32_t>(width), std::min(h, kFirstRows)) || !isPlaneReady(&out)) return kRcOutOfMemory;
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < h; ++y) {
      if (!planeHolds(out, y + 1, h)) return kRcOutOfMemory;
      const int state = readOneRow(png, out.PixelAddress(0, y));
      if (state == 2) return kRcShortRead;
      if (state == 1) return out.Height == h ? kRcOk : kRcShortRead;
      if (!readGoesOn(read, int64_t{pass} * h + y + 1, int64_t{passes} * h)) return kRcNothing;
    }
  }
  return kRcOk;
}

// The rows of a picture that is not interlaced, in order, to the read's
// bands: the band is all the memory the picture takes here.
[[nodiscard]] FileResult readRowsToBands(png_structp png, CPictureRows& target, png_uint_32 width,
                                         png_uint_32 height, const SPictureRead* read) {
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  if (!target.start(w, h)) return kRcOutOfMemory;
  for (int32_t y = 0; y < h; ++y) {
    const int state = readOneRow(png, target.row(y));
    if (state == 2) return kRcShortRead;
    if (!target.rowDone(y)) return kRcOutOfMemory;
    if (state == 1) return y + 1 == h ? kRcOk : kRcShortRead;
    if (!readGoesOn(read, y + 1, h)) return kRcNothing;
  }
  return kRcOk;
}

// An interlaced picture is whole only after its last pass, so its passes are
// gathered first; gathered in the picture's own form (palette indices, grey
// of 1 to 8 bits, 8-bit samples), a picture of few bits a pixel costs those
// bits, not four bytes a pixel, and a flat one still becomes uniform tiles
// when its rows go to the bands. Each row turns into B, G, R, A as libpng's
// transforms would have made it.
struct SCompactForm {
  int colour = 0, depth = 8, channels = 1;
  bool transparentValue = false;  // grey or RGB of 8 bits or fewer with a transparent value
  uint16_t trans[3] = {0, 0, 0};  // that value: grey, or red, green, blue
  uint32_t palette[256] = {};     // B, G, R, A of each index (black past the palette, opaque past tRNS)
};

SCompactForm compactForm(png_structp png, png_infop info, int fileDepth) {
  SCompactForm f;
  f.colour = png_get_color_type(png, info);
  f.depth = png_get_bit_depth(png, info);
  f.channels = png_get_channels(png, info);
  png_bytep alpha = nullptr;
  int alphas = 0;
  png_color_16p value = nullptr;
  const bool trns = png_get_tRNS(png, info, &alpha, &alphas, &value) != 0;
  if (f.colour == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == 0) count = 0;
    for (int i = 0; i < 256; ++i) {
      const uint32_t a = trns && alpha != nullptr && i < alphas ? alpha[i] : 255u;
      const uint32_t rgb = i < count ? uint32_t{colours[i].red} << 16 | uint32_t{colours[i].green} << 8 | colours[i].blue : 0u;
      f.palette[i] = a << 24 | rgb;
    }
  } else if (trns && value != nullptr && fileDepth != 16) {
    // libpng compares a grey of fewer than 8 bits within its depth, and
    // 8-bit samples by their low byte.
    const uint16_t mask = f.depth < 8 ? uint16_t((1u << f.depth) - 1) : uint16_t{0xFF};
    f.transparentValue = f.colour == PNG_COLOR_TYPE_GRAY || f.colour == PNG_COLOR_TYPE_RGB;
    f.trans[0] = uint16_t((f.colour == PNG_COLOR_TYPE_GRAY ? value->gray : value->red) & mask);
    f.trans[1] = uint16_t(value->green & mask);
    f.trans[2] = uint16_t(value->blue & mask);
  }
  return f;
}

// One gathered row into B, G, R, A.
void expandCompactRow(const SCompactForm& f, const uint8_t* in, uint8_t* out, int32_t width) {
  auto* px = reinterpret_cast<uint32_t*>(out);
  if (f.depth < 8 || f.colour == PNG_COLOR_TYPE_PALETTE) {
    const unsigned bits = unsigned(f.depth), perByte = 8u / bits, mask = (1u << bits) - 1;
    const uint32_t scale = f.depth == 8 ? 1u : 255u / mask;
    for (int32_t x = 0; x < width; ++x) {
      const unsigned shift = 8u - bits * (1u + unsigned(x) % perByte);
      const unsigned v = (in[unsigned(x) / perByte] >> shift) & mask;
      if (f.colour == PNG_COLOR_TYPE_PALETTE) {
        std::memcpy(px + x, &f.palette[v], 4);
      } else {
        const uint32_t g = v * scale, a = f.transparentValue && v == f.trans[0] ? 0u : 255u;
        const uint32_t p = a << 24 | g << 16 | g << 8 | g;
        std::memcpy(px + x, &p, 4);
      }
    }
    return;
  }
  const auto n = static_cast<size_t>(f.channels);
  for (int32_t x = 0; x < width; ++x, in += n) {
    uint32_t r = in[0], g = in[0], b = in[0], a = 255;
    if (f.colour == PNG_COLOR_TYPE_GRAY_ALPHA) a = in[1];
    if (f.colour == PNG_COLOR_TYPE_RGB || f.colour == PNG_COLOR_TYPE_RGB_ALPHA) g = in[1], b = in[2];
    if (f.colour == PNG_COLOR_TYPE_RGB_ALPHA) a = in[3];
    if (f.transparentValue && r == f.trans[0] && (f.colour == PNG_COLOR_TYPE_GRAY || (g == f.trans[1] && b == f.trans[2])))
      a = 0;
    const uint32_t p = a << 24 | r << 16 | g << 8 | b;
    std::memcpy(px + x, &p, 4);
  }
}

// The passes of an interlaced picture gathered in its own form, its rows
// made as the data reaches them (the header alone never buys the picture),
// then handed over in order as B, G, R, A.
[[nodiscard]] FileResult readCompactPasses(png_structp png, png_infop info, CPictureRows& target, int fileDepth,
                                           png_uint_32 width, png_uint_32 height, int passes,
                                           const SPictureRead* read) {
  const size_t rowBytes = png_get_rowbytes(png, info);
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  const SCompactForm form = compactForm(png, info, fileDepth);
  if (form.depth > 8 || rowBytes != (size_t(width) * size_t(form.channels) * size_t(form.depth) + 7) / 8)
    return kRcVersion;
  std::vector<uint8_t> gathered;
  bool complete = false;  // libpng's clean-up found the data's end after the last row
  try {
    for (int pass = 0; pass < passes && !complete; ++pass) {
      for (int32_t y = 0; y < h && !complete; ++y) {
        const size_t need = (size_t(y) + 1) * rowBytes;
        if (gathered.size() < need) gathered.resize(std::min(size_t(h) * rowBytes, std::max(need, 2 * gathered.size())));
        const int state = readOneRow(png, gathered.data() + size_t(y) * rowBytes);
        if (state == 2) return kRcShortRead;
        complete = state == 1;
        if (!readGoesOn(read, int64_t{pass} * h + y + 1, int64_t{passes} * h)) return kRcNothing;
      }
    }
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  }
  if (gathered.size() != size_t(h) * rowBytes) return kRcShortRead;
  if (!target.start(w, h)) return kRcOutOfMemory;
  for (int32_t y = 0; y < h; ++y) {
    expandCompactRow(form, gathered.data() + size_t(y) * rowBytes, target.row(y), w);
    if (!target.rowDone(y)) return kRcOutOfMemory;
  }
  return kRcOk;
}

// The rows of a picture wider than the limit (a clipboard picture cut to
// it), read in its own form a row of its full width at a time, only the
// part kept turned into B, G, R, A; only the rows kept are read. Into the
// read's bands, or into the plane: made whole at once when the compressed
// data can carry every kept row (deflate packs at most 1032 to 1; growing it
// would fault its pages in twice over), else grown as the rows arrive.
constexpr uint64_t kDeflateMostRatio = 1032;
[[nodiscard]] FileResult readCompactRows(png_structp png, png_infop info, TMTC& out, SPictureRead* read,
                                         int fileDepth, png_uint_32 width, png_uint_32 height, size_t dataSize) {
  const size_t rowBytes = png_get_rowbytes(png, info);
  const SCompactForm form = compactForm(png, info, fileDepth);
  if (form.depth > 8 || rowBytes != (size_t(width) * size_t(form.channels) * size_t(form.depth) + 7) / 8)
    return kRcVersion;
  const int32_t w = clampedWidth(width), h = clampedHeight(height);
  const bool banded = read != nullptr && read->bands != nullptr;
  std::vector<uint8_t> row(rowBytes);
  CPictureRows target(out, read);
  const bool carried = uint64_t{dataSize} * kDeflateMostRatio >= uint64_t(h) * rowBytes;
  if (banded ? !target.start(w, h) : !out.Resize(w, carried ? h : std::min(h, kFirstRows)) || !isPlaneReady(&out))
    return kRcOutOfMemory;
  for (int32_t y = 0; y < h; ++y) {
    if (!banded && !planeHolds(out, y + 1, h)) return kRcOutOfMemory;
    const int state = readOneRow(png, row.data());
    if (state == 2) return kRcShortRead;
    expandCompactRow(form, row.data(), banded ? target.row(y) : out.PixelAddress(0, y), w);
    if (banded && !target.rowDone(y)) return kRcOutOfMemory;
    if (state == 1) return y + 1 == h && (banded || out.Height == h) ? kRcOk : kRcShortRead;
    if (!readGoesOn(read, y + 1, h)) return kRcNothing;
  }
  return kRcOk;
}

void writeToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    out->insert(out->end(), data, data + count);
  } catch (...) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

[[nodiscard]] bool writePng(png_structp png, png_infop info, const TMTC& plane, int32_t dpi, bool withAlpha, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(plane.Width), static_cast<png_uint_32>(plane.Height), 8,
               withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (dpi > 0) {
    const auto ppm = static_cast<png_uint_32>(dpiToPixelsPerMeter(dpi));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  png_set_bgr(png);
  if (!withAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

FileResult decodePng(const uint8_t* data, size_t size, TMTC& out, int32_t& dpi, SPictureRead* read) {
  dpi = 0;
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return kRcWrongTag;
  // The size is judged from the header chunk before libpng sees the data.
  if (size < 8 + 8 + 13) return kRcShortRead;
  if (std::memcmp(data + 12, "IHDR", 4) != 0) return kRcWrongTag;
  const auto be32 = [](const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  };
  const uint32_t w = be32(data + 16), h = be32(data + 20);
  if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) {
    noteReason(read, kResReasonBadSize);
    return kRcHeaderSize;
  }
  if (!pictureSizeAccepted(w, h, read)) return kRcTooLarge;
  const bool interlaced = data[28] != 0;
  if ((w > kMaxImageWidth || h > kMaxImageHeight) && interlaced) {
    // Cutting needs whole rows, which an interlaced picture gives only at its end.
    noteReason(read, kResReasonStoredForm, "interlaced");
    return kRcVersion;
  }
  SPngErrors errors;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, quietError, quietWarning);
  if (png == nullptr) return kRcOutOfMemory;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kRcOutOfMemory;
  }
  png_set_user_limits(png, w, h);
  png_set_chunk_malloc_max(png, 64u << 20);
  // The chunks the picture does not use are passed over unread: libpng
  // would otherwise take memory for each at the length it states and
  // inflate the compressed ones (profiles, texts, palettes suggested).
  static constexpr png_byte kUnused[] = "iCCP\0zTXt\0iTXt\0tEXt\0sPLT\0eXIf\0hIST\0bKGD\0sBIT\0tIME\0pCAL\0sCAL\0oFFs\0";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, static_cast<int>(sizeof kUnused / 5));
  SPngSource src{data, size, 0, 1};
  png_set_read_fn(png, &src, readFromMemory);
  png_set_read_user_transform_fn(png, countRow);
  SPngHeader head;
  head.read = read;
  // An interlaced picture read into bands is gathered in its own form, and
  // a picture cut to the limit read in it.
  const bool wide = w > kMaxImageWidth || h > kMaxImageHeight;
  head.compact = (interlaced && read != nullptr && read->bands != nullptr) || wide;
  FileResult rc = readHeader(png, info, head);
  if (rc == kRcOk) {
    dpi = head.dpi;
    src.rowsLeft = decodedRows(head.width, head.height, png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
    if (wide) {
      rc = readCompactRows(png, info, out, read, data[24], head.width, head.height, size);
    } else if (head.compact) {
      CPictureRows target(out, read);
      rc = readCompactPasses(png, info, target, data[24], head.width, head.height, head.passes, read);
    } else if (read != nullptr && read->bands != nullptr && head.passes == 1) {
      CPictureRows target(out, read);
      rc = readRowsToBands(png, target, head.width, head.height, read);
    } else {
      rc = readRows(png, out, head.width, head.height, head.passes, read);
    }
    // What was read of a picture that failed is not kept.
    if (rc != kRcOk) out.FreeData();
  }
  png_destroy_read_struct(&png, &info, nullptr);
  // libpng's own reason where the data did not simply end.
  if (rc == kRcShortRead && !src.cut) {
    switch (errors.fault) {
      case PngFault::Checksum:
        noteReason(read, kResReasonChecksum);
        rc = kRcDataNotValid;
        break;
      case PngFault::TooLarge: rc = kRcTooLarge; break;
      case PngFault::Damaged:
        noteReason(read, kResReasonDamaged);
        rc = kRcDataNotValid;
        break;
      default: break;
    }
  }
  return rc;
}

std::vector<uint8_t> encodePng(const TMTC& plane, int32_t dpi, bool withAlpha) {
  std::vector<uint8_t> bytes;
  if (!isPlaneReady(&plane)) return bytes;
  // Before the writer, which nothing would free if this throws.
  std::vector<png_bytep> rows(static_cast<size_t>(plane.Height));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  if (png == nullptr) return bytes;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return bytes;
  }
  for (int32_t y = 0; y < plane.Height; ++y) rows[static_cast<size_t>(y)] = plane.PixelAddress(0, y);
  png_set_write_fn(png, &bytes, writeToVector, flushNothing);
  if (!writePng(png, info, plane, dpi, withAlpha, rows.data())) bytes.clear();
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace pg
