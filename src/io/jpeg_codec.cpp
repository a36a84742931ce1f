// JPEG through libjpeg-turbo. Errors come back by longjmp into the one
// function that set the jump; no object with a destructor lives in it.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <cstdlib>

#include "core/chunk_head.h"
#include "core/limits.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/jpeg_exif.h"
#include "io/picture_rows.h"

namespace pg {
namespace {

struct SJpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  bool truncated;
  bool raised;  // the library (or a limit through it) raised an error, not a check of ours
  jpeg_progress_mgr progress;
  // The blocks the scans read so far may visit, the scan last counted, and
  // what the picture allows.
  uint64_t scanBlocks;
  int countedScan;
  uint64_t scanBlockBudget;
  // The read whose row question is asked while the scans are read, and
  // whether it asked to stop.
  const SPictureRead* read;
  bool stopped;
};

// Real progressive files have ten or so scans; each scan costs a pass over
// the whole image, so thousands of them would take minutes to decode.
constexpr int kMaxJpegScans = 500;
// Each scan visits every block of the components it holds, however few
// bytes it spends on them, so the work of decoding is scans x blocks. Real
// files visit each block a dozen times or so; a file past this many visits
// of every block of the picture is refused.
constexpr uint64_t kScanVisitsPerBlock = 32;

// Blocks of 8 x 8 samples of every component of the picture.
uint64_t pictureBlocks(const jpeg_decompress_struct& d) {
  uint64_t blocks = 0;
  for (int i = 0; i < d.num_components; ++i)
    blocks += uint64_t{d.comp_info[i].width_in_blocks} * d.comp_info[i].height_in_blocks;
  return blocks;
}

// Whether the kMarkerSpan bytes from p (with the one after them) hold a
// 0xFF that is not the stuffing 0xFF 0x00 of entropy-coded data. A photo's
// data stuffs a 0xFF every dozen bytes or so: this pass over its bytes,
// looked at a byte at a time, cost as much as a twentieth of its decode, so
// a span is checked without a branch a byte (the compiler makes vector
// compares of it) and only one that may hold a marker is walked.
constexpr size_t kMarkerSpan = 64;
[[nodiscard]] bool mayHoldMarker(const uint8_t* p) {
  unsigned hit = 0;
  for (size_t k = 0; k < kMarkerSpan; ++k) hit |= unsigned(p[k] == 0xFF) & unsigned(p[k + 1] != 0x00);
  return hit != 0;
}

// The scans of the file and the blocks they visit, from its markers alone,
// before any of them is decoded: a file past either limit is refused at once
// rather than after decoding the scans up to it (seconds for a large
// picture). Entropy-coded data stuffs every 0xFF it holds, so a marker seen
// while skipping over it is one the library would take as a marker too.
[[nodiscard]] bool scansWithinLimits(const jpeg_decompress_struct& d, const uint8_t* data, size_t size,
                                     uint64_t blockBudget) {
  uint64_t visits = 0;
  int scans = 0;
  size_t i = 2;  // past SOI
  while (i + 1 < size) {
    if (data[i] != 0xFF) {  // entropy-coded data: on to its next 0xFF that may start a marker
      while (i + kMarkerSpan < size && !mayHoldMarker(data + i)) i += kMarkerSpan;
      const void* next = std::memchr(data + i, 0xFF, size - i);
      if (next == nullptr) break;
      i = size_t(static_cast<const uint8_t*>(next) - data);
      continue;
    }
    if (data[i + 1] == 0xFF) {  // fill before a marker
      ++i;
      continue;
    }
    const uint8_t marker = data[i + 1];
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // stuffing, TEM, restarts
      i += 2;
      continue;
    }
    if (marker == 0xD9 || i + 4 > size) break;  // EOI, or the data ends
    const size_t length = size_t{data[i + 2]} << 8 | data[i + 3];
    if (length < 2) break;
    if (marker == 0xDA && i + 5 <= size) {
      if (++scans > kMaxJpegScans) return false;
      const size_t count = data[i + 4];
      for (size_t k = 0; k < count && i + 5 + 2 * k < size && 5 + 2 * k < length + 2; ++k)
        for (int c = 0; c < d.num_components; ++c)
          if (d.comp_info[c].component_id == data[i + 5 + 2 * k]) {
            visits += uint64_t{d.comp_info[c].width_in_blocks} * d.comp_info[c].height_in_blocks;
            break;
          }
      if (visits > blockBudget) return false;
    }
    i += 2 + length;
  }
  return true;
}

