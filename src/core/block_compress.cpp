/*
 * Packs bytes into single zstd frames and unpacks them, using one compression context and one
 * decompression context per thread that each call resets before use. Both packing paths go through
 * startFrame, which fixes the level, the checksum and content-size flags and pledges the exact
 * input length, so each frame states its unpacked size. The unpacking paths read that stated size
 * before decoding and refuse a frame whose size is missing or does not fit what the caller gives
 * or expects. Throughout, a packed count of 0, an expanded result of -1 or false means failure.
 */
#include "core/block_compress.h"

#include <zstd.h>

#include <limits>
#include <memory>
#include <new>

namespace pg {

namespace {

// Fast enough for tile and event traffic, and still a good ratio on paintings.
constexpr int kLevel = 1;
// The frame carries a checksum and the unpacked length.
constexpr int kChecksum = 1;
constexpr int kContentSize = 1;

struct CCtxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// One context of each kind per thread, reused from call to call.
ZSTD_CCtx* compressContext() {
  // Created on the thread's first call and destroyed when the thread ends; a failed create leaves
  // null, which every caller checks.
  thread_local std::unique_ptr<ZSTD_CCtx, CCtxFree> ctx(ZSTD_createCCtx());
  return ctx.get();
}

ZSTD_DCtx* expandContext() {
  thread_local std::unique_ptr<ZSTD_DCtx, DCtxFree> ctx(ZSTD_createDCtx());
  return ctx.get();
}

// Prepares the context for one frame of the given length; false on failure.
ZSTD_CCtx* startFrame(uint64_t length) {
  ZSTD_CCtx* cctx = compressContext();
  if (!cctx) return nullptr;
  // Resetting the parameters too drops whatever a previous frame set, and the pledged size set
  // below makes compression fail if the input turns out to be of another length.
  ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
  if (ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, kLevel)) ||
      ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, kChecksum)) ||
      ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, kContentSize)) ||
      ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(cctx, length)))
    return nullptr;
  return cctx;
}

}  // namespace

