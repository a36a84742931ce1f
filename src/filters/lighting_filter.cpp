// The lighting filter's lamps and kernel.
#include "filters/lighting_filter.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "core/det_math.h"
#include "filters/band_runner.h"
#include "filters/record_bytes.h"
#include "filters/reference_paths.h"

namespace pg {

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;

double finiteOr0(float v) { return std::isfinite(v) ? double(v) : 0.0; }

// A light channel as an integer; beyond +-4096 every result clamps alike.
int32_t channelOf(double v) { return static_cast<int32_t>(std::clamp(v, -4096.0, 4096.0)); }

}  // namespace

void SFltLightingHeader::fields(CByteCursor& c, SFltLightingHeader& r) {
  c.field(r.AmbientColour).field(r.AmbientBrightness);
}

SFltLightingHeader SFltLightingHeader::read(const SFltRecord& record) {
  return recordFromBytes<SFltLightingHeader>(record.Params.data(), kSize, fields);
}

void SFltLightingHeader::write(SFltRecord& record) const {
  (void)writeRecord(record.Params.data(), kSize, *this, fields);  // the parameter bytes hold the fields
}

SLightingRecord::SLightingRecord(const SFltLightingHeader& h, const SLight4& lamp) : header(h) {
  lamp.write(light.data());
  (void)initFltRecord(record, 1, uint16_t(SLight4::kSize));  // one block of a fixed size is always taken
  h.write(record);
  record.Extra = light.data();
}

int32_t ambientOffset(uint8_t byte, int32_t brightness) {
  const int64_t v = int64_t(byte) * brightness / 100 - 255;
  return static_cast<int32_t>(std::clamp<int64_t>(v, -4096, 4096));
}

bool CLightEval::setup(const SLight4& light, int32_t width, int32_t height) {
  if (light.Kind != lkPoint && light.Kind != lkWarm && light.Kind != lkSpot) return false;
  kind_ = light.Kind;
  const double w = std::max(width, 1), h = std::max(height, 1);
  const double m = std::max(w, h);
  const double intensity = light.Intensity / 100.0;
  b_ = double(light.Colour & 0xFF) * intensity;
  g_ = double((light.Colour >> 8) & 0xFF) * intensity;
  r_ = double((light.Colour >> 16) & 0xFF) * intensity;
  lx_ = w * finiteOr0(light.X);
  ly_ = h * finiteOr0(light.Y);
  lh_ = light.Height * m / 100.0;
  k_ = 100.0 / (std::max(light.Range, 1) * m);
  if (kind_ != lkPoint) {
    const double dir = finiteOr0(light.Direction), pitch = finiteOr0(light.Pitch);
    const double sp = dmath::sin(pitch);
    dx_ = dmath::cos(dir) * sp;
    dy_ = dmath::sin(dir) * sp;
    dz_ = -dmath::cos(pitch);
    const double spread = std::max(light.Spread, 3) * std::numbers::pi / 180.0;
    cone_ = 1.0 / (1.0 - dmath::cos(spread / 2.0));
  }
  return true;
}

double CLightEval::profile(double a, double d) const {
  const double fall = dmath::cos(kHalfPi * d);
  if (kind_ == lkWarm) return dmath::pow(1.0 - a * a, 1.2) * fall;
  double p = 0.0;
  if (a < 0.9)
    p = 1.0 - (2.0 / 9.0) * a;
  else if (a < 0.95)
    p = 11.6 - 12.0 * a;
  else
    p = 4.0 - 4.0 * a;
  return p * fall;
}

void CLightEval::evaluate(double x, double y, int32_t& r, int32_t& g, int32_t& b) const {
  r = g = b = 0;
  const double vx = lx_ - x, vy = ly_ - y, vz = lh_;
  const double len = std::sqrt(vx * vx + vy * vy + vz * vz);
  const double d = len * k_;
  if (!(d < 1.0)) return;
  double f = 1.0;
  if (kind_ == lkPoint) {
    if (d > 0.0) {
      const double c = dmath::cos(kHalfPi * d);
      f = c * c;
    }
  } else {
    if (len == 0.0) return;
    const double a = ((dx_ * vx + dy_ * vy + dz_ * vz) / len + 1.0) * cone_;
    if (!(a < 1.0)) return;
    f = profile(a, d);
  }
  r = channelOf(r_ * f);
  g = channelOf(g_ * f);
  b = channelOf(b_ * f);
}

