// The tool window's panels and tool buttons, the replay's own buttons, its
// window and the replayed canvas used while a replay runs in a window:
// running between its steps, paused, and inside a long replayed filter that
// lets the user in between its bands; and the recording opened again
// meanwhile. Whatever the user clicks, drags, types or turns there changes
// nothing of the replayed document behind the replay's back (its pixels,
// layers, masks, selection, recording and modified flag), each panel goes on
// showing the document as it is, and the replay then plays on to the
// recording's picture. The user's own document beside it stays whole, and
// what the user carries through there meanwhile (text written, saves, the
// Window menu, a double click on the empty area, a second start's file)
// goes to it alone. A replayed text and the text window keep each their
// own settings; the text tool acts on the replayed document only after the
// replay's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include "app/app_profile.h"
#include "app/batch_fixture.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/recorded_replay_work.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/qt/text_tool_window.h"
#include "canvas/tool_numbering.h"
#include "document/layer_ops.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "io/qt/file_dialog.h"
#include "io/native_header.h"
#include "io/native_file_writer.h"
#include "platform/message_service.h"
#include "record/event_store.h"
#include "toolwin/qt/colour_panel_view.h"
#include "toolwin/qt/event_view.h"
#include "toolwin/qt/item_list_view.h"
#include "toolwin/qt/layer_panel_view.h"
#include "toolwin/qt/navigator_panel_view.h"
#include "toolwin/qt/tool_button.h"
#include "toolwin/qt/tool_colour_cell.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/tool_window_model.h"
#include "ui/qt/colour_pickers.h"
#include "ui/qt/glyph_label.h"
#include "ui/qt/navigator.h"
#include "test_support/temp_folder.h"
#include "canvas/text_tool.h"
#include "canvas/canvas_shared.h"

