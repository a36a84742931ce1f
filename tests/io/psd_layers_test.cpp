// Layered PSD files written by another program (tests/data/psd/README.md):
// the picture built from the layers matches each file's own merged picture
// within 2 a channel, and whatever the reader cannot draw is named in the
// warning; a file that draws whole opens without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/chunk_head.h"
#include "io/image_codecs.h"
#include "io/psd_layers.h"

namespace pg {
namespace psd_layers_test {

std::vector<uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/psd/" + name + ".psd", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The largest difference of alpha, and of colour weighted by alpha (a colour
// under little alpha is not seen, and the merged picture keeps it coarsely).
int gap(uint32_t a, uint32_t b) {
  const int aa = int(a >> 24), ab = int(b >> 24);
  int worst = std::abs(aa - ab);
  for (int s = 0; s < 24; s += 8) {
    const int ca = int((a >> s) & 255) * aa, cb = int((b >> s) & 255) * ab;
    worst = std::max(worst, (std::abs(ca - cb) + 127) / 255);
  }
  return worst;
}

TEST(PsdLayers, EveryFixtureMatchesItsMergedPictureOrNamesWhatItLeftOut) {
  struct Case {
    std::string file;
    std::vector<std::string> named;  // in the warning; none: no warning
  };
  std::vector<Case> cases;
  for (const char* mode :
       {"normal", "darken", "multiply", "linear_burn", "darker_color", "lighten", "screen",
        "color_dodge", "linear_dodge", "lighter_color", "overlay", "soft_light", "hard_light",
        "linear_light", "pin_light", "difference", "exclusion", "subtract", "divide", "hue", "saturation",
        "color", "luminosity", "16_subtract"})
    cases.push_back({std::string("blend_") + mode, {}});
  // Drawn by their formulas, but named where the layer is partly see-through
  // (as here), where files of other programs show them otherwise.
  for (const char* mode : {"color_burn", "vivid_light", "hard_mix"})
    cases.push_back({std::string("blend_") + mode, {"\"Top\" (blend where partly see-through"}});
  const std::vector<Case> others = {
      {"blend_dissolve", {"\"Speckle\" (Dissolve"}},
      {"clipping", {}},
      {"clipping_group_base", {}},
      {"group_opacity", {}},
      {"group_pass_through", {}},
      {"group_nested_hidden", {}},
      {"mask_density", {}},
      {"mask_feather", {}},
      {"mask_disabled", {}},
      {"mask_group", {}},
      {"fill_opacity", {}},
      {"fill_solid", {}},
      {"fill_gradient", {"\"Gradient\" (gradient fill"}},
      {"fill_pattern", {"\"Pattern\" (pattern fill"}},
      {"shape", {"\"Shape\" (shape"}},
      {"adjustment", {"\"Invert\" (adjustment"}},
      {"form_8_raw", {}},
      {"form_8_rle", {}},
      {"form_8_zip", {}},
      {"form_16_raw", {}},
      {"form_16_rle", {}},
      {"form_16_zip", {}},
  };
  cases.insert(cases.end(), others.begin(), others.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> file = fixture(c.file);
    ASSERT_FALSE(file.empty());
    TMTC merged, layers;
    int32_t dpi = 0;
    ASSERT_EQ(decodePsd(file.data(), file.size(), merged, dpi), kRcOk);
    SPictureRead read;
    ASSERT_EQ(decodePsdFromLayers(file.data(), file.size(), layers, &read), kRcOk);
    ASSERT_EQ(layers.Width, merged.Width);
    ASSERT_EQ(layers.Height, merged.Height);
    int worst = 0, wx = 0, wy = 0;
    for (int32_t y = 0; y < merged.Height; ++y)
      for (int32_t x = 0; x < merged.Width; ++x)
        if (const int g = gap(layers.getPixel(x, y), merged.getPixel(x, y)); g > worst) worst = g, wx = x, wy = y;
    EXPECT_LE(worst, 2) << "at " << wx << "," << wy << ": " << std::hex << layers.getPixel(wx, wy) << " for "
                        << merged.getPixel(wx, wy);
    if (c.named.empty()) {
      EXPECT_EQ(read.warning, "");
    }
    for (const std::string& n : c.named) EXPECT_NE(read.warning.find(n), std::string::npos) << read.warning;
  }
}

}  // namespace psd_layers_test
}  // namespace pg
