/*
 * Builds a random version 1.1 recording for tests: randomOlderRecording asks a COlderWriter for 4
 * to 28 records drawn from the caller's CSessionRng, then takes the finished stream. The writer
 * keeps a small model of the layers (mode and visibility), the current layer and the canvas size,
 * so each record names layers that exist at that point in the stream. When a choice cannot apply,
 * such as a sixth layer or deleting the last one, it writes a stroke instead. Each record code is
 * appended to a text description returned with the bytes. A stream that is not ok yields an empty
 * SOlderRecording.
 */
#include "sessions/older_document.h"

#include <algorithm>
#include <utility>

#include "record/legacy_stream_fixture.h"

namespace pg::test {

namespace {

// What the player makes of the layers, as far as the next record needs it.
struct SOlderLayer {
  // Starts at 3, the top of the 0..3 range the writer draws for new modes.
  uint8_t mode = 3;
  bool visible = true;
};

class COlderWriter {
 public:
  // The model starts with one layer, and the description opens with the canvas size.
  COlderWriter(CSessionRng& rng, int32_t w, int32_t h) : rng_(rng), s_(uint16_t(w), uint16_t(h)), w_(w), h_(h) {
    layers_.push_back(SOlderLayer{});
    what_ = "older document " + std::to_string(w) + "x" + std::to_string(h) + ":";
  }

  void record() {
    const int32_t n = int32_t(layers_.size());
    // range is inclusive at both ends, so with 3 layers `any` is 0..2, always a valid index.
    const uint8_t any = uint8_t(rng_.range(0, n - 1));
    // Of the 22 outcomes 0..21, four are strokes outright; 21 falls to the default.
    switch (rng_.range(0, 21)) {
      case 0:
      case 1:
      case 2:
      case 3:
        stroke(any);
        break;
      case 4:
        // The model holds at most five layers; past that a stroke is written instead.
        if (n >= 5) return stroke(any);
        layers_.push_back(SOlderLayer{uint8_t(rng_.range(0, 3)), true});
        current_ = int32_t(layers_.size()) - 1;
        add(256, {layers_.back().mode});
        break;
      case 5:
        if (n < 2) return stroke(any);
        // At least two layers are required, so the model never empties; current_ is clamped to the
        // new last index.
        layers_.erase(layers_.begin() + any);
        current_ = std::min(current_, int32_t(layers_.size()) - 1);
        add(257, {any});
        break;
      case 6:
        if (n >= 5) return stroke(any);
        layers_.push_back(layers_[size_t(current_)]);
        current_ = int32_t(layers_.size()) - 1;
        add(259, {0});
        break;
      case 7: {
        if (n < 2) return stroke(any);
        // Drawn from n-1 values and bumped past `any`, so the target never equals the source. For
        // example, with n=4 and any=1 the range 0..2 maps to 0, 2 or 3.
        uint8_t to = uint8_t(rng_.range(0, n - 2));
        if (to >= any) ++to;
        const SOlderLayer moved = layers_[any];
        layers_.erase(layers_.begin() + any);
        layers_.insert(layers_.begin() + to, moved);
        add(260, {any, to});
        break;
      }
      case 8:
        // Merge down needs a layer below, so layer 0 cannot be merged.
        if (any < 1) return stroke(any);
        // The merged layer is made anew: shown, whatever the lower one was.
        layers_[size_t(any) - 1].visible = true;
        layers_.erase(layers_.begin() + any);
        current_ = std::min(current_, int32_t(layers_.size()) - 1);
        add(261, {any});
        break;
      case 9:
        mergeVisible();
        break;
      case 10:
        current_ = any;
        add(273, {any});
        break;
      case 11: {
        // The layer is shown with a chance of 0.7, hidden otherwise.
        const bool shown = rng_.chance(0.7f);
        layers_[any].visible = shown;
        add(274, {any, uint8_t(shown)});
        break;
      }
      case 12:
        add(275, {any, uint8_t(rng_.range(0, 255))});
        break;
      case 13:
        layers_[any].mode = uint8_t(rng_.range(0, 3));
        add(276, {any, layers_[any].mode});
        break;
      case 14:
        add(uint16_t(rng_.range(288, 291)), {any});
        break;
      case 15:
        if (rng_.chance(0.3f))
          add(292, {any});
        else
          add(293, {any, byte(), byte(), byte()});
        break;
      case 16: {
        int32_t dx = rng_.range(-20, 20), dy = rng_.range(-20, 20);
        // A zero move becomes dx=7, so every move record shifts the layer.
        if (dx == 0 && dy == 0) dx = 7;
        add(294, {any, lo(dx), hi(dx), lo(dy), hi(dy)});
        break;
      }
      case 17: {
        // The origin lies inside the canvas and the size is up to the canvas size; code 296
        // carries three colour bytes, code 295 none.
        const int32_t x = rng_.range(0, w_ - 1), y = rng_.range(0, h_ - 1), rw = rng_.range(1, w_), rh = rng_.range(1, h_);
        std::vector<uint8_t> p = {any, lo(x), hi(x), lo(y), hi(y), lo(rw), hi(rw), lo(rh), hi(rh)};
        const bool colour = rng_.chance(0.6f);
        if (colour) p.insert(p.end(), {byte(), byte(), byte()});
        add(colour ? 296 : 295, std::move(p));
        break;
      }
      case 18:
        polygon(any);
        break;
      case 19:
        // Swaps the model's width and height, so later coordinates use the swapped size.
        std::swap(w_, h_);
        add(rng_.chance(0.5f) ? 516 : 517, {});
        break;
      case 20: {
        // The new size is 40..110 by 30..90; code 514 adds one more byte of 0..8.
        w_ = rng_.range(40, 110);
        h_ = rng_.range(30, 90);
        if (rng_.chance(0.5f))
          add(514, {lo(w_), hi(w_), lo(h_), hi(h_), uint8_t(rng_.range(0, 8))});
        else
          add(515, {lo(w_), hi(w_), lo(h_), hi(h_)});
        break;
      }
      default:
        // Outcome 21 is written only while some layer is visible; otherwise a stroke is written.
        if (std::none_of(layers_.begin(), layers_.end(), [](const SOlderLayer& l) { return l.visible; }))
          return stroke(any);
        add(uint16_t(rng_.range(528, 531)), {});
        break;
    }
  }