namespace pg::test {
namespace {

// What the layer panel shows of the current layer.
struct SLayerShown {
  int blend = -1;
  int sliderOpacity = -1;
  int fieldOpacity = -1;
  bool protect = false;
  friend bool operator==(const SLayerShown&, const SLayerShown&) = default;
};

QToolButton* protectToggle(TLayerPanelView& panel) {
  for (QToolButton* b : panel.findChildren<QToolButton*>())
    if (b->isCheckable()) return b;
  return nullptr;
}

SLayerShown layerShown(TLayerPanelView& panel) {
  QToolButton* protect = protectToggle(panel);
  return {panel.blendMode()->currentIndex(), panel.opacitySlider()->value(), panel.opacityEdit()->value(),
          protect != nullptr && protect->isChecked()};
}

QPoint centreOf(const CItemList& list, int32_t i) {
  const TRect r = list.getItemRect(i);
  return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

void dragWithin(QWidget* w, QPoint from, QPoint to) {
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 4; ++i) {
    const QPoint at = from + (to - from) * i / 4;
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

void wheel(QWidget* w, QPoint at, int delta, Qt::KeyboardModifiers mods) {
  QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// The main window's event view (a panel of its own).
TEventView* eventView() {
  TEventView* e = nullptr;
  for (QWidget* x : QApplication::allWidgets())
    if (auto* view = qobject_cast<TEventView*>(x)) e = view;
  return e;
}

struct SUse {
  const char* what;
  std::function<void(TMainForm&, TDrawWindowWidget&)> use;
};

// Everything outside the main menu a user reaches in the tool window's
// panels, the tool buttons and on the replayed canvas.
std::vector<SUse> panelUses() {
  auto layers = [](TMainForm& f) { return f.toolWindow()->layerPanel(); };
  return {
      {"the blend mode picker, by its keys",
       [=](TMainForm& f, TDrawWindowWidget&) {
         QTest::keyClick(layers(f)->blendMode(), Qt::Key_Down);
         QTest::keyClick(layers(f)->blendMode(), Qt::Key_Down);
       }},
      {"the opacity slider and its value label, by their keys and dragged",
       [=](TMainForm& f, TDrawWindowWidget&) {
         QSlider* s = layers(f)->opacitySlider();
         QTest::keyClick(s, Qt::Key_PageDown);
         dragWithin(s, QPoint(s->width() - 4, s->height() / 2), QPoint(s->width() / 3, s->height() / 2));
         QWidget* label = layers(f)->opacityLabel();
         dragWithin(label, label->rect().center(), label->rect().center() - QPoint(40, 0));
       }},
      {"the opacity field, typed",
       [=](TMainForm& f, TDrawWindowWidget&) {
         QSpinBox* e = layers(f)->opacityEdit();
         e->setFocus();
         QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(e, "40");
         QTest::keyClick(e, Qt::Key_Return);
         f.setFocus();
       }},
      {"the protect transparency toggle",
       [=](TMainForm& f, TDrawWindowWidget&) {
         if (QToolButton* b = protectToggle(*layers(f))) QTest::mouseClick(b, Qt::LeftButton);
       }},
      {"the new and delete layer and mask buttons",
       [=](TMainForm& f, TDrawWindowWidget&) {
         TLayerPanelView* p = layers(f);
         for (QToolButton* b : {p->newButton(), p->deleteButton(), p->newMaskButton(), p->deleteMaskButton()})
           QTest::mouseClick(b, Qt::LeftButton);
       }},
      {"the layer list: another layer, its eye, a double click, a drag",
       [=](TMainForm& f, TDrawWindowWidget&) {
         TItemListView* v = layers(f)->layerListView();
         CItemList& list = layers(f)->layers();
         QTest::mouseClick(v, Qt::LeftButton, {}, centreOf(list, 0));
         const TRect r = list.getItemRect(1);
         QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(r.Left + 6, (r.Top + r.Bottom) / 2));
         QTest::mouseClick(v, Qt::LeftButton, Qt::ShiftModifier, QPoint(r.Left + 6, (r.Top + r.Bottom) / 2));
         QTest::mouseDClick(v, Qt::LeftButton, {}, centreOf(list, 1));
         dragWithin(v, centreOf(list, 0), centreOf(list, 1));
       }},
      {"the mask list: another mask, a modifier click, a drag",
       [=](TMainForm& f, TDrawWindowWidget&) {
         TItemListView* v = layers(f)->maskListView();
         CItemList& list = layers(f)->masks();
         QTest::mouseClick(v, Qt::LeftButton, {}, centreOf(list, 0));
         QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, centreOf(list, 0));
         QTest::mouseDClick(v, Qt::LeftButton, {}, centreOf(list, 1));
         dragWithin(v, centreOf(list, 1), centreOf(list, 0));
       }},
      {"the colour panel and the tool window's colour cell",
       [](TMainForm& f, TDrawWindowWidget&) {
         TColourPanelView* c = f.toolWindow()->colourPanel();
         QWidget* picker = c->picker();
         dragWithin(picker, QPoint(4, 4), QPoint(picker->width() / 2, picker->height() / 2));
         QTest::keyClick(c->channel(0), Qt::Key_Up);
         QTest::mouseClick(f.toolWindow()->colourCell(), Qt::LeftButton, {}, QPoint(20, 20));
       }},
      {"the swatches, the brush set and the tool window's gradient list",
       [](TMainForm& f, TDrawWindowWidget&) {
         TToolForm* t = f.toolWindow();
         for (TItemListView* v : {t->swatchListView(), t->brushSetListView(), t->gradientListView()})
           if (v->list().getCount() > 2) QTest::mouseClick(v, Qt::LeftButton, {}, centreOf(v->list(), 2));
       }},
      {"every tool button",
       [](TMainForm& f, TDrawWindowWidget&) {
         for (int b = 0; b < 16; ++b)
           if (TToolButton* button = f.toolWindow()->toolButton(b)) QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
       }},
      {"the navigator's zoom and turn",
       [](TMainForm& f, TDrawWindowWidget&) {
         TNavigatorPanelView* n = f.toolWindow()->navigatorPanel();
         QTest::keyClick(n->scaleEdit(), Qt::Key_Up);
         QTest::keyClick(n->rotationEdit(), Qt::Key_Up);
         QWidget* preview = n->preview();
         dragWithin(preview, QPoint(preview->width() / 2, preview->height() / 2), QPoint(4, 4));
         QTest::keyClick(n->rotationEdit(), Qt::Key_Down);
       }},
      {"the event log's rows",
       [](TMainForm&, TDrawWindowWidget&) {
         TEventView* e = eventView();
         ASSERT_NE(e, nullptr);
         ASSERT_GT(e->logList().getCount(), 0) << "the log lists the replayed events";
         for (TItemListView* v : e->findChildren<TItemListView*>())
           for (int32_t i = 0; i < v->list().getCount(); ++i) {
             QTest::mouseClick(v, Qt::LeftButton, {}, centreOf(v->list(), i));
             QTest::mouseDClick(v, Qt::LeftButton, {}, centreOf(v->list(), i));
           }
       }},
      {"the wheel and the keys on the replayed canvas",
       [](TMainForm&, TDrawWindowWidget& w) {
         QWidget* view = w.viewport();
         view->setFocus();
         const QPoint mid(view->width() / 2, view->height() / 2);
         wheel(view, mid, -120, Qt::NoModifier);
         wheel(view, mid, 120, Qt::ControlModifier);
         wheel(view, mid, -120, Qt::ShiftModifier);
         const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
             {Qt::Key_Z, Qt::ControlModifier},  {Qt::Key_Y, Qt::ControlModifier},
             {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_Delete, Qt::NoModifier},
             {Qt::Key_Left, Qt::NoModifier},     {Qt::Key_Plus, Qt::NoModifier},
             {Qt::Key_BracketLeft, Qt::NoModifier}, {Qt::Key_BracketRight, Qt::NoModifier}};
         QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : view;
         for (const auto& [key, mods] : keys) QTest::keySequence(focus, QKeySequence(key | mods));
         QTest::keyPress(view, Qt::Key_Space);
         dragWithin(view, mid, mid + QPoint(30, 40));
         QTest::keyRelease(view, Qt::Key_Space);
         // The brush size dragged with Ctrl+Alt.
         QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, mid);
         QTest::mouseMove(view, mid + QPoint(40, 0));
         QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, mid + QPoint(40, 0));
       }},
      {"the text tools clicked on the replayed canvas",
       [](TMainForm& f, TDrawWindowWidget& w) {
         // A text window that opened anyway is noted and cancelled.
         int opened = 0;
         QTimer watch;
         QObject::connect(&watch, &QTimer::timeout, [&opened] {
           if (runningTextWindow() == nullptr) return;
           ++opened;
           cancelTextWindow();
         });
         watch.start(1);
         TToolForm& t = *f.toolWindow();
         for (const ToolMode mode : {ToolMode::TextDraw, ToolMode::TextSelect}) {
           t.model().setToolMode(mode);
           QTest::mouseClick(t.toolButton(11), Qt::LeftButton, {}, QPoint(4, 4));
           ASSERT_EQ(t.model().toolMode(), mode);
           QWidget* view = w.viewport();
           QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
           QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(view->width() / 3, view->height() / 3));
         }
         EXPECT_EQ(opened, 0) << "the text window opened over the replay";
       }},
  };
}

