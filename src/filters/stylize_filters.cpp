#include "filters/stylize_filters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "core/byte_cursor.h"
#include "core/det_math.h"
#include "core/fixed_point.h"
#include "core/plane_ops.h"
#include "core/parallel.h"
#include "core/stop_check.h"
#include "filters/band_runner.h"
#include "filters/halftone_walk.h"
#include "filters/kernel_context.h"
#include "filters/record_bytes.h"
#include "filters/reference_paths.h"
#include "filters/samplers.h"
#include "filters/tile_stretches.h"

namespace pg {

namespace {

inline double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

inline uint32_t clampByteD(double v) { return v <= 0 ? 0u : (v >= 255 ? 255u : static_cast<uint32_t>(v)); }

}  // namespace

// --------------------------------------------------------- colour halftone

namespace {

void colorHalftoneFields(CByteCursor& c, SFltColorHalftone& r) {
  c.field(r.diameter).field(r.angleR).field(r.angleG).field(r.angleB);
}

void embossFields(CByteCursor& c, SFltEmboss& r) { c.field(r.angle).field(r.height).field(r.amount).zeros(4); }

}  // namespace

bool readColorHalftoneRecord(const void* param, int32_t size, SFltColorHalftone& out) {
  return readFilterRecord(param, size, kColorHalftoneRecordSize, out, colorHalftoneFields);
}

void writeColorHalftoneRecord(const SFltColorHalftone& rec, uint8_t out[kColorHalftoneRecordSize]) {
  // The span is the record's own size: the fields always fit.
  (void)writeRecord(out, kColorHalftoneRecordSize, rec, colorHalftoneFields);
}

namespace {

// pixelByte(averageColour(plane, rect), channel) by the same operations on
// that channel alone: each channel's row quotients and sum depend on its own
// bytes and the alphas only.
uint32_t averageChannel(const TMTC& plane, TRect rect, int channel) {
  if (!plane.IsAllocated() || !clipRectToSize(rect, plane.size())) return 0;
  const int shift = 8 * channel;
  double acc = 0;
  uint64_t total = 0;
  using V4 = uint32_t __attribute__((vector_size(16)));
  using W8 = uint16_t __attribute__((vector_size(16)));
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    // A row is at most an image's width (10,000 pixels): its sums fit 32
    // bits. Four pixels at a time in vector lanes (integer sums: the order
    // does not matter); the product of two bytes fits the low half of a
    // lane, so the 16-bit multiply that every x86-64 processor has gives it.
    const uint32_t* row = plane.pixelAt(rect.Left, y);
    const int32_t n = rect.Right - rect.Left;
    V4 vC = {0, 0, 0, 0}, vA = {0, 0, 0, 0};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      V4 p;
      std::memcpy(&p, row + i, sizeof p);
      const V4 a = p >> 24, c = (p >> shift) & 0xFFu;
      vC += reinterpret_cast<V4>(reinterpret_cast<W8>(c) * reinterpret_cast<W8>(a));
      vA += a;
    }
    uint32_t sC = vC[0] + vC[1] + vC[2] + vC[3], sA = vA[0] + vA[1] + vA[2] + vA[3];
    for (; i < n; ++i) {
      const uint32_t p = row[i], a = p >> 24;
      sC += ((p >> shift) & 0xFFu) * a;
      sA += a;
    }
    if (sA == 0) continue;
    acc += static_cast<double>(sC) / static_cast<double>(sA);
    total += sA;
  }
  if (total == 0) return 0;
  const double v = std::trunc(acc / static_cast<double>(rect.Bottom - rect.Top));
  return v <= 0 ? 0u : (v >= 255 ? 255u : static_cast<uint32_t>(v));
}

// roundToInt32 of a distance (v >= 0, never NaN) without a call: below
// 2^31 the sum with 2^52 rounds v to an integer, ties to even, as nearbyint
// does in the rounding mode the program keeps, and the difference is exact.
inline int32_t roundDistance(double v) {
  constexpr double kTwo52 = 4503599627370496.0;
  if (!(v < 2147483647.0)) return roundToInt32(v);
  return static_cast<int32_t>((v + kTwo52) - kTwo52);
}

// No average kept yet for a dot (an average is at most 255).
constexpr uint16_t kNoInk = 0xFFFF;

