// The text tool's window (offscreen): OK puts the text's pixels into the
// layer in one recorded step, Escape leaves the layer as it was, and the
// settings come back when the window opens again. A long text is placed
// like a short one.
#include "widget_fixture.h"
// (the fixture stays first: it orders the recorder's headers before Qt's)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QSpinBox>

#include "canvas/qt/text_tool_window.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "io/thumbnail_document.h"
#include "platform/message_service.h"
#include "record/event_file.h"
#include "record/packet_catalogue.h"
#include "record/packet_walker.h"
#include "replay/replay_fixture.h"
#include "replay/replay_session.h"
#include "test_support/temp_folder.h"
#include "test_support/small_layer.h"

namespace pg {
namespace {

// IPA Gothic as the face list names it (its Japanese family name).
int ipaGothic(const QComboBox& faces) {
  const int jp = faces.findText(QString::fromUtf8("IPAゴシック"));
  return jp >= 0 ? jp : faces.findText("IPAGothic");
}

// The document's own store replayed into a fresh document gives the picture
// the work left.
void expectReplaysFromTheStore(const CEventMngr& store, const std::string& work) {
  test::RecordedDoc y(nullptr);
  y.window.replaying = true;
  {
    CReplaySession session(*y.doc, *y.flow);
    ASSERT_EQ(session.openStore(store), ReplayStart::Started);
    EXPECT_EQ(session.step(100000), ReplayStep::End);
  }
  EXPECT_EQ(test::picture(*y.doc), work) << "replayed from the store";
}


TEST(TextToolWindow, OkPutsTheTextIntoTheLayerAndEscapeLeavesItAlone) {
  WidgetFixture f;
  CMemoryTextSettings store;
  const std::vector<uint32_t> blank = f.layerPixels();
  {
    TTextToolWindow dialog(f.widget->window(), store, {60, 120}, false);
    dialog.show();
    const int ipa = ipaGothic(*dialog.faceBox());
    ASSERT_GE(ipa, 0);
    dialog.faceBox()->setCurrentIndex(ipa);
    dialog.sizeBox()->setValue(40);
    dialog.textEdit()->setPlainText(QString::fromUtf8("文字 Text"));
    // The preview shows over the view, the layer is untouched.
    EXPECT_TRUE(f.widget->window().toolState().textPreview.shown());
    EXPECT_EQ(f.layerPixels(), blank);
    QTest::keyClick(dialog.textEdit(), Qt::Key_Escape);
    EXPECT_FALSE(f.widget->window().toolState().textPreview.shown());
  }
  EXPECT_EQ(f.layerPixels(), blank);
  EXPECT_EQ(store.load().text, "文字 Text");
  EXPECT_EQ(store.load().size, 40);

  const uint32_t before = f.store().committedCount();
  {
    // The window opens with the last settings.
    TTextToolWindow dialog(f.widget->window(), store, {60, 120}, false);
    EXPECT_EQ(dialog.textEdit()->toPlainText(), QString::fromUtf8("文字 Text"));
    EXPECT_EQ(dialog.faceBox()->currentIndex(), ipaGothic(*dialog.faceBox()));
    dialog.accept();
  }
  EXPECT_EQ(f.store().committedCount(), before + 1);
  int dark = 0;
  for (int y = 80; y < 130; ++y)
    for (int x = 60; x < 260; ++x) dark += (f.pixel(x, y) & 0xFF) < 128;
  EXPECT_GT(dark, 100);
  ASSERT_TRUE(f.widget->undo());
  EXPECT_EQ(f.layerPixels(), blank);
}

// Nothing kept yet: the face is the desktop's default one, not the first of
// the list, and the size that font's.
TEST(TextToolWindow, AFirstOpeningStartsWithTheDefaultFace) {
  WidgetFixture f;
  CMemoryTextSettings store;
  TTextToolWindow dialog(f.widget->window(), store, {60, 120}, false);
  const QString desktop = QFontInfo(dialog.font()).family();
  ASSERT_GE(dialog.faceBox()->findText(desktop), 0) << desktop.toStdString();
  EXPECT_EQ(dialog.faceBox()->currentText(), desktop);
  EXPECT_EQ(dialog.sizeBox()->value(), QFontInfo(dialog.font()).pointSize());
}

// With its box checked the text shows in the face, size and style chosen;
// without, in the window's own font.
TEST(TextToolWindow, TheTextShowsInTheChosenFontWhenAsked) {
  WidgetFixture f;
  CMemoryTextSettings store;
  TTextToolWindow dialog(f.widget->window(), store, {60, 120}, false);
  const int ipa = ipaGothic(*dialog.faceBox());
  ASSERT_GE(ipa, 0);
  dialog.faceBox()->setCurrentIndex(ipa);
  dialog.sizeBox()->setValue(40);
  dialog.useFontBox()->setChecked(true);
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
    if (box->text() == QString::fromUtf8("太字(&B)")) box->setChecked(true);
  const QFont shown = dialog.textEdit()->font();
  EXPECT_EQ(shown.family(), dialog.faceBox()->currentText());
  EXPECT_EQ(shown.pointSize(), 40);
  EXPECT_TRUE(shown.bold());
  dialog.useFontBox()->setChecked(false);
  EXPECT_EQ(dialog.textEdit()->font(), dialog.font());
}

TEST(TextToolWindow, VerticalWritingFollowsTheFace) {
  WidgetFixture f;
  CMemoryTextSettings store;
  TTextToolWindow dialog(f.widget->window(), store, {60, 120}, false);
  const int ipa = ipaGothic(*dialog.faceBox());
  ASSERT_GE(ipa, 0);
  dialog.faceBox()->setCurrentIndex(ipa);
  // Its Latin set has no vertical forms; its Japanese set has.
  const int ansi = dialog.charSetBox()->findData(static_cast<int>(kAnsiCharSet));
  if (ansi >= 0) {
    dialog.charSetBox()->setCurrentIndex(ansi);
    EXPECT_FALSE(dialog.verticalBox()->isEnabled());
  }
  const int jis = dialog.charSetBox()->findData(static_cast<int>(kShiftJisCharSet));
  ASSERT_GE(jis, 0);
  dialog.charSetBox()->setCurrentIndex(jis);
  EXPECT_TRUE(dialog.verticalBox()->isEnabled());
  dialog.verticalBox()->setChecked(true);
  EXPECT_EQ(dialog.faceBox()->currentIndex(), ipaGothic(*dialog.faceBox()));
  EXPECT_TRUE(dialog.settings().vertical);
  // A face without a vertical form cannot write vertically.
  dialog.verticalBox()->setChecked(false);
  for (int i = 0; i < dialog.faceBox()->count(); ++i) {
    if (dialog.faceBox()->itemText(i).startsWith("DejaVu")) {
      dialog.faceBox()->setCurrentIndex(i);
      EXPECT_FALSE(dialog.verticalBox()->isEnabled());
      EXPECT_FALSE(dialog.verticalBox()->isChecked());
      break;
    }
  }
}


// The window's least size is 384 x 256 with the text 100 pixels high, and
// it never shrinks below what its rows need: opened at a size kept from a
// smaller screen, or made as small as it goes, every field, box and button
// keeps at least the size it needs to show itself whole.
TEST(TextToolWindow, MadeAsSmallAsItGoesEveryControlStaysWhole) {
  struct SCase {
    const char* name;
    QSize kept;    // the size the settings bring (0: none)
    QSize asked;   // then asked for by the user (0: none)
  };
  const SCase cases[] = {{"kept from before", {200, 150}, {}}, {"made small", {}, {1, 1}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    WidgetFixture f;
    CMemoryTextSettings store;
    STextToolSettings s;
    s.width = c.kept.width();
    s.height = c.kept.height();
    store.save(s);
    TTextToolWindow dialog(f.widget->window(), store, {60, 120}, false);
    dialog.show();
    if (!c.asked.isEmpty()) dialog.resize(c.asked);
    QApplication::processEvents();
    EXPECT_GE(dialog.width(), 384);
    EXPECT_GE(dialog.height(), 256);
    EXPECT_GE(dialog.textEdit()->height(), 100);
    std::vector<QWidget*> controls;
    for (QWidget* w : dialog.findChildren<QWidget*>())
      if (qobject_cast<QComboBox*>(w) || qobject_cast<QSpinBox*>(w) || qobject_cast<QAbstractButton*>(w) ||
          qobject_cast<QLabel*>(w))
        controls.push_back(w);
    ASSERT_GE(controls.size(), 14u);
    for (QWidget* w : controls) {
      if (!w->isVisible()) continue;
      const QSize need = w->minimumSizeHint();
      EXPECT_GE(w->height(), need.height()) << w->metaObject()->className() << " " << w->objectName().toStdString();
      EXPECT_GE(w->width(), need.width()) << w->metaObject()->className();
    }
  }
}

// A layer smaller than the picture (its image 100 x 50 at (250, 120), as a
// file may bring it): the text clicked beside it shows no preview, and
// Return in a field is refused with a warning that says why, the window
// staying open with its text; a click on the layer moves the text there,
// where the preview shows it and Return places it in one recorded step.
TEST(TextToolWindow, TextBesideALayerSmallerThanThePictureStaysToBeMovedOntoIt) {
  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  WidgetFixture f;
  TPaper& doc = f.doc();
  testing::giveLayerASmallImage(*doc.currentLayer(), 100, 50, 250, 120);
  ASSERT_TRUE(doc.loadFlowImage(f.widget->window().flow(), doc.currentLayerIndex(), true));
  const std::vector<uint32_t> blank = f.layerPixels();
  const uint32_t events = f.store().committedCount();
  CMemoryTextSettings store;
  TTextToolWindow dialog(f.widget->window(), store, {20, 60}, false);
  const int ipa = ipaGothic(*dialog.faceBox());
  ASSERT_GE(ipa, 0);
  dialog.faceBox()->setCurrentIndex(ipa);
  dialog.sizeBox()->setValue(30);
  dialog.textEdit()->setPlainText(QString::fromUtf8("文字"));
  const STextPreview& preview = f.widget->window().toolState().textPreview;
  bool refusedOpen = false, shownOnLayer = false;
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_FALSE(preview.shown());
    dialog.sizeBox()->setFocus();
    QTest::keyClick(dialog.sizeBox(), Qt::Key_Return);
    refusedOpen = dialog.isVisible();
    EXPECT_EQ(dialog.textEdit()->toPlainText(), QString::fromUtf8("文字"));
    EXPECT_EQ(f.store().committedCount(), events);
    QTest::mouseClick(f.view(), Qt::LeftButton, {}, f.at(260, 160));
    EXPECT_EQ(dialog.canvasPoint(), (TPoint{260, 160}));
    shownOnLayer = preview.shown();
    QTest::keyClick(dialog.sizeBox(), Qt::Key_Return);
    if (dialog.isVisible()) dialog.reject();  // a failure ends the loop too
  });
  EXPECT_EQ(dialog.runLoop(), QDialog::Accepted);
  EXPECT_TRUE(refusedOpen) << "the refusal closed the window";
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].text,
            "文字がレイヤーの画像の外にあります。レイヤーの上をクリックすると文字がそこへ移ります。");
  EXPECT_TRUE(shownOnLayer);
  EXPECT_EQ(f.store().committedCount(), events + 1);
  int dark = 0;
  for (int y = 120; y < 170; ++y)
    for (int x = 250; x < 350; ++x) dark += (f.pixel(x, y) & 0xFF) < 128;
  EXPECT_GT(dark, 50);
  const std::vector<uint32_t> placed = f.layerPixels();
  ASSERT_TRUE(f.widget->undo());
  EXPECT_EQ(f.layerPixels(), blank);
  ASSERT_TRUE(f.widget->redo());
  EXPECT_EQ(f.layerPixels(), placed);
}

