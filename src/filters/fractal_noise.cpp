#include "filters/fractal_noise.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#include "core/det_math.h"
#include "core/plane_ops.h"
#include "core/rect.h"
#include "core/saturate.h"
#include "core/parallel.h"
#include "core/stop_check.h"
#include "core/untouched_plane.h"
#include "filters/filter_random.h"
#include "filters/gaussian_weights.h"
#include "filters/plasma_cells_avx512.h"
#include "filters/reference_paths.h"
#include "filters/tile_stretches.h"

namespace pg {

namespace {

// trunc(v + 0.5), saturating (a hostile strength cannot reach an undefined conversion).
inline int32_t truncHalfUp(double v) { return saturateToInt32(std::trunc(v + 0.5)); }

// The averaged-and-displaced value of four neighbours.
inline uint8_t displaced(int32_t draw, int32_t a, int32_t b, int32_t c, int32_t d) {
  return saturateTo<uint8_t>(draw + ((a + b + c + d + 2) >> 2));
}

// The diamond and square updates of one plane at cell (x, y), with the draws
// taken by the caller in the order the generator fixes.
struct SCellOps {
  TChannel& p;
  int32_t wm, hm, s, h;
  uint8_t& at(int32_t x, int32_t y) const { return TPlasma::at(p, x, y, wm, hm); }
  void centre(int32_t x, int32_t y, int32_t draw) const {
    at(x + h, y + h) = displaced(draw, at(x, y), at(x, y + s), at(x + s, y), at(x + s, y + s));
  }
  void top(int32_t x, int32_t y, int32_t draw) const {
    at(x + h, y) = displaced(draw, at(x, y), at(x + s, y), at(x + h, y - h), at(x + h, y + h));
  }
  void left(int32_t x, int32_t y, int32_t draw) const {
    at(x, y + h) = displaced(draw, at(x, y), at(x, y + s), at(x - h, y + h), at(x + h, y + h));
  }
};

// One row of cells (its top at y) of N planes: the rows a cell reads and
// writes looked up once, the draws taken from a copy of the state. The
// planes' bytes may alias anything reached through a pointer, so whatever
// the loop needs is held in locals (with N fixed, registers), not re-read
// after every store. The same updates and draws as SCellOps.
template <int N>
struct SCellRows {
  const uint8_t* above[N];  // y - h
  uint8_t* upper[N];        // y
  uint8_t* middle[N];       // y + h
  const uint8_t* lower[N];  // y + s
  SCellRows(TChannel* const* planes, int32_t y, int32_t heightMask, int32_t step, int32_t half) {
    for (int i = 0; i < N; ++i) {
      above[i] = planes[i]->pixelAt(0, (y - half) & heightMask);
      upper[i] = planes[i]->pixelAt(0, y & heightMask);
      middle[i] = planes[i]->pixelAt(0, (y + half) & heightMask);
      lower[i] = planes[i]->pixelAt(0, (y + step) & heightMask);
    }
  }
};

// f(0), f(1), ... f(N - 1), written out (the planes' pointers stay in registers).
template <int N, class F>
inline void eachPlane(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) { (f(I), ...); }(std::make_integer_sequence<int, N>{});
}

// A cell's columns in the planes: its left edge, right edge, middle and
// the middle of the cell to its left (positions wrap).
struct SCellColumns {
  int32_t a, b, m, l;
};

// The generator's state after 1 .. D steps from any state s, as mul[k] * s +
// add[k]: a cell's D draws each computed from the state at the cell's start,
// so that they do not wait on one another (a chain of D steps a cell was the
// longest wait of a row's walk).
template <int D>
struct SLcgJumps {
  uint32_t mul[D];
  uint32_t add[D];
};
template <int D>
constexpr SLcgJumps<D> lcgJumps() {
  SLcgJumps<D> j{};
  uint32_t zero = 0, one = 1;
  for (int k = 0; k < D; ++k) {
    zero = lcgNext(zero);
    one = lcgNext(one);
    j.mul[k] = one - zero;
    j.add[k] = zero;
  }
  return j;
}

// The n cells from x0 of a row in order: cell(rows, columns, draw) each,
// draw() giving nextRandomInRange's values in turn, D of them a cell, from
// a copy of the state held in a register. The range is left where the walk
// leaves it.
template <int N, int D, class Cell>
void walkRow(const SCellRows<N>& rows, int32_t x0, int32_t n, int32_t wm, int32_t s, int32_t h,
             SRandomRange& random, Cell&& cell) {
  static constexpr SLcgJumps<D> kJumps = lcgJumps<D>();
  SCellRows<N> r = rows;
  uint32_t state = random.State;
  const uint32_t lo = random.Lo, span = random.Hi - random.Lo;
  for (int32_t x = x0, end = x0 + n * s; x < end; x += s) {
    int32_t draws[D];
    for (int k = 0; k < D; ++k) draws[k] = static_cast<int32_t>(lo + mulHigh32(span, kJumps.mul[k] * state + kJumps.add[k]));
    state = kJumps.mul[D - 1] * state + kJumps.add[D - 1];
    int next = 0;
    const auto draw = [&] { return draws[next++]; };
    cell(r, SCellColumns{x & wm, (x + s) & wm, (x + h) & wm, (x - h) & wm}, draw);
  }
  random.State = state;
}

// The n cells from x0 of the row of cells at y over N planes: the diamond
// step (each cell's centre, planes in order) or the square step (each
// cell's top edge midpoint in every plane, then its left one).
template <bool Square, int N>
void cellRow(TChannel* const* planes, const TPlasma& g, int32_t y, int32_t x0, int32_t n, SRandomRange& random) {
  const SCellRows<N> rows(planes, y, g.heightMask, g.step, g.halfStep);
  const auto walk = [&](int32_t from, int32_t count) {
    walkRow<N, Square ? 2 * N : N>(rows, from, count, g.widthMask, g.step, g.halfStep, random,
                                   [](SCellRows<N>& r, const SCellColumns& c, const auto& draw) {
                                     const auto& above = r.above;
                                     const auto& upper = r.upper;
                                     const auto& middle = r.middle;
                                     const auto& lower = r.lower;
                                     if constexpr (Square) {
                                       eachPlane<N>([&](int i) {
                                         upper[i][c.m] = displaced(draw(), upper[i][c.a], upper[i][c.b], above[i][c.m],
                                                                   middle[i][c.m]);
                                       });
                                       eachPlane<N>([&](int i) {
                                         middle[i][c.a] = displaced(draw(), upper[i][c.a], lower[i][c.a], middle[i][c.l],
                                                                    middle[i][c.m]);
                                       });
                                     } else {
                                       eachPlane<N>([&](int i) {
                                         middle[i][c.m] = displaced(draw(), upper[i][c.a], lower[i][c.a], upper[i][c.b],
                                                                    lower[i][c.b]);
                                       });
                                     }
                                   });
  };
  // Cells of two pixels (the last pass, three quarters of all cells) in
  // blocks of sixteen where the processor can, each block within its rows
  // (columns x - 2 .. x + 33, no position wrapping) and its draws small
  // enough for 32-bit lanes; the cells before and after one at a time.
  if (g.step == 2 && random.Hi - random.Lo <= (1u << 24)) {
    const int32_t head = std::min(n, x0 >= 2 ? 0 : 1);
    walk(x0, head);
    const int32_t x = x0 + 2 * head, rest = n - head;
    const int32_t fit = x + 34 <= g.planeWidth ? (g.planeWidth - 34 - x) / 32 + 1 : 0;
    SPlasmaCellRows blockRows{};
    for (int i = 0; i < N; ++i) {
      blockRows.above[i] = rows.above[i];
      blockRows.upper[i] = rows.upper[i];
      blockRows.middle[i] = rows.middle[i];
      blockRows.lower[i] = rows.lower[i];
    }
    const int32_t done = plasmaCellsStep2Avx512(Square, N, blockRows, x, std::min(rest / 16, fit) * 16, random.State,
                                                random.Lo, random.Hi - random.Lo);
    walk(x + 2 * done, rest - done);
    return;
  }
  walk(x0, n);
}

// The planes of TPlasma3, the most a pass walks at once.
constexpr int kMaxPlasmaPlanes = 3;

// The step of the first pass that has cells (its planes hold at least one
// step in both directions), or 0 when no pass has any (a plane one pixel
// high or wide); the passes halve the step from half the larger side while
// it stays above 2.
int32_t firstCellStep(int32_t planeWidth, int32_t planeHeight) {
  int32_t s = std::max(planeWidth, planeHeight);
  do {
    s >>= 1;
    if (s == 0) return 0;
    if (planeWidth / s > 0 && planeHeight / s > 0) return s;
  } while (s > 2);
  return 0;
}

}  // namespace

