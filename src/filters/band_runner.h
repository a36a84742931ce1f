#pragma once
// The run of a filter whose every pixel depends on the work image alone
// (the layer's pixels before the filter), so that rows can be computed and
// written on every core at once.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "core/parallel.h"
#include "core/stop_check.h"
#include "filters/kernel_context.h"
#include "filters/tile_stretches.h"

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

// The pixels from x to the end of its tile's row or to right, whichever is
// nearer: the span a row's walk takes at a time.
inline int32_t tileSpanLength(int32_t x, int32_t right) {
  constexpr int32_t kEdge = CBlockVMTC::kEdge;
  return std::min(kEdge - (x & (kEdge - 1)), right - x);
}

// n rounded up to whole cache lines: each worker's scratch on lines of its own.
inline size_t lineRounded(size_t n) {
  constexpr size_t kLine = 64;
  return (n + kLine - 1) / kLine * kLine;
}

// Whether none of the n flags from f is 0, eight at a time: a word holds a
// zero byte exactly where (w - 0x01..01) & ~w has a byte's top bit set.
inline bool allSet(const uint8_t* f, int32_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
  uint64_t zero = 0;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, f + i, sizeof w);
    zero |= (w - kOnes) & ~w & kTops;
  }
  for (; i < n; ++i) zero |= f[i] == 0 ? 1 : 0;
  return zero == 0;
}

