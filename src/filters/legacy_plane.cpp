/*
 * Lays textured floor and ceiling planes in perspective over an area. CLaidTexture stands an image
 * in at another size through nearest-neighbour index tables, and sampleThreeTexels reads it with
 * wrapping and triangle weights. CInfinitePlane::init sizes the corner grid and the distances, and
 * setParams stores the eye. buildTables or moveBand must then fill the u, v, distance and side
 * tables for a band of grid rows before rendering. render and renderRows read only that band and
 * refuse rows outside it.
 */
#include "filters/legacy_plane.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "brush/plot_merge.h"
#include "core/blend_arith.h"
#include "core/blend_modes.h"
#include "core/limits.h"
#include "core/planes.h"

namespace pg {

namespace {

// Textures wider or taller than this are not sampled: their coordinates
// would not fit 16.16 fixed point.
constexpr int32_t kMaxTextureSide = 32767;
// Plane coordinates are held to this before they become 16.16 values.
constexpr double kMaxCoordinate = double(int64_t{1} << 40);

// NaN becomes 0, and values are clamped to 2^40 either way so that the 16.16 result, at most 2^56,
// fits in int64.
int64_t toFixed(double v) {
  if (std::isnan(v)) return 0;
  return int64_t(std::clamp(v, -kMaxCoordinate, kMaxCoordinate) * 65536.0);
}

[[nodiscard]] bool usableTexture(const CLaidTexture& t) {
  return !t.empty() && t.width() >= 1 && t.height() >= 1 && t.width() <= kMaxTextureSide &&
         t.height() <= kMaxTextureSide;
}

// Entry i of a table of n: the source index i * source / n.
[[nodiscard]] bool nearestTable(std::vector<int32_t>& table, int32_t n, int32_t source) {
  try {
    table.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // For n = 4 and source 10 the table is 0, 2, 5, 7.
  for (int32_t i = 0; i < n; ++i) table[size_t(i)] = int32_t(int64_t(i) * source / n);
  return true;
}

}  // namespace

CLaidTexture::CLaidTexture(const TMTC* image)
    : image_(image), width_(image != nullptr ? image->Width : 0), height_(image != nullptr ? image->Height : 0) {}

bool CLaidTexture::scaleTo(int32_t width, int32_t height) {
  if (image_ == nullptr || width < 1 || height < 1 || !planeSizeAllowed(width, height)) return false;
  std::vector<int32_t> columns, rows;
  // Both tables are built before any member changes, so a failure leaves the texture as it was.
  if (!nearestTable(columns, width, image_->Width) || !nearestTable(rows, height, image_->Height)) return false;
  columns_ = std::move(columns);
  rows_ = std::move(rows);
  width_ = width;
  height_ = height;
  return true;
}

uint32_t CLaidTexture::texel(int32_t x, int32_t y) const {
  // Empty tables map a coordinate to itself; x and y must lie within the laid width and height.
  return image_->getPixel(columns_.empty() ? x : columns_[size_t(x)], rows_.empty() ? y : rows_[size_t(y)]);
}

uint32_t sampleThreeTexels(const CLaidTexture& texture, double u, double v) {
  const int64_t w = texture.width(), h = texture.height();
  if (w < 1 || h < 1 || !std::isfinite(u) || !std::isfinite(v)) return 0;
  u = std::clamp(u, -kMaxCoordinate, kMaxCoordinate);
  v = std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
  const double fu = std::floor(u), fv = std::floor(v);
  // The fractions become 16-bit weights, capped at 65535 so that a fraction which rounds up to a
  // whole stays in its cell.
  const uint32_t fx = std::min<uint32_t>(uint32_t((u - fu) * 65536.0), 65535);
  const uint32_t fy = std::min<uint32_t>(uint32_t((v - fv) * 65536.0), 65535);
  // The double modulo wraps negatives into range: floor -1 on a width of 4 gives column 3.
  const int32_t x0 = int32_t((int64_t(fu) % w + w) % w), y0 = int32_t((int64_t(fv) % h + h) % h);
  const int32_t x1 = int32_t((x0 + 1) % w), y1 = int32_t((y0 + 1) % h);
  uint32_t p[3];
  uint32_t wt[3];
  // The lower half of the cell, where fx + fy is at most 65536, is anchored at (x0, y0) and the
  // upper half at (x1, y1). The weights sum to 65536 either way: at fx = fy = 32768 they are 0,
  // 32768 and 32768.
  if (fx + fy <= 65536) {
    p[0] = texture.texel(x0, y0), wt[0] = 65536 - fx - fy;
    p[1] = texture.texel(x1, y0), wt[1] = fx;
    p[2] = texture.texel(x0, y1), wt[2] = fy;
  } else {
    p[0] = texture.texel(x1, y1), wt[0] = fx + fy - 65536;
    p[1] = texture.texel(x0, y1), wt[1] = 65536 - fx;
    p[2] = texture.texel(x1, y0), wt[2] = 65536 - fy;
  }
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Each byte, alpha included, is rounded by the added half before the shift.
    uint64_t sum = 32768;
    for (int k = 0; k < 3; ++k) sum += uint64_t(p[k] >> shift & 0xFF) * wt[k];
    out |= uint32_t(std::min<uint64_t>(sum >> 16, 255)) << shift;
  }
  return out;
}

bool CInfinitePlane::init(int32_t width, int32_t height, int32_t fog, int32_t bandRows) {
  if (width < 1 || height < 1 || !planeSizeAllowed(int64_t(width) + 1, int64_t(height) + 1)) return false;
  gridW_ = width + 1;
  gridH_ = height + 1;
  // capacity_ counts rows of grid points, one more than the band's rows of cells.
  capacity_ = bandRows < 1 || bandRows > height ? gridH_ : bandRows + 1;
  first_ = 0;
  held_ = capacity_;
  const size_t n = size_t(gridW_) * size_t(capacity_);
  try {
    u_.assign(n, 0.0);
    v_.assign(n, 0.0);
    dist_.assign(n, 0.0);
    side_.assign(n, 0);
  } catch (const std::bad_alloc&) {
    // After a failed allocation the plane is empty, so moveBand and renderRows refuse it.
    gridW_ = gridH_ = capacity_ = held_ = 0;
    return false;
  }
  // Areas under four pixels across would make q and with it F zero, and the
  // fog a division by zero.
  near_ = std::max(1, (width + height) / 4);
  const double f = std::max(fog, 1) / 100.0;
  // For width 300 and height 100, q = 100. Fog 100 gives F = 199 x 100 + 100 = 20000, and fog 25
  // gives trunc(0.125 x 19900 + 100) = 2587.
  far_ = int32_t(std::trunc(std::pow(f, 1.5) * 199.0 * near_ + near_));
  return true;
}

void CInfinitePlane::setParams(double eyeX, double eyeHeight, double eyeZ, double heading, double pitch, double sixth) {
  eyeX_ = eyeX;
  eyeHeight_ = eyeHeight;
  eyeZ_ = eyeZ;
  heading_ = heading;
  pitch_ = pitch;
  sixth_ = sixth;
}

void CInfinitePlane::buildTables(CLaidTexture floorTexture, CLaidTexture ceilingTexture, double planeHeight,
                                 double projection) {
  floor_ = std::move(floorTexture);
  ceiling_ = std::move(ceilingTexture);
  planeHeight_ = planeHeight;
  projection_ = projection;
  moveBand(0);
}

void CInfinitePlane::moveBand(int32_t firstRow) {
  if (capacity_ < 1) return;
  first_ = std::clamp(firstRow, 0, gridH_ - 1);
  // Near the bottom the band is cut: with 101 grid rows, capacity 11 and first row 95, it holds 6.
  held_ = std::min(capacity_, gridH_ - first_);
  fillBand();
}

void CInfinitePlane::fillBand() {
  const double sA = std::sin(pitch_), cA = std::cos(pitch_);
  const double sB = std::sin(heading_), cB = std::cos(heading_);
  for (int32_t j = first_; j < first_ + held_; ++j)
    for (int32_t i = 0; i < gridW_; ++i) {
      // Screen coordinates are centred on the grid. The ray (sx, ry, rz) is tilted by pitch, and
      // the sign of rz picks the ceiling above or the floor below.
      const double sx = i - gridW_ / 2, sy = j - gridH_ / 2;
      const double ry = sy * sA + projection_ * cA, rz = sy * cA - projection_ * sA;
      const size_t k = index(i, j);
      double u = 0.0, v = 0.0;
      int32_t side = 0;
      if (rz == 0.0) {
        v = double(1 << 30);  // the horizon itself: as far as the plane goes
      } else {
        side = rz > 0.0 ? 1 : 0;
        // t stretches the ray from the eye's height to the chosen plane; the ground offset is then
        // turned by heading and moved to the eye.
        const double t = ((side == 1 ? planeHeight_ : 0.0) - eyeHeight_) / rz;
        u = t * (sx * cB - ry * sB) + eyeX_;
        v = t * (sx * sB + ry * cB) + eyeZ_;
      }
      double d = std::sqrt((u - eyeX_) * (u - eyeX_) + (v - eyeZ_) * (v - eyeZ_));
      // The negated test sends NaN distances to the fog distance as well.
      if (!(d < far_)) d = far_;
      if (d <= near_) d = near_;
      u_[k] = u;
      v_[k] = side == 1 ? -v : v;
      dist_[k] = d;
      side_[k] = side;
    }
}

bool CInfinitePlane::render(TMTC& target, const SRender& how, CoverageProc coverage, const void* context) const {
  // With top 0 and the whole height, renderRows accepts only a band that holds every grid row.
  return target.Height == gridH_ - 1 && renderRows(target, 0, how, coverage, context);
}

bool CInfinitePlane::renderRows(TMTC& target, int32_t top, const SRender& how, CoverageProc coverage,
                                const void* context) const {
  const int32_t w = gridW_ - 1, h = gridH_ - 1;
  if (w < 1 || h < 1 || target.Width != w || target.Height < 1 || top < 0 || top > h - target.Height) return false;
  // Area row y is cell row h - 1 - y, its corners grid rows j and j + 1.
  const int32_t firstCell = h - top - target.Height, endCell = h - top;
  if (firstCell < first_ || endCell >= first_ + held_) return false;
  const uint32_t fog = how.fogColour & 0x00FFFFFFu;
  for (int32_t j = firstCell; j < endCell; ++j) {
    const int32_t y = h - 1 - j;
    // With toInfinity off, a row whose first corner reaches the fog distance is drawn untextured.
    const bool beyondRow = !how.toInfinity && dist_[index(0, j)] >= far_;
    for (int32_t i = 0; i < w; ++i) {
      // With no coverage procedure every pixel gets full weight; pixels with zero coverage are
      // left untouched.
      const uint32_t c = coverage != nullptr ? std::min<uint32_t>(coverage(context, i, y), 255) : 255u;
      if (c == 0) continue;
      // The cell's middle: the mean of its four corners.
      const auto middle = [&](const std::vector<double>& table) {
        return (toFixed(table[index(i, j)]) + toFixed(table[index(i + 1, j)]) + toFixed(table[index(i, j + 1)]) +
                toFixed(table[index(i + 1, j + 1)])) / 4;
      };
      const int64_t distance = middle(dist_) >> 16;
      // Fog alpha grows with distance: half the fog distance gives 127, and the fog distance gives
      // 255.
      const uint32_t a = distance < far_ ? uint32_t(distance * 255 / far_) : 255u;
      const CLaidTexture& tex = texture(side_[index(i, j)]);
      uint32_t colour = 0x00FFFFFFu;
      uint32_t weight = std::min(255u - a, c);
      if (!beyondRow && usableTexture(tex)) {
        colour = sampleThreeTexels(tex, double(middle(u_)) / 65536.0, double(middle(v_)) / 65536.0);
        // A textured cell's weight is its fog strength raised by opacity, held between 0 and its
        // coverage.
        weight = uint32_t(std::clamp<int64_t>(int64_t(255 - a) + how.opacity, 0, int64_t(c)));
        if (!how.transparentFog) blendPixelOpacity(&colour, fog, a);
      }
      uint32_t* pixel = target.pixelAt(i, y - top);
      // protectAlpha blends into the pixel as it is. Opaque fog clears the pixel first unless
      // keepLayer is set. Transparent fog first lays the colour on transparent white. With
      // keepLayer that result is blended in by its own alpha; without it, it goes over a cleared
      // pixel by weight.
      if (how.protectAlpha) {
        blendNormalOpacity(pixel, colour, weight);
      } else if (!how.transparentFog) {
        if (!how.keepLayer) *pixel = 0x00FFFFFFu;
        blendPixelOpacity(pixel, colour, weight);
      } else if (how.keepLayer) {
        uint32_t faded = 0x00FFFFFFu;
        blendPixelOver(&faded, colour, weight);
        blendPixelOpacity(pixel, faded, faded >> 24);
      } else {
        uint32_t flat = 0x00FFFFFFu;
        blendPixelOpacity(&flat, colour, colour >> 24);
        *pixel = 0x00FFFFFFu;
        blendPixelOver(pixel, flat, weight);
      }
    }
  }
  return true;
}

}  // namespace pg