int32_t plasmaPlaneSize(int32_t n) {
  int32_t count = 0;
  for (uint32_t v = n > 1 ? static_cast<uint32_t>(n - 1) : 0u; v != 0; v >>= 1) ++count;
  return count >= 30 ? (1 << 30) : (1 << count);
}

void TPlasma::setRange(int32_t amp, uint32_t seed) {
  amplitude = amp;
  initRandomRange(random, seed, static_cast<uint32_t>(-static_cast<int64_t>(amp)), static_cast<uint32_t>(amp));
}

bool TPlasma::initPlanes(TChannel* const* planes, int count, int32_t width, int32_t height, float strength,
                         uint32_t seed) {
  planeWidth = plasmaPlaneSize(width);
  planeHeight = plasmaPlaneSize(height);
  widthMask = planeWidth - 1;
  heightMask = planeHeight - 1;
  step = std::max(planeWidth, planeHeight);
  halfStep = step / 2;
  const int32_t lattice = filterReferencePaths() ? 0 : firstCellStep(planeWidth, planeHeight);
  for (int i = 0; i < count; ++i) {
    // A plane of the size already (a generator run again) is kept as its
    // last run left it: every point a run reads it writes first, so nothing
    // of that run shows, and the memory is not had, paged in and cleared again.
    TChannel& plane = *planes[i];
    const bool sized = plane.IsAllocated() && plane.Width == planeWidth && plane.Height == planeHeight;
    // A new plane's memory is had where a pass first writes it, in the
    // parts of rows between which a stop may be asked: had and cleared at
    // once, the planes of the largest layer took over a second that could
    // not be stopped. (Resize is the way that reports a refusal.)
    if (!sized && !untouchedPlane(plane, planeWidth, planeHeight, 1, true, PlaneWrites::Whole) && !plane.Resize(planeWidth, planeHeight))
      return false;
    if (lattice == 0) {
      fill(*planes[i], 128);
      continue;
    }
    // Only the points of the first pass's lattice can be read before a pass
    // writes them: every other point a pass reads is the centre or an edge
    // midpoint of a cell of the pass before (and the last pass leaves every
    // point written), so the rest of the fill would be overwritten unread.
    for (int32_t y = 0; y < planeHeight; y += lattice) {
      uint8_t* row = planes[i]->pixelAt(0, y);
      for (int32_t x = 0; x < planeWidth; x += lattice) row[x] = 128;
    }
  }
  setRange(truncHalfUp(strength), seed);
  // The four starting points, each taking one draw per plane in plane order.
  const int32_t px[4] = {0, planeWidth / 2, 0, planeWidth / 2};
  const int32_t py[4] = {0, 0, planeHeight / 2, planeHeight / 2};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < count; ++i) at(*planes[i], px[k], py[k], widthMask, heightMask) = saturateTo<uint8_t>(128 + draw());
  return true;
}

