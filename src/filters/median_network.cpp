#include "filters/median_network.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pg {

namespace {

// The networks are built over wires, each a value that steps change in
// place; a copy makes a new wire holding another's value, so that a value
// two merges take (rows shared by the two halves of a tile, the candidates
// both halves start from) is merged twice without the first merge changing
// what the second reads.
struct SRawStep {
  int32_t a, b;
  bool copy;  // b is a new wire holding a's value
};

class CNetBuilder {
 public:
  int32_t wire() { return wires_++; }
  int32_t wires() const { return wires_; }
  const std::vector<SRawStep>& steps() const { return steps_; }
  std::vector<int32_t> copies(const std::vector<int32_t>& v) {
    std::vector<int32_t> out;
    out.reserve(v.size());
    for (const int32_t a : v) {
      const int32_t b = wire();
      steps_.push_back({a, b, true});
      out.push_back(b);
    }
    return out;
  }
  // Batcher's odd-even merge of two ascending lists of any lengths: the even
  // places of both merged, the odd places of both merged, the two
  // interleaved and each odd place compared with the next.
  std::vector<int32_t> merge(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.size() == 1 && b.size() == 1) {
      steps_.push_back({a[0], b[0], false});
      return {a[0], b[0]};
    }
    std::vector<int32_t> ae, ao, be, bo;
    for (size_t i = 0; i < a.size(); ++i) (i % 2 == 0 ? ae : ao).push_back(a[i]);
    for (size_t i = 0; i < b.size(); ++i) (i % 2 == 0 ? be : bo).push_back(b[i]);
    const std::vector<int32_t> even = merge(ae, be), odd = merge(ao, bo);
    std::vector<int32_t> out;
    out.reserve(even.size() + odd.size());
    for (size_t i = 0; i < even.size(); ++i) {
      out.push_back(even[i]);
      if (i < odd.size()) out.push_back(odd[i]);
    }
    for (size_t i = 1; i + 1 < out.size(); i += 2) steps_.push_back({out[i], out[i + 1], false});
    return out;
  }
  std::vector<int32_t> sort(const std::vector<int32_t>& v) {
    if (v.size() <= 1) return v;
    const auto half = static_cast<std::ptrdiff_t>(v.size() / 2);
    return merge(sort({v.begin(), v.begin() + half}), sort({v.begin() + half, v.end()}));
  }
  // Ascending lists merged pairwise until one is left.
  std::vector<int32_t> mergeAll(std::vector<std::vector<int32_t>> lists) {
    if (lists.empty()) return {};
    while (lists.size() > 1) {
      std::vector<std::vector<int32_t>> next;
      for (size_t i = 0; i + 1 < lists.size(); i += 2) next.push_back(merge(lists[i], lists[i + 1]));
      if (lists.size() % 2 != 0) next.push_back(lists.back());
      lists = std::move(next);
    }
    return lists[0];
  }

 private:
  int32_t wires_ = 0;
  std::vector<SRawStep> steps_;
};

// The steps in an order that puts each some steps after those whose results
// it reads, where the network allows: the runners pass values from step to
// step through memory, and a step that read what the step just before it
// wrote waited for that store (slots of 256 bytes: 11.4 ns a step in the
// network's own order, 7.0 spread).
// Steps that touch a common wire keep their order. Of the steps whose
// earlier ones have all been placed, the first (in the network's order)
// whose earlier ones lie kDistance places back is taken, else the first.
template <typename Step>
std::vector<Step> spread(const std::vector<Step>& steps, int32_t wires) {
  constexpr int32_t kDistance = 6;
  const auto n = static_cast<int32_t>(steps.size());
  std::vector<int32_t> last(static_cast<size_t>(wires), -1);
  std::vector<std::array<int32_t, 2>> before(static_cast<size_t>(n));
  std::vector<std::vector<int32_t>> after(static_cast<size_t>(n));
  std::vector<int32_t> waiting(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    const auto& s = steps[static_cast<size_t>(i)].s;
    auto& b = before[static_cast<size_t>(i)];
    b = {last[static_cast<size_t>(s.a)], last[static_cast<size_t>(s.b)]};
    if (b[1] == b[0]) b[1] = -1;
    for (const int32_t p : b)
      if (p >= 0) {
        after[static_cast<size_t>(p)].push_back(i);
        ++waiting[static_cast<size_t>(i)];
      }
    last[static_cast<size_t>(s.a)] = i;
    last[static_cast<size_t>(s.b)] = i;
  }
  std::vector<int32_t> placedAt(static_cast<size_t>(n), -1);
  std::vector<int32_t> ready;  // ascending
  for (int32_t i = 0; i < n; ++i)
    if (waiting[static_cast<size_t>(i)] == 0) ready.push_back(i);
  std::vector<Step> out;
  out.reserve(steps.size());
  for (int32_t t = 0; t < n; ++t) {
    size_t pick = 0;
    for (size_t j = 0; j < ready.size(); ++j) {
      const auto& b = before[static_cast<size_t>(ready[j])];
      bool far = true;
      for (const int32_t p : b)
        if (p >= 0 && placedAt[static_cast<size_t>(p)] > t - kDistance) far = false;
      if (far) {
        pick = j;
        break;
      }
    }
    const int32_t i = ready[pick];
    ready.erase(ready.begin() + static_cast<std::ptrdiff_t>(pick));
    placedAt[static_cast<size_t>(i)] = t;
    out.push_back(steps[static_cast<size_t>(i)]);
    for (const int32_t j : after[static_cast<size_t>(i)])
      if (--waiting[static_cast<size_t>(j)] == 0) ready.insert(std::lower_bound(ready.begin(), ready.end(), j), j);
  }
  return out;
}

