#pragma once
// The tool window's brush as a document window sees it. The tool window's
// model owns the one brush-settings value (size and minimum size); the canvas
// holds the small interface below directly, reads the settings through it
// and hands it the size a brush-size drag reaches. Nothing here knows a
// widget.
namespace pg {

// The active brush's size (radius in pixels; a stroke at radius r is 2r
// wide) and its minimum size in per cent of it.
struct SBrushSettings {
  float size = 10.0f;
  float minSize = 0.0f;
  friend bool operator==(const SBrushSettings&, const SBrushSettings&) = default;
};

// The active brush's size (pixels, or per cent of a nib image's own size)
// and the range its own limits allow; the brush-size drag reads it at its
// start. A drag of `span` pixels moves the size by 100; a span of 0 means
// largest - smallest.
struct SBrushSizeRange {
  float size = 0.0f;
  float smallest = 0.1f;
  float largest = 200.0f;
  float span = 0.0f;
};

class IToolBrush {
 public:
  virtual ~IToolBrush() = default;
  // The active brush's size and its limits; false when the current tool has
  // no brush (the drag then works on the stroke settings' width).
  [[nodiscard]] virtual bool sizeRange(SBrushSizeRange& range) const = 0;
  // The size a brush-size drag reached, in the unit sizeRange gave: the tool
  // window shows it and hands it to the next stroke.
  virtual void setSize(float size) = 0;
  // The brush settings the next stroke paints with.
  virtual const SBrushSettings& settings() const = 0;
};

}  // namespace pg