bool TPlasma::init(int32_t width, int32_t height, float strength, uint32_t seed) {
  TChannel* const planes[1] = {&plane};
  return initPlanes(planes, 1, width, height, strength, seed);
}

namespace {

// The cells of one axis a step visits: all, or those meeting [lo, hi) of the
// plane (positions wrap), as a first index and a count.
struct SCellSpan {
  int32_t first = 0;
  int32_t count = 0;
};
SCellSpan cellSpan(int32_t cells, int32_t step, int64_t lo, int64_t hi) {
  if (hi - lo >= int64_t{cells} * step) return {0, cells};
  const int64_t a = lo >= 0 ? lo / step : -((-lo + step - 1) / step);  // floor
  const int64_t b = hi >= 0 ? (hi + step - 1) / step : -(-hi / step);  // ceil
  const int64_t first = ((a % cells) + cells) % cells;
  return {static_cast<int32_t>(first), static_cast<int32_t>(std::min<int64_t>(b - a, cells))};
}

}  // namespace

void TPlasma::rowsOfCells(int drawsPerCell, int32_t grow,
                          const std::function<void(int32_t y, int32_t x0, int32_t n, SRandomRange& random)>& row) {
  if (step <= 0) return;
  const int32_t rows = planeHeight / step, cols = planeWidth / step;
  const uint64_t perRow = uint64_t(cols) * uint64_t(drawsPerCell);
  const SRandomRange start = random;
  const bool whole = !limited_;
  const SCellSpan ys = whole ? SCellSpan{0, rows}
                             : cellSpan(rows, step, int64_t{needed_.Top} - grow, int64_t{needed_.Bottom} + grow);
  const SCellSpan xs = whole ? SCellSpan{0, cols}
                             : cellSpan(cols, step, int64_t{needed_.Left} - grow, int64_t{needed_.Right} + grow);
  const auto rowOfCells = [&](int64_t k, int) {
    const int32_t r = (ys.first + static_cast<int32_t>(k)) % rows;
    // The columns in at most two runs (they may wrap), each from the state
    // the walk in order reaches at its first cell.
    for (int32_t done = 0; done < xs.count;) {
      const int32_t c = (xs.first + done) % cols;
      const int32_t n = std::min(xs.count - done, cols - c);
      SRandomRange own = start;
      own.State = filterRandomStateAfter(start.State, uint64_t(r) * perRow + uint64_t(c) * uint64_t(drawsPerCell));
      row(r * step, c * step, n, own);
      done += n;
    }
  };
  if (halfStep == 0) {
    // Cells of one pixel (a plane two points wide and high) write the very
    // points the next row's cells read: only the walk in order gives one
    // answer, the same at every thread count.
    for (int64_t k = 0; k < ys.count; ++k) rowOfCells(k, 0);
  } else {
    // The items neither allocate nor throw: each part always completes.
    const int32_t part = std::max(1, kStopAskRows / step);
    for (int32_t top = 0; top < ys.count; top += part) {
      if (top != 0 && stopAsked()) {
        stopped_ = true;
        return;
      }
      (void)parallelFor(std::min(part, ys.count - top), [&](int64_t k, int worker) { rowOfCells(top + k, worker); });
    }
  }
  const uint64_t all = uint64_t(rows) * perRow;
  random.State = filterRandomStateAfter(start.State, all);
  random.Count = start.Count + static_cast<uint32_t>(all);
}