// The tool window and every panel used here shown, as the user shows them
// from the Window menu, and the main window active.
bool showPanels(TMainForm& form) {
  TToolForm& t = *form.toolWindow();
  const std::pair<const char*, QWidget*> panels[] = {
      {"actShowToolBox", t.toolButton(0)},           {"actShowLayerWindow", t.layerPanel()->layerListView()},
      {"actShowSelectWindow", t.maskPanel()},         {"actShowColorWindow", t.colourPanel()},
      {"actShowPalWindow", t.swatchListView()},       {"actShowPenMtdList", t.brushSetListView()},
      {"actShowPreviewWindow", t.navigatorPanel()},   {"ActShowEventView", eventView()}};
  for (const auto& [command, widget] : panels) {
    if (widget == nullptr) return false;
    if (!widget->isVisible()) testing::runCommand(form, command);
    if (!QTest::qWaitFor([w = widget] { return w->isVisible(); }, 2000)) return false;
  }
  return testing::activateAndWait(form);
}

class ReplayPanels : public ReplayAtFullSpeed {
 protected:
  void SetUp() override {
    ReplayAtFullSpeed::SetUp();
    messages.setDefaultAnswer(kMrCancel);
    // Every dialog a click opens is cancelled as soon as it is up.
    QObject::connect(&cancel, &QTimer::timeout, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    cancel.start(1);
  }

  // form shown as the user sees it, with a document of the user's own
  // ("own", width x height) in front; null where it did not open.
  static TDrawWindowWidget* showWithOwnDocument(TMainForm& form, int32_t width = 64, int32_t height = 48) {
    form.resize(1200, 800);
    form.show();
    return form.newDrawWindow(QStringLiteral("own"), width, height, 72);
  }
  // A case's name and where in the replay it comes.
  static std::string traced(const char* what, bool inside) {
    return std::string(what) + (inside ? ", inside a replayed filter" : ", between steps");
  }

  // Uses each panel in turn on the replaying window w; each leaves the
  // replayed document as it was and the layer panel showing it.
  void useEachPanel(TMainForm& form, TDrawWindowWidget& w) {
    TLayerPanelView* panel = form.toolWindow()->layerPanel();
    for (const SUse& u : panelUses()) {
      SCOPED_TRACE(u.what);
      ASSERT_TRUE(testing::activateAndWait(form));
      const SReplayedState before = stateOf(w.window());
      u.use(form, w);
      EXPECT_EQ(stateOf(w.window()), before);
      EXPECT_TRUE(w.window().isReplaying());
      // The panel shows the document's layer: reading it again changes
      // nothing shown.
      const SLayerShown shown = layerShown(*panel);
      panel->refresh();
      EXPECT_EQ(layerShown(*panel), shown) << "the layer panel showed what the layer is not";
      // A click that brought another window up: the user clicks the replay.
      if (form.activeDrawWindow() != &w)
        form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w.parentWidget()));
    }
  }

  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  QTimer cancel;
};

TEST_F(ReplayPanels, WhatTheUserDoesInThePanelsLeavesTheReplayedDocumentAndTheReplayWhole) {
  RecordedLayers r;
  const ScopedMessageService questions{messages};
  enum class EWhen { Running, Paused, InsideAFilter };
  for (const EWhen when : {EWhen::Running, EWhen::Paused, EWhen::InsideAFilter}) {
    SCOPED_TRACE(when == EWhen::Running ? "running" : when == EWhen::Paused ? "paused" : "inside a replayed filter");
    TMainForm form;
    TDrawWindowWidget* own = showWithOwnDocument(form);
    ASSERT_NE(own, nullptr);
    const std::string ownBefore = picture(own->window().paper());
    ASSERT_TRUE(showPanels(form));
    TDrawWindowWidget* w = replayUpToTheBlur(form, r);
    ASSERT_NE(w, nullptr) << "the blur is next";
    TDrawWindow& window = w->window();
    ASSERT_EQ(window.paper().layerCount(), 2);
    // Idle time steps nothing while the panels are used between steps.
    appProfile().eventWait = 1000000;
    if (when == EWhen::InsideAFilter) {
      appProfile().eventWait = 0;
      ASSERT_TRUE(insideTheNextStep(form, window, [&] { useEachPanel(form, *w); }))
          << "the user was let in inside the blur";
    } else {
      if (when == EWhen::Paused) testing::runCommand(form, "ActEventPause");
      useEachPanel(form, *w);
    }
    ASSERT_TRUE(window.isReplaying());
    ASSERT_TRUE(playOnToTheEnd(form, window));
    EXPECT_EQ(picture(window.paper()), picture(*r.work.x.doc)) << "the replay";
    EXPECT_TRUE(testing::sameComposite(*r.work.x.doc, window.paper()));
    EXPECT_EQ(picture(own->window().paper()), ownBefore) << "the user's own document";
    for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  }
}

