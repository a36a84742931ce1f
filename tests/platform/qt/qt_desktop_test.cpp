/*
 * Tests the Qt adapters behind the platform's clipboard, desktop and window-placement calls. Each
 * test installs an adapter through setClipboard or setDesktop and drives it only through the free
 * functions. It compares the result with Qt's own clipboard, cursor or screen state, then
 * reinstalls what was there before so later tests see the original. Placement runs against a fixed
 * one-screen desktop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QKeyEvent>
#include <QWidget>

#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_window_placement.h"
#include "test_support/qt_app.h"

namespace pg {
namespace {

using testing::ensureQtApp;

// A key event as the window system delivers it: the modifiers are the state
// before the event.
void key(QWidget& target, QEvent::Type type, int qtKey, Qt::KeyboardModifiers before = Qt::NoModifier) {
  QKeyEvent event(type, qtKey, before);
  // sendEvent delivers at once, so the next isKeyDown call already sees the event.
  QCoreApplication::sendEvent(&target, &event);
}

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::string readText(std::string_view format) {
  std::string got;
  // A format the clipboard does not hold reads as empty text.
  (void)clipboardReadFormat(format, [&](const uint8_t* p, size_t n) {
    // Only copied out when the format is held, so got stays empty otherwise.
    got.assign(reinterpret_cast<const char*>(p), n);
    return true;
  });
  return got;
}

class QtClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    // setClipboard hands back the clipboard it replaces, and TearDown puts that one back.
    previous_ = setClipboard(&clipboard_);
  }
  void TearDown() override { setClipboard(previous_); }
  CQtClipboard clipboard_;
  IClipboard* previous_ = nullptr;
};

TEST_F(QtClipboard, PrivateFormatsTravelThroughQtsClipboard) {
  const std::string layer = privateClipboardFormat("pgLayerAttr");
  EXPECT_EQ(layer, "application/x-pigmora-pgLayerAttr");
  // A forced empty starts from a clipboard no earlier test has filled.
  ASSERT_TRUE(clipboardEmpty(true));
  ASSERT_TRUE(clipboardSetHandle(layer, bytes("layer record")));
  EXPECT_TRUE(clipboardHasFormat(layer));
  EXPECT_FALSE(clipboardHasFormat(privateClipboardFormat("pgMaskAttr")));
  EXPECT_EQ(readText(layer), "layer record");
  // What other programs see is the same MIME data.
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->data(QString::fromStdString(layer)), QByteArray("layer record"));
  // Format "0" and an empty block do nothing.
  EXPECT_FALSE(clipboardSetHandle("", bytes("x")));
  EXPECT_FALSE(clipboardSetHandle(layer, {}));
  EXPECT_FALSE(clipboardReadFormat("", [](const uint8_t*, size_t) { return true; }));
}

TEST_F(QtClipboard, EmptyWithoutForceKeepsAClipboardWeOwn) {
  const std::string box = privateClipboardFormat("pgClipBox");
  ASSERT_TRUE(clipboardEmpty(true));
  ASSERT_TRUE(clipboardSetHandle(box, bytes("box")));
  // Without force, emptying is refused while the clipboard still holds our data, and that data
  // stays readable.
  EXPECT_FALSE(clipboardEmpty(false));
  EXPECT_EQ(readText(box), "box");
  // Another program takes the clipboard over: now it is emptied.
  QGuiApplication::clipboard()->setText("from elsewhere");
  // Writing through Qt directly takes ownership away from the adapter, so the unforced empty that
  // follows succeeds.
  EXPECT_FALSE(clipboard_.owned());
  EXPECT_TRUE(clipboardEmpty(false));
  EXPECT_FALSE(clipboardHasFormat(box));
  // The other program's text is cleared too, not only our formats.
  EXPECT_FALSE(clipboardHasFormat("text/plain"));
}

TEST_F(QtClipboard, DelayedFormatsRenderOnceOnFirstRequest) {
  const std::string mask = privateClipboardFormat("pgMaskData");
  int renders = 0;
  ASSERT_TRUE(clipboardEmpty(true));
  // The render callback counts its calls. Announcing, adding a second format beside it and asking
  // whether it is held all leave the count at 0; only the read renders.
  ASSERT_TRUE(clipboardAnnounceFormat(mask, [&]() -> std::optional<std::vector<uint8_t>> {
    ++renders;
    return bytes("mask bytes");
  }));
  ASSERT_TRUE(clipboardSetHandle(privateClipboardFormat("pgOptAttr"), bytes("opt")));  // added beside it
  EXPECT_EQ(renders, 0);
  EXPECT_TRUE(clipboardHasFormat(mask));
  EXPECT_EQ(readText(mask), "mask bytes");
  EXPECT_EQ(readText(privateClipboardFormat("pgOptAttr")), "opt");
  EXPECT_EQ(renders, 1);

  const std::string failing = privateClipboardFormat("pgMaskAttr");
  // A renderer that yields no bytes makes the format count as absent, and reading it fails.
  ASSERT_TRUE(clipboardAnnounceFormat(failing, [] { return std::optional<std::vector<uint8_t>>(); }));
  EXPECT_FALSE(clipboardHasFormat(failing));
  EXPECT_FALSE(clipboardReadFormat(failing, [](const uint8_t*, size_t) { return true; }));
}

TEST(QtDesktop, KeysFollowTheApplicationsKeyEvents) {
  ensureQtApp();
  CQtDesktop desktop;
  IDesktop* previous = setDesktop(&desktop);
  QWidget widget;

  EXPECT_FALSE(isKeyDown(kVkSpace));
  key(widget, QEvent::KeyPress, Qt::Key_Space);
  EXPECT_TRUE(isKeyDown(kVkSpace));
  key(widget, QEvent::KeyPress, Qt::Key_Control);
  // A Control press shows both in the modifier state and as a key that is down.
  EXPECT_TRUE(getModifierState() & kModCtrl);
  EXPECT_TRUE(isKeyDown(kVkControl));
  key(widget, QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_FALSE(isKeyDown(kVkSpace));
  // (Releasing a modifier is left out: Qt's modifier state follows only the
  // window system's own events, not events a test sends.)

  key(widget, QEvent::KeyPress, Qt::Key_A);
  EXPECT_TRUE(isKeyDown('A'));
  // After deactivation, keys still held are forgotten, since their releases go to whichever window
  // is active then.
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(qApp, &deactivate);
  EXPECT_FALSE(isKeyDown('A'));  // a release we will never see
  setDesktop(previous);
}

TEST(QtDesktop, CursorsStackOnceAndComeBack) {
  ensureQtApp();
  CQtDesktop desktop;
  IDesktop* previous = setDesktop(&desktop);
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // setWaitCursor returns the id in force before it, kCursorNone while Qt has no override cursor.
  int32_t before = setWaitCursor();
  EXPECT_EQ(before, kCursorNone);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Setting another cursor swaps the single override's shape and returns the one it replaced.
  // Setting back kCursorNone removes the override altogether.
  EXPECT_EQ(setSysCursor(kCursorCross), kCursorWait);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  EXPECT_EQ(setSysCursor(before), kCursorCross);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  setDesktop(previous);
}

TEST(QtDesktop, VirtualScreenIsTheScreensExtent) {
  ensureQtApp();
  CQtDesktop desktop;
  int32_t x = -1, y = -1, w = 0, h = 0;
  ASSERT_TRUE(desktop.virtualScreen(x, y, w, h));
  QRect expected = QGuiApplication::primaryScreen()->virtualGeometry();
  // The reported rectangle is Qt's virtual geometry, the extent of all screens together.
  EXPECT_EQ(QRect(x, y, w, h), expected);
  EXPECT_GT(w, 0);
}

// A desktop of one fixed screen, so that placement does not depend on the
// test machine.
class OneScreen final : public IDesktop {
 public:
  // Placement only asks for the screen; the other answers are fixed.
  uint32_t modifierState() override { return 0; }
  bool isKeyDown(int32_t) override { return false; }
  int32_t setCursor(int32_t id) override { return id; }
  bool virtualScreen(int32_t& x, int32_t& y, int32_t& w, int32_t& h) override {
    // The screen spans x from -100 to 900 and y from 0 to 800.
    x = -100;
    y = 0;
    w = 1000;
    h = 800;
    return true;
  }
};

TEST(QtWindowPlacement, WindowsOffTheScreenComeBackInside) {
  ensureQtApp();
  OneScreen screen;
  IDesktop* previous = setDesktop(&screen);
  QWidget window;
  window.resize(300, 200);
  struct Case {
    int x, y, expectedX, expectedY;
    bool moves;
  };
  // The window is 300 by 200. At (-400, 50) it is pushed right to x = -100. At (950, 700) its
  // right edge 1250 passes 900, so x = 600, and its bottom 900 passes 800, so y = 600. At (600,
  // 600) it touches both edges and stays.
  const Case cases[] = {
      {10, 10, 10, 10, false},     {-400, 50, -100, 50, true}, {950, 700, 600, 600, true},
      {600, 600, 600, 600, false},  // flush with the right and bottom edges
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    window.move(c.x, c.y);
    const QRect frame = window.frameGeometry();
    QPoint pos;
    // Only the shift from the frame's position is compared: pos holds the corrected position, and
    // the result tells whether it differs.
    EXPECT_EQ(keepWindowOnScreen(window, pos), c.moves);
    EXPECT_EQ(pos.x() - frame.x(), c.expectedX - c.x);
    EXPECT_EQ(pos.y() - frame.y(), c.expectedY - c.y);
    // keepControlOnScreen applies the same shift by moving the window itself.
    keepControlOnScreen(window);
    EXPECT_EQ(window.frameGeometry().topLeft(), frame.topLeft() + QPoint(c.expectedX - c.x, c.expectedY - c.y));
  }
  // At 1200 the window is wider than the 1000-wide screen, so it is not moved and pos keeps its x.
  window.resize(1200, 100);  // wider than the screen: left where it is
  window.move(-500, 0);
  QPoint pos;
  EXPECT_FALSE(keepWindowOnScreen(window, pos));
  EXPECT_EQ(pos.x(), window.frameGeometry().x());
  setDesktop(previous);
}

}  // namespace
}  // namespace pg