// The steps that some wanted wire depends on, each with which of its two
// results is read (backward from the wanted wires), then placed on slots:
// the first `inputs` wires on the slots of their numbers, every other wire
// on a slot from the time it is made to its last reading, a copy of a
// wire that nothing reads afterwards taking over its slot (no step). A
// result nothing reads goes to the slot after all others. False where the
// slots pass 16 bits.
bool place(const CNetBuilder& net, int32_t inputs, const std::vector<int32_t>& wanted, std::vector<SNetStep>& out,
           std::vector<uint16_t>& wantedSlots, int32_t& slotCount) {
  const std::vector<SRawStep>& raw = net.steps();
  const int32_t wires = net.wires();
  std::vector<char> need(static_cast<size_t>(wires), 0);
  for (const int32_t w : wanted) need[static_cast<size_t>(w)] = 1;
  struct SKept {
    SRawStep s;
    bool low, high;
  };
  std::vector<SKept> kept;
  for (size_t n = raw.size(); n-- > 0;) {
    const SRawStep& s = raw[n];
    const bool na = need[static_cast<size_t>(s.a)] != 0, nb = need[static_cast<size_t>(s.b)] != 0;
    if (s.copy) {
      if (!nb) continue;
      need[static_cast<size_t>(s.a)] = 1;
      need[static_cast<size_t>(s.b)] = 0;
      kept.push_back({s, true, false});
      continue;
    }
    if (!na && !nb) continue;
    kept.push_back({s, na, nb});
    need[static_cast<size_t>(s.a)] = 1;
    need[static_cast<size_t>(s.b)] = 1;
  }
  std::reverse(kept.begin(), kept.end());
  kept = spread(kept, wires);
  std::vector<int32_t> lastUse(static_cast<size_t>(wires), -1);
  for (size_t n = 0; n < kept.size(); ++n) {
    lastUse[static_cast<size_t>(kept[n].s.a)] = static_cast<int32_t>(n);
    if (!kept[n].s.copy) lastUse[static_cast<size_t>(kept[n].s.b)] = static_cast<int32_t>(n);
  }
  for (const int32_t w : wanted) lastUse[static_cast<size_t>(w)] = INT32_MAX;
  std::vector<int32_t> slotOf(static_cast<size_t>(wires), -1);
  for (int32_t w = 0; w < inputs; ++w) slotOf[static_cast<size_t>(w)] = w;
  std::vector<int32_t> freeSlots;
  int32_t next = inputs;
  constexpr int32_t kUnread = -1;
  std::vector<std::array<int32_t, 4>> placed;
  placed.reserve(kept.size());
  const auto release = [&](int32_t w, int32_t n) {
    if (w >= inputs && lastUse[static_cast<size_t>(w)] == n) freeSlots.push_back(slotOf[static_cast<size_t>(w)]);
  };
  // A copy of an input (or of such a copy) is not made: the first step
  // that changes it reads the input's slot and writes its result to a slot
  // of its own (inputs are never written).
  std::vector<char> pending(static_cast<size_t>(wires), 0);
  const auto take = [&] {
    if (freeSlots.empty()) return next++;
    const int32_t s = freeSlots.back();
    freeSlots.pop_back();
    return s;
  };
  for (size_t n = 0; n < kept.size(); ++n) {
    const SKept& k = kept[n];
    const int32_t at = static_cast<int32_t>(n);
    const int32_t a = slotOf[static_cast<size_t>(k.s.a)];
    if (k.s.copy) {
      if (k.s.a < inputs || pending[static_cast<size_t>(k.s.a)] != 0) {
        slotOf[static_cast<size_t>(k.s.b)] = a;
        pending[static_cast<size_t>(k.s.b)] = 1;
        continue;
      }
      if (lastUse[static_cast<size_t>(k.s.a)] == at) {
        slotOf[static_cast<size_t>(k.s.b)] = a;
        continue;
      }
      const int32_t s = take();
      slotOf[static_cast<size_t>(k.s.b)] = s;
      placed.push_back({a, a, s, kUnread});
      continue;
    }
    const int32_t b = slotOf[static_cast<size_t>(k.s.b)];
    const bool pa = pending[static_cast<size_t>(k.s.a)] != 0, pb = pending[static_cast<size_t>(k.s.b)] != 0;
    int32_t low = kUnread, high = kUnread;
    if (k.low) {
      low = pa ? take() : a;
      slotOf[static_cast<size_t>(k.s.a)] = low;
      pending[static_cast<size_t>(k.s.a)] = 0;
    }
    if (k.high) {
      high = pb ? take() : b;
      slotOf[static_cast<size_t>(k.s.b)] = high;
      pending[static_cast<size_t>(k.s.b)] = 0;
    }
    placed.push_back({a, b, low, high});
    if (!pa) release(k.s.a, at);
    if (!pb) release(k.s.b, at);
  }
  const int32_t unread = next;
  slotCount = next + 1;
  if (slotCount > 0xFFFF) return false;
  out.clear();
  out.reserve(placed.size());
  const auto slot = [&](int32_t s) { return static_cast<uint16_t>(s == kUnread ? unread : s); };
  for (const auto& p : placed) out.push_back({slot(p[0]), slot(p[1]), slot(p[2]), slot(p[3])});
  wantedSlots.clear();
  for (const int32_t w : wanted) wantedSlots.push_back(slot(slotOf[static_cast<size_t>(w)]));
  return true;
}