// The replay's own buttons in the event view clicked twice quickly, and
// inside the long replayed filter where the user is let in: Pause twice
// leaves the replay as it was; Step pauses a running replay after the step
// it is in (a step inside a step never starts another) and steps a paused
// one; Stop asks once, and No lets the replay go on. The replay then plays
// on to the recording's picture, and the panels take input again, also where
// the clicks in the floating panel left the main window without its active
// document when the replay ended (the replay in front plays on then).
TEST_F(ReplayPanels, TheReplaysOwnButtonsClickedInsideAStepOrTwiceQuicklyDoWhatTheySay) {
  RecordedLayers r;
  const ScopedMessageService questions{messages};
  enum class EButton { Pause, Step, Stop };
  struct SCase {
    const char* what;
    bool paused;  // before the clicks
    bool inside;  // the clicks come inside the filter
    EButton button;
    bool pausedAfter;
  };
  const SCase cases[] = {
      {"Pause twice, running", false, false, EButton::Pause, false},
      {"Pause twice, paused", true, false, EButton::Pause, true},
      {"Pause twice inside the filter", false, true, EButton::Pause, false},
      {"Step twice, running", false, false, EButton::Step, true},
      {"Step twice, paused", true, false, EButton::Step, true},
      {"Step twice inside the filter", false, true, EButton::Step, true},
      {"Stop twice, No", false, false, EButton::Stop, false},
      {"Stop twice inside the filter, No", false, true, EButton::Stop, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm form;
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(showPanels(form));
    TDrawWindowWidget* w = replayUpToTheBlur(form, r);
    ASSERT_NE(w, nullptr);
    TDrawWindow& window = w->window();
    TEventView* view = eventView();
    ASSERT_NE(view, nullptr);
    appProfile().eventWait = 1000000;  // idle time steps nothing between the clicks
    if (c.paused) testing::runCommand(form, "ActEventPause");
    emit form.ticked();  // the view follows the window's pause
    QToolButton* button = c.button == EButton::Pause  ? view->pauseButton()
                          : c.button == EButton::Step ? view->stepButton()
                                                      : view->stopButton();
    ASSERT_TRUE(button->isEnabled());
    messages.clear();
    messages.setDefaultAnswer(kMrNo);
    const uint32_t before = window.replayedEvents();
    auto clickTwice = [&] {
      form.actions().updateAll();
      QTest::mouseClick(button, Qt::LeftButton);
      QTest::mouseClick(button, Qt::LeftButton);
    };
    if (c.inside) {
      appProfile().eventWait = 0;
      ASSERT_TRUE(insideTheNextStep(form, window, clickTwice)) << "the user was let in inside the blur";
      // Stop stands before the blur, which No runs again from its start.
      EXPECT_EQ(window.replayedEvents(), before + (c.button == EButton::Stop ? 0 : 1)) << "the blur ran whole, once";
    } else {
      clickTwice();
    }
    emit form.ticked();
    ASSERT_TRUE(window.isReplaying());
    EXPECT_EQ(window.isReplayPaused(), c.pausedAfter);
    if (c.button == EButton::Stop) {
      EXPECT_EQ(messages.shown().size(), 1u) << "one question for the two clicks";
    }
    if (c.button == EButton::Step && !c.inside) {
      EXPECT_GT(window.replayedEvents(), before) << "the steps replayed";
    }
    appProfile().eventWait = 0;
    messages.setDefaultAnswer(kMrCancel);
    // The user comes back to the replay.
    ASSERT_TRUE(testing::activateAndWait(form));
    form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    ASSERT_TRUE(playOnToTheEnd(form, window));
    EXPECT_EQ(picture(window.paper()), picture(*r.work.x.doc)) << "the replay";
    EXPECT_TRUE(form.toolWindow()->layerPanel()->blendMode()->isEnabled()) << "the panel after the replay";
    for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  }
}

// The replay's window minimised while it replays (between steps, and
// inside the long filter where the user is let in) and restored: while it
// is down the user's own document is in front and the replay waits; brought
// up again it goes on, and its picture is the recording's. The user's own
// document is left as it was.
TEST_F(ReplayPanels, TheReplaysWindowMinimisedWaitsAndRestoredGoesOn) {
  RecordedLayers r;
  const ScopedMessageService questions{messages};
  for (const bool inside : {false, true}) {
    SCOPED_TRACE(inside ? "inside a replayed filter" : "between steps");
    TMainForm form;
    TDrawWindowWidget* own = showWithOwnDocument(form);
    ASSERT_NE(own, nullptr);
    const std::string ownBefore = picture(own->window().paper());
    TDrawWindowWidget* w = replayUpToTheBlur(form, r);
    ASSERT_NE(w, nullptr);
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(frame, nullptr);
    auto minimise = [&] {
      frame->showMinimized();
      form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(own->parentWidget()));
    };
    if (inside) {
      ASSERT_TRUE(insideTheNextStep(form, w->window(), minimise)) << "the user was let in inside the blur";
      EXPECT_EQ(w->window().replayedEvents(), 5u) << "the blur ran whole";
    } else {
      minimise();
    }
    ASSERT_EQ(form.activeDrawWindow(), own);
    const uint32_t held = w->window().replayedEvents();
    for (int i = 0; i < 20; ++i) emit form.ticked();
    EXPECT_EQ(w->window().replayedEvents(), held) << "the replay went on behind";
    frame->showNormal();
    form.documentArea()->setActiveSubWindow(frame);
    ASSERT_EQ(form.activeDrawWindow(), w);
    ASSERT_TRUE(playOnToTheEnd(form, w->window()));
    EXPECT_EQ(picture(w->window().paper()), picture(*r.work.x.doc)) << "the replay";
    EXPECT_EQ(picture(own->window().paper()), ownBefore) << "the user's own document";
    for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  }
}

