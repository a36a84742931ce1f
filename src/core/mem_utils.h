#pragma once
// Plain memory helpers of the raster code (fill, copy, compare, reverse) and
// the one place where pixel and buffer blocks are taken from the heap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

namespace pg {

// ---- Blocks ------------------------------------------------------------------
// Every pixel plane and dynamic buffer takes its memory here. Blocks are
// zero-filled (stale memory must never reach a saved file), failure answers
// nullptr and never throws.

// A zero-filled block of `bytes` bytes; nullptr when bytes is 0 or the memory
// could not be had.
void* allocBlock(size_t bytes) noexcept;
// A zero-filled block whose pages the system gives only where it is first
// written, for a large plane of which a use may write a small part (the
// flow image). Freed by freeBlock; nullptr as allocBlock.
void* allocUntouchedBlock(size_t bytes) noexcept;
// allocUntouchedBlock for a plane its work writes whole, a band at a time
// (a filter's noise or temporary plane): its pages are had where first
// written, as large pages where the system has them, so that writing it
// takes a fault per 2 MB rather than per 4 KB (and freeing it as few).
void* allocUntouchedWholeBlock(size_t bytes) noexcept;
// The kept block when it has exactly `bytes` (its pages present), else a
// block as allocUntouchedBlock gives: for a large plane of which most may
// never be written (a composite whose flat rows share memory). Freed by
// freeBlock; nullptr as allocBlock.
void* allocKeptOrUntouchedBlock(size_t bytes) noexcept;
// Resizes a block from oldBytes to newBytes, keeping the first
// min(oldBytes, newBytes) bytes and zero-filling the rest. newBytes = 0 frees
// the block and answers nullptr. On failure answers nullptr and leaves p as
// it was (still owned by the caller).
void* reallocBlock(void* p, size_t oldBytes, size_t newBytes) noexcept;
// Frees a block from allocBlock or reallocBlock; nullptr is allowed.
void freeBlock(void* p) noexcept;
// Gives the memory of the whole pages inside bytes [offset, offset + count)
// of a block from allocBlock (of blockBytes) back to the system while the
// block stays allocated: those bytes may read as zero afterwards. For data
// used up piece by piece; in a block below the size allocBlock populates
// nothing is given back.
void releasePages(void* block, size_t blockBytes, size_t offset, size_t count) noexcept;

// ---- Pages of a block written a run at a time ---------------------------------
// For a large block of which a use writes some runs of bytes and gives the
// pages of others back (a composite whose flat rows share memory).

// The size of a large page: a stretch of a block that starts on a multiple
// of it can be backed by one.
inline constexpr size_t kLargePageBytes = size_t{2} << 20;
// The first touches of [p, p + bytes) take small pages from now on, whatever
// the system's default: large pages are had there only through
// populateForWrite, whose caller knows where they lie.
void smallPagesOnly(void* p, size_t bytes) noexcept;
// Copies bytes from `from` to `to` (not overlapping) storing past the cache
// where `to` allows it: for memory nothing reads soon (a picture's composite
// written beside its decoder), whose old bytes are then never read in
// first, nor the cache filled with them.
void copyPastCache(void* to, const void* from, size_t bytes) noexcept;
// Makes the pages of [p, p + bytes) present, on every core, before a writer
// sets every byte of the range: a few calls instead of a fault per page.
// With largePages, each stretch of kLargePageBytes wholly inside the range
// (aligned to its size) is asked for as one large page; answers whether it
// was (the system offers them), and then those stretches may hold large
// pages until whole stretches are given back. Later first touches take
// small pages again. Not spread, the calling thread makes them present alone
// (a writer beside another thread, whose cores it must not wait for).
bool populateForWrite(void* p, size_t bytes, bool largePages, bool spread = true) noexcept;

// A closed document's composite is most often followed by another of the
// same size: keepBlock holds one such block for the next allocBlock of
// exactly that size, so that its pages need not be made present again. The
// block is zero-filled when kept (allocBlock's promise holds without a fill
// at the allocation). One block at most, of kPopulateBlockBytes to
// keptBlockLimitFor(the memory the process may use), with its pages present: it is given back when a block of kPopulateBlockBytes or
// more of another size, and at least half its size, is asked for, when an
// allocation fails and by releaseKeptBlock. A block outside those sizes, or a second one, is freed
// as freeBlock frees it. p must come from allocBlock (or reallocBlock) with
// exactly `bytes` bytes; nullptr is allowed.
inline constexpr size_t kPopulateBlockBytes = size_t{4} << 20;
inline constexpr size_t kKeptBlockMaxBytes = size_t{1} << 30;
void keepBlock(void* p, size_t bytes) noexcept;
// The largest block keepBlock keeps for a process that may use `memory`
// bytes (0: unknown): 1/32 of it, at most kKeptBlockMaxBytes (the composite
// of a 10000 x 10000 document, 400 MB, on a machine of 16 GB or more);
// 256 MiB when the memory is unknown.
[[nodiscard]] size_t keptBlockLimitFor(uint64_t memory) noexcept;
// Frees the kept block, if any (memory wanted elsewhere, or a test or
// benchmark wanting memory new to the process).
void releaseKeptBlock() noexcept;
// The size of the kept block, 0 when none is kept.
size_t keptBlockBytes() noexcept;

// Test hook: when set, it is asked before every allocation with the byte
// count, and an answer of true makes that allocation fail. An empty function
// removes the hook. Answers the previous hook.
using AllocFailHook = std::function<bool(size_t bytes)>;
AllocFailHook setAllocFailHook(AllocFailHook hook);

// ---- Compare, reverse, fill, copy --------------------------------------------

// Compares bytes as unsigned up to the first difference: -1 when a's byte is
// smaller, 1 when larger, 0 when all n are equal (or n = 0).
inline int compareMem(const void* a, const void* b, size_t n) {
  if (n == 0) return 0;
  int c = std::memcmp(a, b, n);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Reverses the order of n bytes in place.
inline void reverseBytes(void* p, size_t n) {
  auto* lo = static_cast<uint8_t*>(p);
  if (n < 2) return;
  uint8_t* hi = lo + n - 1;
  while (lo < hi) {
    uint8_t t = *lo;
    *lo++ = *hi;
    *hi-- = t;
  }
}

// n bytes := v.
inline void fillBytes(void* p, uint8_t v, size_t n) {
  if (n) std::memset(p, v, n);
}

// n div 4 dwords := pattern, then the remaining n mod 4 bytes := the
// pattern's low byte. p need not be aligned.
inline void fillMem32(void* p, uint32_t pattern, size_t n) {
  auto* d = static_cast<uint8_t*>(p);
  const size_t words = n / 4;
  for (size_t i = 0; i < words; ++i) std::memcpy(d + 4 * i, &pattern, 4);
  for (size_t i = words * 4; i < n; ++i) d[i] = static_cast<uint8_t>(pattern);
}
inline void fillDWords(void* p, uint32_t pattern, size_t n) { fillMem32(p, pattern, n); }

// fillMem32 with v in all four bytes: n bytes := v.
inline void fillMemByte(void* p, uint8_t v, size_t n) { fillBytes(p, v, n); }

// Forward copies of n bytes; the blocks must not overlap.
inline void copyBytes(void* dst, const void* src, size_t n) {
  if (n) std::memcpy(dst, src, n);
}
inline void copyMem(void* dst, const void* src, size_t n) {
  if (n) std::memcpy(dst, src, n);
}

}  // namespace pg
