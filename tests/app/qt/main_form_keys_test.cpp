// Keys of the main window as a user presses them in a document: the new
// standard layer, closing the document, moving the layer up and down, keys
// held in a panel's field, and the fit-to-window preference with F8.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/qt/image_size_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/menu_command.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/blend_modes.h"
#include "document/layer_data.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "io/thumbnail_document.h"
#include "modal_dialog.h"
#include "record/event_store.h"
#include "replay/replay_fixture.h"
#include "replay/replay_session.h"
#include "test_support/qt_app.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/qt/tool_options_panel.h"

namespace pg {
namespace main_form_keys_test {

class MainFormKeys : public testing::MainFormFixture {
 protected:
  // A document window, active and holding the keyboard focus.
  TDrawWindowWidget* open(int width, int height) {
    TDrawWindowWidget* w = form.newDrawWindow("k", width, height, 72);
    if (w == nullptr) return nullptr;
    if (!testing::activateAndWait(form)) return nullptr;
    w->viewport()->setFocus();
    return w;
  }
  // A key as the user presses it with the document window in front: to
  // the widget that holds the focus.
  void press(TDrawWindowWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ASSERT_TRUE(testing::activateAndWait(form));
    w->viewport()->setFocus();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), key, mods);
  }
  bool enabled(const char* name) { return testing::commandEnabled(form, name); }
  void run(const char* name) { testing::runCommand(form, name); }
  // The layers' names, bottom first.
  static std::vector<std::string> names(TPaper& p) {
    std::vector<std::string> list;
    for (int32_t i = 0; i < p.layerCount(); ++i) list.push_back(p.getLayer(i)->name);
    return list;
  }
};

// Ctrl+Shift+Alt+N: a new layer of the standard kind above the current one,
// one undo step.
TEST_F(MainFormKeys, CtrlShiftAltNMakesAStandardLayerAboveTheCurrentOne) {
  TDrawWindowWidget* w = open(64, 48);
  ASSERT_NE(w, nullptr);
  TPaper& p = w->window().paper();
  ASSERT_EQ(p.layerCount(), 1);
  p.getLayer(0)->blendMode = lbmMultiply;
  press(w, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  ASSERT_EQ(p.layerCount(), 2);
  EXPECT_EQ(p.currentLayerIndex(), 1);
  EXPECT_EQ(p.getLayer(1)->blendMode, lbmNormal);
  run("ActEditUndo");
  EXPECT_EQ(p.layerCount(), 1);
}

// File > Close from its keys, Ctrl+F4 and Ctrl+W: the document window's own
// close key must not claim them too.
TEST_F(MainFormKeys, CtrlF4AndCtrlWCloseTheActiveDocument) {
  for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    SCOPED_TRACE(key.toString().toStdString());
    TDrawWindowWidget* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    // Under X11 Qt matches the sub-window's own menu too: a key there would
    // make both ambiguous and run neither.
    for (const QAction* item : sub->systemMenu()->actions())
      EXPECT_TRUE(item->shortcuts().isEmpty()) << item->text().toStdString();
    QTest::keySequence(w->viewport(), key);
    EXPECT_TRUE(sub.isNull() || !sub->isVisible()) << "the document is still open";
    QTRY_VERIFY_WITH_TIMEOUT(form.drawWindows().isEmpty(), 5000);
  }
}

