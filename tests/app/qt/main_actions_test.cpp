// The main window's commands against the action table: the commands are
// bound by the enumeration made from the table, and every action left
// without a handler is one the program keeps hidden or inert on
// purpose. Without a document only the commands that need none are
// enabled; with one every command is enabled unless its own condition says
// no, none that runs is hidden, and every key runs its command.
#include "app/qt/main_actions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QTest>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/action_table.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/menu_command.h"
#include "canvas/qt/draw_window_widget.h"
#include "test_support/qt_app.h"

namespace pg {
namespace {

// Whether the window bound a handler to a table entry's command.
bool bound(TMainForm& form, const SActionDef& def) {
  EAction id{};
  return actionByName(def.name, id) && form.actions().isBound(id);
}

class MainActionsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureQtApp(); }
};

// The enumeration the window binds by and the table of names are one list:
// each command's action carries its own entry's name and caption id, and
// the name leads back to the command. A name the table lacks finds none.
TEST_F(MainActionsTest, EveryCommandIsItsOwnTableEntry) {
  TMainActions actions;
  for (size_t i = 0; i < kActionCount; ++i) {
    const auto id = static_cast<EAction>(i);
    const SActionDef& def = actionDef(id);
    EAction back{};
    ASSERT_TRUE(actionByName(def.name, back)) << def.name;
    EXPECT_EQ(back, id) << def.name;
    EXPECT_EQ(def.captionId, kResActionCaptionBase + i) << def.name;
    EXPECT_EQ(actions.action(id)->objectName().toStdString(), def.name);
  }
  EAction unknown{};
  EXPECT_FALSE(actionByName("ActFileNw", unknown));  // a misspelt "ActFileNew"
  EXPECT_EQ(actions.action("ActFileNw"), nullptr);
}

// A bound command runs when its action triggers; one left unbound stays
// disabled, so its menu item is never a dead click.
TEST_F(MainActionsTest, ABoundCommandRunsAndAnUnboundOneStaysDisabled) {
  TMainActions actions;
  int runs = 0;
  actions.bind(EAction::ActFileNew, [&runs] { ++runs; });
  EXPECT_TRUE(actions.isBound(EAction::ActFileNew));
  EXPECT_FALSE(actions.isBound(EAction::ActFileOpen));
  EXPECT_FALSE(actions.action(EAction::ActFileOpen)->isEnabled());
  actions.action(EAction::ActFileNew)->trigger();
  actions.action(EAction::ActFileOpen)->trigger();
  EXPECT_EQ(runs, 1);
}

// Every action of the table without a handler, with the reason it has none.
// A new action must get a handler, or a line here saying why it stays inert.
const std::map<std::string, const char*>& inertActions() {
  static const std::map<std::string, const char*> list = {
      {"ActImgDPI", "does nothing and is never enabled; the resolution dialog sets the DPI"},
      {"ActViewAA", "always hidden and does nothing"},
      {"ActEditPresetFile", "always hidden and does nothing"},
      {"ActShowLoupeWindow", "always hidden and does nothing"},
      {"actShowPenWindow", "an older panel: no effect and in no menu"},
      {"actShowRgbWindow", "an older panel: no effect and in no menu"},
      {"actShowHsvWindow", "an older panel: no effect and in no menu"},
      {"actShowToneWindow", "an older panel: no effect and in no menu"},
      {"actShowGradWindow", "an older panel: no effect and in no menu"},
      {"actShowPenShapeWin", "an older panel: no effect and in no menu"},
      {"actShowPenMethodWin", "an older panel: no effect and in no menu"},
      {"actShowPenShpList", "an older panel: no effect and in no menu"},
      {"actShowPatWindow", "obsolete: no effect and in no menu"},
      {"actLangJapanese", "in no menu and does nothing: the language module beside the program decides"},
      {"actLangEnglish", "in no menu and does nothing: the language module beside the program decides"},
      {"actLayerPaste", "obsolete, in no menu and reached by no panel or key; Edit > Paste makes the layer"},
      {"actLayerBindLower", "obsolete, in no menu and reached by no panel or key; Layer > Merge down does it"},
      {"actEventPlayResume", "obsolete, in no menu and reached by no panel or key; Event > Pause resumes"},
      {"ActEventWait6", "in the menu but inert: the replay speeds end at the sixth"},
      {"ActEventWait7", "in the menu but inert: the replay speeds end at the sixth"},
      {"ActEventWait8", "in the menu but inert: the replay speeds end at the sixth"},
      {"ActEventWait9", "in the menu but inert: the replay speeds end at the sixth"},
      {"actFilterLevel", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterGamma", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterContrast", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterHLS", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterPoster", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterBlurMove", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterSharp", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterSharpStrong", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterSharpCustom", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterNoize", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterMosaic", "obsolete: no effect and in no menu; the newer filter replaces it"},
      {"actFilterEmboss", "obsolete: no effect and in no menu; the newer filter replaces it"},
  };
  return list;
}

