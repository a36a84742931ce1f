// The tool window's gradient as the documents see it: the working copy of the
// current preset and the set's range, reached through the services a
// document is given.
#include <gtest/gtest.h>

#include <memory>

#include "brush/gradient_mngr.h"
#include "document/doc_services.h"
#include "document/paper_gradient.h"
#include "toolwin/tool_gradient_link.h"

namespace pg {
namespace {

std::unique_ptr<CGradMngr> twoPresets() {
  auto set = std::make_unique<CGradMngr>(false);
  EXPECT_GE(set->add(CGradObj::CreateTwoColor(0x000000, "dark", 0xFFFFFF)), 0);
  EXPECT_GE(set->add(CGradObj::CreateTwoColor(0x0000FF, "warm", 0xFF0000)), 0);
  set->select(0);
  return set;
}

TEST(ToolGradientLink, AnswersTheCurrentPresetsWorkingCopyAndTheRange) {
  auto set = twoPresets();
  SGradRepeat range;
  range.init();
  range.Count = 3;
  range.Mirror = 1;
  set->setRange(range);
  CToolGradientLink link(*set);
  DocServices services;
  services.gradients = &link;
  ASSERT_NE(link.activeGradient(), nullptr);
  EXPECT_EQ(link.activeGradient()->Stops.name(), "dark");
  set->select(1);
  EXPECT_EQ(services.gradientLink().activeGradient()->Stops.name(), "warm");
  // An edit of the working copy is what the documents take, not the preset.
  EXPECT_EQ(link.activeGradient(), set->work());
  SGradRepeat out;
  ASSERT_TRUE(link.gradientRange(out));
  EXPECT_EQ(out.Count, 3);
  EXPECT_EQ(out.Mirror, 1);
  // An emptied set has no gradient to give.
  set->clearAll();
  set->clearWork();
  EXPECT_EQ(link.activeGradient(), nullptr);
  EXPECT_FALSE(link.gradientRange(out));
}

}  // namespace
}  // namespace pg
