/*
 * Holds the stroke kind table, each kind's stored default settings and the reading and writing of
 * one settings record through an open key, then implements TStroke's setters, getters and the
 * running state of one stroke. Most setters raise the shared `changed` flag only when the stored
 * value really differs. A stroke starts with beginStroke or beginStrokeFlow: prepare resets the
 * counters and fills the point history, and prepareKind then picks a colour (watercolour) or a
 * sample (finger) from the image. Each input point goes through addPoint and updateDirty. Finger
 * strokes alternate their picks between the two sample caches according to pickCount.
 */
#include "brush/stroke_settings.h"

#include <cmath>
#include <cstdint>

#include "core/blend_arith.h"
#include "core/lookup_mask.h"
#include "platform/settings_store.h"

namespace pg {

namespace {

// The fixed spacings are single floats as stored: 1/6 and 1/12.
constexpr float kSpacingPen = 1.0f / 6.0f;
constexpr float kSpacingWatercolor = 1.0f / 12.0f;
// Marks kinds that have no spacing of their own; getSpacing tests FixedSpacing >= 0, so these
// kinds fall back to penSpacing.
constexpr float kOwnSpacing = -1.0f;

// Indexed directly by the kind value, so the rows must stay in TStrokeKind order. The columns are
// name, fixed spacing, UsesMin, AcceptsTone and AcceptsGradation.
constexpr SStrokeKindInfo kStrokeKinds[kStrokeKindCount] = {
    {"pen", kSpacingPen, true, true, true},
    {"wc", kSpacingWatercolor, true, true, true},
    {"blur", 0.25f, true, true, false},
    {"eraser", 0.25f, true, false, false},
    {"blur2", 0.25f, false, false, false},
    {"airbrush", kOwnSpacing, true, true, true},
    {"rubpen", kOwnSpacing, true, true, false},
    {"darken", kOwnSpacing, true, true, false},
    {"lighten", kOwnSpacing, true, true, false},
};

// Clamps into lo..hi; a value that is not a number gives lo.
float clampRange(float v, float lo, float hi) {
  // Written as a negated >= rather than v < lo because every comparison with NaN is false, so only
  // this form catches it.
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return v;
}

float clampPercent(float v) { return clampRange(v, kStrokePercentMin, kStrokePercentMax); }

// Truncation of a float position into an int, defined for any input.
int32_t truncPos(float v) { return saturateToInt32(std::trunc(static_cast<double>(v))); }

// Grows d to the union with box. The default SStrokeDirty is inverted (left 65535, right -65535),
// so the first box grown into it replaces it whole.
void growDirty(SStrokeDirty& d, const SStrokeDirty& box) {
  if (box.left < d.left) d.left = box.left;
  if (box.top < d.top) d.top = box.top;
  if (box.right > d.right) d.right = box.right;
  if (box.bottom > d.bottom) d.bottom = box.bottom;
}

// Aggregate order follows SStrokeDirty's fields (left, right, top, bottom), not left, top, right,
// bottom.
SStrokeDirty boxAround(const SStrokePoint& p, float r) { return {p.x - r, p.x + r, p.y - r, p.y + r}; }

// Even-aligned integer rectangle of a dirty rectangle.
void evenRect(const SStrokeDirty& d, SRectXYWH& rect) {
  // Left and top round down to even, and right and bottom round up to even. For example, left 5.2
  // floors to 5 and masks to 4, and right 9.1 ceils to 10, adds 1 to get 11, and masks back to 10.
  const int32_t x = saturateToInt32(std::floor(static_cast<double>(d.left))) & ~1;
  const int32_t y = saturateToInt32(std::floor(static_cast<double>(d.top))) & ~1;
  // Done in 64 bits so that adding 1 to a saturated INT32_MAX cannot overflow before the mask.
  const int64_t right = (static_cast<int64_t>(saturateToInt32(std::ceil(static_cast<double>(d.right)))) + 1) & ~int64_t{1};
  const int64_t bottom = (static_cast<int64_t>(saturateToInt32(std::ceil(static_cast<double>(d.bottom)))) + 1) & ~int64_t{1};
  rect.X = x;
  rect.Y = y;
  rect.Width = saturateToInt32(static_cast<double>(right - x));
  rect.Height = saturateToInt32(static_cast<double>(bottom - y));
}

}  // namespace

// ---- kind table ------------------------------------------------------------------

const SStrokeKindInfo* strokeKindInfo(uint32_t kind) {
  // Drops the top bit, so 130 reads as kind 2 (blur) and 128 as pen.
  kind &= 127;
  return kind < kStrokeKindCount ? &kStrokeKinds[kind] : nullptr;
}

std::string_view strokeToolName(uint32_t kind) {
  const SStrokeKindInfo* info = strokeKindInfo(kind);
  return info != nullptr ? std::string_view(info->Name) : std::string_view();
}

// ---- stored records --------------------------------------------------------------

namespace {

// Each kind's defaults: the base ones with the kind's own changes (blur2 has
// none of its own).
constexpr SPenSetting kPenDefaults[kStrokeKindCount] = {
    {.MIN = 0.75f, .ifSIZE = 1, .ifTRANSPARENCY = 1},
    {.MIN = 0.333f, .WIDTH = 16.0f, .EFFECT = 65.0f, .ENV = 40.0f, .SPEED = 30.0f, .ifSIZE = 1, .ifTRANSPARENCY = 1},
    {.WIDTH = 12.0f, .EFFECT = 10.0f},
    {.WIDTH = 12.0f, .ifTRANSPARENCY = 1, .ifEDGE = 1},
    {},
    {.MIN = 0.6f, .WIDTH = 30.0f, .ifSIZE = 1, .ifTRANSPARENCY = 1, .opaque = 0.1f, .penSpacing = 0.15f},
    {.MIN = 0.6f, .WIDTH = 15.0f, .ifTRANSPARENCY = 1, .opaque = 0.6f, .penSpacing = 0.04f},
    {.MIN = 0.6f, .WIDTH = 25.0f, .EFFECT = 50.0f, .ifSIZE = 1, .ifTRANSPARENCY = 1, .opaque = 0.2f, .penSpacing = 0.15f},
    {.MIN = 0.6f, .WIDTH = 25.0f, .EFFECT = 50.0f, .ifSIZE = 1, .ifTRANSPARENCY = 1, .opaque = 0.2f, .penSpacing = 0.15f},
};

}  // namespace

bool strokeDefaults(SPenSetting& rec, uint32_t kind) {
  // Any kind at or beyond the count gets the plain SPenSetting defaults. blur2 has a row, but it
  // equals those defaults, so it also answers false.
  const uint32_t k = kind & kByteLookupMask;
  rec = k < kStrokeKindCount ? kPenDefaults[k] : SPenSetting{};
  return k < kStrokeKindCount && k != skBlur2;  // blur2 and unknown kinds keep the base defaults
}

// For root "Tools", kind 0 and slot 3, the key becomes "Tools\penSetting\pen3". The slot is not
// range-checked here.
bool penSettingKey(uint32_t kind, int32_t slot, std::string_view root, std::string& key) {
  const SStrokeKindInfo* info = strokeKindInfo(kind);
  if (info == nullptr) return false;
  std::string k(root);
  k += "\\penSetting\\";
  k += info->Name;
  k += std::to_string(slot);
  key = std::move(k);
  return true;
}

namespace {

// Stops at the first missing name.
bool allExist(const CSettingsKey& reg, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (!reg.valueExists(n)) return false;
  return true;
}

// A stored float: a value of the wrong kind or not a finite float keeps the
// field; the result is brought into lo..hi.
void readRanged(const CSettingsKey& reg, std::string_view name, float& field, float lo, float hi) {
  // Starting from the current field means a clamp still runs when the read keeps the old value, so
  // an out-of-range field is pulled into range too.
  float v = field;
  regReadFloat(reg, name, v, field);
  field = clampRange(v, lo, hi);
}

void readSwitch(const CSettingsKey& reg, std::string_view name, uint8_t& field) {
  // Any nonzero stored byte comes back as exactly 1.
  bool v = field != 0;
  regReadBool(reg, name, v, v);
  field = v ? 1 : 0;
}

}  // namespace

bool readPenSetting(const CSettingsKey& reg, SPenSetting& rec) {
  // A failing later group returns false after the earlier groups were already written into rec.
  if (!allExist(reg, {"MIN", "WIDTH", "GAMMA"})) return false;
  readRanged(reg, "MIN", rec.MIN, kStrokePercentMin, kStrokePercentMax);
  readRanged(reg, "WIDTH", rec.WIDTH, kStrokeWidthMin, kStrokeWidthMax);
  readRanged(reg, "GAMMA", rec.GAMMA, kStrokeGammaMin, kStrokeGammaMax);

  if (!allExist(reg, {"EFFECT", "ENV", "SPEED"})) return false;
  readRanged(reg, "EFFECT", rec.EFFECT, kStrokePercentMin, kStrokePercentMax);
  readRanged(reg, "ENV", rec.ENV, kStrokePercentMin, kStrokePercentMax);
  readRanged(reg, "SPEED", rec.SPEED, kStrokePercentMin, kStrokePercentMax);

  if (!allExist(reg, {"ifSIZE", "ifTRANSPARENCY", "ifEDGE"})) return false;
  readSwitch(reg, "ifSIZE", rec.ifSIZE);
  readSwitch(reg, "ifTRANSPARENCY", rec.ifTRANSPARENCY);
  readSwitch(reg, "ifEDGE", rec.ifEDGE);
  // Cleared only once group three is read, so an early stop leaves useTone as it was.
  rec.useTone = 0;

  if (!allExist(reg, {"useGradation", "opaque", "penSpacing", "airMap"})) return false;
  readSwitch(reg, "useGradation", rec.useGradation);
  readRanged(reg, "opaque", rec.opaque, kStrokeOpacityMin, kStrokeOpacityMax);
  readRanged(reg, "penSpacing", rec.penSpacing, kStrokeSpacingMin, kStrokeSpacingMax);
  // Read through an int32 temporary and stored without any range clamp.
  int32_t airMap = rec.airMap;
  regReadInt(reg, "airMap", airMap, rec.airMap);
  rec.airMap = airMap;
  return true;
}

bool writePenSetting(CSettingsKey& reg, const SPenSetting& rec) {
  // `&=` instead of an early return, so every value is still written after one write fails.
  bool ok = true;
  ok &= regWriteFloat(reg, "MIN", rec.MIN);
  ok &= regWriteFloat(reg, "WIDTH", rec.WIDTH);
  ok &= regWriteFloat(reg, "GAMMA", rec.GAMMA);
  ok &= regWriteFloat(reg, "EFFECT", rec.EFFECT);
  ok &= regWriteFloat(reg, "ENV", rec.ENV);
  ok &= regWriteFloat(reg, "SPEED", rec.SPEED);
  ok &= regWriteBool(reg, "ifSIZE", rec.ifSIZE != 0);
  ok &= regWriteBool(reg, "ifTRANSPARENCY", rec.ifTRANSPARENCY != 0);
  ok &= regWriteBool(reg, "ifEDGE", rec.ifEDGE != 0);
  ok &= regWriteBool(reg, "useTone", false);
  ok &= regWriteBool(reg, "useGradation", rec.useGradation != 0);
  ok &= regWriteFloat(reg, "opaque", rec.opaque);
  ok &= regWriteFloat(reg, "penSpacing", rec.penSpacing);
  ok &= regWriteInt(reg, "airMap", rec.airMap);
  return ok;
}

// ---- TStroke -----------------------------------------------------------------------

TStroke::TStroke(uint8_t code) : creationCode(code) { setOpacity(1.0f); }

TStroke::~TStroke() = default;

// Compares before storing, so setting the same colour again leaves `changed` alone.
void TStroke::setColor(uint32_t colour) {
  if (color != colour) {
    color = colour;
    changed = 1;
  }
}

void TStroke::setLayerIndex(int32_t index) { layerIndex = index; }
void TStroke::setColorQuiet(uint32_t colour) { color = colour; }
void TStroke::setSubColor(uint32_t colour) { subColor = colour; }
// Called from the constructor too, so opacity starts clamped.
void TStroke::setOpacity(float v) { opacity = clampRange(v, kStrokeOpacityMin, kStrokeOpacityMax); }

namespace {

// Stores a switch; `changed` is set when it differs and given.
bool storeSwitch(uint8_t& field, bool on, uint8_t* changed) {
  // Normalises to 0/1 before comparing, so any nonzero stored byte counts as on.
  const uint8_t v = on ? 1 : 0;
  const bool differs = field != v;
  if (differs) {
    field = v;
    if (changed != nullptr) *changed = 1;
  }
  return differs;
}

}  // namespace

bool TStroke::setUseTone(bool on, bool /*refresh: the plotter follows the switches itself*/) {
  const bool differs = storeSwitch(useTone, on, &changed);
  return differs;
}

bool TStroke::setUseGradation(bool on, bool /*refresh: the plotter follows the switches itself*/) {
  const bool differs = storeSwitch(useGradation, on, &changed);
  return differs;
}

bool TStroke::setOpaqueMode(bool on, bool /*refresh: the plotter follows the switches itself*/) {
  const bool differs = storeSwitch(opaque, on, nullptr);  // leaves `changed` as it was
  return differs;
}

// Goes through the masked table lookup, so a kind beyond 8 (after masking) answers false.
bool TStroke::canUseTone() const {
  const SStrokeKindInfo* info = strokeKindInfo(kind);
  return info != nullptr && info->AcceptsTone;
}

bool TStroke::canUseGradation() const {
  const SStrokeKindInfo* info = strokeKindInfo(kind);
  return info != nullptr && info->AcceptsGradation;
}

namespace {

template <typename T>
void storeChanged(T& field, T v, uint8_t& changed) {
  if (field != v) {
    field = v;
    changed = 1;
  }
}

}  // namespace

// The clamped value is what gets compared, so passing 150 twice raises `changed` only the first
// time, since both clamp to 100.
void TStroke::setMinSize(float v) { storeChanged(MIN, clampPercent(v), changed); }

void TStroke::setWidth(float v) {
  // Compares the unclamped input: setting 500 stores 500, then clamps to 200, so a second 500
  // differs from 200 and raises `changed` again.
  if (WIDTH != v) {
    WIDTH = v;
    changed = 1;
  }
  WIDTH = clampRange(WIDTH, kStrokeWidthMin, kStrokeWidthMax);
}

void TStroke::setKind(uint8_t k) { storeChanged(kind, k, changed); }
void TStroke::setPressureSize(bool on) { storeChanged(ifSIZE, static_cast<uint8_t>(on ? 1 : 0), changed); }
void TStroke::setPressureOpacity(bool on) { storeChanged(ifTRANSPARENCY, static_cast<uint8_t>(on ? 1 : 0), changed); }
void TStroke::setPressureEdge(bool on) { storeChanged(ifEDGE, static_cast<uint8_t>(on ? 1 : 0), changed); }

void TStroke::setGamma(float v) {
  // Also compares the raw input against the stored, already-clamped value before storing the
  // clamped one.
  if (GAMMA != v) {
    GAMMA = clampRange(v, kStrokeGammaMin, kStrokeGammaMax);
    changed = 1;
  }
}

void TStroke::setEffect(float v) { storeChanged(EFFECT, clampPercent(v), changed); }
void TStroke::setEnv(float v) { storeChanged(ENV, clampPercent(v), changed); }
void TStroke::setSpeed(float v) { storeChanged(SPEED, clampPercent(v), changed); }
// Spacing changes never raise `changed`.
void TStroke::setSpacing(float v) { penSpacing = clampRange(v, kStrokeSpacingMin, kStrokeSpacingMax); }

float TStroke::getOpacity() const {
  if (fullOpacity != 0) return 1.0f;
  return opacity;
}

uint32_t TStroke::getOpacity255() const {
  // For opacity 0.5 this gives 127.5, truncated to 127.
  if (fullOpacity != 0) return 255;
  // The field is public: keep the product a byte whatever was written into it.
  return static_cast<uint32_t>(clampRange(opacity, 0.0f, 1.0f) * 255.0f);
}

float TStroke::getSpacing() const {
  const SStrokeKindInfo* info = strokeKindInfo(kind);
  // Pen always gets 1/6 whatever penSpacing holds, while airbrush uses penSpacing. An unknown kind
  // also uses penSpacing, and the 0.02 floor applies to every case.
  const float s = (info != nullptr && info->FixedSpacing >= 0.0f) ? info->FixedSpacing : penSpacing;
  return s < kStrokeSpacingMin ? kStrokeSpacingMin : s;
}

bool TStroke::usesMinSize() const {
  const SStrokeKindInfo* info = strokeKindInfo(kind);
  return info != nullptr && info->UsesMin;
}

float TStroke::pressureWidth(float p) const {
  if (usesMinSize() && ifSIZE != 0) {
    // With WIDTH 20 and MIN 25, m is 5, so pressure 0.5 gives 15 × 0.5 + 5 = 12.5. The pressure
    // itself is not clamped.
    const float m = WIDTH * MIN / 100.0f;
    return (WIDTH - m) * p + m;
  }
  return WIDTH;
}

SStrokePoint TStroke::getPoint(int32_t i) const {
  // An out-of-range index falls back to the newest point rather than failing.
  if (i < 0 || i >= kPointCount) return points[0];
  return points[i];
}

void TStroke::getDirtyRect(SRectXYWH& rect) const { evenRect(dirtySinceLast, rect); }
void TStroke::getTotalRect(SRectXYWH& rect) const { evenRect(dirtyWhole, rect); }

const CPenTC* TStroke::getCurrentSample() const {
  // pickSample leaves the count at 0, which gives nullptr. The first smudge (count 1) reads cache
  // 0, the pickSample copy. Count 2 wrote cache 0 and so reads cache 1, which was written at count
  // 1.
  if (pickCount < 1) return nullptr;
  const CPenTC& s = sampleCache[(pickCount + 1) & 1];
  return s.IsAllocated() ? &s : nullptr;
}

const CPenTC* TStroke::getFingerSample() const {
  // A count of -1 (no pick since construction) also reaches getCurrentSample and gives nullptr.
  if (pickCount != 0) return getCurrentSample();
  const CPenTC& s = sampleCache[0];
  return s.IsAllocated() ? &s : nullptr;
}

void TStroke::prepare(uint32_t neutral, float x, float y) {
  // Leaves pickCount, the sample caches and dirtySinceLast untouched; only dirtyWhole is reset.
  stepCount = 0;
  travel = 0.0f;
  dabCount = 0;
  layerNeutral = neutral;
  dirtyWhole = SStrokeDirty{};
  // Every point starts equal, so the first addPoint's mean between points 0 and 2 lies halfway
  // between the start and the new point.
  for (SStrokePoint& p : points) p = {x, y, 0.0f};
}

void TStroke::prepareKind(const TMTC& image, float x, float y) {
  // Only watercolour and finger have start work here; every other kind falls through.
  switch (kind) {
    case skWatercolor:
      pickColor(image, x, y);
      break;
    case skRubpen:
      // A sample that cannot be taken leaves the cache empty: the stroke
      // smears nothing rather than stopping.
      (void)pickSample(image, WIDTH, x, y);
      break;
    default:
      break;
  }
}

void TStroke::beginStroke(uint32_t neutral, const TMTC& image, float x, float y) {
  prepare(neutral, x, y);
  prepareKind(image, x, y);
}

void TStroke::beginStrokeFlow(uint32_t neutral, const TMTC& flowPlane, TPoint origin, float x, float y) {
  prepare(neutral, x, y);
  // The plane's own pixels are addressed, so the layer position is shifted by origin before
  // reading.
  prepareKind(flowPlane, x + static_cast<float>(origin.X), y + static_cast<float>(origin.Y));
}

void TStroke::addPoint(float x, float y, float pressure) {
  // Shifts from the oldest slot down, so points[7] drops off and points[0] is free for the new
  // point.
  for (int i = kPointCount - 1; i > 0; --i) points[i] = points[i - 1];
  points[0] = {x, y, pressure};
  if (exactPoints == 0) {
    // With new point (10, 0, 1) and points[2] at (0, 0, 0), slot 1 becomes (5, 0, 0.5), replacing
    // the previous newest that had just moved there.
    points[1] = {(points[0].x + points[2].x) * 0.5f, (points[0].y + points[2].y) * 0.5f,
                 (points[0].pressure + points[2].pressure) * 0.5f};
  }
}

void TStroke::setSegment(float x0, float y0, float p0, float x1, float y1, float p1) {
  // Leaves points 0 and 3..7 as they were.
  points[1] = {x0, y0, p0};
  points[2] = {x1, y1, p1};
}

void TStroke::updateDirty() {
  // With WIDTH 10, the point (50, 40) gives the box 38..62 by 28..52.
  const float r = WIDTH + 2.0f;
  const SStrokeDirty box1 = boxAround(points[1], r);
  const SStrokeDirty box2 = boxAround(points[2], r);
  // dirtySinceLast covers only this step, while dirtyWhole keeps growing from prepare on.
  dirtySinceLast = box1;
  growDirty(dirtySinceLast, box2);
  growDirty(dirtyWhole, box1);
  growDirty(dirtyWhole, box2);
}

bool TStroke::pickSample(const TMTC& image, float size, float x, float y) {
  // Both caches are freed, so getCurrentSample has nothing older to fall back on.
  pickCount = 0;
  lastPick = {truncPos(x), truncPos(y)};
  for (CPenTC& c : sampleCache) {
    c.FreeData();
    c.clearGeometry();
  }
  return sampleCache[0].setDab(image, size, x, y);
}

bool TStroke::pickSmudge(const TMTC& image, float size, float x, float y) {
  const TPoint at{truncPos(x), truncPos(y)};
  // Returns before touching the count, so picks at the same pixel do not shift the alternation.
  if (at == lastPick) return false;
  lastPick = at;
  // The count wraps to 2 (keeping the alternation) instead of overflowing.
  pickCount = pickCount == INT32_MAX ? 2 : pickCount + 1;
  // A patch that cannot be placed keeps its last sample: the stroke goes on
  // smudging with it rather than stopping.
  (void)sampleCache[pickCount & 1].setDab(image, size, x, y);
  return true;
}

bool TStroke::pickSpread(const TMTC& image, float size, float x, float y) {
  const TPoint at{truncPos(x), truncPos(y)};
  if (at == lastPick) return false;
  lastPick = at;
  // A count of 1 makes getCurrentSample read cache (1 + 1) & 1 = 0, the copy taken just below.
  pickCount = 1;
  (void)sampleCache[0].setDab(image, size, x, y);  // as in pickSmudge
  return true;
}

void TStroke::pickColor(const TMTC& image, float x, float y) {
  const int32_t cx = truncPos(x);
  const int32_t cy = truncPos(y);
  SRgbSum sum;
  // 11 × 11 = 121 positions, which is the divisor below.
  for (int32_t dy = -5; dy <= 5; ++dy)
    for (int32_t dx = -5; dx <= 5; ++dx) {
      // Positions far outside clamp to the edge either way; keep the sums defined.
      const int64_t px = static_cast<int64_t>(cx) + dx;
      const int64_t py = static_cast<int64_t>(cy) + dy;
      image.accumulateRgbRec(saturateToInt32(static_cast<double>(px)), saturateToInt32(static_cast<double>(py)), sum);
    }
  const uint32_t b = static_cast<uint32_t>(sum.B / 121);
  const uint32_t g = static_cast<uint32_t>(sum.G / 121);
  const uint32_t r = static_cast<uint32_t>(sum.R / 121);
  // Packs the pixel with blue in the low byte, while carried holds red, green, blue in that order.
  watercolor.pickedColor = b | (g << 8) | (r << 16);
  watercolor.carried[0] = static_cast<float>(r);
  watercolor.carried[1] = static_cast<float>(g);
  watercolor.carried[2] = static_cast<float>(b);
  uint32_t start = watercolor.pickedColor;
  // For EFFECT 65: 65 × 255 / 100 = 165.75, truncated to 165, which gives a weight of 90.
  const uint32_t weight = 255u - static_cast<uint32_t>(clampPercent(EFFECT) * 255.0f / 100.0f);
  lerpPixelRgbTab(&start, color, weight);
  watercolor.startColor = start;
}

bool TStroke::buildToneCurve(CurveTable& table) const {
  if (kind != skDarken && kind != skLighten) return false;
  // EFFECT 50 gives k = 1.1. Darken uses 1.1 and lighten 1/1.1 ≈ 0.909; EFFECT 100 gives 1.2.
  const double k = 1.0 + 0.002 * static_cast<double>(clampPercent(EFFECT));
  buildPowerCurve(table, kind == skDarken ? k : 1.0 / k);
  return true;
}

}  // namespace pg