namespace {

// The ambient offsets of the three colour bytes.
struct SAmbient {
  int32_t b = 0, g = 0, r = 0;
};

// A source pixel lit: the light and the ambient term added to each colour
// byte, alpha 255 (the write keeps the pixel's own).
inline uint32_t litPixel(uint32_t s, int32_t lr, int32_t lg, int32_t lb, const SAmbient& amb) {
  const uint32_t nb = uint32_t(std::clamp(int32_t(s & 0xFF) + lb + amb.b, 0, 255));
  const uint32_t ng = uint32_t(std::clamp(int32_t((s >> 8) & 0xFF) + lg + amb.g, 0, 255));
  const uint32_t nr = uint32_t(std::clamp(int32_t((s >> 16) & 0xFF) + lr + amb.r, 0, 255));
  return 0xFF000000u | nr << 16 | ng << 8 | nb;
}

// Pixels left .. left + n - 1 of row y of the block image, a tile's row at a time.
void blockRow(const CBlockVMTC& image, int32_t y, int32_t left, int32_t n, uint32_t* out) {
  for (int32_t x = left, end = left + n; x < end;) {
    const int32_t span = tileSpanLength(x, end);
    const STileRec* t = image.tileAt(x, y);
    const uint32_t* p = t != nullptr ? image.tilePixels(*t) : nullptr;
    if (p != nullptr)
      std::copy_n(p + ((y & 31) << 5) + (x & 31), span, out + (x - left));
    else
      std::fill_n(out + (x - left), span, t != nullptr ? t->uniform : 0u);
    x += span;
  }
}

// A lamp's light at one pixel (each channel within +-4096).
struct SLightAt {
  int16_t r = 0, g = 0, b = 0;
};

// One axis of the table of a point lamp's light: the area coordinates a ..
// b - 1 in classes of equal light. When the lamp stands on a pixel line or
// halfway between two (2l whole), v and 2l - v lie at distances of the same
// square from it (both exact), so they share class |2l - 2v| (all of one
// parity: the table keeps every second one); else each coordinate is its
// own class.
struct SLightAxis {
  bool mirrored = false;
  int64_t twoL = 0;
  int64_t first = 0;  // mirrored: the least class
  int64_t a = 0;
  int32_t count = 0;

  // Whether the lamp's coordinate l stands on or between pixel lines (and
  // within reach of any coordinate's distance being exact).
  static bool mirrors(double l) {
    const double two = 2.0 * l;
    return std::abs(two) < 1073741824.0 && two == std::floor(two);
  }
  SLightAxis(double l, int64_t lo, int64_t hi) : a(lo), count(int32_t(hi - lo)) {
    if (!mirrors(l)) return;
    mirrored = true;
    twoL = int64_t(2.0 * l);
    const int64_t p = 2 * lo, q = 2 * (hi - 1);
    int64_t most = 0;
    if (twoL <= p) {
      first = p - twoL;
      most = q - twoL;
    } else if (twoL >= q) {
      first = twoL - q;
      most = twoL - p;
    } else {
      first = twoL & 1;
      most = std::max(twoL - p, q - twoL);
    }
    count = int32_t((most - first) / 2 + 1);
  }
  int32_t classOf(int64_t v) const {
    return mirrored ? int32_t((std::abs(twoL - 2 * v) - first) / 2) : int32_t(v - a);
  }
  // A coordinate of class i (its distance to the lamp not below 0).
  int64_t coordinateOf(int32_t i) const { return mirrored ? (twoL - (first + 2 * int64_t(i))) / 2 : a + i; }
};

// The light table of at most this many entries (8 MB): larger regions go in slabs of rows.
std::atomic<int64_t> gLightTableEntries{int64_t{1} << 20};

// The lit colours of a point lamp by its light table: each class's light
// computed once (the same evaluation the reference makes at one of its
// pixels, whose light equals every other's of the class), then rows of
// region on every core with the source read a tile's row at a time.
[[nodiscard]] bool lightRegionByTable(const SFlt4Context& ctx, const CLightEval& lamp, const SAmbient& amb,
                                      const TRect& region) {
  const TRect& area = ctx.bounds;
  const int64_t ox = int64_t{ctx.offsetX} - area.Left, oy = int64_t{ctx.offsetY} - area.Top;
  const SLightAxis xs(lamp.lampX(), region.Left + ox, region.Right + ox);
  const SLightAxis ys(lamp.lampY(), region.Top + oy, region.Bottom + oy);
  std::vector<SLightAt> table;
  std::vector<int32_t> columns;  // each column's class
  try {
    table.resize(size_t(xs.count) * size_t(ys.count));
    columns.resize(size_t(region.Right - region.Left));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t x = region.Left; x < region.Right; ++x) columns[size_t(x - region.Left)] = xs.classOf(x + ox);
  const bool built = parallelFor(ys.count, [&](int64_t j, int) {
    const double y = double(ys.coordinateOf(int32_t(j)));
    SLightAt* row = table.data() + size_t(j) * size_t(xs.count);
    for (int32_t i = 0; i < xs.count; ++i) {
      int32_t lr = 0, lg = 0, lb = 0;
      lamp.evaluate(double(xs.coordinateOf(i)), y, lr, lg, lb);
      row[i] = SLightAt{int16_t(lr), int16_t(lg), int16_t(lb)};
    }
  });
  if (!built) return false;
  const CBlockVMTC& source = *ctx.source;
  return filterRowsWeighted(ctx, region, true, [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int) {
    blockRow(source, y, left, n, colours);
    const SLightAt* row = table.data() + size_t(ys.classOf(y + oy)) * size_t(xs.count);
    const int32_t* column = columns.data() + (left - region.Left);
    for (int32_t i = 0; i < n; ++i) {
      const SLightAt& l = row[column[i]];
      colours[i] = litPixel(colours[i], l.r, l.g, l.b, amb);
      has[i] = 1;
    }
  });
}

// The same bytes as the reference, faster: a point lamp standing on or
// between pixel lines in either axis by its light table (in slabs of rows
// small enough for it), any other lamp evaluated at each pixel with the
// source read a tile's row at a time.
[[nodiscard]] bool lightFast(const SFlt4Context& ctx, const CLightEval& lamp, const SAmbient& amb) {
  const TRect& area = ctx.bounds;
  const TRect& region = ctx.region;
  if (lamp.isPoint() && (SLightAxis::mirrors(lamp.lampX()) || SLightAxis::mirrors(lamp.lampY()))) {
    // Columns take at most the region's width of classes.
    const int64_t entries = gLightTableEntries.load(std::memory_order_relaxed);
    const int32_t slab = int32_t(std::clamp<int64_t>(entries / (region.Right - region.Left), 1, INT32_MAX));
    for (int32_t top = region.Top; top < region.Bottom; top += std::min(slab, region.Bottom - top))
      if (!lightRegionByTable(ctx, lamp, amb, TRect{region.Left, top, region.Right, top + std::min(slab, region.Bottom - top)}))
        return false;
    return true;
  }
  const CBlockVMTC& source = *ctx.source;
  return filterRowsWeighted(ctx, region, true, [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int) {
    blockRow(source, y, left, n, colours);
    const double ly = double(y - area.Top + ctx.offsetY);
    for (int32_t i = 0; i < n; ++i) {
      int32_t lr = 0, lg = 0, lb = 0;
      lamp.evaluate(double(left + i - area.Left + ctx.offsetX), ly, lr, lg, lb);
      colours[i] = litPixel(colours[i], lr, lg, lb, amb);
      has[i] = 1;
    }
  });
}

}  // namespace