// One channel's dots drawn into the screen plane (which covers the region),
// within its rows of clip.
struct SHalftoneScreen {
  const SFlt4Context& ctx;
  uint32_t* screen;  // rows of the region's width

  double diameter;
  int channel;  // 0 blue, 1 green, 2 red
  TRect clip;

  // The box of the dot at (cx, cy) and the part of it in clip: false when
  // nothing of the dot is written here.
  bool boxes(double cx, double cy, TRect& box, TRect& target) const {
    const double d = diameter;
    // Most dots of the walk lie in other rows.
    if (cy + d < clip.Top - 1 || cy - d > clip.Bottom + 1) return false;
    box = TRect{saturateToInt32(std::trunc(cx - d)), saturateToInt32(std::trunc(cy - d)),
                saturateToInt32(std::ceil(cx + d)), saturateToInt32(std::ceil(cy + d))};
    if (!intersectRect(box, ctx.bounds)) return false;
    target = box;
    return intersectRect(target, clip);
  }
  // The ink of columns left .. right - 1 of row y of the target (Fast:
  // the distances rounded inline, the same integers).
  template <bool Fast>
  void inkRow(double cx, double cy, int64_t reach, int32_t y, int32_t left, int32_t right) const {
    const int shift = 8 * channel;
    const double dy = std::abs(y - cy) - 0.5;
    const TRect& r = ctx.region;
    uint32_t* row = screen + static_cast<size_t>(y - r.Top) * static_cast<size_t>(r.Right - r.Left) +
                    static_cast<size_t>(left - r.Left);
    for (int32_t x = left; x < right; ++x, ++row) {
      const double dx = std::abs(x - cx) - 0.5;
      const double v = std::sqrt(dx * dx + dy * dy) * 255.0;
      const int64_t dist = Fast ? roundDistance(v) : roundToInt32(v);
      const int64_t take = std::clamp<int64_t>(reach - dist, 0, 255);
      const int64_t byte = (*row >> shift) & 0xFFu;
      const uint32_t rest = static_cast<uint32_t>(std::max<int64_t>(0, byte - take));
      *row = (*row & ~(0xFFu << shift)) | (rest << shift);
    }
  }
  // averageChannel of the box, or the one a band before kept for this dot:
  // the box is the dot's whole box in the work rectangle, the same in every
  // band, so is the average. Two bands that average it at once store the
  // same value.
  uint32_t keptAverage(const TRect& box, uint16_t* kept) const {
    if (kept == nullptr) return averageChannel(*ctx.workImage, box, channel);
    const std::atomic_ref<uint16_t> slot(*kept);
    const uint16_t had = slot.load(std::memory_order_relaxed);
    if (had != kNoInk) return had;
    const uint32_t average = averageChannel(*ctx.workImage, box, channel);
    slot.store(static_cast<uint16_t>(average), std::memory_order_relaxed);
    return average;
  }
  // The reference: the block average of every channel, every pixel of the box.
  void dot(double cx, double cy) const {
    TRect box, target;
    if (!boxes(cx, cy, box, target)) return;
    const int64_t ink = 255 - static_cast<int64_t>(pixelByte(averageColour(*ctx.workImage, box), channel));
    const int64_t reach = static_cast<int64_t>(diameter) * ink;
    for (int32_t y = target.Top; y < target.Bottom; ++y) inkRow<false>(cx, cy, reach, y, target.Left, target.Right);
  }
  // The same bytes with less work: the average of the one channel drawn, and
  // only the pixels that can take ink. A pixel takes ink where its distance
  // rounds below reach, which needs sqrt(dx^2 + dy^2) * 255 below reach; rows
  // and columns beyond that radius (grown by a hundredth of a pixel, far
  // more than the sums' rounding) keep their bytes and are passed over. In a
  // row, dx = |x - cx| - 0.5: a column with |x - cx| > S + 0.51, S the
  // radius's half chord at dy, has dx > S + 0.01, beyond the radius.
  // `kept` (or nullptr) is the dot's slot of the ink kept for every band
  // (kNoInk until some band has averaged it).
  void dotFast(double cx, double cy, uint16_t* kept) const {
    TRect box, target;
    if (!boxes(cx, cy, box, target)) return;
    const int64_t ink = 255 - static_cast<int64_t>(keptAverage(box, kept));
    const int64_t reach = static_cast<int64_t>(diameter) * ink;
    if (reach <= 0) return;  // every distance is at least 0
    const double radius = static_cast<double>(reach) / 255.0 + 0.01;
    const double r2 = radius * radius;
    // Within the radius where the distance rounds to reach - 255 or less
    // (a hundredth of a pixel less) a pixel takes 255, all its byte: those
    // are cleared without their distances. In a row those are the columns
    // with |x - cx| <= S + 0.49, S the inner half chord at dy, when S is at
    // least 0.51: then 0 <= dx <= S - 0.01, or -0.5 <= dx < 0 and |dx| < S.
    // A shorter chord clears only what lies a pixel inside it.
    const double inner = static_cast<double>(reach - 255) / 255.0 - 0.01;
    const double in2 = inner > 0 ? inner * inner : -1.0;
    const uint32_t keep = ~(0xFFu << (8 * channel));
    for (int32_t y = target.Top; y < target.Bottom; ++y) {
      const double dy = std::abs(y - cy) - 0.5;
      const double dy2 = dy * dy;
      if (dy2 >= r2) continue;
      const double half = std::sqrt(r2 - dy2) + 0.51;
      const int32_t left = std::max(target.Left, saturateToInt32(std::ceil(cx - half)));
      const int32_t right = std::min(target.Right, saturateToInt32(std::floor(cx + half)) + 1);
      if (left >= right) continue;
      int32_t innerLeft = right, innerRight = right;
      if (dy2 < in2) {
        const double chord = std::sqrt(in2 - dy2);
        const double within = chord >= 0.51 ? chord + 0.49 : chord - 1.0;
        innerLeft = std::clamp(saturateToInt32(std::ceil(cx - within)), left, right);
        innerRight = std::clamp(saturateToInt32(std::floor(cx + within)) + 1, innerLeft, right);
      }
      inkRow<true>(cx, cy, reach, y, left, innerLeft);
      const TRect& r = ctx.region;
      uint32_t* row = screen + static_cast<size_t>(y - r.Top) * static_cast<size_t>(r.Right - r.Left);
      for (int32_t x = innerLeft; x < innerRight; ++x) row[x - r.Left] &= keep;
      inkRow<true>(cx, cy, reach, y, innerRight, right);
    }
  }
};

}  // namespace

