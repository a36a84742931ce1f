#pragma once
// CGradientInUse: which gradient a document paints with, and taking it into
// the document's own gradient (CDocGradient). While the document replays it
// is the one the recording set, else the tool window's active gradient. A
// light object made where it is used, on the document.
#include <cstdint>

namespace pg {

class CGradObj;
class TPaper;
class TStroke;

class CGradientInUse {
 public:
  explicit CGradientInUse(TPaper& doc) : doc_(doc) {}

  // The colour stops of the tool window's current gradient, and its shape,
  // mirror, count and wrap (its own, or the set's shared ones).
  void applyGradientOptions();
  // The colour stops of the gradient in use, then the repeat settings in
  // the order the gradient takes them (shape, mirror, count, wrap). Values
  // out of range are refused (false) and change nothing.
  [[nodiscard]] bool setGradientOptions(int32_t type, int32_t repeatMode, int32_t count, int32_t reverse);
  // The gradient in use: during replay the recorder's, else the tool
  // window's active one; null when there is none.
  const CGradObj* currentGradient() const;
  // Before anything paints with the stroke's gradient switch on: the stops
  // of the gradient in use now (the one the recording names), never those
  // the document took last, which an undone stroke may have taken and which
  // a replay therefore never sees.
  void takeGradientFor(const TStroke& stroke);

 private:
  TPaper& doc_;
};

}  // namespace pg