void TPlasma::diamondOver(TChannel* const* planes, int count) {
  // The centres the square step reads lie one cell beyond its own.
  if (!filterReferencePaths() && (count == 1 || count == kMaxPlasmaPlanes)) {
    rowsOfCells(count, step, [&](int32_t y, int32_t x0, int32_t n, SRandomRange& own) {
      if (count == 1)
        cellRow<false, 1>(planes, *this, y, x0, n, own);
      else
        cellRow<false, kMaxPlasmaPlanes>(planes, *this, y, x0, n, own);
    });
    return;
  }
  rowsOfCells(count, step, [&](int32_t y, int32_t x0, int32_t n, SRandomRange& own) {
    for (int32_t x = x0; x < x0 + n * step; x += step)
      for (int i = 0; i < count; ++i)
        SCellOps{*planes[i], widthMask, heightMask, step, halfStep}.centre(x, y, drawFrom(own));
  });
}

void TPlasma::squareOver(TChannel* const* planes, int count) {
  if (!filterReferencePaths() && (count == 1 || count == kMaxPlasmaPlanes)) {
    rowsOfCells(2 * count, 0, [&](int32_t y, int32_t x0, int32_t n, SRandomRange& own) {
      if (count == 1)
        cellRow<true, 1>(planes, *this, y, x0, n, own);
      else
        cellRow<true, kMaxPlasmaPlanes>(planes, *this, y, x0, n, own);
    });
    return;
  }
  rowsOfCells(2 * count, 0, [&](int32_t y, int32_t x0, int32_t n, SRandomRange& own) {
    for (int32_t x = x0; x < x0 + n * step; x += step) {
      for (int i = 0; i < count; ++i) SCellOps{*planes[i], widthMask, heightMask, step, halfStep}.top(x, y, drawFrom(own));
      for (int i = 0; i < count; ++i) SCellOps{*planes[i], widthMask, heightMask, step, halfStep}.left(x, y, drawFrom(own));
    }
  });
}

