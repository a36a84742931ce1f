// The merged picture of a PSD file: bitmap (1 bit), greyscale, indexed,
// RGB and CMYK, 8 or 16 bits a channel (16 reduced to 8), raw or PackBits.
// Lab, duotone, multichannel and 32-bit files are refused with their mode
// named. An extra channel is the picture's transparency only when the file
// says so (a negative layer count); the merged picture of such a file is
// stored blended with white, and the blend is removed when every pixel
// agrees with it. A file saved without its merged picture is opened from
// its layers (psd_layers.h) or refused with the reason. The resolution
// comes from the ResolutionInfo resource (0x03ED).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_head.h"
#include "core/limits.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/psd_layers.h"
#include "io/picture_rows.h"
#include "io/psd_channel_rows.h"
#include "io/psd_packbits.h"

namespace pg {
namespace {

constexpr uint32_t kModeBitmap = 0;
constexpr uint32_t kModeIndexed = 2;
constexpr uint32_t kModeRgb = 3;
constexpr uint32_t kModeCmyk = 4;
constexpr uint32_t kModeMultichannel = 7;
constexpr uint32_t kModeDuotone = 8;
constexpr uint32_t kModeLab = 9;

// What the image resources say.
struct SPsdResources {
  int32_t dpi = 0;
  int transparentIndex = -1;   // 0x0417, indexed pictures
  bool realMergedData = true;  // 0x0421: false when the merged picture is a blank stand-in
};

uint32_t be32At(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

SPsdResources resourcesFrom(const uint8_t* p, size_t n) {
  SPsdResources res;
  CPsdCursor r(p, n);
  while (r.has(12)) {
    if (std::memcmp(r.here(), "8BIM", 4) != 0) return res;
    uint32_t id = 0, size = 0;
    (void)r.skip(4);  // has(12) checked above
    (void)r.u16(id);  // as above
    const size_t namePadded = (size_t{*r.here()} + 2) & ~size_t{1};  // length byte + name, even
    if (!r.skip(namePadded) || !r.u32(size) || !r.has(size)) return res;
    const uint8_t* d = r.here();
    if (id == 0x03ED && size >= 4) res.dpi = static_cast<int32_t>((be32At(d) + 0x8000u) >> 16);
    if (id == 0x0417 && size >= 2) res.transparentIndex = (d[0] << 8) | d[1];
    if (id == 0x0421 && size >= 5) res.realMergedData = d[4] != 0;
    if (!r.skip((size + 1) & ~size_t{1})) return res;
  }
  return res;
}

// What the header holds that the format does not define at all (a damaged
// file, not a form this version leaves out); empty when it is a real form.
std::string undefinedField(uint32_t mode, uint32_t depth) {
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32) return "depth of " + std::to_string(depth) + " bits";
  if (mode == 5 || mode == 6 || mode > kModeLab) return "colour mode " + std::to_string(mode);
  // One bit a pixel is the Bitmap mode's alone, and Bitmap has no other.
  if (mode == kModeBitmap && depth != 1) return "Bitmap picture of " + std::to_string(depth) + " bits";
  if (mode != kModeBitmap && depth == 1) return "1-bit picture in colour mode " + std::to_string(mode);
  return {};
}

// The mode's name where it is refused; empty for the modes read.
std::string refusedMode(uint32_t mode, uint32_t depth) {
  if (depth == 32) return "32-bit";
  switch (mode) {
    case kModeIndexed: return depth == 8 ? "" : "Indexed " + std::to_string(depth) + "-bit";
    case kModeMultichannel: return "Multichannel";
    case kModeDuotone: return "Duotone";
    case kModeLab: return "Lab";
    default: return "";
  }
}

uint32_t colourChannelsOf(uint32_t mode) {
  if (mode == kModeRgb) return 3;
  if (mode == kModeCmyk) return 4;
  return 1;
}

// The white the merged picture was blended with is removed when every
// pixel's colour could come from such a blend (c >= 255 - a); a picture
// that was not blended has colours darker than that where it is see-through.
// Writers round the blend their own way, one step either side: a colour one
// short of the rule still passes, and comes back as 0.
bool rowMayBeMatted(const uint8_t* row, size_t width) {
  constexpr uint32_t kRounding = 1;
  for (size_t x = 0; x < width; ++x, row += 4)
    for (int b = 0; b < 3; ++b)
      if (uint32_t{row[b]} + row[3] + kRounding < 255) return false;
  return true;
}

void removeWhiteMatte(uint8_t* row, size_t width) {
  for (size_t x = 0; x < width; ++x, row += 4) {
    const uint32_t a = row[3];
    if (a == 255) continue;
    for (int b = 0; b < 3; ++b) {
      // m = c*a/255 + (255 - a), so c = (m + a - 255) * 255 / a, to the nearest.
      const int32_t above = static_cast<int32_t>(row[b]) + static_cast<int32_t>(a) - 255;
      const uint32_t c = a == 0 || above <= 0 ? 0 : (static_cast<uint32_t>(above) * 255 + a / 2) / a;
      row[b] = static_cast<uint8_t>(std::min(c, 255u));
    }
  }
}

// Rows of the merged picture made one at a time from its channels.
class CPsdMerged {
 public:
  CPsdMerged(const SPsdRows& rows, uint32_t depth, uint32_t mode, uint32_t colours, uint32_t used, size_t width,
             size_t rowBytes, const uint8_t* colourTable, int transparentIndex)
      : rows(rows), depth(depth), mode(mode), colours(colours), used(used), width(width), colourTable(colourTable),
        transparentIndex(transparentIndex), packed(rowBytes), samples(width) {}

