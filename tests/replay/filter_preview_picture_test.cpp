// The picture a canvas preview leaves: after every preview of a part or of
// the whole, its end and its application, the composite must be what
// composing the layers afresh gives. The part is named in layer-image
// coordinates, so on an offset layer the picture it changes lies elsewhere
// in the document.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/blend_modes.h"
#include "core/block_image.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/layer_ops.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "filters/blur_filters.h"
#include "filters/filter_run.h"
#include "filters/filter_table.h"
#include "filters/table_filters.h"
#include "replay_fixture.h"

namespace pg::test {
namespace filter_preview_picture_test {

// Odd sizes: the tiles are cut at the right and bottom edges.
constexpr int32_t kW = 141, kH = 97;

// Opaque noise over the layer's image, or with some pixels half
// transparent.
void fillNoise(CBlockVMTC& image, uint32_t seed, bool someTransparent) {
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < image.height(); ++y)
    for (int32_t x = 0; x < image.width(); ++x) {
      const uint32_t a = someTransparent && rng() % 50 == 0 ? 0x80u : 0xFFu;
      EXPECT_TRUE(image.setPixel(x, y, a << 24 | (rng() & 0xFFFFFFu)));
    }
}

struct Doc : ReplayFixture {
  // Opaque noise on a Normal layer, or (recorded, for a replay) a new
  // document's layer under a stroke.
  explicit Doc(bool recorded = false) : ReplayFixture(kW, kH) {
    if (recorded) {
      paint(line(5, 5, 130, 80, 30));
      return;
    }
    fillNoise(layer(), 51, false);
    layerData().blendMode = lbmNormal;
  }
  TPaper& doc() { return *x.doc; }
  CLayerData& layerData() { return *doc().getLayer(doc().currentLayerIndex()); }
  CBlockVMTC& layer() { return *layerData().image; }
  // A second layer of noise over the current one.
  void addLayerAbove() {
    const int32_t at = CLayerOps(doc()).insertLayer(doc().currentLayerIndex() + 1, kW, kH, true, 255, 0);
    ASSERT_GE(at, 0);
    fillNoise(*doc().getLayer(at)->image, 53, true);
    doc().getLayer(at)->blendMode = lbmNormal;
  }
  // A selection of every pixel at weights from w(x, y).
  void select(const std::function<uint8_t(int32_t, int32_t)>& w) {
    ASSERT_TRUE(CMaskOps(doc()).maskFigureRect(*x.flow, doc().currentLayerIndex(), TPointF{0, 0}, TPointF{kW, kH}, 0,
                                               tool, false));
    CMaskData* mask = doc().masks()->currentMask();
    ASSERT_TRUE(CMaskData::hasImage(mask));
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t xx = 0; xx < kW; ++xx) ASSERT_TRUE(mask->image->setPixel(xx, y, w(xx, y)));
  }
  // The composite against the layers composed afresh.
  void expectPictureComposed(const char* when) {
    TMTC fresh;
    ASSERT_TRUE(fresh.Resize(kW, kH));
    ASSERT_TRUE(CDocCompose(doc()).composeInto(fresh, SRectXYWH{0, 0, kW, kH}, true));
    const TMTC& shown = doc().composite();
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t xx = 0; xx < kW; ++xx)
        ASSERT_EQ(shown.getPixel(xx, y), fresh.getPixel(xx, y)) << when << " at " << xx << "," << y;
  }
};

std::vector<uint8_t> amountRecord(float amount) {
  std::vector<uint8_t> bytes(kSharpenCustomRecordSize, 0);
  std::memcpy(bytes.data(), &amount, sizeof amount);
  return bytes;
}