int64_t setLightTableLimit(int64_t entries) { return gLightTableEntries.exchange(std::max<int64_t>(entries, 1)); }

bool lightingKernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  if (param == nullptr || size != static_cast<int32_t>(SFltRecord::kWireSize) || !isValidContext(ctx)) return false;
  const SFltRecord& rec = *static_cast<const SFltRecord*>(param);
  if (rec.Count != 1 || rec.Size != SLight4::kSize || rec.Total != SLight4::kSize || rec.Extra == nullptr)
    return false;
  const SLight4 light = SLight4::read(rec.Extra);
  const SFltLightingHeader head = SFltLightingHeader::read(rec);
  const uint32_t ambient = head.AmbientColour;
  const int32_t brightness = head.AmbientBrightness;
  const SAmbient amb{ambientOffset(uint8_t(ambient), brightness), ambientOffset(uint8_t(ambient >> 8), brightness),
                     ambientOffset(uint8_t(ambient >> 16), brightness)};
  const TRect& area = ctx->bounds;
  CLightEval lamp;
  if (!lamp.setup(light, area.Right - area.Left, area.Bottom - area.Top)) return false;
  if (!filterReferencePaths()) return lightFast(*ctx, lamp, amb);
  const CBlockVMTC& source = *ctx->source;
  // The colour under the pixel's own alpha, as a write that keeps alpha makes it.
  return filterPixelsInBands(*ctx, ctx->region, true, [&](int32_t x, int32_t y, uint32_t& colour) {
    int32_t lr = 0, lg = 0, lb = 0;
    lamp.evaluate(double(x - area.Left + ctx->offsetX), double(y - area.Top + ctx->offsetY), lr, lg, lb);
    colour = litPixel(source.getPixel(x, y), lr, lg, lb, amb);
    return true;
  });
}

SLight4 lightKindDefaults(int32_t kind) {
  SLight4 l;
  l.Kind = kind;
  l.Colour = 0xFFFCF9E9u;
  l.Height = 50;
  l.X = 0.5f;
  l.Y = 0.5f;
  if (kind == lkPoint) {
    l.Intensity = 300;
    l.Range = 100;
  } else {
    l.Intensity = 180;
    l.Range = 200;
    l.Direction = float(-120.0 * std::numbers::pi / 180.0);
    l.Pitch = float(30.0 * std::numbers::pi / 180.0);
    l.Spread = 10;
  }
  return l;
}

SLight4 defaultLight() { return lightKindDefaults(lkPoint); }

}  // namespace pg