[[noreturn]] void refuseScans(j_common_ptr info) {
  info->err->msg_code = JERR_NOTIMPL;
  info->err->error_exit(info);
  std::abort();  // error_exit jumps and never comes back
}

// Called by the library as it works, at least once in each scan before its
// data is read: a file past the scan limit, or whose scans would visit more
// blocks than the picture allows, ends there.
void limitScans(j_common_ptr info) {
  if (info->is_decompressor == 0) return;
  const auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxJpegScans) refuseScans(info);
  auto* err = reinterpret_cast<SJpegError*>(info->err);
  // Asked while the scans are read before the first row (rows ask for themselves).
  if (d->output_scanline == 0 && !readGoesOn(err->read, 0, d->output_height)) {
    err->stopped = true;
    refuseScans(info);
  }
  if (d->input_scan_number == err->countedScan) return;
  err->countedScan = d->input_scan_number;
  for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
    const jpeg_component_info* c = d->cur_comp_info[i];
    if (c != nullptr) err->scanBlocks += uint64_t{c->width_in_blocks} * c->height_in_blocks;
  }
  if (err->scanBlocks > err->scanBlockBudget) refuseScans(info);
}

// Huffman coding gives every 8 x 8 block of every component at least one
// bit; a file whose bytes cannot hold the blocks of all its components claims
// a size it does not have, and is refused before the picture is made. The
// library may keep the coefficients of every block of every component
// (progressive files): 64 of two bytes for each, so its memory is held to
// what the bytes can describe.
[[nodiscard]] bool bytesHoldTheBlocks(const jpeg_decompress_struct& d, size_t size) {
  if (d.arith_code) return true;  // arithmetic coding may spend less than a bit
  return pictureBlocks(d) <= uint64_t{size} * 8;
}
long memoryForFile(size_t size) {
  const uint64_t coefficients = uint64_t{size} * 8 * 128;  // blocks of all components x 128 bytes
  return static_cast<long>(std::min<uint64_t>(coefficients + (32u << 20), uint64_t{1} << 40));
}

void jumpOnError(j_common_ptr info) {
  auto* err = reinterpret_cast<SJpegError*>(info->err);
  err->raised = true;
  std::longjmp(err->jump, 1);
}
void noMessage(j_common_ptr) {}
// Warnings are not shown; the end of the data arriving early is remembered,
// since the library would otherwise hand back a picture padded with grey.
void noteWarning(j_common_ptr info, int level) {
  auto* err = reinterpret_cast<SJpegError*>(info->err);
  if (level < 0 && err->mgr.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

int32_t densityDpi(const jpeg_decompress_struct& d) {
  if (d.density_unit == 1) return d.X_density;
  if (d.density_unit == 2) return static_cast<int32_t>(d.X_density * 2.54 + 0.5);
  return 0;
}

// The header and the size check; the output is set to B, G, R, A (or CMYK).
[[nodiscard]] FileResult readHeader(jpeg_decompress_struct& d, SJpegError& err, const uint8_t* data, size_t size,
                                    int32_t& dpi, SPictureRead* read) {
  if (setjmp(err.jump)) return kRcShortRead;
  jpeg_create_decompress(&d);
  // Set after the create, which clears the struct. Until the header is read
  // no scan is counted against the picture.
  err.countedScan = 0;
  err.scanBlockBudget = UINT64_MAX;
  err.progress.progress_monitor = limitScans;
  d.progress = &err.progress;
  jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&d, JPEG_APP0 + 1, 0xFFFF);  // the EXIF block
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) return kRcWrongTag;
  dpi = densityDpi(d);
  if (!pictureSizeAccepted(d.image_width, d.image_height, read)) return kRcTooLarge;
  if (!bytesHoldTheBlocks(d, size)) return kRcShortRead;
  err.scanBlockBudget = pictureBlocks(d) * kScanVisitsPerBlock;
  if (!scansWithinLimits(d, data, size, err.scanBlockBudget)) {
    noteReason(read, kResReasonDamaged);
    return kRcDataNotValid;
  }
  d.mem->max_memory_to_use = memoryForFile(size);
  const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
  d.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  return kRcOk;
}