bool colorHalftone(const SFlt4Context& ctx, const SFltColorHalftone& rec) {
  // A diameter below the dialog's 3 would divide by zero (0) or draw nothing sensible.
  if (!isValidContext(&ctx) || rec.diameter < 3) return false;
  const TRect& r = ctx.region;
  // Each band fills its rows of the screen first: the memory is not cleared
  // by one thread beforehand. The dialog's core keeps the plane from one
  // preview to the next.
  const size_t screenWidth = static_cast<size_t>(r.Right - r.Left);
  const size_t screenPixels = screenWidth * static_cast<size_t>(r.Bottom - r.Top);
  CKeptPlane* keptScreen = keptWork<CKeptPlane>(ctx);
  uint32_t* screen = keptScreen != nullptr ? keptScreen->hold(screenPixels) : nullptr;
  std::unique_ptr<uint32_t[]> ownScreen;
  if (screen == nullptr) {
    try {
      ownScreen = std::make_unique_for_overwrite<uint32_t[]>(screenPixels);
    } catch (const std::bad_alloc&) {
      return false;
    }
    screen = ownScreen.get();
  }
  const TRect& work = ctx.bounds;
  const double w = work.Right - work.Left, h = work.Bottom - work.Top;
  const double centreX = work.Left + w / 2, centreY = work.Top + h / 2;
  const double d = rec.diameter;
  const int64_t n = static_cast<int64_t>(std::ceil(std::sqrt(w * w + h * h) * std::numbers::sqrt2 / d)) + 1;
  const int32_t angles[3] = {rec.angleB, rec.angleG, rec.angleR};
  const double latticeStep = std::numbers::sqrt2 * d;
  const bool fast = !filterReferencePaths();
  // A dot draws here only when its box, reaching d + 1 from its centre,
  // meets clip: its centre lies within the distance returned (a pixel more)
  // of the walk's start. The dots of the spiral's legs from s on are at
  // least floor((s + 1) / 4) steps away in the lattice's own axes, so the
  // walk can end once that is farther (the sums that place the dots stray by
  // far less than a pixel).
  const auto reachOf = [&](const TRect& clip) {
    const double reachX = std::max(std::abs(clip.Left - d - 2 - centreX), std::abs(clip.Right + d + 2 - centreX));
    const double reachY = std::max(std::abs(clip.Top - d - 2 - centreY), std::abs(clip.Bottom + d + 2 - centreY));
    return std::sqrt(reachX * reachX + reachY * reachY) + 1.0;
  };
  // The legs that can meet the region (every band's reach is within the
  // region's: its rows lie in the region's, its columns are the region's);
  // the plain walk goes through all of them.
  int64_t legs = n + 1;
  if (fast) {
    const double farthest = reachOf(r);
    legs = 0;
    while (legs <= n && static_cast<double>((legs + 1) / 4) * latticeStep <= farthest) ++legs;
  }
  // Each channel's walk is summed once here, in its own order: a band starts
  // each leg that can meet its rows at the very sums the whole walk reaches
  // there. The fast walk keeps a mark every few dots of each leg, so that a
  // band finds the dots of the leg near its rows by a search of the marks
  // instead of stepping through the whole leg (a leg across the rows has
  // most of its dots far above and below them): more marks the fewer dots
  // the band steps through, at most kWalkMarksMost of them a channel.
  constexpr int64_t kWalkMarksMost = int64_t{1} << 19;
  int64_t stride = 4;
  while (fast && CHalftoneWalk::marksOf(legs, stride) > kWalkMarksMost) stride *= 2;
  std::array<CHalftoneWalk, 3> walks;
  for (CHalftoneWalk& walk : walks)
    if (!walk.reserve(legs, fast ? legs : 0, stride)) return false;
  if (!parallelFor(3, [&](int64_t channel, int) { walks[channel].walk(angles[channel], d, centreX, centreY); }))
    return false;
  // A dot's box reaches past the rows of the band that draws it, so the
  // bands next to it average it again (at the preview's diameter 8 a fifth
  // of the work and more, across bands of 64 rows). The average is kept for
  // each dot of the legs that can meet the region, numbered in the walk's
  // order (leg s's first dot is legFirst[s]), unless that takes more than
  // kKeptInksMost slots; then each band averages its dots itself.
  constexpr int64_t kKeptInksMost = int64_t{1} << 22;
  std::vector<int64_t> legFirst;
  // The slots stay with the calling thread from one run to the next (a
  // dialog runs the filter at every change): taken anew each time, they
  // and the screen cost a twentieth of the preview in pages cleared.
  thread_local std::vector<uint16_t> tKeptInks;
  uint16_t* keptInks = nullptr;
  // A large run's slots (a whole large layer's dots) are given back at its end.
  struct SReleaseLarge {
    ~SReleaseLarge() {
      if (tKeptInks.capacity() > (size_t{1} << 20)) std::vector<uint16_t>().swap(tKeptInks);
    }
  } const releaseLarge;
  int64_t keptDots = 0, keptLegs = 0;
  if (fast) {
    for (int64_t s = 0; s < legs && keptDots <= kKeptInksMost; ++s) keptDots += s / 2 + 1;
    if (keptDots <= kKeptInksMost) {
      keptLegs = legs;
      try {
        legFirst.resize(static_cast<size_t>(legs));
        tKeptInks.resize(static_cast<size_t>(3 * keptDots));
      } catch (const std::bad_alloc&) {
        return false;
      }
      keptInks = tKeptInks.data();
      for (int64_t s = 0, first = 0; s < legs; first += s / 2 + 1, ++s) legFirst[static_cast<size_t>(s)] = first;
      std::fill_n(keptInks, static_cast<size_t>(3 * keptDots), kNoInk);
    }
  }
  // A dot takes from each pixel's byte what it covers of it, down to 0, so a
  // byte depends on the dots over it alone: bands of rows run on every core,
  // each walking all dots and drawing its own rows of them. The rows go in
  // parts of kStopAskRows, between which a stop may be asked (a run that
  // stops has written nothing of the layer yet).
  const auto bandOf = [&](const TRect& clip) {
    std::fill(screen + static_cast<size_t>(clip.Top - r.Top) * screenWidth,
              screen + static_cast<size_t>(clip.Bottom - r.Top) * screenWidth, 0xFFFFFFFFu);
    const double farthest = reachOf(clip);
    // No dot whose centre lies outside draws in clip (boxes: its box, d + 1
    // from the centre, would miss clip by a pixel and more).
    const SHalftoneReach near{clip.Left - d - 2, clip.Top - d - 2, clip.Right + d + 2, clip.Bottom + d + 2};
    for (int channel = 0; channel < 3; ++channel) {
      const CHalftoneWalk& walk = walks[channel];
      const SHalftoneScreen painter{ctx, screen, d, channel, clip};
      if (!fast) {
        for (int64_t s = 0; s < legs; ++s) {
          double x = walk.startX(s), y = walk.startY(s);
          for (int64_t step = 0, steps = s / 2 + 1; step < steps; ++step) {
            painter.dot(x, y);
            x += walk.stepX(s);
            y += walk.stepY(s);
          }
        }
        continue;
      }
      uint16_t* const channelInks = keptInks != nullptr ? keptInks + channel * keptDots : nullptr;
      for (int64_t s = 0; s < legs; ++s) {
        // Every dot from here on lies beyond reach of the band's rows.
        if (static_cast<double>((s + 1) / 4) * latticeStep > farthest) break;
        const SHalftoneSteps steps = walk.stepsWithin(s, near);
        uint16_t* kept =
            channelInks != nullptr && s < keptLegs ? channelInks + legFirst[static_cast<size_t>(s)] : nullptr;
        const double vx = walk.stepX(s), vy = walk.stepY(s);
        double x = steps.x, y = steps.y;
        for (int64_t step = steps.first; step < steps.end; ++step) {
          painter.dotFast(x, y, kept != nullptr ? kept + step : nullptr);
          x += vx;
          y += vy;
        }
      }
    }
  };
  for (int32_t top = r.Top; top < r.Bottom; top += kStopAskRows) {
    if (top != r.Top && stopAsked()) return false;
    const int32_t partRows = std::min(kStopAskRows, r.Bottom - top);
    const int32_t bands = std::min(partRows, 2 * parallelWorkers());
    const bool ran = parallelFor(bands, [&](int64_t i, int) {
      bandOf(TRect{r.Left, top + static_cast<int32_t>(partRows * i / bands), r.Right,
                   top + static_cast<int32_t>(partRows * (i + 1) / bands)});
    });
    if (!ran) return false;
  }
  // The screen's colour under the pixel's own alpha, as a write that keeps
  // alpha makes it: its rows copied whole.
  return filterRowsWeighted(ctx, r, true, [&](int32_t y, int32_t left, int32_t count, uint32_t* colours, uint8_t* has, int) {
    std::memcpy(colours, screen + static_cast<size_t>(y - r.Top) * screenWidth + static_cast<size_t>(left - r.Left),
                static_cast<size_t>(count) * sizeof(uint32_t));
    std::fill_n(has, count, uint8_t{1});
  });
}

