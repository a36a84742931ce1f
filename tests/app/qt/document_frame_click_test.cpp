// A click on a document window's close button closes it, whatever the frame
// was told of the pointer before: a pointer that rests where a new frame's
// close button appears reaches the frame as a press with no move before it
// (the toolkit tells of a move only when the pointer's position changed).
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
};

class DocumentFrameClick : public ::testing::TestWithParam<SClickCase> {
 protected:
  void SetUp() override { testing::ensureQtApp(); }
};

void send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  // Straight to the frame, as the toolkit hands over a press at the
  // pointer's unchanged position: no move of its own making comes first.
  QMouseEvent e(type, QPointF(at), QPointF(to->mapTo(to->window(), at)), QPointF(to->mapToGlobal(at)), button, held,
                Qt::NoModifier);
  QApplication::sendEvent(to, &e);
}

TEST_P(DocumentFrameClick, TheCloseButtonClosesTheWindow) {
  TMainForm form;
  form.resize(1000, 700);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  testing::onDialog<TFormNew>([](TFormNew& d) {
    d.widthEdit()->setValue(320);
    d.heightEdit()->setValue(240);
  });
  testing::runCommand(form, "ActFileNew");
  QApplication::processEvents();
  ASSERT_EQ(form.documentArea()->subWindowList().size(), 1);
  QPointer<QMdiSubWindow> frame = form.documentArea()->subWindowList().front();
  const QPoint button = testing::closeButtonOf(frame);
  ASSERT_TRUE(frame->rect().contains(button));

  switch (GetParam().before) {
    case EBefore::Nothing: break;
    case EBefore::MoveOverTheTitle:
      send(frame, QEvent::MouseMove, QPoint(frame->width() / 3, button.y()), Qt::NoButton, Qt::NoButton);
      break;
    case EBefore::MoveOverTheButton: send(frame, QEvent::MouseMove, button, Qt::NoButton, Qt::NoButton); break;
  }
  send(frame, QEvent::MouseButtonPress, button, Qt::LeftButton, Qt::LeftButton);
  send(frame, QEvent::MouseButtonRelease, button, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_TRUE(frame.isNull() || !frame->isVisible()) << "the click on the close button closed nothing";
  EXPECT_TRUE(form.documentArea()->subWindowList().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Before, DocumentFrameClick,
                         ::testing::Values(SClickCase{"NoMove", EBefore::Nothing},
                                           SClickCase{"AMoveOverTheTitle", EBefore::MoveOverTheTitle},
                                           SClickCase{"AMoveOverTheButton", EBefore::MoveOverTheButton}),
                         [](const ::testing::TestParamInfo<SClickCase>& info) { return std::string(info.param.name); });

}  // namespace document_frame_click_test
}  // namespace pg