  SOlderRecording finish() {
    s_.end();
    SOlderRecording r;
    if (!s_.ok()) return r;
    r.bytes = s_.bytes();
    r.what = what_;
    return r;
  }

 private:
  uint8_t byte() { return uint8_t(rng_.next()); }
  // These give the little-endian bytes of the value as a 16-bit two's complement number: -6 is
  // 0xFFFA, so lo is 0xFA and hi is 0xFF.
  static uint8_t lo(int32_t v) { return uint8_t(uint16_t(int16_t(v))); }
  static uint8_t hi(int32_t v) { return uint8_t(uint16_t(int16_t(v)) >> 8); }
  void add(uint16_t code, std::vector<uint8_t> payload) {
    s_.record(code, std::move(payload));
    what_ += " " + std::to_string(code);
  }
  // Coordinates reach a sixth past each edge: at a width of 80 they run from -13 to 93.
  int32_t x() { return rng_.range(-w_ / 6, w_ + w_ / 6); }
  int32_t y() { return rng_.range(-h_ / 6, h_ + h_ / 6); }

  // A stroke of kind 0..4 with pressure switches and its values at random.
  void stroke(uint8_t layer) {
    // The kind 0..4 is itself the record code passed to add.
    const uint16_t kind = uint16_t(rng_.range(0, 4));
    std::vector<uint8_t> p = {layer, byte(), byte(), byte(), uint8_t(rng_.range(0, 7))};
    const uint16_t values[6] = {uint16_t(rng_.range(0, 256)), uint16_t(rng_.range(256, 20 * 256)),
                                uint16_t(rng_.range(64, 3 * 256)), uint16_t(rng_.range(0, 100 * 256)),
                                uint16_t(rng_.range(0, 100 * 256)), uint16_t(rng_.range(0, 100 * 256))};
    for (uint16_t v : values) LegacyStream::u16(p, v);
    const int32_t count = rng_.range(1, 12);
    for (int32_t i = 0; i < count; ++i) {
      // The layout is the first point, then count-1, then the remaining points; a one-point stroke
      // writes 0 after its point at 748.
      if (i == 1) LegacyStream::u16(p, uint16_t(count - 1));
      for (int32_t v : {x(), y(), rng_.range(60, 1024)}) LegacyStream::u16(p, uint16_t(int16_t(v)));
    }
    if (count == 1) LegacyStream::u16(p, 0);
    add(kind, std::move(p));
  }

  void polygon(uint8_t layer) {
    const bool colour = rng_.chance(0.6f);
    std::vector<uint8_t> p = {layer};
    if (colour) p.insert(p.end(), {byte(), byte(), byte()});
    // A polygon has 3..7 vertices; code 304 carries a colour, code 297 none.
    const int32_t count = rng_.range(3, 7);
    LegacyStream::u16(p, uint16_t(count));
    for (int32_t i = 0; i < count; ++i)
      for (int32_t v : {x(), y()}) LegacyStream::u16(p, uint16_t(int16_t(v)));
    add(colour ? 304 : 297, std::move(p));
  }

  // The older merge of the visible layers: only when they share one mode;
  // the lowest of them takes the others, and the lowest becomes current.
  void mergeVisible() {
    // If a visible layer's mode differs from the lowest visible one, a stroke on layer 0 is
    // written instead of the merge.
    int32_t lowest = -1, shown = 0;
    for (int32_t i = 0; i < int32_t(layers_.size()); ++i) {
      if (!layers_[size_t(i)].visible) continue;
      ++shown;
      if (lowest < 0) lowest = i;
      if (layers_[size_t(i)].mode != layers_[size_t(lowest)].mode) return stroke(0);
    }
    add(258, {});
    // Record 258 is written even with fewer than two visible layers, but then the model is left
    // unchanged.
    if (shown < 2) return;
    // Erasing from the top down keeps the indices below valid.
    for (int32_t i = int32_t(layers_.size()) - 1; i > lowest; --i)
      if (layers_[size_t(i)].visible) layers_.erase(layers_.begin() + i);
    current_ = lowest;
  }

  CSessionRng& rng_;
  LegacyStream s_;
  int32_t w_, h_;
  std::vector<SOlderLayer> layers_;
  int32_t current_ = 0;
  std::string what_;
};

}  // namespace

SOlderRecording randomOlderRecording(CSessionRng& rng, int32_t width, int32_t height) {
  COlderWriter writer(rng, width, height);
  const int32_t records = rng.range(4, 28);
  for (int32_t i = 0; i < records; ++i) writer.record();
  return writer.finish();
}

}  // namespace pg::test
