#include "io/psd_layers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "io/file_result_text.h"
#include "io/picture_rows.h"
#include "io/psd_blend.h"
#include "io/psd_feather.h"
#include "io/psd_layer_records.h"
#include "platform/message_service.h"

namespace pg {
namespace {

constexpr uint32_t kModeRgb = 3;
// Groups nest at most this deep; the program that made the format allows ten.
constexpr size_t kMaxNesting = 64;
// The pixel work the layers' extents ask for may be this many times the
// picture, plus what the section's bytes can stand for (PackBits gives at
// most 64 samples a byte); more is a file made to cost, refused before any
// row is made.
constexpr uint64_t kCanvasPasses = 8;
constexpr uint64_t kPixelsPerSectionByte = 64;
// The pixels a whole plane may have per byte of the section (layers may
// leave most of the picture see-through).
constexpr uint64_t kPixelsPerPlaneByte = 4096;
// A feathered mask is blurred beforehand, in two planes of floats of at
// most this many pixels; larger ones are drawn sharp and named. The blur's
// work follows its planes, whatever its reach (psd_feather.h).
constexpr int64_t kMaxFeatherPixels = int64_t{16} << 20;
// At most this many layers are named in the warning.
constexpr size_t kNamedLayers = 8;

constexpr size_t kNone = static_cast<size_t>(-1);

struct SNode {
  size_t record = kNone;  // the leaf's record, or the group's head (none for a group whose head is missing)
  bool group = false;
  std::vector<size_t> children;  // bottom to top
  SPsdRect extent;               // where it may draw, within the picture
};

SPsdRect intersect(const SPsdRect& a, const SPsdRect& b) {
  SPsdRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
  return r.empty() ? SPsdRect{} : r;
}

SPsdRect unite(const SPsdRect& a, const SPsdRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

int64_t area(const SPsdRect& r) { return r.empty() ? 0 : r.width() * r.height(); }

// Whether the writer stored the rows of a record's vector mask.
bool vectorRowsOf(const SPsdLayerRecord& r) {
  const SPsdMask& m = r.masks[0];
  return m.stated && (m.flags & kPsdMaskFromVector) != 0 && (r.has[kPsdMask] || m.rect.empty());
}

// Blends whose result where the layer is partly see-through (its own
// transparency, its fill opacity) is not known to follow the mix of the
// blended colour by coverage that every other key follows.
bool coverageSensitive(uint32_t key) {
  return key == psdKey("idiv") || key == psdKey("vLit") || key == psdKey("hMix");
}

// A mask blurred by its feather: values over `rect`, the mask's fill elsewhere.
struct SFeathered {
  SPsdRect rect;
  std::vector<float> values;
};

// One scratch row of the picture's width: R, G, B, A from 0 to 1, not premultiplied.
using Row = std::vector<float>;

class CPsdComposer {
 public:
  CPsdComposer(std::vector<SPsdLayerRecord>& records, uint32_t depth, int32_t width, int32_t height)
      : records_(records), depth_(depth), width_(width), height_(height),
        canvas_{0, 0, height, width}, coverageNoted_(records.size(), false), drawnExtent_(records.size()),
        feathered_(records.size() * 2) {
    // Levels are taken by reference while deeper ones are made: they never move.
    levels_.reserve(kMaxNesting + 3);
  }

  // Builds the tree of groups; false when the nesting is past the limit.
  [[nodiscard]] bool build();
  // The pixel work the extents ask for.
  uint64_t work() const;
  // Blurs the feathered masks that are drawn.
  [[nodiscard]] bool featherMasks();
  // Row y of the picture as B, G, R, A bytes.
  [[nodiscard]] bool row(int32_t y, uint8_t* dst);
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  struct SLevel {
    Row isolated, clipped, before;
  };

  void note(size_t record, const char* what);
  void noteExtras(size_t record);
  void noteCoverage(size_t record, const float* src, int32_t x0, int32_t x1);
  SPsdRect extentOf(size_t node);
  bool drawnAlone(const SPsdLayerRecord& r) const;
  uint32_t keyOf(const SPsdLayerRecord& r) const;
  float opacityOf(size_t node) const;
  SLevel& level(size_t depth);
  [[nodiscard]] bool composeList(size_t node, int32_t y, float* buf, int32_t x0, int32_t x1, size_t depth);
  [[nodiscard]] bool nodeRow(size_t node, int32_t y, float* dst, int32_t x0, int32_t x1, size_t depth);
  [[nodiscard]] bool leafRow(size_t record, int32_t y, float* dst, int32_t x0, int32_t x1);
  [[nodiscard]] bool maskRow(size_t record, int32_t y, float* dst, int32_t x0, int32_t x1);
  [[nodiscard]] bool samplesOf(size_t record, int slot, size_t y, size_t w, std::vector<float>& out);

  std::vector<SPsdLayerRecord>& records_;
  uint32_t depth_;
  int32_t width_, height_;
  SPsdRect canvas_;
  std::vector<SNode> nodes_;
  std::vector<std::vector<size_t>> noteOf_;
  std::vector<std::string> notes_;
  std::vector<bool> coverageNoted_;
  std::vector<SPsdRect> drawnExtent_;  // each record's (a group head's: its group's), empty where it draws nothing
  std::vector<SFeathered> feathered_;
  std::vector<SLevel> levels_;
  std::vector<uint8_t> packed_;
  std::vector<float> samples_[4];
  Row root_;
};

// Names a layer of a coverage-sensitive blend that is partly see-through
// where it meets what is below (once).
void CPsdComposer::noteCoverage(size_t record, const float* src, int32_t x0, int32_t x1) {
  const SPsdLayerRecord& r = records_[record];
  if (coverageNoted_[record] || !coverageSensitive(keyOf(r))) return;
  bool partial = r.fillOpacity < 255;
  for (int32_t x = x0; x < x1 && !partial; ++x) partial = src[4 * x + 3] > 0.0f && src[4 * x + 3] < 1.0f;
  if (!partial) return;
  coverageNoted_[record] = true;
  note(record, "blend where partly see-through, approximated");
}

void CPsdComposer::note(size_t record, const char* what) {
  const SPsdLayerRecord& r = records_[record];
  notes_.push_back("\"" + (r.name.empty() ? "#" + std::to_string(record + 1) : r.name) + "\" (" + what + ")");
}

bool CPsdComposer::build() {
  nodes_.assign(1, SNode{});
  nodes_[0].group = true;
  std::vector<size_t> open = {0};
  for (size_t i = 0; i < records_.size(); ++i) {
    const SPsdLayerRecord& r = records_[i];
    if (r.kind == PsdRecordKind::GroupHead) {
      // A head without its end closes nothing: it draws nothing either.
      if (open.size() > 1) {
        nodes_[open.back()].record = i;
        open.pop_back();
      }
      continue;
    }
    const size_t node = nodes_.size();
    nodes_.push_back(SNode{r.kind == PsdRecordKind::GroupEnd ? kNone : i, r.kind == PsdRecordKind::GroupEnd, {}, {}});
    nodes_[open.back()].children.push_back(node);
    if (r.kind == PsdRecordKind::GroupEnd) {
      if (open.size() > kMaxNesting) return false;
      open.push_back(node);
    }
  }
  (void)extentOf(0);  // sets every node's extent
  for (const SNode& node : nodes_)
    if (node.record != kNone) drawnExtent_[node.record] = node.extent;
  return true;
}

// Whether a record draws its own pixels; names what it cannot draw.
bool CPsdComposer::drawnAlone(const SPsdLayerRecord& r) const {
  if (r.hidden() || r.opacity == 0) return false;
  if (r.hasColour()) return r.kind != PsdRecordKind::Adjustment;
  // A shape is its colour through its vector mask, where the writer stored the mask's rows.
  return r.kind == PsdRecordKind::SolidFill && r.fillColourKnown && (!r.vectorMask || vectorRowsOf(r));
}

// What a drawn record or group carries that is not drawn as described.
void CPsdComposer::noteExtras(size_t i) {
  const SPsdLayerRecord& r = records_[i];
  if (r.artboard) note(i, "artboard, drawn as a group");
  if (r.blendRanges) note(i, "blend-if ranges, left out");
  if (r.effects) note(i, "layer effects, left out");
  if (r.maskLeftOut) note(i, "mask, left out");
  if (r.vectorMask && !vectorRowsOf(r) && (r.hasColour() || r.kind == PsdRecordKind::GroupHead))
    note(i, "vector mask, left out");
}

SPsdRect CPsdComposer::extentOf(size_t n) {
  SNode& node = nodes_[n];
  if (node.group) {
    const bool hidden = node.record != kNone && (records_[node.record].hidden() || records_[node.record].opacity == 0);
    if (!hidden && node.record != kNone) {
      noteExtras(node.record);
      // Clipped layers inside a group passing through meet its backdrop in
      // ways drawn here as if the group were isolated.
      if (keyOf(records_[node.record]) == kPsdPassThrough)
        for (size_t k = 1; k < node.children.size(); ++k)
          if (const size_t c = nodes_[node.children[k]].record;
              c != kNone && records_[c].clipped && !records_[c].hidden() && records_[c].opacity != 0)
            note(c, "clipped inside a group passing through, approximated");
    }
    SPsdRect e;
    for (size_t k = 0; k < node.children.size(); ++k) {
      const size_t c = node.children[k];
      const SPsdRect ce = extentOf(c);
      // A clipped layer draws only within its base (the lowest has none and stands alone).
      if (k == 0 || nodes_[c].record == kNone || !records_[nodes_[c].record].clipped) e = unite(e, ce);
    }
    node.extent = hidden ? SPsdRect{} : e;
    return node.extent;
  }
  const size_t i = node.record;
  const SPsdLayerRecord& r = records_[i];
  node.extent = {};
  if (r.hidden() || r.opacity == 0) return node.extent;
  if (r.kind == PsdRecordKind::Adjustment) {
    note(i, "adjustment layer, left out");
    return node.extent;
  }
  if (!r.hasColour()) {
    if (r.kind == PsdRecordKind::GradientFill) note(i, "gradient fill, left out");
    if (r.kind == PsdRecordKind::PatternFill) note(i, "pattern fill, left out");
    if (r.kind == PsdRecordKind::SolidFill && r.vectorMask && (!vectorRowsOf(r) || !r.fillColourKnown))
      note(i, "shape, left out");
    if (r.kind == PsdRecordKind::SolidFill && !r.vectorMask && !r.fillColourKnown) note(i, "fill colour, left out");
    if (r.kind == PsdRecordKind::Pixels && r.vectorMask) note(i, "shape, left out");
    if (r.kind == PsdRecordKind::Pixels && !r.vectorMask && !r.rect.empty()) note(i, "pixels missing, left out");
  }
  if (!drawnAlone(r)) return node.extent;
  bool known = true;
  (void)psdBlendOf(r.blendKey, known);
  if (!known) note(i, r.blendKey == kPsdDissolve ? "Dissolve, drawn as Normal" : "blend mode, drawn as Normal");
  noteExtras(i);
  node.extent = intersect(r.hasColour() ? r.rect : canvas_, canvas_);
  return node.extent;
}

uint64_t CPsdComposer::work() const {
  uint64_t total = 0;
  for (const SNode& node : nodes_) {
    // Every node's extent is passed over once for itself, and once more for
    // a group (its own row, then its blend into the one below).
    total += static_cast<uint64_t>(area(node.extent)) * (node.group ? 2 : 1);
  }
  return total;
}

bool CPsdComposer::featherMasks() {
  int64_t total = 0;
  std::vector<float> values, column, blurred;
  for (size_t i = 0; i < records_.size(); ++i) {
    SPsdLayerRecord& r = records_[i];
    for (int k = 0; k < 2; ++k) {
      const SPsdMask& m = r.masks[k];
      if (!m.stated || m.feather <= 0 || (m.flags & kPsdMaskDisabled) != 0 || r.hidden()) continue;
      const int slot = kPsdMask + k;
      CPsdFeather feather(std::min(m.feather, 1000.0));
      const int32_t reach = feather.reach();
      const bool relative = (m.flags & kPsdMaskRelative) != 0;
      const int64_t top = int64_t{m.rect.top} + (relative ? r.rect.top : 0);
      const int64_t left = int64_t{m.rect.left} + (relative ? r.rect.left : 0);
      // What the blur can change: the rows' rectangle and its reach, within
      // what the record draws (the mask is not looked at elsewhere).
      const SPsdRect region =
          intersect({static_cast<int32_t>(std::max<int64_t>(top - reach, 0)),
                     static_cast<int32_t>(std::max<int64_t>(left - reach, 0)),
                     static_cast<int32_t>(std::min<int64_t>(top + m.rect.height() + reach, height_)),
                     static_cast<int32_t>(std::min<int64_t>(left + m.rect.width() + reach, width_))},
                    drawnExtent_[i]);
      if (!r.has[slot] || m.rect.empty() || region.empty()) continue;  // a mask of its fill alone stays so
      // The mask's rows and columns that reach the region.
      const int64_t rowFrom = std::max<int64_t>(region.top - reach - top, 0);
      const int64_t rowTo = std::min<int64_t>(region.bottom + reach - top, m.rect.height());
      const int64_t colFrom = std::max<int64_t>(region.left - reach - left, 0);
      const int64_t colTo = std::min<int64_t>(region.right + reach - left, m.rect.width());
      const auto rw = static_cast<size_t>(region.width()), rh = static_cast<size_t>(region.height());
      const auto rows = static_cast<size_t>(std::max<int64_t>(rowTo - rowFrom, 0));
      // The planes of the blur: the rows blurred across, and the region.
      const int64_t planeArea = static_cast<int64_t>(rw) * static_cast<int64_t>(rh + rows);
      if (planeArea > kMaxFeatherPixels || total + planeArea > 2 * kMaxFeatherPixels) {
        note(i, "mask feather, drawn sharp");
        continue;
      }
      total += planeArea;
      const float fill = static_cast<float>(m.fill) / 255.0f;
      // Across first, the rows that reach the region into rows of its width
      // (a row of the mask's fill alone stays the fill); then down.
      std::vector<float> across(rw * rows);
      for (size_t y = 0; y < rows; ++y) {
        if (!samplesOf(i, slot, static_cast<size_t>(rowFrom) + y, static_cast<size_t>(m.rect.width()), values))
          return false;
        feather.line(values.data() + colFrom, colTo - colFrom, fill, region.left - left - colFrom, rw,
                     across.data() + y * rw);
      }
      r.rows[slot].release();
      SFeathered& out = feathered_[i * 2 + static_cast<size_t>(k)];
      out.rect = region;
      out.values.assign(rw * rh, 0.0f);
      column.resize(rows), blurred.resize(rh);
      for (size_t x = 0; x < rw; ++x) {
        for (size_t y = 0; y < rows; ++y) column[y] = across[y * rw + x];
        feather.line(column.data(), static_cast<int64_t>(rows), fill, region.top - top - rowFrom, rh, blurred.data());
        for (size_t y = 0; y < rh; ++y) out.values[y * rw + x] = blurred[y];
      }
    }
  }
  return true;
}

// Row y of one of a record's channels (rows of w samples) as values from 0 to 1.
bool CPsdComposer::samplesOf(size_t record, int slot, size_t y, size_t w, std::vector<float>& out) {
  CPsdChannelRows& rows = records_[record].rows[slot];
  packed_.resize(rows.rowBytes());
  out.resize(w);
  if (!rows.row(y, packed_.data())) return false;
  if (depth_ == 16) {
    for (size_t x = 0; x < w; ++x)
      out[x] = static_cast<float>((uint32_t{packed_[2 * x]} << 8) | packed_[2 * x + 1]) / 65535.0f;
  } else {
    for (size_t x = 0; x < w; ++x) out[x] = static_cast<float>(packed_[x]) / 255.0f;
  }
  return true;
}

uint32_t CPsdComposer::keyOf(const SPsdLayerRecord& r) const {
  return r.kind == PsdRecordKind::GroupHead && r.groupKey != 0 ? r.groupKey : r.blendKey;
}

float CPsdComposer::opacityOf(size_t n) const {
  const size_t i = nodes_[n].record;
  if (i == kNone) return 1.0f;
  const SPsdLayerRecord& r = records_[i];
  return static_cast<float>(r.opacity) / 255.0f * (nodes_[n].group ? 1.0f : static_cast<float>(r.fillOpacity) / 255.0f);
}

CPsdComposer::SLevel& CPsdComposer::level(size_t depth) {
  if (levels_.size() <= depth) levels_.resize(depth + 1);
  SLevel& l = levels_[depth];
  if (l.isolated.empty()) {
    const size_t n = size_t{4} * static_cast<size_t>(width_);
    l.isolated.resize(n), l.clipped.resize(n), l.before.resize(n);
  }
  return l;
}

// Multiplies the alpha of dst (columns x0 ..) by the record's masks.
bool CPsdComposer::maskRow(size_t record, int32_t y, float* dst, int32_t x0, int32_t x1) {
  SPsdLayerRecord& r = records_[record];
  for (int k = 0; k < 2; ++k) {
    const SPsdMask& m = r.masks[k];
    const int slot = kPsdMask + k;
    // A mask whose rows are missing counts only when it has no rectangle (its fill is the whole mask).
    if (!m.stated || (m.flags & kPsdMaskDisabled) != 0 || (!r.has[slot] && !m.rect.empty())) continue;
    const bool relative = (m.flags & kPsdMaskRelative) != 0;
    const int64_t top = int64_t{m.rect.top} + (relative ? r.rect.top : 0);
    const int64_t left = int64_t{m.rect.left} + (relative ? r.rect.left : 0);
    const bool invert = (m.flags & kPsdMaskInverted) != 0;
    const float fill = static_cast<float>(m.fill) / 255.0f;
    const SFeathered& f = feathered_[record * 2 + static_cast<size_t>(k)];
    std::vector<float>& values = samples_[0];
    const bool inRows = r.has[slot] && y >= top && y < top + m.rect.height();
    if (f.values.empty() && inRows && !samplesOf(record, slot, static_cast<size_t>(y - top), static_cast<size_t>(m.rect.width()), values))
      return false;
    const bool inFeathered = !f.values.empty() && y >= f.rect.top && y < f.rect.bottom;
    for (int32_t x = x0; x < x1; ++x) {
      float v = fill;
      if (inFeathered) {
        if (x >= f.rect.left && x < f.rect.right)
          v = f.values[static_cast<size_t>(y - f.rect.top) * static_cast<size_t>(f.rect.width()) +
                       static_cast<size_t>(x - f.rect.left)];
      } else if (f.values.empty() && inRows && x >= left && x < left + m.rect.width()) {
        v = values[static_cast<size_t>(x - left)];
      }
      if (invert) v = 1.0f - v;
      v = 1.0f - m.density * (1.0f - v);
      dst[4 * x + 3] *= v;
    }
    if (f.values.empty() && inRows && y + 1 == top + m.rect.height()) r.rows[slot].release();
  }
  return true;
}

// A leaf's own pixels of row y over columns x0 .. x1 (0 outside it), its masks applied.
bool CPsdComposer::leafRow(size_t record, int32_t y, float* dst, int32_t x0, int32_t x1) {
  SPsdLayerRecord& r = records_[record];
  std::fill(dst + 4 * x0, dst + 4 * x1, 0.0f);
  if (r.hasColour()) {
    if (y < r.rect.top || y >= r.rect.bottom) return true;
    const int32_t from = std::max(x0, r.rect.left), to = std::min(x1, r.rect.right);
    if (from >= to) return true;
    const auto lw = static_cast<size_t>(r.rect.width()), ly = static_cast<size_t>(y - r.rect.top);
    for (int k = kPsdRed; k <= kPsdAlpha; ++k) {
      if (r.has[k]) {
        if (!samplesOf(record, k, ly, lw, samples_[k])) return false;
        if (y + 1 == r.rect.bottom) r.rows[k].release();
      } else {
        samples_[k].assign(lw, 1.0f);
      }
    }
    for (int32_t x = from; x < to; ++x) {
      const auto i = static_cast<size_t>(x - r.rect.left);
      float* p = dst + 4 * x;
      p[0] = samples_[kPsdRed][i], p[1] = samples_[kPsdGreen][i], p[2] = samples_[kPsdBlue][i];
      p[3] = samples_[kPsdAlpha][i];
    }
  } else {
    for (int32_t x = x0; x < x1; ++x) {
      float* p = dst + 4 * x;
      p[0] = r.fillColour[0], p[1] = r.fillColour[1], p[2] = r.fillColour[2], p[3] = 1.0f;
    }
  }
  return maskRow(record, y, dst, x0, x1);
}

bool CPsdComposer::nodeRow(size_t n, int32_t y, float* dst, int32_t x0, int32_t x1, size_t depth) {
  const SNode& node = nodes_[n];
  if (!node.group) return leafRow(node.record, y, dst, x0, x1);
  std::fill(dst + 4 * x0, dst + 4 * x1, 0.0f);
  if (!composeList(n, y, dst, x0, x1, depth + 1)) return false;
  return node.record == kNone || maskRow(node.record, y, dst, x0, x1);
}

// Source over backdrop with the key's blend: the blended colour where both
// are, each alone where the other is not.
void blendOver(float* buf, const float* src, int32_t x0, int32_t x1, PsdBlend blend, float opacity) {
  for (int32_t x = x0; x < x1; ++x) {
    float* b = buf + 4 * x;
    const float* s = src + 4 * x;
    const float as = s[3] * opacity;
    if (as <= 0.0f) continue;
    const float ab = b[3];
    const SPsdRgb cb{b[0], b[1], b[2]}, cs{s[0], s[1], s[2]};
    const SPsdRgb mixed = blend != nullptr && ab > 0.0f ? blend(cb, cs) : cs;
    const float ao = as + ab - as * ab, inverse = 1.0f / ao;
    const float ws = as * (1.0f - ab) * inverse, wm = as * ab * inverse, wb = (1.0f - as) * ab * inverse;
    b[0] = ws * cs.r + wm * mixed.r + wb * cb.r;
    b[1] = ws * cs.g + wm * mixed.g + wb * cb.g;
    b[2] = ws * cs.b + wm * mixed.b + wb * cb.b;
    b[3] = ao;
  }
}

// A clipped layer onto its base: within the base's alpha, which stays.
void blendAtop(float* buf, const float* src, int32_t x0, int32_t x1, PsdBlend blend, float opacity) {
  for (int32_t x = x0; x < x1; ++x) {
    float* b = buf + 4 * x;
    const float* s = src + 4 * x;
    const float as = s[3] * opacity;
    if (as <= 0.0f || b[3] <= 0.0f) continue;
    const SPsdRgb cb{b[0], b[1], b[2]}, cs{s[0], s[1], s[2]};
    const SPsdRgb mixed = blend != nullptr ? blend(cb, cs) : cs;
    b[0] = as * mixed.r + (1.0f - as) * cb.r;
    b[1] = as * mixed.g + (1.0f - as) * cb.g;
    b[2] = as * mixed.b + (1.0f - as) * cb.b;
  }
}

// A group passing through: what its layers made of the backdrop, taken
// only as far as its opacity and masks (k, in the alpha of `weight`) allow.
void mixThrough(float* buf, const float* before, const float* weight, int32_t x0, int32_t x1, float opacity) {
  for (int32_t x = x0; x < x1; ++x) {
    float* a = buf + 4 * x;
    const float* b = before + 4 * x;
    const float k = opacity * weight[4 * x + 3];
    const float alpha = b[3] + k * (a[3] - b[3]);
    if (alpha <= 0.0f) {
      a[0] = a[1] = a[2] = a[3] = 0.0f;
      continue;
    }
    for (int c = 0; c < 3; ++c) a[c] = (b[c] * b[3] + k * (a[c] * a[3] - b[c] * b[3])) / alpha;
    a[3] = alpha;
  }
}

// A group's children over buf, columns x0 .. x1, bottom to top: each base
// with the layers clipped to it.
bool CPsdComposer::composeList(size_t n, int32_t y, float* buf, int32_t x0, int32_t x1, size_t depth) {
  const std::vector<size_t>& children = nodes_[n].children;
  for (size_t i = 0; i < children.size();) {
    const size_t base = children[i];
    size_t end = i + 1;
    while (end < children.size() && nodes_[children[end]].record != kNone &&
           records_[nodes_[children[end]].record].clipped)
      ++end;
    const size_t first = i;
    i = end;
    const SPsdRect& e = nodes_[base].extent;
    const int32_t from = std::max(x0, e.left), to = std::min(x1, e.right);
    if (e.empty() || y < e.top || y >= e.bottom || from >= to) continue;
    const SNode& node = nodes_[base];
    const SPsdLayerRecord* rec = node.record == kNone ? nullptr : &records_[node.record];
    bool known = true;
    const uint32_t key = rec == nullptr ? kPsdPassThrough : keyOf(*rec);
    const PsdBlend blend = psdBlendOf(key, known);
    const float opacity = opacityOf(base);
    SLevel& l = level(depth);
    if (node.group && key == kPsdPassThrough && end == first + 1) {
      // Through: the layers go onto the backdrop itself.
      const bool masked = rec != nullptr && (rec->masks[0].stated || rec->masks[1].stated);
      if (opacity >= 1.0f && !masked) {
        if (!composeList(base, y, buf, from, to, depth + 1)) return false;
        continue;
      }
      std::copy(buf + 4 * from, buf + 4 * to, l.before.data() + 4 * from);
      if (!composeList(base, y, buf, from, to, depth + 1)) return false;
      for (int32_t x = from; x < to; ++x) l.clipped[4 * static_cast<size_t>(x) + 3] = 1.0f;
      if (masked && !maskRow(node.record, y, l.clipped.data(), from, to)) return false;
      mixThrough(buf, l.before.data(), l.clipped.data(), from, to, opacity);
      continue;
    }
    if (!nodeRow(base, y, l.isolated.data(), from, to, depth)) return false;
    if (node.record != kNone) noteCoverage(node.record, l.isolated.data(), from, to);
    for (size_t c = first + 1; c < end; ++c) {
      const SNode& clip = nodes_[children[c]];
      const SPsdRect& ce = clip.extent;
      const int32_t cf = std::max(from, ce.left), ct = std::min(to, ce.right);
      if (ce.empty() || y < ce.top || y >= ce.bottom || cf >= ct) continue;
      if (!nodeRow(children[c], y, l.clipped.data(), cf, ct, depth)) return false;
      noteCoverage(clip.record, l.clipped.data(), cf, ct);
      bool clipKnown = true;
      const PsdBlend clipBlend = psdBlendOf(keyOf(records_[clip.record]), clipKnown);
      blendAtop(l.isolated.data(), l.clipped.data(), cf, ct, clipBlend, opacityOf(children[c]));
    }
    blendOver(buf, l.isolated.data(), from, to, blend, opacity);
  }
  return true;
}

bool CPsdComposer::row(int32_t y, uint8_t* dst) {
  root_.assign(size_t{4} * static_cast<size_t>(width_), 0.0f);
  if (!composeList(0, y, root_.data(), 0, width_, 0)) return false;
  auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (int32_t x = 0; x < width_; ++x) {
    const float* p = root_.data() + 4 * x;
    uint8_t* d = dst + 4 * x;
    const uint8_t a = p[3] <= 0.0f ? 0 : byte(p[3]);
    d[3] = a;
    d[2] = a == 0 ? 0 : byte(p[0]), d[1] = a == 0 ? 0 : byte(p[1]), d[0] = a == 0 ? 0 : byte(p[2]);
  }
  return true;
}

// The warning that names what was not drawn as described.
std::string warningOf(const std::vector<std::string>& notes) {
  std::string list;
  for (size_t i = 0; i < notes.size() && i < kNamedLayers; ++i) list += (i == 0 ? "" : ", ") + notes[i];
  if (notes.size() > kNamedLayers) list += ", +" + std::to_string(notes.size() - kNamedLayers);
  return formatRes(kResPsdLayersNotDrawn, {list});
}

}  // namespace

FileResult compositePsdLayers(const uint8_t* section, size_t size, uint32_t width, uint32_t height, uint32_t depth,
                              uint32_t mode, TMTC& out, SPictureRead* read) {
  if ((depth != 8 && depth != 16) || mode != kModeRgb) return kRcVersion;
  // Made whole (no bands to hand rows to), the picture costs its plane: a
  // section far too small for its size is refused before that.
  if ((read == nullptr || read->bands == nullptr) && uint64_t{width} * height > kPixelsPerPlaneByte * uint64_t{size})
    return kRcShortRead;
  std::vector<SPsdLayerRecord> records;
  std::string invalid;
  if (const FileResult rc = readPsdLayerRecords(section, size, depth, records, invalid); rc != kRcOk) {
    if (!invalid.empty()) noteReason(read, kResPsdNoSuchField, invalid);
    return rc;
  }
  CPsdComposer composer(records, depth, static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!composer.build()) {
    noteReason(read, kResPsdTooComplex);
    return kRcDataNotValid;
  }
  // Work the section's bytes cannot stand for is refused before any row is made.
  if (composer.work() > kCanvasPasses * uint64_t{width} * height + kPixelsPerSectionByte * uint64_t{size}) {
    noteReason(read, kResPsdTooComplex);
    return kRcDataNotValid;
  }
  if (!composer.featherMasks()) return kRcShortRead;
  CPictureRows picture(out, read);
  if (!picture.start(static_cast<int32_t>(width), static_cast<int32_t>(height))) return kRcOutOfMemory;
  for (int32_t y = 0; y < static_cast<int32_t>(height); ++y) {
    if (!composer.row(y, picture.row(y))) return kRcShortRead;
    if (!picture.rowDone(y)) return kRcOutOfMemory;
  }
  if (read != nullptr && !composer.notes().empty()) read->warning = warningOf(composer.notes());
  return kRcOk;
}

}  // namespace pg