// Starts decoding: a progressive file's scans are all read here, into
// coefficients held to what the file's bytes can describe, so a file that
// claims more than it holds fails before the picture is made.
// A picture wider than the limit (a clipboard picture cut to it) is decoded
// only in the columns of blocks that reach the part kept, and one column of
// blocks more (the last kept column's colours are upsampled from its right).
constexpr JDIMENSION kCropMargin = 32;
[[nodiscard]] FileResult startRows(jpeg_decompress_struct& d, SJpegError& err) {
  if (setjmp(err.jump)) return kRcShortRead;
  jpeg_start_decompress(&d);
  if (d.output_width > static_cast<JDIMENSION>(kMaxImageWidth) + kCropMargin) {
    JDIMENSION left = 0, width = static_cast<JDIMENSION>(kMaxImageWidth) + kCropMargin;
    jpeg_crop_scanline(&d, &left, &width);
  }
  return d.output_components == 4 ? kRcOk : kRcVersion;
}

// Adobe writes CMYK inverted: each byte is 255 - ink.
void cmykToBgra(uint8_t* p, int32_t width) {
  for (int32_t x = 0; x < width; ++x, p += 4) {
    const uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
    p[0] = static_cast<uint8_t>(yy * k / 255);
    p[1] = static_cast<uint8_t>(m * k / 255);
    p[2] = static_cast<uint8_t>(c * k / 255);
    p[3] = 255;
  }
}

// The rows into the plane's rows (row pointers made by the caller), or
// through wideRow into the plane's first columns when the picture is wider
// than the plane; rows past the plane's height are not decoded. Data that
// ends early gives the library's grey for the rest, as other viewers show
// it; the caller tells the user.
[[nodiscard]] FileResult readRows(jpeg_decompress_struct& d, SJpegError& err, CPictureRows& target, int32_t height,
                                  JSAMPROW wideRow, size_t copyBytes, const SPictureRead* read) {
  if (setjmp(err.jump)) return kRcShortRead;
  while (d.output_scanline < static_cast<JDIMENSION>(height)) {
    const auto y = static_cast<int32_t>(d.output_scanline);
    JSAMPROW into = target.row(y);
    JSAMPROW row = wideRow != nullptr ? wideRow : into;
    jpeg_read_scanlines(&d, &row, 1);
    if (wideRow != nullptr) std::memcpy(into, wideRow, copyBytes);
    if (d.out_color_space == JCS_CMYK) cmykToBgra(into, static_cast<int32_t>(copyBytes / 4));
    if (!target.rowDone(y)) {
      jpeg_abort_decompress(&d);
      return kRcOutOfMemory;
    }
    if (!readGoesOn(read, y + 1, height)) {
      jpeg_abort_decompress(&d);
      return kRcNothing;
    }
  }
  if (d.output_scanline < d.output_height)
    jpeg_abort_decompress(&d);
  else
    jpeg_finish_decompress(&d);
  return kRcOk;
}

// The coding process of a frame marker the library does not decode, as the
// refusal names it.
std::string unreadProcess(int marker) {
  switch (marker) {
    case 0xC3: case 0xCB: return "lossless JPEG";
    case 0xC7: case 0xCF: return "hierarchical lossless JPEG";
    case 0xC5: case 0xC6: case 0xCD: case 0xCE: return "hierarchical JPEG";
    default: return "JPEG extension";
  }
}

// The result of an error the library raised, from its message code.
FileResult codeOfError(const jpeg_decompress_struct& d, const SJpegError& err, SPictureRead* read) {
  switch (err.mgr.msg_code) {
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
      return kRcShortRead;
    case JERR_BAD_PRECISION:
      noteReason(read, kResReasonStoredForm, std::to_string(d.data_precision) + "-bit JPEG");
      return kRcVersion;
    case JERR_ARITH_NOTIMPL:
    case JERR_NOT_COMPILED:
      return kRcVersion;
    case JERR_SOF_UNSUPPORTED:
      // A valid file of a process the library does not decode: named, not damaged.
      noteReason(read, kResReasonStoredForm, unreadProcess(err.mgr.msg_parm.i[0]));
      return kRcVersion;
    default:
      noteReason(read, kResReasonDamaged);
      return kRcDataNotValid;
  }
}