void TPlasma::diamondStep() {
  TChannel* const planes[1] = {&plane};
  diamondOver(planes, 1);
}

void TPlasma::squareStep() {
  TChannel* const planes[1] = {&plane};
  squareOver(planes, 1);
}

const TChannel* TPlasma::generate(int32_t width, int32_t height, float strength, uint32_t seed, const TRect* part) {
  if (!init(width, height, strength, seed)) return nullptr;
  stopped_ = false;
  const double s = strength;
  // With an area, each step computes only what the area's points depend on:
  // the last step the area itself; each step before it what the next one
  // reads, which lies within two of its cells (a cell reads its corners and
  // the centres of its neighbours): the area grown by the sum of twice the
  // later steps and a pixel.
  const TRect* area = part;
  limited_ = area != nullptr;
  int32_t grown = 0;
  for (int32_t later = step >> 1; later > 0 && area != nullptr; later >>= 1) {
    grown += 2 * later + 1;
    if (later <= 2) break;
  }
  do {
    step = static_cast<int32_t>(static_cast<uint32_t>(step) >> 1);
    halfStep = static_cast<int32_t>(static_cast<uint32_t>(halfStep) >> 1);
    if (step == 0) break;  // a 1 x 1 area: no cell to subdivide
    if (area != nullptr) {
      grown -= 2 * step + 1;
      needed_ = {area->Left - grown, area->Top - grown, area->Right + grown, area->Bottom + grown};
    }
    setRange(truncHalfUp(step * s / std::numbers::sqrt2), seed);
    diamondStep();
    if (stopped_) return nullptr;
    setRange(truncHalfUp(amplitude / std::numbers::sqrt2), seed);
    squareStep();
    if (stopped_) return nullptr;
  } while (step > 2);
  return &plane;
}

bool TPlasma3::init(int32_t width, int32_t height, float strength, uint32_t seed) {
  TChannel* const planes[3] = {&plane, &plane2, &plane3};
  return initPlanes(planes, 3, width, height, strength, seed);
}

void TPlasma3::diamondStep() {
  TChannel* const planes[3] = {&plane, &plane2, &plane3};
  diamondOver(planes, 3);
}

void TPlasma3::squareStep() {
  TChannel* const planes[3] = {&plane, &plane2, &plane3};
  squareOver(planes, 3);
}

// ------------------------------------------------------- tiled octave noise

const std::array<float, 256>& easeTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<float>((1.0 - dmath::cos(i * std::numbers::pi / 256.0)) / 2.0);
    return t;
  }();
  return table;
}

bool fillRandomPlane(TChannel& plane, int32_t w, int32_t h, SRandomRange& random) {
  if (!plane.Resize(w, h)) return false;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = plane.pixelAt(0, y);
    for (int32_t x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(nextRandomInRange(random));
  }
  return true;
}

void addEasedUpsample(TChannel& dst, const TChannel& src, int32_t w, int32_t h, double amplitude) {
  if (!hasPixels(dst) || !hasPixels(src) || w < 1 || h < 1) return;
  w = std::min(w, dst.Width);
  h = std::min(h, dst.Height);
  const std::array<float, 256>& e = easeTable();
  const int32_t sw = src.Width, sh = src.Height;
  const int64_t stepX = static_cast<int64_t>(std::trunc(static_cast<double>(int64_t{sw} << 16) / w));
  const int64_t stepY = static_cast<int64_t>(std::trunc(static_cast<double>(int64_t{sh} << 16) / h));
  // Rows on every core: each row's vertical position is its whole steps
  // from the top.
  (void)parallelRows(0, h, w, [&](int32_t y) {
    const int64_t py = int64_t{y} * stepY;
    const int32_t j0 = static_cast<int32_t>((py >> 16) % sh), j1 = (j0 + 1) % sh;
    const double fy = e[static_cast<size_t>((py & 0xFFFF) >> 8)];
    const uint8_t* r0 = src.pixelAt(0, j0);
    const uint8_t* r1 = src.pixelAt(0, j1);
    uint8_t* out = dst.pixelAt(0, y);
    int64_t px = 0;
    for (int32_t x = 0; x < w; ++x, px += stepX) {
      const int32_t i0 = static_cast<int32_t>((px >> 16) % sw), i1 = (i0 + 1) % sw;
      const double fx = e[static_cast<size_t>((px & 0xFFFF) >> 8)];
      const double a = r0[i0], b = r0[i1], c = r1[i0], d = r1[i1];
      const double v = (d - c - b + a) * fx * fy + (c - a) * fy + (b - a) * fx + a - 128.0;
      out[x] = saturateTo<uint8_t>(saturateToInt32(std::trunc(v * amplitude + out[x] + 0.5)));
    }
  });  // a row cannot throw
}