TEST_F(MainActionsTest, EveryActionWithoutAHandlerIsOneKeptInertOnPurpose) {
  TMainForm form;
  std::map<std::string, const char*> unbound;
  for (const SActionDef& def : actionTable())
    if (!bound(form, def)) unbound.emplace(std::string(def.name), "");
  for (const auto& [name, why] : unbound)
    EXPECT_TRUE(inertActions().count(name)) << name << " has no handler and no reason to stay inert";
  for (const auto& [name, why] : inertActions())
    EXPECT_TRUE(unbound.count(name)) << name << " now has a handler: take it off the inert list";
}

// Without a document only the commands that need none are enabled: new,
// open, the scanner, page setup, exit, the preferences, the tool window and
// its panels, the replay paces, help and the about box; new from the
// clipboard too once the clipboard holds a picture. (The two web pages stay
// shut while the settings name no address.)
TEST_F(MainActionsTest, WithoutADocumentOnlyTheCommandsThatNeedNoneAreEnabled) {
  const std::set<std::string> needNone = {
      "ActFileNew", "ActFileOpen", "ActFileNewFromTwain32", "ActFilePrinterSetup", "ActFileExit", "ActEditOpt",
      "ActEventOpen", "actShowToolBox", "actShowCtrlWindow", "actShowPreviewWindow", "ActShowInfomationView",
      "ActShowEventView", "actShowColorWindow", "actShowPalWindow", "actShowPenMtdList", "actShowLayerWindow",
      "actShowSelectWindow", "actWindowInitAllPos", "ActEventWait0", "ActEventWait1", "ActEventWait2",
      "ActEventWait3", "ActEventWait4", "ActEventWait5", "actOpenHtmlHelp", "actAboutBox"};
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "a picture on the clipboard" : "an empty clipboard");
    if (picture) {
      QImage red(4, 3, QImage::Format_ARGB32);
      red.fill(Qt::red);
      QGuiApplication::clipboard()->setImage(red);
    } else {
      QGuiApplication::clipboard()->clear();
    }
    TMainForm form;
    form.show();
    for (const SActionDef& def : actionTable()) {
      const std::string name(def.name);
      const bool expected = needNone.count(name) != 0 || (picture && name == "ActFileNewFromCB");
      EXPECT_EQ(testing::commandEnabled(form, name.c_str()), expected) << name;
    }
  }
  QGuiApplication::clipboard()->clear();
}