TEST(FilterPreviewPicture, EveryPreviewLeavesTheFreshlyComposedPicture) {
  struct SCase {
    const char* name;
    std::function<void(Doc&)> setup;
  };
  const SCase cases[] = {
      {"one opaque Normal layer", [](Doc&) {}},
      {"a Multiply layer over grey paper",
       [](Doc& d) {
         d.layerData().blendMode = lbmMultiply;
         ASSERT_TRUE(d.doc().setPaperColor(PaperColor::fromRgb(200, 200, 200), false));
       }},
      {"an offset layer",
       [](Doc& d) {
         d.layerData().offsetX = 9;
         d.layerData().offsetY = -6;
       }},
      {"some pixels half transparent, alpha protected",
       [](Doc& d) {
         fillNoise(d.layer(), 57, true);
         d.layerData().protectAlpha = true;
       }},
      {"a soft selection",
       [](Doc& d) { d.select([](int32_t x, int32_t y) { return uint8_t(x >= 64 && x < 128 ? 0 : x * 7 + y * 13); }); }},
      {"a visible layer above", [](Doc& d) { d.addLayerAbove(); }},
      {"a Screen layer at opacity 200",
       [](Doc& d) {
         d.layerData().blendMode = lbmScreen;
         d.layerData().opacity = 200;
       }},
  };
  // Parts at the layer's edges and inside it, and the whole.
  const TRect corner{0, 0, 40, 30}, farCorner{100, 60, kW, kH}, inside{17, 11, 93, 70};
  const std::pair<float, const TRect*> steps[] = {
      {0.5f, &inside}, {0.05f, &corner}, {1.0f, nullptr}, {0.3f, &farCorner}, {0.8f, &inside}};
  struct SKernel {
    const char* name;
    FilterKernel kernel;
  };
  const SKernel kernels[] = {{"sharpen custom", &sharpenCustomKernel}, {"posterize", &posterize4Kernel}};
  for (const SCase& c : cases)
    for (const SKernel& k : kernels) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << k.name);
      Doc d;
      c.setup(d);
      CDocCompose(d.doc()).redraw(true);
      d.expectPictureComposed("before");
      CFlt4Core core(d.doc(), *d.x.flow, false, k.kernel, d.doc().currentLayerIndex());
      ASSERT_TRUE(core.isValid());
      for (const auto& [amount, clip] : steps) {
        SCOPED_TRACE(::testing::Message() << "amount " << amount << (clip != nullptr ? ", a part" : ""));
        const uint8_t levels[8] = {uint8_t(2 + 10 * amount), 0, 0, 0, 0, 0, 0, 0};
        const std::vector<uint8_t> record = k.kernel == &sharpenCustomKernel
                                                ? amountRecord(amount)
                                                : std::vector<uint8_t>(std::begin(levels), std::end(levels));
        ASSERT_TRUE(core.preview(record.data(), int32_t(record.size()), clip));
        d.expectPictureComposed("after the preview");
      }
      EXPECT_TRUE(core.endPreviewAndRedraw(true));
      d.expectPictureComposed("after the preview ended");
    }
}

// Previews of parts, then the application through the command: the layer
// and the picture are those of an application without previews, undo and
// redo compose them again, and the recording replays to the same pixels.
TEST(FilterPreviewPicture, ApplyingAfterPreviewsMatchesAPlainApplicationAndReplays) {
  const SFilterEntry& entry = *filterByCommand("filterSharpenCustom");
  const std::vector<uint8_t> applied = amountRecord(0.7f), other = amountRecord(0.2f);
  Doc plain(true);
  CDocCompose(plain.doc()).redraw(true);
  const FilterDialog straight = [&](const SFilterEntry&, CFlt4Core&, std::vector<uint8_t>& out) {
    out = applied;
    return true;
  };
  ASSERT_EQ(filterCommand(plain.doc(), *plain.x.flow, plain.doc().currentLayerIndex(), entry, false, straight),
            FilterResult::Done);

  Doc d(true);
  CDocCompose(d.doc()).redraw(true);
  const std::string before = picture(d.doc());
  const TRect part{5, 7, 120, 80}, corner{100, 60, kW, kH};
  const FilterDialog previewing = [&](const SFilterEntry&, CFlt4Core& core, std::vector<uint8_t>& out) {
    for (const auto& [record, clip] : {std::pair{&other, &part}, std::pair{&applied, &part}, std::pair{&applied, &corner}})
      if (!core.preview(record->data(), int32_t(record->size()), clip)) return false;
    out = applied;
    return true;
  };
  ASSERT_EQ(filterCommand(d.doc(), *d.x.flow, d.doc().currentLayerIndex(), entry, false, previewing),
            FilterResult::Done);
  d.expectPictureComposed("after the application");
  EXPECT_EQ(picture(d.doc()), picture(plain.doc()));
  ASSERT_TRUE(d.undo());
  d.expectPictureComposed("after undo");
  EXPECT_EQ(picture(d.doc()), before);
  ASSERT_TRUE(d.redo());
  d.expectPictureComposed("after redo");
  EXPECT_EQ(picture(d.doc()), picture(plain.doc()));
  ASSERT_EQ(d.startReplay(), ReplayStart::Started);
  EXPECT_EQ(d.replayAll(), ReplayStep::End);
  EXPECT_EQ(picture(*d.y.doc), picture(d.doc()));
}

}  // namespace filter_preview_picture_test
}  // namespace pg::test