// A vector that cannot grow is reported as false instead of thrown, so compressToStream can answer
// 0.
bool VectorSink::write(const void* data, size_t size) {
  try {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

uint64_t compressToStream(const void* source, uint64_t length, ByteSink& stream) {
  // A null source is accepted only for empty input, which still yields a frame header, so a
  // successful result is never 0.
  if (!source && length > 0) return 0;
  ZSTD_CCtx* cctx = startFrame(length);
  if (!cctx) return 0;
  uint8_t work[kCompressWorkBytes];
  ZSTD_inBuffer in{source, size_t(length), 0};
  uint64_t produced = 0;
  // ZSTD_e_end asks for the whole input to be flushed into one frame; each call answers how many
  // bytes still wait in the context, so the loop drains the work area into the sink until that
  // reaches 0.
  for (;;) {
    ZSTD_outBuffer out{work, sizeof work, 0};
    size_t left = ZSTD_compressStream2(cctx, &out, &in, ZSTD_e_end);
    if (ZSTD_isError(left)) return 0;
    if (out.pos > 0) {
      if (!stream.write(work, out.pos)) return 0;
      produced += out.pos;
    }
    if (left == 0) return produced;
  }
}

uint64_t compressToMemory(const void* source, uint64_t length, std::vector<uint8_t>& buffer) {
  buffer.clear();
  VectorSink sink(buffer);
  uint64_t produced = compressToStream(source, length, sink);
  // A failed stream may already have appended part of a frame; clearing it here leaves nothing
  // behind.
  if (produced == 0) buffer.clear();
  return produced;
}

uint64_t compressToMemory(const void* source, uint64_t length, void* buffer, uint64_t capacity) {
  if ((!source && length > 0) || !buffer) return 0;
  ZSTD_CCtx* cctx = startFrame(length);
  if (!cctx) return 0;
  // One-shot form: a capacity below the frame's size makes ZSTD_compress2 report an error,
  // answered as 0.
  size_t produced = ZSTD_compress2(cctx, buffer, size_t(capacity), source, size_t(length));
  return ZSTD_isError(produced) ? 0 : produced;
}

uint64_t packingSettings() {
  // Version in the high 32 bits, then level, checksum flag and content-size flag a byte each: with
  // level 1 and both flags on, the low 32 bits are 0x00010101.
  return uint64_t{ZSTD_versionNumber()} << 32 | uint64_t(uint8_t(kLevel)) << 16 | uint64_t(kChecksum) << 8 |
         uint64_t(kContentSize);
}

uint64_t packedBound(uint64_t length) { return ZSTD_compressBound(size_t(length)); }

uint64_t largestExpansion(uint64_t packedLength) {
  constexpr uint64_t kLeastBlockBytes = 4;
  constexpr uint64_t kLargestBlock = uint64_t{1} << 17;
  // The + 1 makes a remainder count: 10 packed bytes give 10 / 4 + 1 = 3 blocks, at most 3 *
  // 131072 = 393216 bytes.
  const uint64_t blocks = packedLength / kLeastBlockBytes + 1;
  // Past 2^64 bytes: as much as can be said.
  if (blocks > std::numeric_limits<uint64_t>::max() / kLargestBlock) return std::numeric_limits<uint64_t>::max();
  return blocks * kLargestBlock;
}

int64_t expandBlock(const void* source, uint64_t sourceLength, void* destination, uint64_t destinationLength) {
  if (!source || sourceLength == 0 || (!destination && destinationLength > 0)) return -1;
  // The frame states its unpacked length; refuse a block that claims more than
  // the destination holds before touching it.
  unsigned long long claimed = ZSTD_getFrameContentSize(source, size_t(sourceLength));
  if (claimed == ZSTD_CONTENTSIZE_ERROR || claimed == ZSTD_CONTENTSIZE_UNKNOWN || claimed > destinationLength)
    return -1;
  ZSTD_DCtx* dctx = expandContext();
  if (!dctx) return -1;
  // Only the session is reset; the context keeps its default parameters.
  ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);
  size_t produced = ZSTD_decompressDCtx(dctx, destination, size_t(destinationLength), source, size_t(sourceLength));
  // ZSTD_decompressDCtx goes on through every frame in the source, so output that differs from the
  // first frame's claim, such as bytes added by a following frame, is refused.
  if (ZSTD_isError(produced) || produced != claimed) return -1;
  return int64_t(produced);
}

bool expandExact(const void* source, uint64_t sourceLength, void* destination, uint64_t destinationLength) {
  return expandBlock(source, sourceLength, destination, destinationLength) == int64_t(destinationLength);
}

bool expandExactInPieces(const void* source, uint64_t sourceLength, uint64_t length,
                         const std::function<bool(const uint8_t*, size_t)>& take) {
  if (!source || sourceLength == 0) return false;
  // The first frame's stated size must equal length before any byte is handed to take.
  if (ZSTD_getFrameContentSize(source, size_t(sourceLength)) != length) return false;
  ZSTD_DCtx* dctx = expandContext();
  if (!dctx) return false;
  ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);
  std::vector<uint8_t> piece;
  try {
    // ZSTD_DStreamOutSize is large enough for one whole decoded block, so each pass can make
    // progress.
    piece.resize(ZSTD_DStreamOutSize());
  } catch (const std::bad_alloc&) {
    return false;
  }
  // As the whole-block form, frames following the first add to its bytes.
  ZSTD_inBuffer in{source, size_t(sourceLength), 0};
  uint64_t produced = 0;
  // Starting non-zero means the loop can end only after the decoder itself has reported a finished
  // frame and the input is used up.
  size_t left = 1;
  while (in.pos < in.size || left != 0) {
    ZSTD_outBuffer out{piece.data(), piece.size(), 0};
    const size_t before = in.pos;
    left = ZSTD_decompressStream(dctx, &out, &in);
    // Checking before take keeps produced at or below length, so take never receives more than
    // length bytes and length - produced never wraps.
    if (ZSTD_isError(left) || out.pos > length - produced) return false;
    if (out.pos > 0 && !take(piece.data(), out.pos)) return false;
    produced += out.pos;
    // A frame cut short makes no progress once its input is used up.
    if (out.pos == 0 && in.pos == before && left != 0) return false;
  }
  // A stream that ends short of length is refused although every piece passed.
  return produced == length;
}

}  // namespace pg