// With a document open and nothing else done, every bound command is
// enabled unless its own condition says no: those are here, each with that
// condition.
const std::map<std::string, const char*>& shutWithAFreshDocument() {
  static const std::map<std::string, const char*> list = {
      {"ActFileNewFromCB", "the clipboard holds no picture"},
      {"ActFileRevert", "the document has no file and no changes"},
      {"ActEditUndo", "nothing to undo"},
      {"ActEditRedo", "nothing to redo"},
      {"ActEditUndoClear", "no undo or redo step to free"},
      {"ActEditCut", "no selection"},
      {"ActEditPasteNew", "the clipboard holds no picture"},
      {"ActImgTrim", "no selection"},
      {"ActLyrDel", "the only layer"},
      {"ActLyrSelDup", "no selection"},
      {"ActLyrSelNew", "no selection"},
      {"ActLyrMergeD", "no layer below"},
      {"ActLyrMergeV", "fewer than two visible layers"},
      {"ActLyrMergeV2", "fewer than two visible layers"},
      {"ActLyrTrimOut", "the layer does not reach past the document"},
      {"ActLyrGroupI", "no layer below to link to"},
      {"ActLyrGroupO", "the layer is not linked"},
      {"ActLyrMergeG", "no link group"},
      {"ActLyrGroupDel", "no link group"},
      {"ActSelCancel", "no selection"},
      {"ActSelInvert", "no selection"},
      {"ActSelEnable", "no selection"},
      {"ActSelExp", "no selection"},
      {"ActSelExp1", "no selection"},
      {"ActSelCol1", "no selection"},
      {"ActSelCol2", "no selection"},
      {"ActMaskDup", "no selection"},
      {"ActMaskDel", "the only mask"},
      {"ActMaskTrimOut", "the mask does not reach past the document"},
      {"ActFilterRepeat", "no filter has run yet"},
      {"ActViewZoomCancel", "the view is at 100 % already"},
      {"ActViewAtcualPixel", "the view fits the window already"},
      {"ActViewBGPat", "the canvas colour is shown"},
      {"ActViewSel", "no selection"},
      {"ActViewCurLyr", "the only layer, and visible"},
      {"ActViewAllLyr", "every layer is visible"},
      {"WindowCascade1", "a single document window"},
      {"WindowTileHorizontal1", "a single document window"},
      {"WindowTileVertical1", "a single document window"},
      {"WindowArrange1", "a single document window"},
      {"ActEventPause", "no replay"},
      {"ActEventStep", "no replay"},
      {"ActEventStop", "no replay"},
      {"ActEventUpload", "no address in the settings"},
      {"actWebHomePage", "no address in the settings"},
  };
  return list;
}

// The keys the document window takes itself and hands to a command.
struct SWindowKey {
  const char* action;
  QKeySequence key;
};
const SWindowKey kWindowKeys[] = {
    {"actLyrNewStd", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_N)},
    {"ActFilterRepeat", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)},
};

class MainActionsDocumentTest : public testing::MainFormFixture {
 protected:
  void SetUp() override {
    MainFormFixture::SetUp();
    window = form.newDrawWindow("a", 64, 48, 72);
    ASSERT_NE(window, nullptr);
  }

  TDrawWindowWidget* window = nullptr;
};

// Qt keeps a hidden action disabled, whatever its handler: a command that
// runs must not be hidden.
TEST_F(MainActionsDocumentTest, NoCommandWithAHandlerIsHidden) {
  for (const SActionDef& def : actionTable()) {
    if (bound(form, def)) {
      EXPECT_FALSE(def.hidden) << def.name << " has a handler but can never run";
    }
  }
}

TEST_F(MainActionsDocumentTest, EveryCommandIsEnabledWithADocumentOpenUnlessItsConditionSaysNo) {
  form.actions().updateAll();
  for (const SActionDef& def : actionTable()) {
    if (!bound(form, def)) continue;
    const std::string name(def.name);
    const bool enabled = form.actions().action(def.name)->isEnabled();
    if (shutWithAFreshDocument().count(name))
      EXPECT_FALSE(enabled) << name << " is enabled now: take it off the list";
    else
      EXPECT_TRUE(enabled) << name << " is disabled with a document open";
  }
}

// Each key, pressed in the document window, runs its own command and no
// other (a key that two commands claim runs neither). The handlers are
// replaced by markers so that no dialog opens and nothing closes.
TEST_F(MainActionsDocumentTest, EveryKeyRunsItsCommandFromTheDocumentWindow) {
  std::vector<std::pair<std::string, QKeySequence>> keys;
  for (const SActionDef& def : actionTable()) {
    if (!bound(form, def)) continue;
    for (const QKeySequence& k : form.actions().action(def.name)->shortcuts()) keys.emplace_back(def.name, k);
  }
  for (const SWindowKey& k : kWindowKeys) keys.emplace_back(k.action, k.key);
  ASSERT_GT(keys.size(), 40u);
  std::vector<std::string> ran;
  for (const auto& [name, key] : keys) {
    EAction id{};
    ASSERT_TRUE(actionByName(name, id)) << name;
    form.actions().bind(id, [&ran, name = name] { ran.push_back(name); }, [] { return SActionState{true}; });
  }
  ASSERT_TRUE(testing::activateAndWait(form));
  for (const auto& [name, key] : keys) {
    window->viewport()->setFocus();
    ran.clear();
    QTest::keySequence(QApplication::focusWidget(), key);
    EXPECT_EQ(ran, std::vector<std::string>{name}) << key.toString().toStdString() << " for " << name;
  }
}

}  // namespace
}  // namespace pg