// The replayed recording itself opened again while it replays, dropped on
// the main window or chosen with File > Open, between steps and inside the
// long filter where the user is let in, with the replayed document marked
// modified (a replayed fill or transform marks it): the window that replays
// it comes to the front and goes on with its replay, without a question; it
// is neither closed under its replay (inside its step the program crashed)
// nor replayed again from the start.
TEST_F(ReplayPanels, TheRecordingOpenedAgainWhileItReplaysBringsItsWindowUp) {
  RecordedLayers r;
  const ScopedMessageService questions{messages};
  const QString path = QString::fromStdString(r.path());
  auto drop = [&path](TMainForm& form) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent e(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &e);
  };
  auto fileOpen = [&path](TMainForm& form) {
    (void)setFileDialogRunner([&path](SFileDialogRequest& request) {
      request.fileName = path.toStdString();
      return true;
    });
    testing::runCommand(form, "ActFileOpen");
    (void)setFileDialogRunner(nullptr);
  };
  const struct {
    const char* what;
    std::function<void(TMainForm&)> open;
  } roads[] = {{"dropped", drop}, {"File > Open", fileOpen}};
  for (const auto& road : roads)
    for (const bool inside : {false, true}) {
      SCOPED_TRACE(traced(road.what, inside));
      TMainForm form;
      TDrawWindowWidget* own = showWithOwnDocument(form);
      ASSERT_NE(own, nullptr);
      TDrawWindowWidget* w = replayUpToTheBlur(form, r);
      ASSERT_NE(w, nullptr);
      const QPointer<TDrawWindowWidget> replay(w);
      (void)w->window().exchangeModified(true);
      messages.clear();
      messages.queueAnswer(kMrYes);  // to a question whether to read the file again
      const int windows = int(form.drawWindows().size());
      if (inside) {
        ASSERT_TRUE(insideTheNextStep(form, w->window(), [&] { road.open(form); }))
            << "the user was let in inside the blur";
      } else {
        road.open(form);
      }
      ASSERT_FALSE(replay.isNull()) << "the replaying window was closed";
      EXPECT_TRUE(messages.shown().empty()) << messages.shown().front().text;
      EXPECT_EQ(int(form.drawWindows().size()), windows);
      EXPECT_EQ(form.activeDrawWindow(), w);
      ASSERT_TRUE(w->window().isReplaying());
      ASSERT_TRUE(playOnToTheEnd(form, w->window()));
      EXPECT_EQ(picture(w->window().paper()), picture(*r.work.x.doc)) << "the replay";
      for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
    }
}