// The tile network of radius r over tileRows outputs (see the header).
bool buildTile(int32_t r, int32_t tileRows, SMedianNetwork& out) {
  CNetBuilder net;
  const int32_t k = 2 * r + 1;
  const int32_t n = k * k;
  const int32_t rowsHeld = tileRows + 2 * r;
  // Row y (-r .. tileRows - 1 + r) of the tile: wires (y + r) k .. + k - 1.
  std::vector<std::vector<int32_t>> rows(static_cast<size_t>(rowsHeld));
  for (auto& row : rows)
    for (int32_t i = 0; i < k; ++i) row.push_back(net.wire());
  const auto rowOf = [&](int32_t y) -> const std::vector<int32_t>& { return rows[static_cast<size_t>(y + r)]; };
  std::vector<int32_t> outs(static_cast<size_t>(tileRows), -1);
  // The candidates: an ascending list that holds every window's median of
  // the node, `rest` values of each window not among those merged so far,
  // and the median the target-th (from 0) of the candidates and the rest.
  // Adding rows to the merged ones keeps the candidates that can still be
  // the median: a value at place i of the merge lies at i .. i + rest of its
  // window, so places target - rest .. target.
  struct SCandidates {
    std::vector<int32_t> values;
    int32_t rest, target;
  };
  const auto addRows = [&](const SCandidates& c, int32_t from, int32_t to) {
    std::vector<std::vector<int32_t>> added;
    for (int32_t y = from; y < to; ++y) added.push_back(net.copies(rowOf(y)));
    const std::vector<int32_t> merged = net.merge(net.copies(c.values), net.mergeAll(std::move(added)));
    const int32_t rest = c.rest - (to - from) * k;
    const int32_t lo = std::max(0, c.target - rest);
    const int32_t hi = std::min(static_cast<int32_t>(merged.size()) - 1, c.target);
    return SCandidates{{merged.begin() + lo, merged.begin() + hi + 1}, rest, c.target - lo};
  };
  // Outputs y0 .. y0 + count - 1, whose windows all hold rows
  // y0 + count - 1 - r .. y0 + r, merged into c.
  const auto node = [&](const auto& self, int32_t y0, int32_t count, const SCandidates& c) -> void {
    if (c.rest == 0) {
      outs[static_cast<size_t>(y0)] = c.values[static_cast<size_t>(c.target)];
      return;
    }
    const int32_t half = count / 2;
    self(self, y0, half, addRows(c, y0 + half - 1 - r, y0 + count - 1 - r));
    self(self, y0 + half, half, addRows(c, y0 + r + 1, y0 + half + r + 1));
  };
  const SCandidates all = addRows(SCandidates{{}, n, (n + 1) / 2 - 1}, tileRows - 1 - r, r + 1);
  node(node, 0, tileRows, all);
  return place(net, rowsHeld * k, outs, out.tileSteps, out.tileOut, out.tileSlots);
}

}  // namespace

