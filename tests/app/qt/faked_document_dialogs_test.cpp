// The commands that ask a dialog for their values, run from their menu items
// with the dialogs answered by a fake: what OK hands back reaches the
// document, is recorded and replays to the same pixels (or reaches the
// preferences and the files); Cancel leaves everything as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_profile.h"
#include "app/color_range_preview.h"
#include "app/document_dialogs.h"
#include "app/document_files.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/doc_services.h"
#include "document/paper.h"
#include "test_support/qt_wait.h"

namespace pg {
namespace {

// Answers every dialog at once: OK with the values set here, or Cancel.
struct SFakeAnswers {
  bool ok = true;
  SImageSizeRecord size{80, 40, 0};
  SResolutionRecord resolution{0, 0, 144};
  SNewLayerRecord layer{"ink", 3, 200, 0xFF336699u};
  float angle = 30;
  int32_t extent = 3;
  TLayerOptionValue options{};
  // Colour range: the document point whose colour is picked in the preview,
  // and how many preview pixels the pick covered there.
  TPoint pick{20, 8};
  int32_t previewCovered = 0;
  int32_t undoMax = 3;  // the preferences' undo limit
  std::string file;     // the path the file dialogs answer
  int32_t fileKind = -1;  // the dialog kind last asked
  int asked = 0;
};

class FakeDialogs final : public IDocumentDialogs {
 public:
  explicit FakeDialogs(SFakeAnswers& answers) : a_(answers) {}
  bool imageSize(SImageSizeRecord& r, int32_t) override { return answer(r, a_.size); }
  bool resolution(SResolutionRecord& r, bool scaling) override {
    // A layer is scaled to half its size, the image resampled to twice its own.
    SResolutionRecord given = a_.resolution;
    given.width = scaling ? r.width / 2 : r.width * 2;
    given.height = scaling ? r.height / 2 : r.height * 2;
    return answer(r, given);
  }
  bool newLayer(SNewLayerRecord& r) override { return answer(r, a_.layer); }
  bool rotation(float& angle) override { return answer(angle, a_.angle); }
  bool layerOptions(TLayerOptionValue& r, const CLayerData&, int32_t, int32_t) override {
    TLayerOptionValue given = r;
    given.opacity = 90;
    given.name = "renamed";
    return answer(r, given);
  }
  bool selectExtent(int32_t& pixels, bool) override { return answer(pixels, a_.extent); }
  bool maskOptions(TLayerOptionValue& r, const CMaskData*, int32_t, int32_t) override {
    TLayerOptionValue given = r;
    given.name = "outline";
    return answer(r, given);
  }
  // As a user would: the layer's colour picked in the preview, which shows
  // the coverage before OK.
  bool colorRange(SColorRangeChoice& c, CColorRangePreview& preview) override {
    CColorMaskModel model;
    model.reset(preview.resetColour());
    if (!preview.setSource(false, model)) return false;
    const TMTC& picture = preview.picture();
    const TRect& shown = preview.shownRect();
    const int32_t x = (a_.pick.X - shown.Left) * picture.Width / (shown.Right - shown.Left);
    const int32_t y = (a_.pick.Y - shown.Top) * picture.Height / (shown.Bottom - shown.Top);
    (void)model.pick(picture.getPixel(x, y), ColorMaskMode::New);  // an opaque pixel in mode new replaces the table
    preview.recompute(model);
    a_.previewCovered = 0;
    const TChannel& coverage = preview.coverage();
    for (int32_t py = 0; py < coverage.Height; ++py)
      for (int32_t px = 0; px < coverage.Width; ++px) a_.previewCovered += coverage.getPixel(px, py) > 0 ? 1 : 0;
    return answer(c, SColorRangeChoice{model.entries(), model.settings(false)});
  }
  bool preferences(SPreferenceValues& values) override {
    SPreferenceValues given = values;
    given.setNumber("EdtUndo", a_.undoMax);
    return answer(values, given);
  }
  bool chooseFile(SFileDialogRequest& r) override {
    a_.fileKind = r.kind;
    SFileDialogRequest given = r;
    given.fileName = a_.file;
    given.folder = std::filesystem::path(a_.file).parent_path().string();
    return answer(r, given);
  }

