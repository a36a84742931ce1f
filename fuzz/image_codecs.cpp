// The PNG, JPEG, PSD and BMP decoders (as files, as clipboard pictures and
// handing their rows over in bands) and the clipboard's layer record over
// arbitrary bytes: each either refuses the data or delivers a plane within the
// size limit, or every band of a picture within it exactly once; a delivered
// PNG or PSD picture (also a PSD's picture made from its layers) written again
// as PNG and read back gives the same pixels.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/planes.h"

#include "core/chunk_head.h"
#include "io/clipboard_image.h"
#include "io/image_codecs.h"
#include "io/psd_layers.h"

namespace {

void checkPlane(const pg::TMTC& plane, bool roundTrip) {
  if (plane.Width < 1 || plane.Height < 1 || plane.Width > 10000 || plane.Height > 10000) std::abort();
  if (!roundTrip) return;
  const std::vector<uint8_t> png = pg::encodePng(plane, 0, true);
  pg::TMTC again;
  int32_t dpi = 0;
  if (pg::decodePng(png.data(), png.size(), again, dpi) != pg::kRcOk) std::abort();
  for (int32_t y = 0; y < plane.Height; ++y)
    for (int32_t x = 0; x < plane.Width; ++x)
      if (again.getPixel(x, y) != plane.getPixel(x, y)) std::abort();
}

// Takes bands as File > Open does, checking that each lies in the picture,
// starts on a band's first row and comes once.
class CBandCheck final : public pg::IPictureBands {
 public:
  bool start(int32_t width, int32_t height) override {
    if (started_ || width < 1 || height < 1 || width > 10000 || height > 10000) std::abort();
    started_ = true;
    width_ = width;
    height_ = height;
    seen_.assign(size_t((height + pg::kPictureBandRows - 1) / pg::kPictureBandRows), false);
    return true;
  }
  bool take(const pg::TMTC& band, int32_t y, int32_t count) override {
    if (!started_ || band.Width != width_ || y < 0 || y % pg::kPictureBandRows != 0 || count < 1 ||
        count > pg::kPictureBandRows || count > band.Height || y + count > height_)
      std::abort();
    const size_t index = size_t(y / pg::kPictureBandRows);
    if (seen_[index] || (y + count != height_ && count != pg::kPictureBandRows)) std::abort();
    seen_[index] = true;
    return true;
  }
  void checkAllCame() const {
    for (const bool b : seen_)
      if (!b) std::abort();
  }

 private:
  bool started_ = false;
  int32_t width_ = 0, height_ = 0;
  std::vector<bool> seen_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Decode = pg::FileResult (*)(const uint8_t*, size_t, pg::TMTC&, int32_t&, pg::SPictureRead*);
  struct Decoder {
    Decode decode;
    bool roundTrip;
  };
  for (const Decoder d : {Decoder{pg::decodePng, true}, Decoder{pg::decodeJpeg, false}, Decoder{pg::decodePsd, true},
                          Decoder{pg::decodeBmp, true}}) {
    // As a file (refused over the limit) and as a clipboard picture (cut to it).
    for (const bool clamp : {false, true}) {
      pg::TMTC plane;
      int32_t dpi = 0;
      pg::SPictureRead read;
      read.clampToLimit = clamp;
      if (d.decode(data, size, plane, dpi, &read) == pg::kRcOk) checkPlane(plane, d.roundTrip);
    }
    // In bands: a decoder that bands gives every band and no plane.
    pg::TMTC plane;
    int32_t dpi = 0;
    CBandCheck bands;
    pg::SPictureRead read;
    read.bands = &bands;
    if (d.decode(data, size, plane, dpi, &read) == pg::kRcOk) {
      if (read.banded) {
        bands.checkAllCame();
        if (plane.Width != 0) std::abort();
      } else {
        checkPlane(plane, false);
      }
    }
  }
  // A PSD's picture made from its layers even where it holds a merged one.
  {
    pg::TMTC plane;
    pg::SPictureRead read;
    if (pg::decodePsdFromLayers(data, size, plane, &read) == pg::kRcOk) checkPlane(plane, true);
  }
  pg::SClipLayerAttr attr;
  std::string name;
  if (pg::parseClipLayerAttr(data, size, attr, name) && name.size() + 80 > size) std::abort();
  return 0;
}
