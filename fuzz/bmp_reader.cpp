// The BMP readers over arbitrary bytes: the file reader every road to a BMP
// takes (File > Open, the open dialog's preview, the clipboard's BMP and our
// own clipboard file), which copies plain 24- and 32-bit rows itself and
// hands every other kind (palettes, RLE, bit fields, 16 bits, V4/V5 and OS/2
// headers, top-down rows) to stb_image; and the plane's BMP and DIB-block
// readers. A picture either is refused or arrives whole: within the size
// limit, and exported again as a DIB block and read back, the very same
// pixels.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/bmp_file.h"
#include "core/limits.h"
#include "io/image_codecs.h"
#include "io/picture_read.h"

namespace {

void checkRoundTrip(const pg::TMTC& plane) {
  if (plane.Width < 1 || plane.Height < 1 || plane.Width > pg::kMaxImageWidth || plane.Height > pg::kMaxImageHeight)
    std::abort();
  pg::SBmpInfoHeader header;
  std::vector<uint8_t> bits;
  if (!pg::exportDib32Rect(plane, 72, pg::SRectXYWH{0, 0, plane.Width, plane.Height}, bits, header)) std::abort();
  std::vector<uint8_t> dib(pg::kBmpInfoHeaderSize);
  pg::writeBmpInfoHeader(header, dib.data());
  dib.insert(dib.end(), bits.begin(), bits.end());
  pg::TMTC again;
  if (!pg::readDibBlock(again, dib.data(), static_cast<int64_t>(dib.size()))) std::abort();
  if (again.Width != plane.Width || again.Height != plane.Height) std::abort();
  for (int32_t y = 0; y < plane.Height; ++y)
    for (int32_t x = 0; x < plane.Width; ++x)
      if (again.getPixel(x, y) != plane.getPixel(x, y)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto n = static_cast<int64_t>(size);
  int32_t dpi = 0;
  // As a file (refused over the limit), as another program's clipboard
  // picture (cut to the limit) and as our own clipboard file (alpha as stored).
  struct SMode {
    bool clamp, alphaAsStored;
  };
  for (const SMode mode : {SMode{false, false}, SMode{true, false}, SMode{false, true}}) {
    pg::SPictureRead read;
    read.clampToLimit = mode.clamp;
    read.bmpAlphaAsStored = mode.alphaAsStored;
    pg::TMTC picture;
    if (pg::decodeBmp(data, size, picture, dpi, &read) == pg::kRcOk) checkRoundTrip(picture);
  }
  pg::TMTC fromFile;
  if (pg::readBmpFromMemory(fromFile, data, n, &dpi)) checkRoundTrip(fromFile);
  pg::TMTC fromDib;
  if (pg::readDibBlock(fromDib, data, n, &dpi)) checkRoundTrip(fromDib);
  return 0;
}