  // Row y as B, G, R, A into dst; false when the file ends first.
  [[nodiscard]] bool row(size_t y, uint8_t* dst) {
    // Samples land in the pixel's bytes: RGB in R, G, B; CMYK's cyan,
    // magenta, yellow there too and black in the alpha byte until it is
    // converted; the single channel of the others in blue; transparency
    // last, once the colours are made.
    static constexpr int kByteOf[4] = {2, 1, 0, 3};
    for (uint32_t ch = 0; ch < colours; ++ch) {
      if (!rows.row(ch, y, packed.data())) return false;
      psdSamplesTo8(packed.data(), depth, width, samples.data());
      const int byte = colours == 1 ? 0 : kByteOf[ch];
      for (size_t x = 0; x < width; ++x) dst[4 * x + static_cast<size_t>(byte)] = samples[x];
    }
    uint8_t* p = dst;
    for (size_t x = 0; x < width; ++x, p += 4) {
      if (mode == kModeCmyk) {
        // Stored as 255 - ink: a colour's share is its byte times black's.
        const uint32_t k = p[3];
        p[0] = static_cast<uint8_t>((p[0] * k + 127) / 255);
        p[1] = static_cast<uint8_t>((p[1] * k + 127) / 255);
        p[2] = static_cast<uint8_t>((p[2] * k + 127) / 255);
        p[3] = 255;
      } else if (mode == kModeIndexed) {
        const uint8_t i = p[0];
        p[2] = colourTable[i], p[1] = colourTable[256 + i], p[0] = colourTable[512 + i];
        p[3] = i == transparentIndex ? 0 : 255;
      } else {
        if (colours == 1) p[1] = p[2] = p[0];
        p[3] = 255;
      }
    }
    if (used == colours) return true;
    if (!rows.row(colours, y, packed.data())) return false;
    psdSamplesTo8(packed.data(), depth, width, samples.data());
    p = dst;
    for (size_t x = 0; x < width; ++x, p += 4)
      if (p[3] != 0) p[3] = samples[x];  // an indexed picture's transparent index stays clear
    return true;
  }