namespace {

// One pass of the value-weighted blur along one axis: out(i) = sum(v^2 w) /
// sum(v w) over taps i - r .. i + r, wrapping modulo n; weights[n / 2 + d].
void valueWeightedLine(const uint8_t* in, ptrdiff_t inStep, uint8_t* out, ptrdiff_t outStep, int32_t n,
                       const std::vector<int32_t>& weights, int32_t tableSize, int32_t radius) {
  const int32_t centre = tableSize / 2;
  for (int32_t i = 0; i < n; ++i) {
    uint64_t vvw = 0, vw = 0;
    for (int32_t d = -radius; d <= radius; ++d) {
      const int32_t idx = centre + d;
      if (idx < 0 || idx >= tableSize) continue;  // a tiny plane: the table is shorter than the reach
      int32_t k = (i + d) % n;
      if (k < 0) k += n;
      const uint64_t v = in[k * inStep], w = static_cast<uint64_t>(weights[static_cast<size_t>(idx)]);
      vvw += v * v * w;
      vw += v * w;
    }
    if (vw != 0) out[i * outStep] = static_cast<uint8_t>(std::min<uint64_t>(vvw / vw, 255));
  }
}

}  // namespace

bool valueWeightedBlur(TChannel& dst, const TChannel& src, double sigma) {
  if (!hasPixels(dst) || !hasPixels(src)) return false;
  const int32_t w = std::min(dst.Width, src.Width), h = std::min(dst.Height, src.Height);
  if (!(sigma > 0)) {
    for (int32_t y = 0; y < h; ++y) std::copy_n(src.pixelAt(0, y), w, dst.pixelAt(0, y));
    return true;
  }
  TChannel temp(w, h);
  if (!isPlaneReady(&temp)) return false;
  std::vector<int32_t> wx, wy;
  try {
    wx.resize(static_cast<size_t>(w));
    wy.resize(static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int32_t rx = buildGaussianWeights(wx.data(), w, sigma), ry = buildGaussianWeights(wy.data(), h, sigma);
  if (rx < 0 || ry < 0) return false;
  // Pass 1 down each column into the temporary plane, pass 2 along each
  // row; the lines of a pass on every core.
  return parallelRows(0, w, h, [&](int32_t x) {
           valueWeightedLine(src.pixelAt(x, 0), src.RowStep(), temp.pixelAt(x, 0), temp.RowStep(), h, wy, h, ry);
         }) &&
         parallelRows(0, h, w, [&](int32_t y) {
           valueWeightedLine(temp.pixelAt(0, y), 1, dst.pixelAt(0, y), 1, w, wx, w, rx);
         });
}

bool buildOctaveNoise(TChannel& out, int32_t tileW, int32_t tileH, double factor, uint32_t seed) {
  if (tileW < 1 || tileH < 1) return false;
  SRandomRange random;
  initRandomRange(random, seed, 0, 255);
  TChannel acc(tileW, tileH);
  if (!isPlaneReady(&acc)) return false;
  fill(acc, 128);
  static constexpr int32_t kDivisor[6] = {64, 32, 16, 8, 3, 1};
  static constexpr double kWeight[6] = {2, 3, 4, 8, 12, 8};
  for (int octave = 0; octave < 6; ++octave) {
    const int32_t gw = std::max(tileW / kDivisor[octave], 1), gh = std::max(tileH / kDivisor[octave], 1);
    if (!fillRandomPlane(out, gw, gh, random)) return false;
    const double amplitude = (octave < 5 ? factor : 1.0) / kWeight[octave];
    addEasedUpsample(acc, out, tileW, tileH, amplitude);
  }
  if (!out.Resize(tileW, tileH)) return false;
  return valueWeightedBlur(out, acc, 1.5);
}

}  // namespace pg