bool colorHalftoneKernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  return recordKernel<SFltColorHalftone, readColorHalftoneRecord, colorHalftone>(ctx, param, size);
}

// ------------------------------------------------------------------ emboss

bool readEmbossRecord(const void* param, int32_t size, SFltEmboss& out) {
  return readFilterRecord(param, size, kEmbossRecordSize, out, embossFields);
}

void writeEmbossRecord(const SFltEmboss& rec, uint8_t out[kEmbossRecordSize]) {
  (void)writeRecord(out, kEmbossRecordSize, rec, embossFields);  // always fits, as above
}

namespace {

// Whether emboss takes the rows' inner stretch from its rows (off: every
// pixel on its own, the reference).
std::atomic<bool> gEmbossRows{true};

// Exact quotients n / d of 32-bit numbers by one divisor (2 or more): the
// high half of n times ceil(2^64 / d), which is floor(n / d) for every 32-bit
// n (the error of the rounded-up reciprocal stays below 1 / d of a unit).
struct SExactDivisor {
  uint64_t m = 0;
  explicit SExactDivisor(uint32_t d) : m(~uint64_t{0} / d + 1) {}
  uint32_t divide(uint32_t n) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(m) * n) >> 64);
  }
};

}  // namespace

bool setEmbossRows(bool on) { return gEmbossRows.exchange(on); }