 private:
  const SPsdRows& rows;
  uint32_t depth, mode, colours, used;
  size_t width;
  const uint8_t* colourTable;
  int transparentIndex;
  std::vector<uint8_t> packed, samples;
};

}  // namespace

namespace {

FileResult decode(const uint8_t* data, size_t size, TMTC& out, int32_t& dpi, SPictureRead* read, bool fromLayers) {
  dpi = 0;
  CPsdCursor r(data, size);
  if (!r.has(4) || std::memcmp(data, "8BPS", 4) != 0) return kRcWrongTag;
  (void)r.skip(4);  // has(4) checked above
  uint32_t version = 0, channels = 0, height = 0, width = 0, depth = 0, mode = 0;
  if (!r.u16(version) || !r.skip(6) || !r.u16(channels) || !r.u32(height) || !r.u32(width) || !r.u16(depth) ||
      !r.u16(mode))
    return kRcShortRead;
  if (version == 2) {
    noteReason(read, kResReasonStoredForm, "PSB");
    return kRcVersion;
  }
  if (version != 1) {
    noteReason(read, kResPsdNoSuchField, "version " + std::to_string(version));
    return kRcWrongTag;
  }
  if (channels < 1 || channels > 56) return kRcWrongTag;
  if (width < 1 || height < 1) {
    noteReason(read, kResReasonBadSize);
    return kRcHeaderSize;
  }
  // No clipboard carries PSD: a picture over the limit is refused, never cut.
  if (!pictureSizeAccepted(width, height, nullptr)) return kRcTooLarge;
  if (const std::string undefined = undefinedField(mode, depth); !undefined.empty()) {
    noteReason(read, kResPsdNoSuchField, undefined);
    return kRcWrongTag;
  }
  if (const std::string refused = refusedMode(mode, depth); !refused.empty()) {
    noteReason(read, kResReasonStoredForm, refused);
    return kRcVersion;
  }
  const uint32_t colours = colourChannelsOf(mode);
  if (channels < colours) return kRcWrongTag;
  uint32_t len = 0;
  if (!r.u32(len) || !r.has(len)) return kRcShortRead;  // colour mode data
  const uint8_t* colourTable = r.here();
  if (mode == kModeIndexed && len < 768) return kRcWrongTag;
  (void)r.skip(len);  // has(len) checked above
  if (!r.u32(len) || !r.has(len)) return kRcShortRead;  // image resources
  const SPsdResources res = resourcesFrom(r.here(), len);
  (void)r.skip(len);  // as above
  if (!r.u32(len) || !r.has(len)) return kRcShortRead;  // layer and mask information
  const uint8_t* layerSection = r.here();
  const size_t layerSectionSize = len;
  (void)r.skip(len);  // as above
  // A negative layer count says the first extra channel is the merged picture's transparency.
  const bool transparency = layerSectionSize >= 6 && (layerSection[4] & 0x80) != 0;

  // A file that ends with its layers has no merged picture at all: nothing
  // of it is cut off while its layers are whole.
  const bool mergedAbsent = !r.has(1);
  if (!res.realMergedData || fromLayers || mergedAbsent) {
    // The merged picture is a blank stand-in: the picture is the layers'.
    FileResult rc = compositePsdLayers(layerSection, layerSectionSize, width, height, depth, mode, out, read);
    // Without layers either (a form of layers this reader builds, but none),
    // what ended is the file.
    const bool buildable = mode == kModeRgb && (depth == 8 || depth == 16);
    if (rc == kRcVersion && mergedAbsent && res.realMergedData && !fromLayers && buildable) return kRcShortRead;
    if (rc == kRcVersion) noteReason(read, kResReasonNoMerged);
    if (rc == kRcOk) dpi = res.dpi;
    return rc;
  }

  uint32_t compression = 0;
  if (!r.u16(compression)) return kRcShortRead;
  if (compression == kPsdZip || compression == kPsdZipPredicted) {
    // Layers may be deflated; writers store the merged picture raw or in PackBits.
    noteReason(read, kResReasonStoredForm, "ZIP");
    return kRcVersion;
  }
  if (compression > kPsdZipPredicted) {
    noteReason(read, kResPsdNoSuchField, "compression " + std::to_string(compression));
    return kRcDataNotValid;
  }
  const size_t w = width, h = height;
  const size_t rowBytes = depth == 1 ? (w + 7) / 8 : w * (depth / 8);
  const uint32_t used = colours + (transparency && channels > colours ? 1 : 0);
  SPsdRows rows;
  if (const FileResult rc = locatePsdRows(r, compression == 1, channels, h, rowBytes, used, rows); rc != kRcOk)
    return rc;

  CPsdMerged merged(rows, depth, mode, colours, used, w, rowBytes, colourTable, res.transparentIndex);
  // A picture with transparency is read twice: once to learn whether every
  // pixel could come from the white matte, then into its place. Each pass
  // holds a row, or a band of rows (io/picture_rows.h), never the picture.
  bool matted = used > colours;
  if (matted) {
    std::vector<uint8_t> line(w * 4);
    for (size_t y = 0; y < h && matted; ++y) {
      if (!merged.row(y, line.data())) return kRcShortRead;
      matted = rowMayBeMatted(line.data(), w);
    }
  }
  CPictureRows picture(out, read);
  if (!picture.start(static_cast<int32_t>(width), static_cast<int32_t>(height))) return kRcOutOfMemory;
  for (size_t y = 0; y < h; ++y) {
    uint8_t* dst = picture.row(static_cast<int32_t>(y));
    if (!merged.row(y, dst)) return kRcShortRead;
    if (matted) removeWhiteMatte(dst, w);
    if (!picture.rowDone(static_cast<int32_t>(y))) return kRcOutOfMemory;
  }
  dpi = res.dpi;
  return kRcOk;
}

}  // namespace

FileResult decodePsd(const uint8_t* data, size_t size, TMTC& out, int32_t& dpi, SPictureRead* read) {
  return decode(data, size, out, dpi, read, false);
}

FileResult decodePsdFromLayers(const uint8_t* data, size_t size, TMTC& out, SPictureRead* read) {
  int32_t dpi = 0;
  return decode(data, size, out, dpi, read, true);
}

}  // namespace pg