// Work carried through on the user's own document while a replay stands
// between its steps (the user brings the document up) or inside its long
// filter (the user is let in): text written with the text window and OK,
// and the document saved with Ctrl+S and with File > Save As. The text goes
// to that document and its recording alone, as on a twin written with no
// replay beside it; a save writes the document whole and leaves it saved;
// the replayed document meanwhile changes in nothing, and brought up again
// the replay reaches the recording's picture.
TEST_F(ReplayPanels, WorkCarriedThroughOnAnotherDocumentLeavesTheReplayAndGoesThereAlone) {
  RecordedLayers r;
  const ScopedMessageService questions{messages};
  auto bringUp = [](TMainForm& form, TDrawWindowWidget& d) {
    form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(d.parentWidget()));
    ASSERT_EQ(form.activeDrawWindow(), &d);
  };
  // The text tool clicked on d, "Pg" typed and OK.
  auto writeText = [](TMainForm& form, TDrawWindowWidget& d) {
    TToolForm& t = *form.toolWindow();
    t.model().setToolMode(ToolMode::TextDraw);
    QTest::mouseClick(t.toolButton(11), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(t.model().toolMode(), ToolMode::TextDraw);
    bool written = false;
    QTimer::singleShot(0, &form, [&written] {
      TTextToolWindow* text = runningTextWindow();
      ASSERT_NE(text, nullptr);
      text->textEdit()->setPlainText(QStringLiteral("Pg"));
      text->accept();
      written = true;
    });
    const TPointF at = d.window().imageToClient({20.0f, 16.0f});
    QTest::mouseClick(d.viewport(), Qt::LeftButton, {}, QPoint(int(at.X), int(at.Y)));
    ASSERT_TRUE(written) << "the text window opened";
  };
  struct SWork {
    const char* what;
    std::function<void(ReplayPanels&, TMainForm&, TDrawWindowWidget&, const std::string&)> work;
    bool saves;
  };
  const SWork works[] = {
      {"text written", [&](ReplayPanels&, TMainForm& form, TDrawWindowWidget& d, const std::string&) { writeText(form, d); },
       false},
      {"Ctrl+S",
       [](ReplayPanels&, TMainForm& form, TDrawWindowWidget& d, const std::string&) {
         ASSERT_TRUE(testing::activateAndWait(form));
         d.viewport()->setFocus();
         ASSERT_NE(QApplication::focusWidget(), nullptr);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
       },
       true},
      {"File > Save As",
       [](ReplayPanels&, TMainForm& form, TDrawWindowWidget&, const std::string& path) {
         (void)setFileDialogRunner([path](SFileDialogRequest& request) {
           request.fileName = path;
           return true;
         });
         testing::runCommand(form, "ActFileSaveAs");
         (void)setFileDialogRunner(nullptr);
       },
       true},
  };
  for (const SWork& work : works)
    for (const bool inside : {false, true}) {
      SCOPED_TRACE(traced(work.what, inside));
      TMainForm form;
      TDrawWindowWidget* own = showWithOwnDocument(form, 120, 80);
      TDrawWindowWidget* twin = form.newDrawWindow(QStringLiteral("twin"), 120, 80, 72);
      ASSERT_NE(own, nullptr);
      ASSERT_NE(twin, nullptr);
      // Each has a stroke of the user's own, and a file for Ctrl+S.
      const std::string file = r.dir.file(inside ? "own-inside.kci" : "own-between.kci");
      for (TDrawWindowWidget* d : {own, twin}) {
        ASSERT_TRUE(CLayerOps(d->window().paper()).setLayerOpacity(0, 200, true));
        d->window().setModified(true);
        if (d == own) {
          (void)setFileDialogRunner([file](SFileDialogRequest& request) {
            request.fileName = file;
            return true;
          });
          ASSERT_TRUE(form.saveDrawWindowAs(*own));
          (void)setFileDialogRunner(nullptr);
        }
        ASSERT_TRUE(CLayerOps(d->window().paper()).setLayerOpacity(0, 150, true));
        d->window().setModified(true);
      }
      if (!work.saves) {
        bringUp(form, *twin);
        work.work(*this, form, *twin, file);
      }
      TDrawWindowWidget* w = replayUpToTheBlur(form, r);
      ASSERT_NE(w, nullptr) << "the blur is next";
      TDrawWindow& window = w->window();
      messages.clear();
      bool done = false;
      auto carry = [&] {
        const SReplayedState before = stateOf(window);
        bringUp(form, *own);
        work.work(*this, form, *own, file);
        EXPECT_EQ(stateOf(window), before) << "the replayed document";
        done = true;
      };
      if (inside) {
        ASSERT_TRUE(insideTheNextStep(form, window, carry));
      } else {
        carry();
      }
      ASSERT_TRUE(done);
      if (work.saves) {
        EXPECT_FALSE(own->isModified()) << "saved";
        // Read back beside the twin saved with no replay.
        const std::string twinFile = r.dir.file("twin.kci");
        (void)setFileDialogRunner([twinFile](SFileDialogRequest& request) {
          request.fileName = twinFile;
          return true;
        });
        ASSERT_TRUE(form.saveDrawWindowAs(*twin));
        (void)setFileDialogRunner(nullptr);
        TMainForm other;
        TDrawWindowWidget* read = other.openFile(QString::fromStdString(file));
        TDrawWindowWidget* readTwin = other.openFile(QString::fromStdString(twinFile));
        ASSERT_NE(read, nullptr);
        ASSERT_NE(readTwin, nullptr);
        EXPECT_EQ(picture(read->window().paper()), picture(own->window().paper())) << "the saved file";
        EXPECT_EQ(int(read->window().paper().getLayer(0)->opacity), 150);
        EXPECT_EQ(stateOf(read->window()).events, stateOf(readTwin->window()).events) << "the saved recording";
        for (TDrawWindowWidget* x : other.drawWindows()) x->window().exchangeModified(false);
      } else {
        EXPECT_EQ(picture(own->window().paper()), picture(twin->window().paper())) << "the text";
        EXPECT_EQ(stateOf(own->window()).events, stateOf(twin->window()).events) << "the text's event";
        EXPECT_NE(picture(own->window().paper()), picture(*r.work.x.doc));
      }
      // The user comes back to the replay.
      bringUp(form, *w);
      ASSERT_TRUE(window.isReplaying());
      ASSERT_TRUE(playOnToTheEnd(form, window));
      EXPECT_EQ(picture(window.paper()), picture(*r.work.x.doc)) << "the replay";
      for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
    }
}