// The text-select tool's OK combines with the selection by the keys held as
// it is clicked, as the other selection tools do at their press: Shift adds
// the second text to the first, without a key it replaces it. The
// recording carries the mode and replays to the same selection.
TEST(TextToolWindow, TheKeysHeldAtOkCombineTheTextWithTheSelection) {
  for (const bool shift : {true, false}) {
    SCOPED_TRACE(shift ? "Shift" : "no key");
    WidgetFixture f;
    f.shared.prefs.shortcutMode = 0;
    CMemoryTextSettings store;
    auto selectText = [&](TPoint at, Qt::KeyboardModifiers keys) {
      TTextToolWindow dialog(f.widget->window(), store, at, true);
      dialog.show();
      const int ipa = ipaGothic(*dialog.faceBox());
      ASSERT_GE(ipa, 0);
      dialog.faceBox()->setCurrentIndex(ipa);
      dialog.sizeBox()->setValue(30);
      dialog.textEdit()->setPlainText(QString::fromUtf8("文字"));
      QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton, keys);
      EXPECT_FALSE(dialog.isVisible());
    };
    auto selected = [&f](int x0, int x1) {
      const CMaskData* m = f.doc().masks()->currentMask();
      int n = 0;
      for (int y = 40; y < 110; ++y)
        for (int x = x0; x < x1; ++x) n += m != nullptr && m->valueAtPaper(x, y) > 128;
      return n;
    };
    selectText({20, 100}, Qt::NoModifier);
    ASSERT_GT(selected(0, 150), 50);
    ASSERT_EQ(selected(200, 400), 0);
    selectText({220, 100}, shift ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_GT(selected(200, 400), 50);
    EXPECT_EQ(selected(0, 150) > 0, shift);
    const std::string work = test::picture(f.doc());
    expectReplaysFromTheStore(f.store(), work);
  }
}