bool emboss(const SFlt4Context& ctx, const SFltEmboss& rec) {
  if (!isValidContext(&ctx)) return false;
  const double a = rec.amount / 100.0;
  const double half = static_cast<double>(rec.height) / 2 * 65536.0;
  int64_t dx[2], dy[2];  // 64 bits: a hostile height saturates the rounding
  for (int i = 0; i < 2; ++i) {
    const double phi = radians(static_cast<double>((int64_t{rec.angle} + 180 * i) % 360));
    dx[i] = int64_t{roundToInt32(dmath::cos(phi) * half)} + 32768;
    dy[i] = int64_t{roundToInt32(dmath::sin(phi) * half)} + 32768;
  }
  const TMTC& src = *ctx.workImage;
  const int32_t w = ctx.image->width(), h = ctx.image->height();
  const auto fetch = [&src](int32_t x, int32_t y) { return src.getPixel(x, y); };
  const auto point = [](int64_t v, int32_t size) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, int64_t{size} * 65536 - 1));
  };
  // A colour byte of the difference of two sample bytes.
  const auto byteOf = [a](int32_t diff) { return clampByteD(std::trunc(static_cast<double>(diff) * a + 127.5)); };
  const auto embossAt = [&](int32_t x, int32_t y) {
    const int64_t px = int64_t{x} * 65536, py = int64_t{y} * 65536;
    const uint32_t s0 = bilinearClampEdgeFetch<true>(fetch, w, h, point(px + dx[0], w), point(py + dy[0], h));
    const uint32_t s1 = bilinearClampEdgeFetch<true>(fetch, w, h, point(px + dx[1], w), point(py + dy[1], h));
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i)
      out |= byteOf(static_cast<int32_t>(pixelByte(s0, i)) - static_cast<int32_t>(pixelByte(s1, i))) << (8 * i);
    return out;
  };
  // The colour under the pixel's own alpha, as a write that keeps alpha makes it.
  if (!gEmbossRows.load(std::memory_order_relaxed)) {
    return filterPixelsInBands(ctx, ctx.region, true, [&](int32_t x, int32_t y, uint32_t& colour) {
      colour = embossAt(x, y);
      return true;
    });
  }
  // Both points lie at fixed offsets from the pixel, so where neither is
  // clamped (its taps' first pixel from column and row 0 to the last but
  // one) every pixel shares their fractions and tap weights, and the taps
  // are read from four rows at fixed distances. Where all eight taps are
  // opaque each tap's weight after the alpha is fixed too, and so is the
  // quotient's divisor; the byte of each difference is a table's. Other
  // pixels take the reference's steps.
  std::array<uint8_t, 511> bytes{};
  for (int32_t d = -255; d <= 255; ++d) bytes[static_cast<size_t>(d + 255)] = static_cast<uint8_t>(byteOf(d));
  int64_t ox[2], oy[2];
  uint32_t wn[2][4], total[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    ox[i] = dx[i] >> 16;
    oy[i] = dy[i] >> 16;
    const uint32_t fx = bilinearFraction(static_cast<int32_t>(dx[i] & 0xFFFF));
    const uint32_t fy = bilinearFraction(static_cast<int32_t>(dy[i] & 0xFFFF));
    const uint32_t weights[4] = {(4096 - fx) * (4096 - fy), fx * (4096 - fy), (4096 - fx) * fy, fx * fy};
    for (int k = 0; k < 4; ++k) {
      SBilinearSums acc;
      wn[i][k] = bilinearTapPixel(acc, weights[k], 0xFF000000u);
      total[i] += wn[i][k];
    }
  }
  // Columns and rows whose taps all lie inside: 0 <= x + ox and x + ox + 1 < w.
  const int64_t xa = std::max({int64_t{0}, -ox[0], -ox[1]});
  const int64_t xb = std::min({int64_t{w} - 1 - ox[0], int64_t{w} - 1 - ox[1]});
  const int64_t ya = std::max({int64_t{0}, -oy[0], -oy[1]});
  const int64_t yb = std::min({int64_t{h} - 1 - oy[0], int64_t{h} - 1 - oy[1]});
  // Both totals are sums of weights of one pixel's four taps: 2^24 or
  // slightly less, never below 2.
  const SExactDivisor div0(std::max(total[0], 2u)), div1(std::max(total[1], 2u));
  const bool divisible = total[0] >= 2 && total[1] >= 2;
  return filterRowsWeighted(ctx, ctx.region, true,
                            [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int) {
                              std::fill_n(has, n, uint8_t{1});
                              const int64_t from = std::clamp<int64_t>(xa, left, int64_t{left} + n);
                              const int64_t to = std::clamp<int64_t>(xb, from, int64_t{left} + n);
                              if (y < ya || y >= yb || !divisible || from >= to) {
                                for (int32_t i = 0; i < n; ++i) colours[i] = embossAt(left + i, y);
                                return;
                              }
                              for (int32_t x = left; x < from; ++x) colours[x - left] = embossAt(x, y);
                              const uint32_t* r0 = src.pixelAt(0, static_cast<int32_t>(y + oy[0])) + ox[0];
                              const uint32_t* r1 = src.pixelAt(0, static_cast<int32_t>(y + oy[0] + 1)) + ox[0];
                              const uint32_t* r2 = src.pixelAt(0, static_cast<int32_t>(y + oy[1])) + ox[1];
                              const uint32_t* r3 = src.pixelAt(0, static_cast<int32_t>(y + oy[1] + 1)) + ox[1];
                              for (int64_t xi = from; xi < to; ++xi) {
                                const size_t x = static_cast<size_t>(xi);
                                const uint32_t p[8] = {r0[x], r0[x + 1], r1[x], r1[x + 1],
                                                       r2[x], r2[x + 1], r3[x], r3[x + 1]};
                                const uint32_t opaque = p[0] & p[1] & p[2] & p[3] & p[4] & p[5] & p[6] & p[7];
                                if (opaque < 0xFF000000u) {
                                  colours[xi - left] = embossAt(static_cast<int32_t>(xi), y);
                                  continue;
                                }
                                uint32_t out = 0;
                                for (int c = 0; c < 3; ++c) {
                                  const int sh = 8 * c;
                                  const uint32_t s0 = ((p[0] >> sh) & 0xFFu) * wn[0][0] + ((p[1] >> sh) & 0xFFu) * wn[0][1] +
                                                      ((p[2] >> sh) & 0xFFu) * wn[0][2] + ((p[3] >> sh) & 0xFFu) * wn[0][3];
                                  const uint32_t s1 = ((p[4] >> sh) & 0xFFu) * wn[1][0] + ((p[5] >> sh) & 0xFFu) * wn[1][1] +
                                                      ((p[6] >> sh) & 0xFFu) * wn[1][2] + ((p[7] >> sh) & 0xFFu) * wn[1][3];
                                  const uint32_t q0 = std::min(div0.divide(s0 + 0x800000u), 255u);
                                  const uint32_t q1 = std::min(div1.divide(s1 + 0x800000u), 255u);
                                  out |= uint32_t{bytes[q0 + 255 - q1]} << sh;
                                }
                                colours[xi - left] = out;
                              }
                              for (int64_t x = to; x < int64_t{left} + n; ++x)
                                colours[x - left] = embossAt(static_cast<int32_t>(x), y);
                            });
}

