// medianFilterNetwork: the median of a small window by comparator networks
// (filters/median_network.h), where every pixel the windows read has alpha.
// There every channel's median, alpha's too, is the middle one of the
// window's (2r + 1)^2 values, so the four bytes of a pixel are four
// independent lanes and the networks run on the pixels as they lie: 64
// bytes, sixteen neighbouring output pixels, a step.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "core/stop_check.h"
#include "filters/band_runner.h"
#include "filters/kernel_context.h"
#include "filters/median_filter.h"
#include "filters/median_network.h"

namespace pg {

namespace {

// Sixty-four bytes on a boundary of their own: a slot.
struct alignas(64) SSlot {
  uint8_t bytes[kNetSlotBytes];
};
constexpr int32_t kSlotPixels = static_cast<int32_t>(kNetSlotBytes / 4);

// The networks of each radius, built at their first use and kept.
const SMedianNetwork* networkOf(int32_t r) {
  static std::array<std::unique_ptr<SMedianNetwork>, kMedianNetworkMost + 1> built;
  static std::array<bool, kMedianNetworkMost + 1> failed{};
  static std::mutex lock;
  const std::lock_guard<std::mutex> hold(lock);
  const auto at = static_cast<size_t>(r);
  if (built[at] == nullptr && !failed[at]) {
    auto net = std::unique_ptr<SMedianNetwork>(new (std::nothrow) SMedianNetwork);
    if (net != nullptr && buildMedianNetwork(r, *net))
      built[at] = std::move(net);
    else
      failed[at] = true;
  }
  return built[at].get();
}

SNetworkRun networkRunOf(int level) {
  SNetworkRun run{};
  if (level >= 2 && medianNetworkRunAvx512(run)) return run;
  if (level >= 1 && medianNetworkRunAvx2(run)) return run;
  return medianNetworkRunPortable();
}

// A thread's memory: the block's source pixels, its edge pixels repeated,
// and the slots of the two networks.
struct SNetworkWork {
  std::vector<uint32_t> area;
  std::vector<SSlot> tile, row;
};

}  // namespace

bool medianFilterNetwork(const SFlt4Context& ctx, const SFltMedian& rec) {
  if (!isValidContext(&ctx)) return false;
  const int32_t r = std::min<int32_t>(rec.radius, kMedianMaxRadius);
  const auto otherwise = [&] {
    return r <= kMedianRanksTo ? medianFilterRanks(ctx, rec) : medianFilterColumns(ctx, rec);
  };
  if (r < 1 || r > kMedianNetworkMost) return otherwise();
  const bool keep = rec.protect != 0 || ctx.protectAlpha != 0;
  const TMTC& work = *ctx.workImage;
  const int32_t w = ctx.image->width(), h = ctx.image->height();
  TRect region = ctx.region;
  if (!ctx.image->clipRect(region)) return true;
  const SMedianNetwork* net = networkOf(r);
  if (net == nullptr) return otherwise();
  const SNetworkRun run = networkRunOf(medianVectorLevel());
  const int32_t k = net->k, tileRows = net->tileRows, held = tileRows + 2 * r;
  // Blocks of kStrip columns by a band's rows, as the column counts take
  // them: a block's columns go down its rows a tile at a time, the sorted
  // segments of the rows two tiles share kept from one to the next.
  constexpr int32_t kStrip = 128, kBandRows = 128;
  const int32_t rw = region.Right - region.Left, rh = region.Bottom - region.Top;
  const int32_t workers = parallelWorkers();
  int32_t strips = (rw + kStrip - 1) / kStrip;
  if (strips > 1 && workers > 1) strips = (strips + workers - 1) / workers * workers;
  const int32_t stripWidth = ((rw + strips - 1) / strips + kSlotPixels - 1) / kSlotPixels * kSlotPixels;
  strips = (rw + stripWidth - 1) / stripWidth;
  const int32_t bandsAll = std::max(1, (rh + kBandRows - 1) / kBandRows);
  const int32_t bandHeight = ((rh + bandsAll - 1) / bandsAll + tileRows - 1) / tileRows * tileRows;
  // Passes of whole bands and at most about 2M results (the visible part of
  // a canvas is one), between which a stop may be asked.
  const int32_t passBands = std::max<int32_t>(1, static_cast<int32_t>((int64_t{1} << 21) / rw / bandHeight));
  const int32_t passRows = passBands * bandHeight;
  const int32_t areaWidth = stripWidth + 2 * r;
  const int32_t areaRows = bandHeight + 2 * r;
  std::vector<SNetworkWork> states(static_cast<size_t>(workers));
  const size_t results = static_cast<size_t>(rw) * static_cast<size_t>(std::min(rh, passRows));
  CKeptPlane* kept = keptWork<CKeptPlane>(ctx);
  uint32_t* medians = kept != nullptr ? kept->hold(results) : nullptr;
  std::unique_ptr<uint32_t[]> own;
  try {
    for (SNetworkWork& st : states) {
      st.area.resize(static_cast<size_t>(areaWidth) * static_cast<size_t>(areaRows));
      st.tile.resize(static_cast<size_t>(net->tileSlots));
      st.row.resize(static_cast<size_t>(net->rowSlots));
    }
    if (medians == nullptr) {
      own = std::make_unique_for_overwrite<uint32_t[]>(results);
      medians = own.get();
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t passTop = region.Top; passTop < region.Bottom; passTop += passRows) {
    if (passTop != region.Top && stopAsked()) return false;
    const int32_t passBottom = std::min(region.Bottom, passTop + passRows);
    const int32_t bands = (passBottom - passTop + bandHeight - 1) / bandHeight;
    std::atomic<bool> transparent{false};
    const auto block = [&](int64_t item, int worker) {
      SNetworkWork& st = states[static_cast<size_t>(worker)];
      const int32_t left = region.Left + static_cast<int32_t>(item % strips) * stripWidth;
      const int32_t right = std::min(region.Right, left + stripWidth);
      const int32_t top = passTop + static_cast<int32_t>(item / strips) * bandHeight;
      const int32_t bottom = std::min(passBottom, top + bandHeight);
      if (left >= right || top >= bottom) return;
      // The pixels the block's windows read, and the tiles' rows past its
      // bottom, each clamped to the layer.
      const int32_t tiles = (bottom - top + tileRows - 1) / tileRows;
      const int32_t rowsRead = tiles * tileRows + 2 * r;
      const int32_t slotsAcross = (right - left + kSlotPixels - 1) / kSlotPixels;
      const int32_t width = slotsAcross * kSlotPixels + 2 * r;
      // The columns inside the layer are copied, those past its edges repeat
      // its first or last.
      const int32_t inFrom = std::clamp(r - left, 0, width), inTo = std::clamp(w - left + r, inFrom, width);
      uint32_t clear = 0;
      for (int32_t j = 0; j < rowsRead; ++j) {
        const uint32_t* src = work.pixelAt(0, std::clamp(top - r + j, 0, h - 1));
        uint32_t* dst = st.area.data() + static_cast<size_t>(j) * static_cast<size_t>(areaWidth);
        std::fill(dst, dst + inFrom, src[0]);
        std::memcpy(dst + inFrom, src + left - r + inFrom, static_cast<size_t>(inTo - inFrom) * 4);
        std::fill(dst + inTo, dst + width, src[w - 1]);
        for (int32_t i = 0; i < width; ++i) clear |= (dst[i] >> 24) == 0 ? 1u : 0u;
      }
      if (clear != 0) {
        transparent.store(true, std::memory_order_relaxed);
        return;
      }
      uint8_t* const tile = st.tile.data()->bytes;
      uint8_t* const row = st.row.data()->bytes;
      const SNetStep* const rowSteps = net->rowSteps.data();
      const SNetStep* const rowEnd = rowSteps + net->rowSteps.size();
      const SNetStep* const tileSteps = net->tileSteps.data();
      const SNetStep* const tileEnd = tileSteps + net->tileSteps.size();
      // Area row j's segments from slot column s on, sorted into held row i
      // of the tile's slots.
      const auto sortRow = [&](int32_t j, int32_t s, int32_t i) {
        const auto* from = reinterpret_cast<const uint8_t*>(st.area.data() + static_cast<size_t>(j) * areaWidth +
                                                            static_cast<size_t>(s) * kSlotPixels);
        run.gather(row, from, k, 4);
        run.steps(rowSteps, rowEnd, row);
        run.pick(tile + kNetSlotBytes * static_cast<size_t>(i * k), row, net->rowOut.data(), k);
      };
      for (int32_t s = 0; s < slotsAcross; ++s) {
        const int32_t x0 = left + s * kSlotPixels;
        const size_t pixels = static_cast<size_t>(std::min(kSlotPixels, right - x0));
        for (int32_t t = 0; t < tiles; ++t) {
          const int32_t y0 = t * tileRows;
          int32_t from = 0;
          if (t > 0) {
            // The 2r rows this tile shares with the last one keep their
            // sorted segments.
            run.gather(tile, tile + kNetSlotBytes * static_cast<size_t>(tileRows * k), 2 * r * k, kNetSlotBytes);
            from = 2 * r;
          }
          for (int32_t i = from; i < held; ++i) sortRow(y0 + i, s, i);
          run.steps(tileSteps, tileEnd, tile);
          for (int32_t y = 0; y < tileRows && top + y0 + y < bottom; ++y) {
            uint32_t* dst = medians + static_cast<size_t>(top + y0 + y - passTop) * static_cast<size_t>(rw) +
                            static_cast<size_t>(x0 - region.Left);
            std::memcpy(dst, tile + kNetSlotBytes * static_cast<size_t>(net->tileOut[static_cast<size_t>(y)]),
                        pixels * 4);
          }
        }
      }
    };
    if (!parallelFor(int64_t{bands} * strips, block)) return false;
    if (transparent.load()) {
      // A window of the pass holds a transparent pixel: the pass's rows as
      // medianFilter takes them without the networks (each row's medians are
      // those of its windows, whatever region holds it).
      SFlt4Context part = ctx;
      part.region = TRect{region.Left, passTop, region.Right, passBottom};
      if (!(r <= kMedianRanksTo ? medianFilterRanks(part, rec) : medianFilterColumns(part, rec))) return false;
      continue;
    }
    const auto rowOut = [&](int32_t y, int32_t, int32_t n, uint32_t* colours, uint8_t* has, int) {
      std::memcpy(colours, medians + static_cast<size_t>(y - passTop) * static_cast<size_t>(rw),
                  static_cast<size_t>(n) * sizeof(uint32_t));
      std::fill_n(has, n, uint8_t{1});
    };
    if (!filterRowsWeighted(ctx, TRect{region.Left, passTop, region.Right, passBottom}, keep, rowOut)) return false;
  }
  return true;
}

}  // namespace pg