namespace {

#if defined(__SSE2__)
constexpr int kParts = static_cast<int>(kNetSlotBytes / 16);
inline void copySlot(uint8_t* to, const uint8_t* from) {
  for (int i = 0; i < kParts; ++i)
    _mm_store_si128(reinterpret_cast<__m128i*>(to) + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from) + i));
}
#else
inline void copySlot(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, kNetSlotBytes); }
#endif

void stepsPortable(const SNetStep* step, const SNetStep* end, uint8_t* slots) {
  for (; step != end; ++step) {
    const uint8_t* a = slots + kNetSlotBytes * step->a;
    const uint8_t* b = slots + kNetSlotBytes * step->b;
#if defined(__SSE2__)
    __m128i lo[kParts], hi[kParts];
    for (int i = 0; i < kParts; ++i) {
      const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(a) + i);
      const __m128i y = _mm_load_si128(reinterpret_cast<const __m128i*>(b) + i);
      lo[i] = _mm_min_epu8(x, y);
      hi[i] = _mm_max_epu8(x, y);
    }
    for (int i = 0; i < kParts; ++i) {
      _mm_store_si128(reinterpret_cast<__m128i*>(slots + kNetSlotBytes * step->low) + i, lo[i]);
      _mm_store_si128(reinterpret_cast<__m128i*>(slots + kNetSlotBytes * step->high) + i, hi[i]);
    }
#else
    uint8_t lo[kNetSlotBytes], hi[kNetSlotBytes];
    for (size_t i = 0; i < kNetSlotBytes; ++i) {
      lo[i] = std::min(a[i], b[i]);
      hi[i] = std::max(a[i], b[i]);
    }
    std::memcpy(slots + kNetSlotBytes * step->low, lo, kNetSlotBytes);
    std::memcpy(slots + kNetSlotBytes * step->high, hi, kNetSlotBytes);
#endif
  }
}

void gatherPortable(uint8_t* to, const uint8_t* from, int32_t count, size_t stride) {
  for (int32_t i = 0; i < count; ++i, to += kNetSlotBytes, from += stride) copySlot(to, from);
}

void pickPortable(uint8_t* to, const uint8_t* from, const uint16_t* which, int32_t count) {
  for (int32_t i = 0; i < count; ++i, to += kNetSlotBytes) copySlot(to, from + kNetSlotBytes * which[i]);
}

}  // namespace

SNetworkRun medianNetworkRunPortable() { return {&stepsPortable, &gatherPortable, &pickPortable}; }

int32_t medianNetworkTileRows(int32_t r) { return r <= 1 ? 2 : r <= 3 ? 4 : r <= 7 ? 8 : 16; }

bool buildMedianNetwork(int32_t r, SMedianNetwork& out) {
  try {
    out.r = r;
    out.k = 2 * r + 1;
    out.tileRows = medianNetworkTileRows(r);
    CNetBuilder row;
    std::vector<int32_t> values;
    for (int32_t i = 0; i < out.k; ++i) values.push_back(row.wire());
    const std::vector<int32_t> sorted = row.sort(values);
    // The row network's input slots are the caller's copies of the
    // segment's values: its steps sort them in place.
    if (!place(row, out.k, sorted, out.rowSteps, out.rowOut, out.rowSlots)) return false;
    return buildTile(r, out.tileRows, out);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace pg
