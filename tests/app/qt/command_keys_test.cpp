// A command's key works the moment the state that enables the command holds,
// with no menu opened: a disabled action takes no shortcut, so a state left
// stale after a stroke, a selection, a new layer or another program's copy
// would swallow the key. Each case makes its state as a user does, then
// presses the key in the document window, twice over: once the program has
// been idle (the menu item then shows enabled too), and at once, before it
// has been idle at all (the key's own check).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeySequence>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/action_table.h"
#include "app/document_files.h"
#include "app/qt/clipboard_picture_state.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/menu_command.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "filters/filter_table.h"
#include "test_support/qt_wait.h"

namespace pg {
namespace command_keys_test {

enum class EWhen { AfterIdle, AtOnce };

class CommandKeys : public testing::PaintingFormFixture {
 protected:
  void SetUp() override {
    PaintingFormFixture::SetUp();
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    PaintingFormFixture::TearDown();
  }

 public:
  // The cases make their states with these.
  // A new document in front, the keys in its view.
  TDrawWindowWidget* open() {
    TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("keys"), 96, 72, 72);
    if (w == nullptr || !testing::activateAndWait(form)) return nullptr;
    w->viewport()->setFocus();
    return w;
  }
  QPoint at(TDrawWindowWidget* w, float x, float y) {
    const TPointF p = w->window().imageToClient({x, y});
    return QPoint(qRound(p.X), qRound(p.Y));
  }
  // A mouse drag over the view between two picture points.
  void drag(TDrawWindowWidget* w, TPointF from, TPointF to) {
    QWidget* view = w->viewport();
    const QPoint a = at(w, from.X, from.Y), b = at(w, to.X, to.Y);
    QTest::mousePress(view, Qt::LeftButton, {}, a);
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(view, a + (b - a) * i / 8);
    QTest::mouseRelease(view, Qt::LeftButton, {}, b);
  }
  void stroke(TDrawWindowWidget* w) {
    ASSERT_TRUE(form.canvas().selectTool(ToolId::Brush));
    drag(w, {20, 20}, {70, 50});
  }
  void selectRectangle(TDrawWindowWidget* w) {
    ASSERT_TRUE(form.canvas().selectTool(ToolId::SelectRectangle));
    drag(w, {10, 10}, {40, 30});
  }
  // A key as the user presses it, to the widget holding the focus.
  void press(TDrawWindowWidget* w, const QKeySequence& key) {
    w->viewport()->setFocus();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keySequence(QApplication::focusWidget(), key);
  }
  // Another program's copy of a picture.
  static void foreignPicture() {
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    auto* data = new QMimeData;
    data->setImageData(picture);
    QGuiApplication::clipboard()->setMimeData(data);
  }
  // What the event loop has waiting runs; nothing waits for more.
  void idle() {
    testing::deliverPosted();
    EXPECT_FALSE(form.actions().idleUpdatePending()) << "the idle pass has not run";
  }
};

// What the key is judged against: the picture and the zoom just before it.
struct SBefore {
  std::vector<uint32_t> picture;
  float zoom = 0;
};

// One case: the command, the state that enables it and how the user makes
// it (none: the state is a document open), the key, and what the key did.
struct SKeyCase {
  const char* action;
  const char* state;
  std::function<void(CommandKeys&, TDrawWindowWidget*)> make;
  QKeySequence key;
  std::function<bool(TMainForm&, TDrawWindowWidget*, const SBefore&)> done;
};

int32_t layers(TDrawWindowWidget* w) { return w->window().paper().layerCount(); }
bool selects(TDrawWindowWidget* w) {
  SRectXYWH box;
  return selectionBox(w->window().paper(), box);
}
bool pictureChanged(TMainForm&, TDrawWindowWidget* w, const SBefore& before) {
  return testing::composedPicture(w->window().paper()) != before.picture;
}

// A second layer, current, that takes the next layer name as every new
// layer does, not its source's.
bool aLayerNamedAsNew(TMainForm&, TDrawWindowWidget* w, const SBefore&) {
  const TPaper& p = w->window().paper();
  if (p.layerCount() != 2 || p.currentLayerIndex() != 1) return false;
  const std::string made = p.getLayer(1)->name;
  return made != p.getLayer(0)->name && made == p.layers()->makeLayerName(0);
}

const std::vector<SKeyCase>& keyCases() {
  const QKeySequence newLayerKey(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_N);
  const auto twoLayers = [newLayerKey](CommandKeys& t, TDrawWindowWidget* w) { t.press(w, newLayerKey); };
  // A stroke first, so that taking the selected part away shows.
  const auto selection = [](CommandKeys& t, TDrawWindowWidget* w) {
    t.stroke(w);
    t.selectRectangle(w);
  };
  const auto copied = [](CommandKeys&, TDrawWindowWidget*) { CommandKeys::foreignPicture(); };
  static const std::vector<SKeyCase> list = {
      // The document's own state.
      {"ActEditUndo", "a first stroke", [](CommandKeys& t, TDrawWindowWidget* w) { t.stroke(w); },
       QKeySequence(Qt::CTRL | Qt::Key_Z), pictureChanged},
      {"ActEditRedo", "an undone stroke",
       [](CommandKeys& t, TDrawWindowWidget* w) {
         t.stroke(w);
         t.press(w, QKeySequence(Qt::CTRL | Qt::Key_Z));
       },
       QKeySequence(Qt::CTRL | Qt::Key_Y), pictureChanged},
      {"ActEditCut", "a rectangle selection", selection, QKeySequence(Qt::CTRL | Qt::Key_X),
       [](TMainForm& f, TDrawWindowWidget* w, const SBefore& b) { return pictureChanged(f, w, b) && clipboardOffersPicture(); }},
      {"ActLyrSelDup", "a rectangle selection", selection, QKeySequence(Qt::CTRL | Qt::Key_J), aLayerNamedAsNew},
      {"ActLyrSelNew", "a rectangle selection", selection, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J),
       aLayerNamedAsNew},
      {"ActSelCancel", "a rectangle selection", selection, QKeySequence(Qt::CTRL | Qt::Key_D),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore&) { return !selects(w); }},
      {"ActSelInvert", "a rectangle selection", selection, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore&) {
         SRectXYWH box;
         return selectionBox(w->window().paper(), box) && box.X == 0 && box.Y == 0;
       }},
      {"ActLyrMergeD", "a layer below", twoLayers, QKeySequence(Qt::CTRL | Qt::Key_E),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore&) { return layers(w) == 1; }},
      {"ActLyrMergeV2", "two visible layers", twoLayers, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore&) { return layers(w) == 1; }},
      {"ActLyrGroupI", "a layer below", twoLayers, QKeySequence(Qt::CTRL | Qt::Key_G),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore&) { return w->window().paper().currentLayer()->linkLevel != 0; }},
      {"ActLyrGroupO", "a linked layer",
       [newLayerKey](CommandKeys& t, TDrawWindowWidget* w) {
         t.press(w, newLayerKey);
         t.press(w, QKeySequence(Qt::CTRL | Qt::Key_G));
       },
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore&) { return w->window().paper().currentLayer()->linkLevel == 0; }},
      {"ActFilterRepeat", "a filter run (Ctrl+I, the negative)",
       [](CommandKeys& t, TDrawWindowWidget* w) { t.press(w, QKeySequence(Qt::CTRL | Qt::Key_I)); },
       QKeySequence(Qt::CTRL | Qt::Key_F), pictureChanged},
      {"ActViewZoomCancel", "a zoom away from 100 %",
       [](CommandKeys& t, TDrawWindowWidget* w) { t.press(w, QKeySequence(Qt::CTRL | Qt::Key_Plus)); },
       QKeySequence(Qt::Key_F7),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore&) { return w->window().paper().view().zoomValue() == 1.0f; }},
      {"ActViewAtcualPixel", "a view larger than the window's fit",
       [](CommandKeys& t, TDrawWindowWidget* w) { t.press(w, QKeySequence(Qt::CTRL | Qt::Key_Plus)); },
       QKeySequence(Qt::Key_F8),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore& b) { return w->window().paper().view().zoomValue() < b.zoom; }},
      // The clipboard: another program's copy.
      {"ActEditPasteNew", "another program's picture on the clipboard", copied, QKeySequence(Qt::CTRL | Qt::Key_V),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore&) { return layers(w) == 2; }},
      {"ActFileNewFromCB", "another program's picture on the clipboard", copied,
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
       [](TMainForm& f, TDrawWindowWidget* w, const SBefore&) {
         return f.drawWindows().size() == 2 && f.activeDrawWindow() != w;
       }},
      // A document open: the commands every document enables.
      {"ActEditCopyLayer", "a document open", nullptr, QKeySequence(Qt::CTRL | Qt::Key_C),
       [](TMainForm&, TDrawWindowWidget*, const SBefore&) { return clipboardOffersPicture(); }},
      {"ActSelAll", "a document open", nullptr, QKeySequence(Qt::CTRL | Qt::Key_A),
       [](TMainForm&, TDrawWindowWidget* w, const SBefore&) { return selects(w); }},
      {"ActImgFlipH", "a document open (stroked)", nullptr, QKeySequence(Qt::CTRL | Qt::Key_R), pictureChanged},
  };
  return list;
}

