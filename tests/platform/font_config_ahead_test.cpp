#include "platform/font_config_ahead.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/fonts.h"

namespace pg {
namespace {

// Fonts looked up while the configuration loads beside are the ones found
// once it has loaded: a lookup that meets the load keeps one configuration.
TEST(FontConfigAhead, FontsFoundBesideItsLoadAreTheOnesFoundAfterIt) {
  std::vector<SFontFamily> beside;
  std::unique_ptr<CFontFace> faceBeside;
  SLogFont font{};
  font.Height = -16;
  font.FaceName = "DejaVu Sans";
  {
    CFontConfigAhead ahead;
    beside = enumFontFamilies(kDefaultCharSet);
    faceBeside = CFontFace::open(font);
  }
  ASSERT_FALSE(beside.empty());
  EXPECT_EQ(beside, enumFontFamilies(kDefaultCharSet));
  ASSERT_NE(faceBeside, nullptr);
  const std::unique_ptr<CFontFace> after = CFontFace::open(font);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(faceBeside->filePath(), after->filePath());
  // A second load ahead finds the configuration there.
  { CFontConfigAhead again; }
  EXPECT_EQ(beside, enumFontFamilies(kDefaultCharSet));
}

}  // namespace
}  // namespace pg
