#pragma once
// The in-place transform codes: transforms that are their own inverse, each
// numbered as the undo kind that records it. The numbers are carried in
// undo records and in the packet table's rows, and recordings replay by
// them, so they never change.
#include <cstdint>

namespace pg {

enum TransformCode : uint8_t {
  // One layer.
  kTransformMirror = 7,
  kTransformFlip = 8,
  kTransformInvert = 9,  // the colours; alpha is kept
  kTransformRotate180 = 10,
  kTransformInvertAlpha = 11,
  // Every layer, or every visible one.
  kTransformMirrorAll = 12,
  kTransformFlipAll = 13,
  kTransformInvertAll = 14,
  kTransformRotate180All = 15,
};

}  // namespace pg
