#pragma once
// How a picture decoder sizes what it makes, and what it tells beyond its
// result code.
//
// A file's picture over 10,000 pixels a side is refused before anything is
// decoded. A picture from the clipboard becomes a document clamped to 10,000
// pixels a side instead: the decoders read it a row at a time and keep only
// its top left 10,000 x 10,000, so it costs the part kept (and one row of its
// full width) whatever its size. Each side may reach kMaxClampedSide, the
// largest a row of which is worth holding (libpng's own default limit).
//
// The code alone names a group of causes ("a kind of data this version cannot
// read"); where the decoder knows the very cause (a PSD in Lab mode, a JPEG of
// 12 bits a sample) it names the string that says it, with its one argument.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/chunk_head.h"
#include "core/limits.h"

namespace pg {

// Picture data that is there but not valid (a checksum that does not match,
// a compressed stream that does not decode, scans past every limit) answers
// the code of a block that is not valid, never that of data cut short (9).
inline constexpr FileResult kRcDataNotValid = FileResult::BadEventBlock;

class TMTC;

// Where a decoder that makes its rows in order hands them over a band at a
// time instead of making the whole plane, so that a picture costs the band
// and what the taker keeps of it (a document's tiles, where a band of one
// colour is one uniform tile row).
inline constexpr int32_t kPictureBandRows = 32;
// The most bands a reader keeps in turn (CPictureRows), so that its taker
// may go on with the bands before while the reader fills the next.
inline constexpr int32_t kPictureBandsHeld = 4;
class IPictureBands {
 public:
  virtual ~IPictureBands() = default;
  // The picture's size as it is kept, before the first band; false (no
  // memory) ends the read.
  [[nodiscard]] virtual bool start(int32_t width, int32_t height) = 0;
  // Rows [0, count) of the band are the picture's rows [y, y + count), y a
  // multiple of kPictureBandRows; every band comes once, not necessarily
  // top first. False (no memory) ends the read. The taker may go on reading
  // the band beside the reader until the next take or settle (until the
  // (n - 1)th take after it, after holdBands(n)): the reader leaves it as it
  // is until then.
  [[nodiscard]] virtual bool take(const TMTC& band, int32_t y, int32_t count) = 0;
  // Said before start by a reader that keeps n bands in turn (n >= 2); one
  // that says nothing keeps two. A taker that reads every band at once has
  // no use for it.
  virtual void holdBands(int32_t /*count*/) {}
  // The taker is done with the last band given (the reader is about to free
  // it); whether it could keep every band is for the taker to say.
  virtual void settle() {}
};

// The longest side of a clipboard picture: one row of it is 4 MB.
inline constexpr int64_t kMaxClampedSide = 1000000;

struct SPictureRead {
  // In: cut a larger picture to 10,000 x 10,000 instead of refusing it.
  bool clampToLimit = false;
  // In: a 32-bit BMP's fourth byte is alpha even where all of it is zero
  // (our own clipboard file, whose alpha is the copied layer's).
  bool bmpAlphaAsStored = false;
  // Out: the string id of the real reason of a refusal (0: the code's own
  // reason says it) and the text it names, if any.
  uint32_t reasonId = 0;
  std::string reasonArg;
  // Out: the picture opened, but part of its data was missing (shown as the
  // decoder fills it); the user is told once.
  bool cutShort = false;
  // Out: the picture opened, but not all of it as the file describes it
  // (PSD layers it could not draw): the worded warning, naming them.
  std::string warning;
  // Out: with clampToLimit, the size of a larger picture that was cut to its
  // top-left 10,000 x 10,000 (0 x 0 when nothing was cut).
  int64_t cutFromWidth = 0, cutFromHeight = 0;
  // In: the bands' taker, for decoders that can hand their rows over so
  // (PNG that is not interlaced, JPEG stored upright, plain and RLE BMP, a
  // PSD's merged picture).
  // Out: banded says the picture went there and out stayed empty.
  IPictureBands* bands = nullptr;
  bool banded = false;
  // In: asked as the decoder goes (rows made so far of the rows it makes in
  // all, every pass counted; 0 while it reads what comes before its rows);
  // false stops the read, which answers kRcNothing. Set for a read the user
  // may stop: a clipboard picture decoded beside the interface.
  std::function<bool(int64_t done, int64_t total)> rowDone;
  // In: a read of a whole file into memory (JPEG, PNG) hands the file's
  // bytes over once it decoded them (Out: fileBytes), so that the picture
  // can be decoded again from them (decodePictureBytes) instead of being
  // kept a second time as pixels.
  bool keepFileBytes = false;
  std::shared_ptr<const std::vector<uint8_t>> fileBytes;
};

// Whether the read goes on after `done` of `total` rows (see rowDone).
[[nodiscard]] inline bool readGoesOn(const SPictureRead* read, int64_t done, int64_t total) {
  return read == nullptr || !read->rowDone || read->rowDone(done, total);
}

// Whether a picture of w x h (as the file claims) may be decoded, and the
// size of the plane it gives; a picture accepted only to be cut notes its
// own size in `read`.
[[nodiscard]] inline bool pictureSizeAccepted(int64_t w, int64_t h, SPictureRead* read) {
  if (w < 1 || h < 1) return false;
  if (w <= kMaxImageWidth && h <= kMaxImageHeight) return true;
  if (read == nullptr || !read->clampToLimit || w > kMaxClampedSide || h > kMaxClampedSide) return false;
  read->cutFromWidth = w;
  read->cutFromHeight = h;
  return true;
}
inline int32_t clampedWidth(int64_t w) { return static_cast<int32_t>(std::min<int64_t>(w, kMaxImageWidth)); }
inline int32_t clampedHeight(int64_t h) { return static_cast<int32_t>(std::min<int64_t>(h, kMaxImageHeight)); }

// Sets the reason when the caller asked for notes.
inline void noteReason(SPictureRead* read, uint32_t id, std::string arg = {}) {
  if (read == nullptr) return;
  read->reasonId = id;
  read->reasonArg = std::move(arg);
}

}  // namespace pg