// The region packets (type 13) the store holds from a position on.
int regionPacketsFrom(const CEventMngr& store, uint32_t from) {
  int n = 0;
  EXPECT_TRUE(walkPackets(store.source(), from, store.writePosition(), [&](const SPacketInfo& p) {
                n += p.type == kPktRegionFill;
                return true;
              }).wellFormed());
  return n;
}

// A text whose selection packs past one packet, with a long run of empty
// lines between its first lines and its last: intersected with the whole
// picture selected (Shift and Alt held at OK), the selection is the text's
// own shape, as the same text makes with no selection to combine with;
// nothing of the old selection stays along the empty lines. The recording
// replays to it.
TEST(TextToolWindow, AnIntersectionWithALargeTextKeepsNothingAlongItsEmptyLines) {
  WidgetFixture f(1600, 3400);
  f.shared.prefs.shortcutMode = 0;
  CMemoryTextSettings store;
  QString text;
  uint32_t state = 11;
  const auto line = [&] {
    for (int i = 0; i < 110; ++i) {
      state = state * 1664525u + 1013904223u;
      text += QChar(u'A' + char16_t((state >> 8) % 26u));
    }
    text += QLatin1Char('\n');
  };
  for (int i = 0; i < 60; ++i) line();
  text += QString(200, QLatin1Char('\n'));
  line();
  auto selectText = [&](Qt::KeyboardModifiers keys) {
    TTextToolWindow dialog(f.widget->window(), store, {10, 10}, true);
    dialog.show();
    const int ipa = ipaGothic(*dialog.faceBox());
    ASSERT_GE(ipa, 0);
    dialog.faceBox()->setCurrentIndex(ipa);
    dialog.sizeBox()->setValue(11);
    dialog.textEdit()->setPlainText(text);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton, keys);
    EXPECT_FALSE(dialog.isVisible());
  };
  const auto selection = [&f] {
    std::vector<uint8_t> values;
    const CMaskData* m = f.doc().masks()->currentMask();
    for (int32_t y = 0; y < f.doc().height(); ++y)
      for (int32_t x = 0; x < f.doc().width(); ++x) values.push_back(uint8_t(m->valueAtPaper(x, y)));
    return values;
  };
  selectText(Qt::NoModifier);
  const std::vector<uint8_t> shape = selection();
  ASSERT_TRUE(CMaskOps(f.doc()).maskFillAll(f.widget->window().flow(), 0, true));
  const uint32_t from = f.store().writePosition();
  selectText(Qt::ShiftModifier | Qt::AltModifier);
  ASSERT_GE(regionPacketsFrom(f.store(), from), 2) << "a text one packet holds";
  const std::vector<uint8_t> intersected = selection();
  ASSERT_EQ(intersected.size(), shape.size());
  int64_t kept = 0;
  for (size_t i = 0; i < shape.size(); ++i) kept += intersected[i] != shape[i];
  EXPECT_EQ(kept, 0) << "pixels of the old selection kept";
  expectReplaysFromTheStore(f.store(), test::picture(f.doc()));
}