// The main window's ways to another document used while a replay stands
// between its steps or inside its long filter: the Window menu's document
// list (the user's document chosen, then the replay again), a double click
// on the empty main window area (File > Open, a picture chosen) and a
// second start's command line naming a picture. The picture opens whole in
// a window of its own, the replayed document changes in nothing meanwhile,
// the replay waits while another document is in front, and brought up
// again it reaches the recording's picture.
TEST_F(ReplayPanels, TheMainWindowsWaysToAnotherDocumentLeaveTheReplayWhole) {
  RecordedLayers r;
  const ScopedMessageService questions{messages};
  const std::string picturePath = r.dir.file("other.kci");
  ReplayFixture other(24, 16);
  other.paint(ReplayFixture::line(3, 2, 20, 12, 12));
  ASSERT_TRUE(writeNativeFile(picturePath, *other.x.doc, kNativeLayers | kNativeEvents));
  const std::vector<uint32_t> otherPicture = testing::composedPicture(*other.x.doc);
  // The window showing the picture, or null.
  auto showing = [&picturePath](TMainForm& form) -> TDrawWindowWidget* {
    for (TDrawWindowWidget* d : form.drawWindows())
      if (std::filesystem::path(d->window().fileName()) == std::filesystem::path(picturePath)) return d;
    return nullptr;
  };
  // The entry of the Window menu's document list naming `title`, chosen.
  auto chooseFromList = [](TMainForm& form, const QString& title) {
    QMenu* list = form.actions().documentListMenu();
    ASSERT_NE(list, nullptr);
    emit list->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* a : list->actions())
      if (a->text().endsWith(title)) entry = a;
    ASSERT_NE(entry, nullptr) << title.toStdString();
    entry->trigger();
  };
  struct SRoad {
    const char* what;
    std::function<void(TMainForm&, TDrawWindowWidget& replay)> go;
    bool opens;
  };
  const SRoad roads[] = {
      {"the Window menu's document list",
       [&](TMainForm& form, TDrawWindowWidget&) { chooseFromList(form, QStringLiteral("own")); }, false},
      {"a double click on the empty main window area",
       [&](TMainForm& form, TDrawWindowWidget&) {
         (void)setFileDialogRunner([&](SFileDialogRequest& request) {
           request.fileName = picturePath;
           return true;
         });
         // The double click itself, as the area receives it after its press
         // and release.
         QWidget* area = form.documentArea()->viewport();
         const QPointF at(area->width() - 4, area->height() - 4);
         QMouseEvent twice(QEvent::MouseButtonDblClick, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
         QApplication::sendEvent(area, &twice);
         (void)setFileDialogRunner(nullptr);
       },
       true},
      {"a second start's command line",
       [&](TMainForm& form, TDrawWindowWidget&) {
         form.handOverFile(QString::fromStdString(picturePath));
         ASSERT_TRUE(testing::eventually([&] { return showing(form) != nullptr; }));
       },
       true},
  };
  for (const SRoad& road : roads)
    for (const bool inside : {false, true}) {
      SCOPED_TRACE(traced(road.what, inside));
      TMainForm form;
      TDrawWindowWidget* own = showWithOwnDocument(form);
      ASSERT_NE(own, nullptr);
      TDrawWindowWidget* w = replayUpToTheBlur(form, r);
      ASSERT_NE(w, nullptr) << "the blur is next";
      TDrawWindow& window = w->window();
      // Idle time steps nothing between the steps the test asks for.
      appProfile().eventWait = 1000000;
      bool gone = false;
      auto go = [&] {
        const SReplayedState before = stateOf(window);
        road.go(form, *w);
        EXPECT_EQ(stateOf(window), before) << "the replayed document";
        EXPECT_NE(form.activeDrawWindow(), w);
        gone = true;
      };
      if (inside) {
        appProfile().eventWait = 0;
        ASSERT_TRUE(insideTheNextStep(form, window, go));
        appProfile().eventWait = 1000000;
      } else {
        go();
      }
      ASSERT_TRUE(gone);
      if (road.opens) {
        TDrawWindowWidget* opened = showing(form);
        ASSERT_NE(opened, nullptr);
        EXPECT_FALSE(opened->window().isReplaying());
        EXPECT_EQ(testing::composedPicture(opened->window().paper()), otherPicture) << "the picture opened";
      }
      const uint32_t held = window.replayedEvents();
      appProfile().eventWait = 0;
      for (int i = 0; i < 10; ++i) emit form.ticked();
      EXPECT_EQ(window.replayedEvents(), held) << "the replay went on behind";
      chooseFromList(form, QString::fromStdString(window.paper().name()));
      ASSERT_EQ(form.activeDrawWindow(), w);
      ASSERT_TRUE(playOnToTheEnd(form, window));
      EXPECT_EQ(picture(window.paper()), picture(*r.work.x.doc)) << "the replay";
      for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
    }
}

// A text replayed while the user writes text with the text window on a
// document of their own, between the replay's steps: the replay writes its
// text in the font and size it recorded, whatever the window was set to
// meanwhile, and the window's settings (those the user chose last, kept in
// the profile) are not changed by the replayed text.
TEST_F(ReplayPanels, AReplayedTextAndTheTextWindowKeepEachTheirOwnSettings) {
  testing::TempFolder dir;
  TMainForm form;
  form.resize(1200, 800);
  form.show();
  form.timer().stop();
  // The text window on d at (10, 8): `text` typed at `size` points, OK.
  auto writeText = [&form](TDrawWindowWidget& d, const QString& text, int size) {
    form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(d.parentWidget()));
    bool written = false;
    QTimer::singleShot(0, &form, [&] {
      TTextToolWindow* window = runningTextWindow();
      ASSERT_NE(window, nullptr);
      window->sizeBox()->setValue(size);
      window->textEdit()->setPlainText(text);
      window->accept();
      written = true;
    });
    const TPointF at = d.window().imageToClient({10.0f, 8.0f});
    QTest::mouseClick(d.viewport(), Qt::LeftButton, {}, QPoint(int(at.X), int(at.Y)));
    ASSERT_TRUE(written) << "the text window opened";
  };
  // The recording: a stroke, then a text at 24 points.
  TDrawWindowWidget* work = form.newDrawWindow(QStringLiteral("work"), 160, 80, 72);
  ASSERT_NE(work, nullptr);
  TToolForm& tools = *form.toolWindow();
  tools.model().setToolMode(ToolMode::TextDraw);
  QTest::mouseClick(tools.toolButton(11), Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_EQ(tools.model().toolMode(), ToolMode::TextDraw);
  ASSERT_TRUE(CLayerOps(work->window().paper()).setLayerOpacity(0, 250, true));
  writeText(*work, QStringLiteral("Pg"), 24);
  const std::vector<uint32_t> written = testing::composedPicture(work->window().paper());
  ASSERT_NE(std::adjacent_find(written.begin(), written.end(), std::not_equal_to<>()), written.end()) << "no text";
  const std::string recording = dir.file("text.ke4");
  work->eventFileDialog = [recording](TDrawWindowWidget&, const std::string&) { return recording; };
  testing::runCommand(form, "ActEventSaveAs");
  ASSERT_TRUE(std::filesystem::exists(recording));
  TDrawWindowWidget* own = form.newDrawWindow(QStringLiteral("own"), 160, 80, 72);
  ASSERT_NE(own, nullptr);
  TDrawWindowWidget* w = testing::replayByHandUpTo(form, recording, 1);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->window().isReplaying());
  // Between the steps, before the text: the user writes at 9 points.
  writeText(*own, QStringLiteral("Zz"), 9);
  const STextToolSettings chosen = form.canvas().textSettings->load();
  ASSERT_EQ(chosen.size, 9);
  form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
  for (int i = 0; i < 1000 && w->window().isReplaying(); ++i) emit form.ticked();
  ASSERT_FALSE(w->window().isReplaying());
  EXPECT_EQ(testing::composedPicture(w->window().paper()), written) << "the replayed text";
  EXPECT_EQ(form.canvas().textSettings->load(), chosen) << "the text window's settings";
  testing::deliverPosted();
  for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
}