// The commands a document's state enables whose keys the table does not
// press, each with the reason.
const std::map<std::string, const char*>& keysOutsideTheTable() {
  static const std::map<std::string, const char*> list = {
      {"ActEventStep", "a replay's state: its start, pause and end bring every command up to date themselves"},
      {"ActEventStop", "a replay's state: its start, pause and end bring every command up to date themselves"},
  };
  return list;
}

TEST_F(CommandKeys, EveryKeyWorksTheMomentItsStateHolds) {
  for (const EWhen when : {EWhen::AfterIdle, EWhen::AtOnce}) {
    for (const SKeyCase& c : keyCases()) {
      SCOPED_TRACE(std::string(c.action) + " after " + c.state + (when == EWhen::AtOnce ? ", at once" : ", once idle"));
      resetFilterRepeat();
      QAction* action = form.actions().action(c.action);
      ASSERT_NE(action, nullptr);
      // Shut until the state holds (without a document, for the commands
      // a document enables).
      TDrawWindowWidget* w = c.make ? open() : nullptr;
      ASSERT_TRUE(w != nullptr || !c.make);
      idle();
      ASSERT_FALSE(action->isEnabled()) << "enabled before its state holds";
      if (c.make) {
        c.make(*this, w);
      } else {
        w = open();
        ASSERT_NE(w, nullptr);
        stroke(w);
      }
      if (when == EWhen::AfterIdle) {
        idle();
        EXPECT_TRUE(action->isEnabled()) << "the menu item shows disabled once idle";
      } else {
        EXPECT_TRUE(form.actions().idleUpdatePending() || action->isEnabled());
      }
      const SBefore before{testing::composedPicture(w->window().paper()), w->window().paper().view().zoomValue()};
      press(w, c.key);
      EXPECT_TRUE(c.done(form, w, before)) << c.key.toString().toStdString() << " did nothing";
      for (TDrawWindowWidget* d : form.drawWindows()) {
        d->window().exchangeModified(false);
        delete d->parentWidget();
      }
      QGuiApplication::clipboard()->clear();
      idle();
    }
  }
  resetFilterRepeat();
}

// Every command with a key that a fresh document keeps shut is in the table
// (or named with its reason above): a new one needs its case.
TEST_F(CommandKeys, EveryKeyOfACommandAStateEnablesHasItsCase) {
  resetFilterRepeat();
  TDrawWindowWidget* w = open();
  ASSERT_NE(w, nullptr);
  form.actions().updateAll();
  std::set<std::string> inTable;
  for (const SKeyCase& c : keyCases()) inTable.insert(c.action);
  for (const SActionDef& def : actionTable()) {
    EAction id{};
    if (!actionByName(def.name, id) || !form.actions().isBound(id)) continue;
    QAction* a = form.actions().action(id);
    if (a->shortcuts().isEmpty() || a->isEnabled()) continue;
    const std::string name(def.name);
    EXPECT_TRUE(inTable.count(name) || keysOutsideTheTable().count(name))
        << name << " (" << a->shortcut().toString().toStdString() << ") is shut with a fresh document but has no case";
  }
}

}  // namespace command_keys_test
}  // namespace pg