// The walk under the band runs, over region (clipped to the image). First
// every core reads the selection weights to find the tiles that hold
// selected pixels. Then the region is taken a stretch of tile rows at a
// time (tile_stretches.h): this thread commits the stretch's tiles that
// hold selected pixels (those forEachSelectedPixel would commit: the tile
// pool has one user at a time), every core takes stretches of its rows, and
// the stretch's tiles that ended of one colour become uniform again before
// the next. row(y, weights, selected, worker) gets the row's weights from
// region.Left and per span of a tile's width 0 (none selected), 1 (some) or
// 2 (every pixel at 255), and answers false when a committed pixel could
// not be found. Rows for which wanted(y) is false are passed over, and
// tiles only they would take are not committed (a filter that leaves rows
// as they are keeps their uniform tiles). A row may read the layer image
// anywhere (a compacted tile reads as it did) but must hold no pixel
// address from one row to the next. False when a buffer or a tile could
// not be had, a row answered false or threw, or a stop was asked between two
// parts of kStopAskRows rows (core/stop_check.h): the rows before it are
// written then (the filter run puts the layer back).
template <typename Row, typename Wanted>
[[nodiscard]] bool walkRowsInBands(const SFlt4Context& ctx, TRect& region, Row&& row, Wanted&& wanted) {
  CBlockVMTC& image = *ctx.image;
  if (!image.clipRect(region)) return true;
  constexpr int32_t kEdge = CBlockVMTC::kEdge;
  constexpr int32_t kMinRows = 4;
  const int32_t left = region.Left, right = region.Right;
  const auto spanLength = [right](int32_t x) { return tileSpanLength(x, right); };
  const size_t stride = lineRounded(static_cast<size_t>(right - left));
  const size_t spans = static_cast<size_t>(((right - 1) / kEdge) - (left / kEdge) + 1);
  const size_t spanStride = lineRounded(spans);
  const int32_t tileTop = region.Top / kEdge;
  const size_t tileRows = static_cast<size_t>((region.Bottom - 1) / kEdge - tileTop + 1);
  const size_t workers = static_cast<size_t>(parallelWorkers());
  std::vector<uint8_t> weights;
  std::vector<uint8_t> selected;  // per worker and span: 0 none, 1 some, 2 every pixel at 255
  std::vector<uint8_t> touched;   // per tile row and span column: some pixel is selected
  std::vector<int32_t> starts;
  try {
    weights.assign(stride * workers, 0);
    selected.assign(spanStride * workers, 0);
    touched.assign(tileRows * spans, 0);
    starts.reserve(static_cast<size_t>(kStretchRows));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The selection is only read here, so every core can look through it;
  // without one every tile of a wanted row is selected.
  const bool all = ctx.maskValue == &maskValueAll;
  const auto look = [&](int64_t tr, int worker) {
    uint8_t* w = weights.data() + static_cast<size_t>(worker) * stride;
    uint8_t* flags = touched.data() + static_cast<size_t>(tr) * spans;
    const int32_t y0 = std::max(region.Top, (tileTop + static_cast<int32_t>(tr)) * kEdge);
    const int32_t y1 = std::min(region.Bottom, y0 - (y0 & (kEdge - 1)) + kEdge);
    size_t found = 0;
    for (int32_t y = y0; y < y1 && found < spans; ++y) {
      if (!wanted(y)) continue;
      if (all) {
        std::fill(flags, flags + spans, uint8_t{1});
        break;
      }
      size_t s = 0;
      for (int32_t x = left; x < right; x += spanLength(x), ++s)
        if (flags[s] == 0 && selectionSpan(ctx, x, y, spanLength(x), w, nullptr)) {
          flags[s] = 1;
          ++found;
        }
    }
  };
  // Without a selection a tile row is looked through at its first wanted
  // row: no work to share.
  if (all) {
    for (size_t tr = 0; tr < tileRows; ++tr) look(static_cast<int64_t>(tr), 0);
  } else if (!parallelFor(static_cast<int64_t>(tileRows), look)) {
    return false;
  }
  std::atomic<bool> missing{false};
  // Without a selection every weight is 255 and every span wholly selected,
  // in every row: the rows' buffers are filled once.
  if (all) {
    std::fill(weights.begin(), weights.end(), uint8_t{255});
    std::fill(selected.begin(), selected.end(), uint8_t{2});
  }
  const auto doRow = [&](int32_t y, int worker) {
    if (!wanted(y)) return;
    uint8_t* w = weights.data() + static_cast<size_t>(worker) * stride;
    uint8_t* sel = selected.data() + static_cast<size_t>(worker) * spanStride;
    const uint8_t* flags = touched.data() + static_cast<size_t>(y / kEdge - tileTop) * spans;
    size_t s = 0;
    for (int32_t x = left; x < right && !all; x += spanLength(x), ++s) {
      bool whole = false;
      const bool any = flags[s] != 0 && selectionSpan(ctx, x, y, spanLength(x), w + (x - left), &whole);
      sel[s] = any ? (whole ? 2 : 1) : 0;
    }
    if (!row(y, static_cast<const uint8_t*>(w), static_cast<const uint8_t*>(sel), worker)) missing = true;
  };
  for (int32_t top = region.Top; top < region.Bottom;) {
    const int32_t bottom = std::min(region.Bottom, nextStretchTop(top));
    for (int32_t y = top; y < bottom; y = y - (y & (kEdge - 1)) + kEdge) {
      const size_t tr = static_cast<size_t>(y / kEdge - tileTop);
      size_t s = 0;
      for (int32_t x = left; x < right; x += spanLength(x), ++s)
        if (touched[tr * spans + s] != 0 && image.pixelPtr(x, y) == nullptr) return false;
    }
    // The stretch's rows in parts, between which a stop may be asked.
    for (int32_t partTop = top; partTop < bottom; partTop += kStopAskRows) {
      if (partTop != region.Top && stopAsked()) return false;
      const int32_t partBottom = std::min(bottom, partTop + kStopAskRows);
      rowStretches(partTop, partBottom, static_cast<int32_t>(workers), kMinRows, starts);  // reserved: never grows
      const bool ran = parallelFor(static_cast<int64_t>(starts.size()) - 1, [&](int64_t i, int worker) {
        for (int32_t y = starts[size_t(i)]; y < starts[size_t(i) + 1] && !missing.load(std::memory_order_relaxed); ++y)
          doRow(y, worker);
      });
      if (!ran || missing.load()) return false;
    }
    (void)compactTilesOver(image, TRect{left, top, right, bottom});  // how many is of no matter here
    top = bottom;
  }
  return true;
}

// Runs a filter whose every pixel depends on the work image alone (the
// layer's pixels before the filter) over region, rows on every core (the
// walk above): computeRow(y, left, n, colours, has, worker) fills the row's
// pixels left .. left + n - 1 (has[i] 0 leaves a pixel as it is; worker
// tells whose scratch to use, 0 .. parallelWorkers() - 1), and the row's
// selected pixels are written into the layer at once with write(p, colour,
// weight). A row touches only its own pixels and each pixel is computed and
// written the same way on any thread, so the bytes never depend on the
// thread count. A stretch whose every pixel is computed and wholly selected
// goes to writeFull(p, colours, n) instead, which must give the bytes of
// write at weight 255; a writeFull(p, colours, n, under) reads the pixels it
// writes over from under instead of p (the same pixels, or, over a preview's
// stale span, the unfiltered ones, so that span need not be put back first).
// False when a buffer or a tile could not be had or a row threw. A
// preview's stale pixels (SFlt4Context::stale) are put back from the work
// image span by span just before the span is written, while the row's
// sources are still in the cache: a span none of whose pixels is
// selected was not written by an earlier preview either (the selection
// stays while the core is bound), so only the spans written need it. A row
// an earlier walk of the same run put back is not put back again (it holds
// that walk's results). A walk narrower than the stale part, or over a work
// image that does not reach it, puts back its stale rows whole from the
// unfiltered copy first, on this thread.
template <typename ComputeRow, typename Write, typename WriteFull>
[[nodiscard]] bool filterRowsInBands(const SFlt4Context& ctx, TRect region, ComputeRow&& computeRow, Write&& write,
                                     WriteFull&& writeFull) {
  CBlockVMTC& image = *ctx.image;
  if (!image.clipRect(region)) return true;
  const TMTC& work = *ctx.workImage;
  SStaleRows* const staleRows = ctx.stale;
  TRect stale = staleRows != nullptr ? staleRows->rect : TRect{};
  bool putBack = staleRows != nullptr && intersectRect(stale, region);
  if (putBack && (staleRows->rect.Left < region.Left || staleRows->rect.Right > region.Right ||
                  work.Width < staleRows->rect.Right || work.Height < staleRows->rect.Bottom)) {
    const TRect& whole = staleRows->rect;
    for (int32_t y = stale.Top; y < stale.Bottom;) {
      if (staleRows->rowDone(y)) {
        ++y;
        continue;
      }
      int32_t end = y + 1;
      while (end < stale.Bottom && !staleRows->rowDone(end)) ++end;
      if (ctx.source == nullptr ||
          !image.assignRect(*ctx.source, TPoint{whole.Left, y}, SRectXYWH{whole.Left, y, whole.Right - whole.Left, end - y}))
        return false;
      staleRows->markRows(y, end);
      y = end;
    }
    putBack = false;
  }
  constexpr int32_t kEdge = CBlockVMTC::kEdge;
  constexpr int32_t kPrefetchRows = 4;
  const int32_t left = region.Left, right = region.Right;
  const auto spanLength = [right](int32_t x) { return tileSpanLength(x, right); };
  const size_t rw = static_cast<size_t>(right - left);
  const size_t stride = lineRounded(rw);
  const size_t workers = static_cast<size_t>(parallelWorkers());
  std::vector<uint8_t> has;
  std::vector<uint32_t> colours;
  try {
    colours.assign(stride * workers, 0);
    has.assign(stride * workers, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // writeFull(p, colours, n, under) reads the pixels it writes over from
  // under (p itself, or the unfiltered work row in place of a stale span).
  constexpr bool kWritesOverUnder =
      std::is_invocable_v<WriteFull&, uint32_t*, const uint32_t*, int32_t, const uint32_t*>;
  const bool walked = walkRowsInBands(ctx, region, [&](int32_t y, const uint8_t* w, const uint8_t* selected, int worker) {
    uint32_t* colour = colours.data() + static_cast<size_t>(worker) * stride;
    uint8_t* done = has.data() + static_cast<size_t>(worker) * stride;
    computeRow(y, left, static_cast<int32_t>(rw), colour, done, worker);
    const bool staleRow = putBack && y >= stale.Top && y < stale.Bottom && !staleRows->rowDone(y);
    size_t s = 0;
    for (int32_t x = left; x < right; x += spanLength(x), ++s) {
      const uint8_t selection = selected[s];
      if (selection == 0) continue;
      uint32_t* p = image.pixelAddress(x, y, false);  // committed by the walk
      if (p == nullptr) return false;
      // The rows of a tile lie one after the other, the tiles of a row far
      // apart: the span of a later row is asked for now, so that memory is
      // on its way by the time that row is written (every cache line a
      // span can take; a prefetch never faults).
      if ((y & (kEdge - 1)) < kEdge - kPrefetchRows)
        for (int32_t line = 0; line < kEdge; line += 16) __builtin_prefetch(p + kPrefetchRows * kEdge + line, 1);
      const size_t at = static_cast<size_t>(x - left);
      const int32_t n = spanLength(x);
      const bool full = selection == 2 && allSet(done + at, n);
      // A whole stale span written at full weight reads the unfiltered
      // pixels from the work row, where it reads any: nothing to put back.
      const bool overWork =
          kWritesOverUnder && full && staleRow && stale.Left <= x && stale.Right >= x + n;
      if (staleRow && !overWork) {
        const int32_t a = std::max(x, stale.Left), b = std::min(x + n, stale.Right);
        if (b - a == kEdge)  // a whole tile's row (most spans): a copy of known size, done in place
          std::memcpy(p, work.pixelAt(a, y), kEdge * sizeof(uint32_t));
        else if (a < b)
          std::memcpy(p + (a - x), work.pixelAt(a, y), static_cast<size_t>(b - a) * sizeof(uint32_t));
      }
      if (full) {
        if constexpr (kWritesOverUnder)
          writeFull(p, colour + at, n, overWork ? static_cast<const uint32_t*>(work.pixelAt(x, y)) : p);
        else
          writeFull(p, colour + at, n);
      } else {
        for (int32_t i = 0; i < n; ++i)
          if (done[at + size_t(i)] != 0 && w[at + size_t(i)] != 0)
            write(p + i, colour[at + size_t(i)], static_cast<uint32_t>(w[at + size_t(i)]));
      }
    }
    return true;
  }, [](int32_t) { return true; });
  // Every stale row of the region was walked (a walk that failed leaves the
  // core to put the whole layer back).
  if (walked && putBack) staleRows->markRows(stale.Top, stale.Bottom);
  return walked;
}

// forEachSelectedPixel with rows on every core: makeRow(y) gives the row's
// pixel function f (what a row computes once, it computes there; a
// makeRow(y, worker) is told whose scratch to use, 0 .. parallelWorkers() -
// 1, and f may read what makeRow left there), and
// f(x, pixel address, weight) runs for every selected pixel of the row in
// column order. f may read and write its own pixel only and keep no state
// from one pixel to the next, so that the bytes never depend on the thread
// count. Rows where writes(y) is false are left alone (their tiles are not
// committed for them).
template <typename MakeRow, typename Writes>
[[nodiscard]] bool forEachSelectedPixelInBands(const SFlt4Context& ctx, TRect rect, MakeRow&& makeRow,
                                               Writes&& writes) {
  CBlockVMTC& image = *ctx.image;
  return walkRowsInBands(ctx, rect, [&](int32_t y, const uint8_t* w, const uint8_t* selected, int worker) {
    auto f = [&] {
      if constexpr (std::is_invocable_v<MakeRow&, int32_t, int>)
        return makeRow(y, worker);
      else
        return makeRow(y);
    }();
    size_t s = 0;
    for (int32_t x = rect.Left; x < rect.Right; ++s) {
      const int32_t n = tileSpanLength(x, rect.Right);
      if (selected[s] != 0) {
        uint32_t* p = image.pixelAddress(x, y, false);  // committed by the walk
        if (p == nullptr) return false;
        const uint8_t* wx = w + (x - rect.Left);
        for (int32_t i = 0; i < n; ++i)
          if (wx[i] != 0) f(x + i, p + i, static_cast<uint32_t>(wx[i]));
      }
      x += n;
    }
    return true;
  }, writes);
}

// filterRowsInBands for results written with writeWeighted.
template <typename ComputeRow>
[[nodiscard]] bool filterRowsWeighted(const SFlt4Context& ctx, TRect region, bool keepAlpha, ComputeRow&& computeRow) {
  return filterRowsInBands(
      ctx, region, computeRow,
      [keepAlpha](uint32_t* p, uint32_t colour, uint32_t weight) { writeWeighted(p, colour, weight, keepAlpha); },
      [keepAlpha](uint32_t* p, const uint32_t* colours, int32_t n, const uint32_t* under) {
        writeFullWeight(p, colours, n, keepAlpha, under);
      });
}

// The filter whose pixel (x, y) is colourAt(x, y, colour) -> bool, a
// function of the work image alone (false leaves the pixel as it is),
// written with writeWeighted: rows on every core. colourAt runs for every
// pixel of a row, selected or not, on any thread, so it must keep no state
// from one pixel to the next.
template <typename ColourAt>
[[nodiscard]] bool filterPixelsInBands(const SFlt4Context& ctx, TRect region, bool keepAlpha, ColourAt&& colourAt) {
  return filterRowsWeighted(ctx, region, keepAlpha,
                            [&colourAt](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int) {
                              for (int32_t i = 0; i < n; ++i) has[i] = colourAt(left + i, y, colours[i]) ? 1 : 0;
                            });
}

}  // namespace pg
