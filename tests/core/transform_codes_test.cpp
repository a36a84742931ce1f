#include "core/transform_codes.h"

#include <gtest/gtest.h>

namespace pg {
namespace transform_codes_test {

// Undo records and the packet table carry these numbers, and recordings
// replay by them: a renumbered name would replay a different transform.
TEST(TransformCodes, NamesKeepTheirRecordedNumbers) {
  const struct {
    TransformCode code;
    int number;
  } rows[] = {
      {kTransformMirror, 7},
      {kTransformFlip, 8},
      {kTransformInvert, 9},
      {kTransformRotate180, 10},
      {kTransformInvertAlpha, 11},
      {kTransformMirrorAll, 12},
      {kTransformFlipAll, 13},
      {kTransformInvertAll, 14},
      {kTransformRotate180All, 15},
  };
  for (const auto& r : rows) EXPECT_EQ(int(r.code), r.number);
}

}  // namespace transform_codes_test
}  // namespace pg