// Ctrl+] moves the current layer up by one, past its link group when it has
// one; Ctrl+[ down by one; at the top nothing moves. The new layers come
// from Ctrl+Shift+Alt+N, and the whole recording replays to the same layers.
TEST_F(MainFormKeys, CtrlBracketsMoveTheCurrentLayerUpAndDown) {
  TDrawWindowWidget* w = open(64, 48);
  ASSERT_NE(w, nullptr);
  TPaper& p = w->window().paper();
  for (int i = 0; i < 3; ++i) press(w, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  ASSERT_EQ(p.layerCount(), 4);
  const std::vector<std::string> n = names(p);  // a, b, c, d from the bottom
  auto order = [&n](std::initializer_list<int> list) {
    std::vector<std::string> v;
    for (int i : list) v.push_back(n[size_t(i)]);
    return v;
  };
  ASSERT_TRUE(CLayerOps(p).selectLayer(&w->window().flow(), 1));
  press(w, Qt::Key_BracketRight, Qt::ControlModifier);
  EXPECT_EQ(names(p), order({0, 2, 1, 3}));
  EXPECT_EQ(p.currentLayerIndex(), 2);
  press(w, Qt::Key_BracketLeft, Qt::ControlModifier);
  EXPECT_EQ(names(p), order({0, 1, 2, 3}));
  EXPECT_EQ(p.currentLayerIndex(), 1);
  ASSERT_TRUE(CLayerOps(p).selectLayer(&w->window().flow(), 3));
  press(w, Qt::Key_BracketRight, Qt::ControlModifier);
  EXPECT_EQ(names(p), order({0, 1, 2, 3})) << "the top layer stays";
  // b linked to a: the group a, b moves above c.
  ASSERT_TRUE(CLayerOps(p).selectLayer(&w->window().flow(), 1));
  run("ActLyrGroupI");
  ASSERT_EQ(p.getLayer(1)->linkLevel, 1);
  ASSERT_TRUE(CLayerOps(p).selectLayer(&w->window().flow(), 0));
  press(w, Qt::Key_BracketRight, Qt::ControlModifier);
  EXPECT_EQ(names(p), order({2, 0, 1, 3}));

  test::RecordedDoc replayed(nullptr);
  replayed.window.replaying = true;
  CEventMngr& store = *documentEventStore(p);
  ASSERT_TRUE(store.seal());
  CReplaySession session(*replayed.doc, *replayed.flow);
  ASSERT_EQ(session.openStore(store), ReplayStart::Started);
  ReplayStep step = ReplayStep::EventDone;
  for (int guard = 0; guard < 10000 && step == ReplayStep::EventDone; ++guard) step = session.engine().replayNext();
  EXPECT_EQ(step, ReplayStep::End);
  EXPECT_EQ(test::picture(*replayed.doc), test::picture(p));
  ASSERT_TRUE(store.resume());
  w->window().setModified(false);
}

// A key held down in a panel's field types into the field: its repeats
// never reach the tool letters.
TEST_F(MainFormKeys, AKeyHeldInAPanelFieldTypesIntoTheField) {
  TDrawWindowWidget* w = open(64, 48);
  ASSERT_NE(w, nullptr);
  QLineEdit* name = form.toolWindow()->optionsPanel()->nameEdit();
  ASSERT_NE(name, nullptr);
  QWidget* panel = name->window();
  panel->show();
  ASSERT_TRUE(testing::activateAndWait(*panel));
  ASSERT_TRUE(name->isVisible() && name->isEnabled());
  name->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), name);
  const ToolMode before = form.canvas().currentMode();
  const QString text = name->text();
  for (const bool repeat : {false, true, true}) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"), repeat);
    QApplication::sendEvent(name, &press);
  }
  EXPECT_EQ(form.canvas().currentMode(), before) << "the eraser's letter switched the tool";
  EXPECT_EQ(name->text(), text + QStringLiteral("sss"));
  // Outside a field the letter still switches the tool.
  press(w, Qt::Key_S);
  EXPECT_EQ(form.canvas().currentMode(), ToolMode::Eraser);
}

// With the preference on, a new picture, a quarter turn and a new size are
// fitted to the window; F8 fits again and is offered only while the view
// does not fit already.
TEST_F(MainFormKeys, TheFitPreferenceFitsNewTurnedAndResizedPicturesAndF8OnlyWhenItChangesTheView) {
  form.canvas().prefs.autoSizeAdjust = 1;
  TDrawWindowWidget* w = open(3000, 2000);
  ASSERT_NE(w, nullptr);
  TDrawWindow& win = w->window();
  EXPECT_LT(win.paper().view().zoomValue(), 1.0f) << "a new picture larger than the window is fitted";
  EXPECT_FALSE(win.canFitWindow());
  EXPECT_FALSE(enabled("ActViewAtcualPixel"));
  run("ActViewZoomI");
  ASSERT_TRUE(enabled("ActViewAtcualPixel"));
  press(w, Qt::Key_F8);
  EXPECT_FALSE(win.canFitWindow());
  EXPECT_FALSE(enabled("ActViewAtcualPixel"));

  const float wide = win.paper().view().zoomValue();
  run("ActImgRot90");
  ASSERT_EQ(win.paper().width(), 2000);
  EXPECT_NE(win.paper().view().zoomValue(), wide);
  EXPECT_FALSE(win.canFitWindow()) << "the turned picture is fitted";

  testing::onDialog<TFormImageSize>([](TFormImageSize& d) { d.fields(1).pixels->setValue(6000); });
  run("ActImgSize");
  ASSERT_EQ(win.paper().height(), 6000);
  EXPECT_FALSE(win.canFitWindow()) << "the resized picture is fitted";

  // Without the preference (fitting only while replaying) a new picture
  // that its window can show opens at 100 %; one larger than its window is
  // zoomed out only so far as to show all of it, and F8 is offered once the
  // view no longer fits.
  form.canvas().prefs.autoSizeAdjust = 7;
  TDrawWindowWidget* other = open(100, 80);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->window().paper().view().zoomValue(), 1.0f);
  TDrawWindowWidget* large = open(3000, 2000);
  ASSERT_NE(large, nullptr);
  EXPECT_LT(large->window().paper().view().zoomValue(), 1.0f);
  EXPECT_FALSE(enabled("ActViewAtcualPixel")) << "already shown whole";
  run("ActViewZoomI");
  EXPECT_TRUE(enabled("ActViewAtcualPixel"));
  for (TDrawWindowWidget* d : form.drawWindows()) d->window().setModified(false);
}

}  // namespace main_form_keys_test
}  // namespace pg
