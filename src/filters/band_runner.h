#pragma once
// The run of a filter whose every pixel depends on the work image alone
// (the layer's pixels before the filter), so that rows can be computed and
// written on every core at once.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/parallel.h"
#include "filters/kernel_context.h"

namespace pg {

// The rows of region as the items of one parallel run: contiguous stretches
// that shrink toward the end (each a share of the rows not yet handed out,
// never fewer than minRows), so that a thread works down neighbouring rows
// whose sources stay in its cache, and the last stretches are short enough
// that no thread waits long for another. starts gets the first row of each
// stretch and then region's bottom.
inline void rowStretches(int32_t top, int32_t bottom, int32_t workers, int32_t minRows, std::vector<int32_t>& starts) {
  starts.clear();
  const int32_t share = 2 * std::max(workers, 1);
  for (int32_t y = top; y < bottom;) {
    starts.push_back(y);
    y += std::min(bottom - y, std::max(minRows, (bottom - y + share - 1) / share));
  }
  starts.push_back(bottom);
}

// Runs such a filter over region (clipped to the image). First every core
// reads the selection weights to find the tiles that hold selected pixels,
// and this thread commits them (those forEachSelectedPixel would commit: the
// tile pool has one user at a time); then every core takes stretches of
// rows: computeRow(y, left, n, colours, has, worker) fills the row's pixels
// left .. left + n - 1 (has[i] 0 leaves a pixel as it is; worker tells whose
// scratch to use, 0 .. parallelWorkers() - 1), and the row's selected pixels
// are written into the layer at once with write(p, colour, weight). A row
// touches only its own pixels and each pixel is computed and written the
// same way on any thread, so the bytes never depend on the thread count. A
// stretch whose every pixel is computed and wholly selected goes to
// writeFull(p, colours, n) instead, which must give the bytes of write at
// weight 255. False when a buffer or a tile could not be had (then nothing
// has been written) or a row threw.
template <typename ComputeRow, typename Write, typename WriteFull>
[[nodiscard]] bool filterRowsInBands(const SFlt4Context& ctx, TRect region, ComputeRow&& computeRow, Write&& write,
                                     WriteFull&& writeFull) {
  CBlockVMTC& image = *ctx.image;
  if (!image.clipRect(region)) return true;
  constexpr int32_t kEdge = CBlockVMTC::kEdge;
  constexpr int32_t kPrefetchRows = 4;
  constexpr int32_t kMinRows = 4;
  constexpr size_t kLine = 64;  // each worker's scratch on lines of its own
  const int32_t left = region.Left, right = region.Right;
  const auto spanLength = [right](int32_t x) { return std::min(kEdge - (x & (kEdge - 1)), right - x); };
  const size_t rw = static_cast<size_t>(right - left);
  const size_t stride = (rw + kLine - 1) / kLine * kLine;
  const size_t spans = static_cast<size_t>(((right - 1) / kEdge) - (left / kEdge) + 1);
  const int32_t tileTop = region.Top / kEdge;
  const size_t tileRows = static_cast<size_t>((region.Bottom - 1) / kEdge - tileTop + 1);
  const size_t workers = static_cast<size_t>(parallelWorkers());
  std::vector<uint8_t> weights, has;
  std::vector<uint8_t> touched;  // per tile row and span column: some pixel is selected
  std::vector<uint32_t> colours;
  std::vector<int32_t> starts;
  try {
    weights.assign(stride * workers, 0);
    touched.assign(tileRows * spans, 0);
    colours.assign(stride * workers, 0);
    has.assign(stride * workers, 0);
    rowStretches(region.Top, region.Bottom, static_cast<int32_t>(workers), kMinRows, starts);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The selection is only read here, so every core can look through it;
  // without one every tile is selected.
  if (ctx.maskValue == &maskValueAll) std::fill(touched.begin(), touched.end(), uint8_t{1});
  const int64_t lookRows = ctx.maskValue == &maskValueAll ? 0 : static_cast<int64_t>(tileRows);
  const bool looked = parallelFor(lookRows, [&](int64_t tr, int worker) {
    uint8_t* w = weights.data() + static_cast<size_t>(worker) * stride;
    uint8_t* flags = touched.data() + static_cast<size_t>(tr) * spans;
    const int32_t y0 = std::max(region.Top, (tileTop + static_cast<int32_t>(tr)) * kEdge);
    const int32_t y1 = std::min(region.Bottom, y0 - (y0 & (kEdge - 1)) + kEdge);
    size_t found = 0;
    for (int32_t y = y0; y < y1 && found < spans; ++y) {
      size_t s = 0;
      for (int32_t x = left; x < right; x += spanLength(x), ++s)
        if (flags[s] == 0 && selectionSpan(ctx, x, y, spanLength(x), w, nullptr)) {
          flags[s] = 1;
          ++found;
        }
    }
  });
  if (!looked) return false;
  for (size_t tr = 0; tr < tileRows; ++tr) {
    const int32_t y = std::max(region.Top, (tileTop + static_cast<int32_t>(tr)) * kEdge);
    size_t s = 0;
    for (int32_t x = left; x < right; x += spanLength(x), ++s)
      if (touched[tr * spans + s] != 0 && image.pixelPtr(x, y) == nullptr) return false;
  }
  std::atomic<bool> missing{false};
  const auto doRow = [&](int32_t y, int worker) {
    uint32_t* colour = colours.data() + static_cast<size_t>(worker) * stride;
    uint8_t* done = has.data() + static_cast<size_t>(worker) * stride;
    uint8_t* w = weights.data() + static_cast<size_t>(worker) * stride;
    computeRow(y, left, static_cast<int32_t>(rw), colour, done, worker);
    const uint8_t* flags = touched.data() + static_cast<size_t>(y / kEdge - tileTop) * spans;
    size_t s = 0;
    for (int32_t x = left; x < right; x += spanLength(x), ++s) {
      if (flags[s] == 0) continue;
      const size_t at = static_cast<size_t>(x - left);
      const int32_t n = spanLength(x);
      bool whole = false;
      if (!selectionSpan(ctx, x, y, n, w + at, &whole)) continue;
      uint32_t* p = image.pixelAddress(x, y, false);  // committed above
      if (p == nullptr) {
        missing = true;
        return;
      }
      // The rows of a tile lie one after the other, the tiles of a row far
      // apart: the span of a later row is asked for now, so that memory is
      // on its way by the time that row is written (every cache line a
      // span can take; a prefetch never faults).
      if ((y & (kEdge - 1)) < kEdge - kPrefetchRows)
        for (int32_t line = 0; line < kEdge; line += 16) __builtin_prefetch(p + kPrefetchRows * kEdge + line, 1);
      if (whole && std::memchr(done + at, 0, static_cast<size_t>(n)) == nullptr) {
        writeFull(p, colour + at, n);
        continue;
      }
      for (int32_t i = 0; i < n; ++i)
        if (done[at + size_t(i)] != 0 && w[at + size_t(i)] != 0)
          write(p + i, colour[at + size_t(i)], static_cast<uint32_t>(w[at + size_t(i)]));
    }
  };
  const bool ran = parallelFor(static_cast<int64_t>(starts.size()) - 1, [&](int64_t i, int worker) {
    for (int32_t y = starts[size_t(i)]; y < starts[size_t(i) + 1] && !missing.load(std::memory_order_relaxed); ++y)
      doRow(y, worker);
  });
  return ran && !missing.load();
}

}  // namespace pg
