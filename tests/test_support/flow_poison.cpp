// Linked into every test program whose documents paint (pg_test_folder's
// PAINTS): for the whole run, the tiles a stroke's flow image has not loaded
// hold a colour no layer holds. A stroke, fill or replay that reads a tile it
// did not ask for then paints otherwise than on a layer loaded whole, and the
// comparisons of every suite (live against replayed, tiled against plain)
// show it; fresh memory would read the same in both and hide it.
#include <gtest/gtest.h>

#include "document/flow_image.h"

namespace pg {
namespace flow_poison {

class FlowPoisonEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { TFlowImage::setPoisonForTests(true); }
  void TearDown() override { TFlowImage::setPoisonForTests(false); }
};

// Registered once a program, before its tests run.
::testing::Environment* const kFlowPoison = ::testing::AddGlobalTestEnvironment(new FlowPoisonEnvironment);

}  // namespace flow_poison
}  // namespace pg