 private:
  template <class T>
  bool answer(T& out, const T& given) {
    ++a_.asked;
    if (!a_.ok) return false;
    out = given;
    return true;
  }
  SFakeAnswers& a_;
};

class FakedDialogCommands : public testing::PaintingFormFixture {
 protected:
  void SetUp() override {
    PaintingFormFixture::SetUp();
    form.setDocumentDialogs(std::make_unique<FakeDialogs>(answers));
    window = form.newDrawWindow("a", 64, 48, 72);
    ASSERT_NE(window, nullptr);
    // Something to see turn and scale: a bar across the top left.
    CLayerData& l = *doc().getLayer(0);
    for (int32_t y = 4; y < 12; ++y)
      for (int32_t x = 4; x < 40; ++x) ASSERT_TRUE(l.image->setPixel(x + l.offsetX, y + l.offsetY, 0xFF202080u));
  }
  TPaper& doc() { return window->window().paper(); }
  // Where the recording's committed events end.
  uint64_t recorded() { return doc().events()->eventMark(); }
  CLayerData& current() { return *doc().getLayer(doc().currentLayerIndex()); }

  SFakeAnswers answers;
  TDrawWindowWidget* window = nullptr;
};

// The bounds of the current selection; empty without one.
TRect selectionBounds(TPaper& p) {
  TRect r{};
  const CMaskData* m = p.masks() != nullptr ? p.masks()->currentMask() : nullptr;
  if (m == nullptr || !m->getBounds(r)) return TRect{};
  return r;
}

// The current layer before a command: its size and its pixels.
struct SLayerBefore {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;
};

SLayerBefore layerNow(const CLayerData& l) {
  SLayerBefore b{l.imageWidth(), l.imageHeight(), {}};
  for (int32_t y = 0; y < b.h; ++y)
    for (int32_t x = 0; x < b.w; ++x) b.pixels.push_back(l.image->getPixel(x, y));
  return b;
}

struct SCommandCase {
  const char* command;
  std::function<bool(TPaper&, const SLayerBefore&)> applied;  // what OK must have changed
  const char* before = nullptr;  // a command run first
};

TEST_F(FakedDialogCommands, OkAppliesAndRecordsCancelLeavesAllAlone) {
  const auto currentLayer = [](TPaper& p) { return p.getLayer(p.currentLayerIndex()); };
  const auto repainted = [currentLayer](TPaper& p, const SLayerBefore& before) {
    const CLayerData* l = currentLayer(p);
    return l != nullptr && layerNow(*l).pixels != before.pixels;
  };
  const std::vector<SCommandCase> cases = {
      // The bar's colour: the preview covers the bar at four preview pixels
      // to a document pixel, and OK selects the bar.
      {"ActSelColorRange",
       [this](TPaper& p, const SLayerBefore&) {
         return answers.previewCovered == 36 * 8 * 16 && selectionBounds(p) == TRect{4, 4, 40, 12};
       }},
      {"ActImgSize", [](TPaper& p, const SLayerBefore&) { return p.width() == 80 && p.height() == 40; }},
      {"ActImgReso",
       [](TPaper& p, const SLayerBefore&) { return p.width() == 160 && p.height() == 80 && p.resolution() == 144; }},
      {"ActLyrScale", repainted},
      {"ActLyrRot", repainted},
      {"ActLyrNew",
       [currentLayer](TPaper& p, const SLayerBefore&) {
         const CLayerData* l = currentLayer(p);
         return p.layerCount() == 2 && l != nullptr && l->opacity == 200;
       }},
      {"ActLyrOpt",
       [currentLayer](TPaper& p, const SLayerBefore&) {
         const CLayerData* l = currentLayer(p);
         return l != nullptr && l->opacity == 90;
       }},
      // On the whole picture selected (below): shrunk by three pixels a side.
      {"ActSelCol2", [](TPaper& p, const SLayerBefore&) { return selectionBounds(p) == TRect{3, 3, 157, 77}; },
       "ActSelAll"},
      {"ActSelExp", [](TPaper& p, const SLayerBefore&) { return selectionBounds(p) == TRect{0, 0, 160, 80}; }},
  };
  for (const SCommandCase& c : cases) {
    SCOPED_TRACE(c.command);
    if (c.before != nullptr) testing::runCommand(form, c.before);
    const SLayerBefore before = layerNow(current());
    const int32_t w = doc().width(), h = doc().height(), layers = doc().layerCount();
    const uint64_t events = recorded();
    answers.ok = false;
    const int asked = answers.asked;
    testing::runCommand(form, c.command);
    EXPECT_EQ(answers.asked, asked + 1) << "the command asks its dialog";
    EXPECT_EQ(recorded(), events) << "Cancel records nothing";
    EXPECT_EQ(doc().width(), w);
    EXPECT_EQ(doc().height(), h);
    EXPECT_EQ(doc().layerCount(), layers);
    EXPECT_EQ(layerNow(current()).pixels, before.pixels);

    answers.ok = true;
    testing::runCommand(form, c.command);
    EXPECT_TRUE(c.applied(doc(), before));
    EXPECT_GT(recorded(), events) << "OK records the change";
  }

  // The recording replays to the same pixels.
  TDrawWindowWidget* replay = replayThroughEventFile(*window, "dialogs.ke4");
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->window().paper().layerCount(), doc().layerCount());
  EXPECT_TRUE(testing::sameComposite(doc(), replay->window().paper()));
}

// What the preferences and the file commands leave behind.
struct SAppState {
  int32_t undoMax = 0;
  size_t windows = 0;
  std::string fileName;  // of the first window
  bool fileThere = false;
  bool operator==(const SAppState&) const = default;
};

struct SAppCase {
  const char* command;
  std::string file;  // what the file dialog answers
  int32_t kind;      // the dialog kind the command must ask (-1: no file dialog)
  std::function<bool(const SAppState& before, const SAppState& now)> applied;
};

TEST_F(FakedDialogCommands, PreferencesAndFileDialogsAnswerTheCommand) {
  const CAppProfile kept = appProfile();
  // A picture on disk for File > Open.
  const std::string picture = dir.file("picture.png");
  ASSERT_TRUE(saveDocumentToFile(doc(), picture, {}).ok);
  const std::string saved = dir.file("saved.kci");
  const auto state = [&] {
    return SAppState{appProfile().undoMax, static_cast<size_t>(form.drawWindows().size()), window->window().fileName(),
                     std::filesystem::exists(saved)};
  };
  const std::vector<SAppCase> cases = {
      {"ActEditOpt", "", -1,
       [this](const SAppState&, const SAppState& now) { return now.undoMax == 3 && doc().undoMax() == 3; }},
      {"ActFileSaveAs", saved, 8,
       [&](const SAppState&, const SAppState& now) { return now.fileThere && now.fileName == saved; }},
      {"ActFileOpen", picture, 0,
       [&](const SAppState& before, const SAppState& now) {
         TDrawWindowWidget* opened = form.activeDrawWindow();
         return now.windows == before.windows + 1 && opened != nullptr && opened != window &&
                opened->window().paper().width() == 64 && opened->window().paper().height() == 48;
       }},
  };
  for (const SAppCase& c : cases) {
    SCOPED_TRACE(c.command);
    answers.file = c.file;
    answers.fileKind = -1;
    const SAppState before = state();
    answers.ok = false;
    const int asked = answers.asked;
    testing::runCommand(form, c.command);
    EXPECT_EQ(answers.asked, asked + 1) << "the command asks its dialog";
    EXPECT_EQ(answers.fileKind, c.kind);
    EXPECT_TRUE(state() == before) << "Cancel changes nothing";

    answers.ok = true;
    testing::runCommand(form, c.command);
    EXPECT_TRUE(c.applied(before, state()));
  }
  appProfile() = kept;
}

}  // namespace
}  // namespace pg