[[nodiscard]] bool compress(jpeg_compress_struct& c, SJpegError& err, const TMTC& plane, int32_t dpi,
              const SJpegSaveOptions& options, unsigned char** buffer, unsigned long* length) {
  if (setjmp(err.jump)) return false;
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, buffer, length);
  c.image_width = static_cast<JDIMENSION>(plane.Width);
  c.image_height = static_cast<JDIMENSION>(plane.Height);
  c.input_components = 4;
  c.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&c);
  if (options.greyscale) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  jpeg_set_quality(&c, std::clamp(options.quality, 10, 100), TRUE);
  c.smoothing_factor = std::clamp(options.smoothing, 0, 100);
  if (options.progressive) jpeg_simple_progression(&c);
  if (dpi > 0) {
    c.write_JFIF_header = TRUE;
    c.density_unit = 1;
    c.X_density = c.Y_density = static_cast<UINT16>(std::min(dpi, 65535));
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = plane.PixelAddress(0, static_cast<int32_t>(c.next_scanline));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  return true;
}

}  // namespace

FileResult decodeJpeg(const uint8_t* data, size_t size, TMTC& out, int32_t& dpi, SPictureRead* read) {
  dpi = 0;
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return kRcWrongTag;
  jpeg_decompress_struct d{};
  SJpegError err{};
  d.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jumpOnError;
  err.mgr.output_message = noMessage;
  err.mgr.emit_message = noteWarning;
  err.read = read;
  FileResult rc = readHeader(d, err, data, size, dpi, read);
  if (rc == kRcOk) rc = startRows(d, err);
  SExifFacts exif;
  if (rc == kRcOk) {
    for (jpeg_saved_marker_ptr m = d.marker_list; m != nullptr; m = m->next)
      if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
        exif = exifFactsOf(m->data, m->data_length);
        break;
      }
    if (dpi == 0) dpi = exif.dpi;
    const int32_t w = clampedWidth(d.output_width), h = clampedHeight(d.output_height);
    // A picture to be turned is turned whole; one stored upright (or cut to
    // the limit, which keeps the orientation it is stored in) may go to the
    // read's bands.
    const bool turned = exif.orientation > 1 && w == static_cast<int32_t>(d.image_width) &&
                        h == static_cast<int32_t>(d.image_height);
    SPictureRead plain;  // no bands
    CPictureRows target(out, turned || read == nullptr ? &plain : read);
    if (!target.start(w, h)) {
      rc = kRcOutOfMemory;
    } else {
      std::vector<JSAMPLE> wide;
      if (d.output_width > static_cast<JDIMENSION>(w)) wide.resize(size_t{d.output_width} * 4);
      rc = readRows(d, err, target, h, wide.empty() ? nullptr : wide.data(), 4 * static_cast<size_t>(w), read);
    }
  }
  if (err.stopped) rc = kRcNothing;
  if (rc == kRcShortRead && !err.truncated && err.raised) rc = codeOfError(d, err, read);
  jpeg_destroy_decompress(&d);
  if (rc != kRcOk) {
    out.FreeData();
    return rc;
  }
  if (read != nullptr) read->cutShort = err.truncated;
  // A picture cut to the limit keeps the orientation it is stored in.
  if (exif.orientation > 1 && out.Width == static_cast<int32_t>(d.image_width) &&
      out.Height == static_cast<int32_t>(d.image_height) && !orientPlane(out, exif.orientation))
    return kRcOutOfMemory;
  return kRcOk;
}

std::vector<uint8_t> encodeJpeg(const TMTC& plane, int32_t dpi, const SJpegSaveOptions& options) {
  std::vector<uint8_t> bytes;
  if (!isPlaneReady(&plane)) return bytes;
  jpeg_compress_struct c{};
  SJpegError err{};
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jumpOnError;
  err.mgr.output_message = noMessage;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  const bool ok = compress(c, err, plane, dpi, options, &buffer, &length);
  jpeg_destroy_compress(&c);
  try {
    if (ok && buffer != nullptr) bytes.assign(buffer, buffer + length);
  } catch (...) {
    bytes.clear();  // no memory for the copy: no picture, and the buffer still goes
  }
  std::free(buffer);
  return bytes;
}

}  // namespace pg