bool embossKernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  return recordKernel<SFltEmboss, readEmbossRecord, emboss>(ctx, param, size);
}

// -------------------------------------------------------------- find edges

bool findEdgesKernel(const SFlt4Context* ctx, const void*, int32_t size) {
  if (size != 0 || !isValidContext(ctx)) return false;
  static constexpr int32_t kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
  static constexpr int32_t kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  static constexpr int32_t kWeight[8] = {2, 3, 2, 3, 3, 2, 3, 2};
  const TMTC& src = *ctx->workImage;
  const int32_t w = ctx->image->width(), h = ctx->image->height();
  return forEachSelectedPixel(*ctx, ctx->region, [&](int32_t x, int32_t y, uint32_t* p, uint32_t weight) {
    const uint32_t c = src.getPixel(x, y);
    int32_t s[3] = {0, 0, 0};
    for (int k = 0; k < 8; ++k) {
      const uint32_t q = src.getPixel(std::clamp(x + kDx[k], 0, w - 1), std::clamp(y + kDy[k], 0, h - 1));
      for (int i = 0; i < 3; ++i)
        s[i] += kWeight[k] * std::abs(static_cast<int32_t>(pixelByte(c, i)) - static_cast<int32_t>(pixelByte(q, i)));
    }
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) out |= static_cast<uint32_t>(std::clamp(255 - s[i] / 5, 0, 255)) << (8 * i);
    lerpPixelRgb(p, out, weight);
  });
}

}  // namespace pg
