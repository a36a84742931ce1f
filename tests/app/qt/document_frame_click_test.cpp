// A click on a document window's close button closes it, whatever the frame
// was told of the pointer before: a pointer that rests where a new frame's
// close button appears reaches the frame as a press with no move before it
// (the toolkit tells of a move only when the pointer's position changed),
// and a click there right after one on another window at the same point
// reaches it as a double click (the toolkit's double-click time is the main
// window's, not the frame's).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/modal_dialog.h"
#include "app/qt/new_document_dialog.h"
#include "test_support/mdi_frame.h"
#include "test_support/qt_app.h"

namespace pg {
namespace document_frame_click_test {

// What the frame saw of the pointer before the press.
enum class EBefore { Nothing, MoveOverTheTitle, MoveOverTheButton };

struct SClickCase {
  const char* name;
  EBefore before;
  // The press comes as the second of a double click whose first press went
  // elsewhere in the main window.
  bool asDoubleClick = false;
};

class DocumentFrameClick : public ::testing::TestWithParam<SClickCase> {
 protected:
  void SetUp() override { testing::ensureQtApp(); }
};

void send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
          unsigned long timestamp = 100000) {
  // Straight to the frame, as the toolkit hands over a press at the
  // pointer's unchanged position: no move of its own making comes first.
  QMouseEvent e(type, QPointF(at), QPointF(to->mapTo(to->window(), at)), QPointF(to->mapToGlobal(at)), button, held,
                Qt::NoModifier);
  e.setTimestamp(timestamp);
  QApplication::sendEvent(to, &e);
}

// A main window with one new 320 x 240 document; its frame.
QPointer<QMdiSubWindow> newDocumentFrame(TMainForm& form) {
  form.resize(1000, 700);
  form.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  testing::onDialog<TFormNew>([](TFormNew& d) {
    d.widthEdit()->setValue(320);
    d.heightEdit()->setValue(240);
  });
  testing::runCommand(form, "ActFileNew");
  QApplication::processEvents();
  EXPECT_EQ(form.documentArea()->subWindowList().size(), 1);
  if (form.documentArea()->subWindowList().isEmpty()) return nullptr;
  return form.documentArea()->subWindowList().front();
}

TEST_P(DocumentFrameClick, TheCloseButtonClosesTheWindow) {
  TMainForm form;
  QPointer<QMdiSubWindow> frame = newDocumentFrame(form);
  ASSERT_FALSE(frame.isNull());
  const QPoint button = testing::closeButtonOf(frame);
  ASSERT_TRUE(frame->rect().contains(button));

  switch (GetParam().before) {
    case EBefore::Nothing: break;
    case EBefore::MoveOverTheTitle:
      send(frame, QEvent::MouseMove, QPoint(frame->width() / 3, button.y()), Qt::NoButton, Qt::NoButton);
      break;
    case EBefore::MoveOverTheButton: send(frame, QEvent::MouseMove, button, Qt::NoButton, Qt::NoButton); break;
  }
  send(frame, GetParam().asDoubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, button,
       Qt::LeftButton, Qt::LeftButton);
  send(frame, QEvent::MouseButtonRelease, button, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_TRUE(frame.isNull() || !frame->isVisible()) << "the click on the close button closed nothing";
  EXPECT_TRUE(form.documentArea()->subWindowList().isEmpty());
}

// A double click of the frame's own (both presses its, within the
// double-click time) on its title stays a double click: the frame takes
// the whole area, as it does for one.
TEST(DocumentFrameDoubleClick, OnTheTitleItStaysADoubleClick) {
  testing::ensureQtApp();
  TMainForm form;
  QPointer<QMdiSubWindow> frame = newDocumentFrame(form);
  ASSERT_FALSE(frame.isNull());
  const QPoint title(frame->width() / 3, testing::closeButtonOf(frame).y());
  send(frame, QEvent::MouseMove, title, Qt::NoButton, Qt::NoButton, 100000);
  send(frame, QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton, 100000);
  send(frame, QEvent::MouseButtonRelease, title, Qt::LeftButton, Qt::NoButton, 100050);
  send(frame, QEvent::MouseButtonDblClick, title, Qt::LeftButton, Qt::LeftButton, 100100);
  send(frame, QEvent::MouseButtonRelease, title, Qt::LeftButton, Qt::NoButton, 100150);
  QApplication::processEvents();
  ASSERT_FALSE(frame.isNull());
  EXPECT_TRUE(frame->isMaximized()) << "the double click on the title was not taken as one";
}

INSTANTIATE_TEST_SUITE_P(Before, DocumentFrameClick,
                         ::testing::Values(SClickCase{"NoMove", EBefore::Nothing},
                                           SClickCase{"AMoveOverTheTitle", EBefore::MoveOverTheTitle},
                                           SClickCase{"AMoveOverTheButton", EBefore::MoveOverTheButton},
                                           SClickCase{"NoMoveAsADoubleClick", EBefore::Nothing, true},
                                           SClickCase{"AMoveOverTheButtonAsADoubleClick",
                                                      EBefore::MoveOverTheButton, true}),
                         [](const ::testing::TestParamInfo<SClickCase>& info) { return std::string(info.param.name); });

}  // namespace document_frame_click_test
}  // namespace pg
