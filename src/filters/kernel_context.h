#pragma once
// The record every filter kernel runs on: the layer image it writes, the
// unfiltered pixels it reads, the selection that weights each write and the
// rectangle it must process. The filter run builds one on the stack for each
// kernel call; tests build their own over small planes.
//
// Coordinates are layer-image coordinates: layer pixel (x, y) lies at
// document point (x - offsetX, y - offsetY).
//
// A kernel is kernel(context, parameter address, parameter size) -> bool. It
// checks the context and its own parameter size first and writes only after
// both checks; its parameter bytes are the little-endian record that the
// event packet carries.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "brush/plot_merge.h"
#include "core/blend_arith.h"
#include "core/block_image.h"
#include "core/planes.h"
#include "core/rect.h"
#include "core/stop_check.h"
#include "filters/tile_stretches.h"

namespace pg {

class CMaskData;
struct SFlt4Context;

// Work memory a kernel keeps between the runs of one filter core (a dialog's
// previews, its preview frame and its apply), so that large work planes are
// had and paged in once rather than on every preview. A kernel finds there
// whatever its last run left: it must write everything it reads.
class CKernelWork {
 public:
  virtual ~CKernelWork() = default;
};

// The selection weight 0..255 of layer pixel (x, y).
using MaskValueProc = uint32_t (*)(const SFlt4Context& ctx, int32_t x, int32_t y);

// The stale part of a preview (SFlt4Context::stale) and which of its rows
// the kernel's walks have put back: a flag a row from rect.Top.
struct SStaleRows {
  TRect rect{};
  std::vector<uint8_t> done;
  // Starts with no row put back; false without memory.
  [[nodiscard]] bool start(const TRect& r) {
    rect = r;
    try {
      done.assign(static_cast<size_t>(r.Bottom - r.Top), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  bool rowDone(int32_t y) const { return done[static_cast<size_t>(y - rect.Top)] != 0; }
  void markRows(int32_t top, int32_t bottom) {
    std::fill(done.begin() + (top - rect.Top), done.begin() + (bottom - rect.Top), uint8_t{1});
  }
};

struct SFlt4Context {
  CBlockVMTC* image = nullptr;          // the layer's image; results go here
  uint8_t blendMode = 0;                // the layer's blend mode
  int32_t offsetX = 0;                  // the layer's offset
  int32_t offsetY = 0;
  uint8_t protectAlpha = 0;             // the layer's protect-alpha flag
  const CMaskData* selection = nullptr;  // the document's current mask
  TRect bounds{};                       // layer image limited to the selection's bounds
  CBlockVMTC* source = nullptr;         // the unfiltered copy of the layer (the undo copy); read only
  TMTC* workImage = nullptr;            // the view's copy of the layer as it was before the filter
  TChannel* workChannel = nullptr;      // the view's 8-bit working channel, free for kernels
  TRect region{};                       // what this call must process: bounds, clipped for previews
  MaskValueProc maskValue = nullptr;    // selection weight of a layer pixel
  std::unique_ptr<CKernelWork>* kept = nullptr;  // the core's kept work memory; null: none is kept
  // A preview over an earlier one: the part of region whose layer pixels may
  // still hold the earlier results. Only kernels that write through
  // filterRowsInBands alone are handed it (kernelPutsBackAsItWrites): each
  // walk puts the unfiltered pixels of its stale rows back just before it
  // writes them and marks those rows; the core puts back the rows no walk
  // took. Null: the core put the part back before the kernel ran.
  SStaleRows* stale = nullptr;
};

// The kept work of type Work in the context's slot, made there when the slot
// is empty or holds another kind (which is freed first). Null without a
// slot or without memory: the kernel then works in memory of its own.
template <class Work>
Work* keptWork(const SFlt4Context& ctx) {
  if (ctx.kept == nullptr) return nullptr;
  std::unique_ptr<CKernelWork>& slot = *ctx.kept;
  if (auto* work = dynamic_cast<Work*>(slot.get())) return work;
  slot.reset();
  auto* work = new (std::nothrow) Work();
  slot.reset(work);
  return work;
}

// A plane of results that the previews and the application of one dialog
// share (keptWork<CKeptPlane>): made present once, not for every preview
// (taken anew, an 8 MB plane's pages were had and cleared every time). What
// a run finds there is what the last one left: it writes every result
// before reading it.
class CKeptPlane final : public CKernelWork {
 public:
  // Room for at least n pixels; null without memory.
  uint32_t* hold(size_t n) {
    if (n > size_) {
      plane_.reset();
      size_ = 0;
      try {
        plane_ = std::make_unique_for_overwrite<uint32_t[]>(n);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
      size_ = n;
    }
    return plane_.get();
  }

 private:
  std::unique_ptr<uint32_t[]> plane_;
  size_t size_ = 0;
};

// The two selection procedures. Without a mask image every pixel weighs 255;
// with one, the mask's value at the pixel's document point, 0 outside the
// mask image (where the mask itself answers -1).
uint32_t maskValueAll(const SFlt4Context& ctx, int32_t x, int32_t y);
uint32_t maskValueOfSelection(const SFlt4Context& ctx, int32_t x, int32_t y);
// The procedure that fits the selection (null or without image: maskValueAll).
MaskValueProc maskValueFor(const CMaskData* selection);

// Image, selection, source, work image, work channel and mask procedure set;
// bounds of at least one pixel and a non-empty region. Because kernels read
// the work image and the source at layer coordinates and write the image
// there, it also demands that region and bounds lie inside the image and
// that the work image and the source cover the image.
[[nodiscard]] bool isValidContext(const SFlt4Context* ctx);

// The kernel of a filter that takes one record: the record from the kernel's
// parameter bytes (false unless they are its size), then the filter on a
// valid context.
template <class Record, bool (*Read)(const void*, int32_t, Record&), bool (*Filter)(const SFlt4Context&, const Record&)>
[[nodiscard]] bool recordKernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  Record rec;
  if (!Read(param, size, rec) || !isValidContext(ctx)) return false;
  return Filter(*ctx, rec);
}

// The work image cut to the layer image: whatever clamps, clips or wraps to
// its size stops at the image's edge. The working plane grows for the
// largest layer and never shrinks, so what it holds beyond the image belongs
// to no layer, and a replay's plane may have another size.
inline TPlanePart<TMTC> imageWork(const SFlt4Context& ctx) {
  return TPlanePart<TMTC>(*ctx.workImage, SSize{ctx.image->width(), ctx.image->height()});
}

// A kernel entry: checks context and parameter size, then runs.
using FilterKernel = bool (*)(const SFlt4Context* ctx, const void* param, int32_t size);

// The write of every kernel: the result moves the pixel by the selection
// weight. keepAlpha (the layer protects alpha, or the filter keeps it):
// lerpPixelRgb, colour bytes only; else blendPixelOver, alphas combined.
inline void writeWeighted(uint32_t* pixel, uint32_t colour, uint32_t weight, bool keepAlpha) {
  if (weight >= 255) {
    // Full weight: both blends reduce to a copy (lerp255(a, b, 255) = a),
    // except that a transparent result keeps the pixel's colour bytes.
    if (keepAlpha)
      *pixel = (*pixel & 0xFF000000u) | (colour & 0x00FFFFFFu);
    else
      *pixel = (colour >> 24) != 0 ? colour : (*pixel & 0x00FFFFFFu);
    return;
  }
  if (keepAlpha)
    lerpPixelRgb(pixel, colour, weight);
  else
    blendPixelOver(pixel, colour, weight);
}

// writeWeighted at full weight for the n pixels from p, four at a time in
// vector lanes (the width every x86-64 processor has): the same bytes. The
// pixels written over are read from under (p itself when null), where they
// are read at all: a preview's stale span need not be put back first.
inline void writeFullWeight(uint32_t* p, const uint32_t* colours, int32_t n, bool keepAlpha,
                            const uint32_t* under = nullptr) {
  if (under == nullptr) under = p;
  using V4 = uint32_t __attribute__((vector_size(16)));
  using S4 = int32_t __attribute__((vector_size(16)));  // a signed compare is one instruction everywhere
  int32_t i = 0;
  if (keepAlpha) {
    // The colour under the pixel's alpha.
    for (; i + 4 <= n; i += 4) {
      V4 c, q;
      std::memcpy(&c, colours + i, sizeof c);
      std::memcpy(&q, under + i, sizeof q);
      const V4 out = (c & 0x00FFFFFFu) | (q & 0xFF000000u);
      std::memcpy(p + i, &out, sizeof out);
    }
  } else {
    // The colour, or the pixel's colour bytes at alpha 0 where the colour
    // is transparent: the pixels are read only then (for opaque results
    // the write is a plain copy, which does not wait for the layer's memory).
    // A run without a transparent colour (a filtered opaque layer's) is
    // looked through once and copied whole.
    using B16 = uint8_t __attribute__((vector_size(16)));  // the least of every byte: one instruction
    B16 least = ~B16{};
    for (int32_t k = 0; k + 4 <= n; k += 4) {
      B16 c;
      std::memcpy(&c, colours + k, sizeof c);
      least = c < least ? c : least;
    }
    if ((least[3] != 0) & (least[7] != 0) & (least[11] != 0) & (least[15] != 0)) {
      constexpr int32_t kTileRow = CBlockVMTC::kEdge;  // the walks' usual span: a copy of known size
      i = n & ~3;
      if (i == kTileRow)
        std::memcpy(p, colours, kTileRow * sizeof(uint32_t));
      else
        std::memcpy(p, colours, static_cast<size_t>(i) * sizeof(uint32_t));
    }
    for (; i + 4 <= n; i += 4) {
      V4 c, q;
      std::memcpy(&c, colours + i, sizeof c);
      const V4 take = (V4)((S4)(c >> 24) > 0);
      if ((take[0] & take[1] & take[2] & take[3]) != 0) {
        std::memcpy(p + i, &c, sizeof c);
        continue;
      }
      std::memcpy(&q, under + i, sizeof q);
      const V4 out = (c & take) | (q & ~take & 0x00FFFFFFu);
      std::memcpy(p + i, &out, sizeof out);
    }
  }
  for (; i < n; ++i) {
    p[i] = under[i];
    writeWeighted(p + i, colours[i], 255, keepAlpha);
  }
}

// The selection weights of pixels x .. x + n - 1 of row y into out (n <= 64).
// Answers whether any of them is not 0; where whole is given, it tells
// whether every one of them is 255.
[[nodiscard]] bool selectionSpan(const SFlt4Context& ctx, int32_t x, int32_t y, int32_t n, uint8_t* out,
                                 bool* whole = nullptr);

// Walks rect (clipped to the image) row by row from the top, left to right,
// and calls f(x, y, pixel address in the layer image, weight) for every pixel
// whose selection weight is not 0. Tiles are committed only where a pixel is
// written. A walk of at least a stretch of rows (tile_stretches.h) turns the
// tiles of each stretch it finished that ended of one colour back into
// uniform tiles, so f must hold no pixel address from one call to the next
// (it may read the layer anywhere: a uniform tile reads as it did). Shorter
// walks leave that to their caller: a filter that writes its region cell by
// cell would otherwise commit and free the same tiles over and over, so it
// compacts the stretches its cells have passed (CStretchCompactor).
// False when a tile could not be committed, or (a walk of a stretch or more)
// a stop was asked between two parts of kStopAskRows rows
// (core/stop_check.h): the walk stops there.
template <class F>
[[nodiscard]] bool forEachSelectedPixel(const SFlt4Context& ctx, TRect rect, F&& f) {
  CBlockVMTC& image = *ctx.image;
  if (!image.clipRect(rect)) return true;
  const bool compacting = rect.Bottom - rect.Top >= kStretchRows;
  int32_t stretchTop = rect.Top;
  uint8_t weights[CBlockVMTC::kEdge];
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    if (compacting && y == nextStretchTop(stretchTop)) {
      (void)compactTilesOver(image, TRect{rect.Left, stretchTop, rect.Right, y});  // how many is of no matter
      stretchTop = y;
    }
    if (compacting && y != rect.Top && (y - rect.Top) % kStopAskRows == 0 && stopAsked()) return false;
    for (int32_t x = rect.Left; x < rect.Right;) {
      const int32_t n = std::min(CBlockVMTC::kEdge - (x & (CBlockVMTC::kEdge - 1)), rect.Right - x);
      if (selectionSpan(ctx, x, y, n, weights)) {
        uint32_t* row = image.pixelPtr(x, y);
        if (row == nullptr) return false;
        for (int32_t i = 0; i < n; ++i)
          if (weights[i] != 0) f(x + i, y, row + i, static_cast<uint32_t>(weights[i]));
      }
      x += n;
    }
  }
  if (compacting) (void)compactTilesOver(image, TRect{rect.Left, stretchTop, rect.Right, rect.Bottom});
  return true;
}

}  // namespace pg