// The text tool chosen before a replay: a click on the replayed canvas at
// the replay's last event (the replay not yet ended) opens no text window
// and changes nothing; once the replay has ended the text tool is the
// user's again and the document too: the text window opens, OK writes the
// text there, and the recording saved then replays to the picture with the
// text.
TEST_F(ReplayPanels, TheTextToolOnTheReplayedCanvasWaitsForTheReplaysEnd) {
  RecordedLayers r;
  const ScopedMessageService questions{messages};
  TMainForm form;
  form.resize(1200, 800);
  form.show();
  // The replay's events, counted by a replay to the end.
  uint32_t all = 0;
  {
    TDrawWindowWidget* counted = testing::replayByHandUpTo(form, r.path(), 100000);
    ASSERT_NE(counted, nullptr);
    for (int i = 0; i < 100000 && counted->window().isReplaying(); ++i) emit form.ticked();
    all = counted->window().replayedEvents();
    counted->window().exchangeModified(false);
    delete counted->parentWidget();
  }
  // The text tool chosen on a document of the user's (a replay in front
  // takes no tool it refuses), then the replay opened.
  TDrawWindowWidget* own = form.newDrawWindow(QStringLiteral("own"), 64, 48, 72);
  ASSERT_NE(own, nullptr);
  TToolForm& tools = *form.toolWindow();
  QTest::mouseClick(tools.toolButton(11), Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_EQ(tools.model().toolMode(), ToolMode::TextDraw);
  TDrawWindowWidget* w = testing::replayByHandUpTo(form, r.path(), 0);
  ASSERT_NE(w, nullptr);
  TDrawWindow& window = w->window();
  for (int i = 0; i < 100000 && window.replayedEvents() < all; ++i) emit form.ticked();
  ASSERT_EQ(window.replayedEvents(), all);
  ASSERT_TRUE(window.isReplaying()) << "the end is the next step";
  const QPoint at = [&window] {
    const TPointF c = window.imageToClient({10.0f, 1000.0f});
    return QPoint(int(c.X), int(c.Y));
  }();
  int opened = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&opened] {
    TTextToolWindow* text = runningTextWindow();
    if (text == nullptr) return;
    ++opened;
    text->textEdit()->setPlainText(QStringLiteral("Pg"));
    text->accept();
  });
  answer.start(1);
  const SReplayedState before = stateOf(window);
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(opened, 0) << "the text window opened on the replay";
  EXPECT_EQ(stateOf(window), before);
  emit form.ticked();
  ASSERT_FALSE(window.isReplaying());
  EXPECT_EQ(picture(window.paper()), picture(*r.work.x.doc)) << "the replay";
  // Ended: the user's.
  testing::deliverPosted();
  ASSERT_EQ(tools.model().toolMode(), ToolMode::TextDraw) << "the user's tool back";
  const uint32_t events = stateOf(window).events;
  QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(opened, 1) << "the text window after the end";
  EXPECT_EQ(stateOf(window).events, events + 1) << "the text recorded";
  EXPECT_NE(picture(window.paper()), picture(*r.work.x.doc)) << "no text";
  const std::string saved = r.dir.file("with-text.ke4");
  w->eventFileDialog = [saved](TDrawWindowWidget&, const std::string&) { return saved; };
  testing::runCommand(form, "ActEventSaveAs");
  TDrawWindowWidget* again = testing::replayByHandUpTo(form, saved, 100000);
  ASSERT_NE(again, nullptr);
  for (int i = 0; i < 100000 && again->window().isReplaying(); ++i) emit form.ticked();
  EXPECT_EQ(testing::composedPicture(again->window().paper()), testing::composedPicture(window.paper()))
      << "the recording with the text";
  testing::deliverPosted();
  for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
}

}  // namespace
}  // namespace pg::test
