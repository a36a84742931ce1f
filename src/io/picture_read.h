#pragma once
// How a picture decoder sizes what it makes, and what it tells beyond its
// result code.
//
// A file's picture over 10,000 pixels a side is refused before anything is
// decoded. A picture from the clipboard becomes a document clamped to 10,000
// pixels a side instead: it is decoded and cut to its top left 10,000 x 10,000,
// provided its whole size stays within kMaxClampedPixels and each side within
// kMaxClampedSide (the decoders may hold the whole picture once while
// cutting it).
//
// The code alone names a group of causes ("a kind of data this version cannot
// read"); where the decoder knows the very cause (a PSD in Lab mode, a JPEG of
// 12 bits a sample) it names the string that says it, with its one argument.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/chunk_head.h"
#include "core/limits.h"

namespace pg {

// Picture data that is there but not valid (a checksum that does not match,
// a compressed stream that does not decode, scans past every limit) answers
// the code of a block that is not valid, never that of data cut short (9).
inline constexpr FileResult kRcDataNotValid = FileResult::BadEventBlock;

inline constexpr int64_t kMaxClampedPixels = int64_t{kMaxImageWidth} * kMaxImageHeight;
// A side no picture file of these kinds exceeds in practice; it also bounds
// the one full row a decoder holds while cutting.
inline constexpr int64_t kMaxClampedSide = 65535;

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
};

// Whether a picture of w x h (as the file claims) may be decoded, and the
// size of the plane it gives.
[[nodiscard]] inline bool pictureSizeAccepted(int64_t w, int64_t h, const SPictureRead* read) {
  if (w < 1 || h < 1) return false;
  if (w <= kMaxImageWidth && h <= kMaxImageHeight) return true;
  return read != nullptr && read->clampToLimit && w <= kMaxClampedSide && h <= kMaxClampedSide &&
         w * h <= kMaxClampedPixels;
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