// Sixty lines at 11 pt over a 1600 x 1000 picture, painted into the layer
// and, at another place, made a selection: each text's coverage packs to
// more than one recorded packet carries, and still OK places it in one
// recorded step; the recording replays to the same layer and selection from
// the document's own store and from a saved event file in another window.
TEST(TextToolWindow, SixtyLinesOnALargePictureArePlacedAndReplayAlike) {
  WidgetFixture f(1600, 1000);
  CMemoryTextSettings settings;
  // Lines of Japanese and Latin text, each different.
  const QString glyphs = QString::fromUtf8("日本語文字画像描線色彩紙面層選択範囲塗りつぶし漢字かなカナ") +
                         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
  QString text;
  uint32_t state = 7;
  for (int line = 1; line <= 60; ++line) {
    for (int i = 0; i < 110; ++i) {
      state = state * 1664525u + 1013904223u;
      text += glyphs[int((state >> 8) % uint32_t(glyphs.size()))];
    }
    text += QLatin1Char('\n');
  }
  struct SPlace {
    TPoint at;
    bool select;
  };
  for (const SPlace& p : {SPlace{{10, 20}, false}, SPlace{{30, 40}, true}}) {
    SCOPED_TRACE(p.select ? "selection" : "painted");
    const std::string before = test::picture(f.doc());
    const uint32_t events = f.store().committedCount();
    const uint32_t from = f.store().writePosition();
    {
      TTextToolWindow dialog(f.widget->window(), settings, p.at, p.select);
      const int ipa = ipaGothic(*dialog.faceBox());
      ASSERT_GE(ipa, 0);
      dialog.faceBox()->setCurrentIndex(ipa);
      dialog.sizeBox()->setValue(11);
      dialog.textEdit()->setPlainText(text);
      dialog.accept();
    }
    EXPECT_EQ(f.store().committedCount(), events + 1);
    EXPECT_GE(regionPacketsFrom(f.store(), from), 2) << "a text one packet holds";
    EXPECT_NE(test::picture(f.doc()), before) << "nothing was placed";
  }
  EXPECT_TRUE(f.doc().hasSelection());
  const std::string work = test::picture(f.doc());

  expectReplaysFromTheStore(f.store(), work);

  pg::testing::TempFolder dir;
  const std::string path = dir.file("text.ke4");
  CPaperEventDocument events(f.doc());
  ASSERT_TRUE(saveEventFile(path, events, false).saved());
  WidgetFixture g(8, 8);
  uint32_t now = 1000;
  ASSERT_TRUE(g.widget->window().openEventFile(path, now));
  for (int guard = 0; guard < 1000 && g.widget->window().isReplaying(); ++guard)
    (void)g.widget->window().replayStep(now += 1);
  EXPECT_FALSE(g.widget->window().isReplaying());
  EXPECT_EQ(test::picture(g.doc()), work) << "replayed from the file in a window";
}

}  // namespace
}  // namespace pg
