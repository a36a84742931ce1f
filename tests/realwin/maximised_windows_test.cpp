// A window made or opened beside a maximised document window comes up
// maximised where the area is, as its neighbour was: it fills the area (no
// scroll bars, nothing of it under the panels' side), it is the one in front,
// and the neighbour stays maximised behind it, as the user finds it again
// once the new one closes.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "app/qt/new_document_dialog.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace maximised_windows_test {

enum class EMake { NewByKeys, OpenByKeys, PasteAsNewByKeys };

struct SMakeCase {
  const char* name;
  EMake how;
};

class MaximisedWindows : public RealWindow, public ::testing::WithParamInterface<SMakeCase> {
 protected:
  static QMdiSubWindow* frameOf(TDrawWindowWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
  // Why the window does not show maximised over the whole area; empty when
  // it does. Called on the program's thread.
  std::string whyNotFillingTheArea(TDrawWindowWidget* w) {
    return [this, w]() -> std::string {
      QMdiSubWindow* sub = frameOf(w);
      QMdiArea* area = form().documentArea();
      if (sub == nullptr) return "it has no frame";
      if (!sub->isMaximized()) return "it is not maximised";
      const QRect whole(QPoint(0, 0), area->viewport()->size());
      if (sub->geometry() != whole) {
        const QRect g = sub->geometry();
        return "it lies at " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + std::to_string(g.width()) +
               "x" + std::to_string(g.height()) + ", the area is " + std::to_string(whole.width()) + "x" +
               std::to_string(whole.height());
      }
      if (area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible())
        return "the area shows scroll bars";
      return {};
    }();
  }
  void expectFillingTheArea(TDrawWindowWidget* w, const std::string& what) {
    std::string why;
    if (!waitFor([&] { return (why = whyNotFillingTheArea(w)).empty(); }, what)) ADD_FAILURE() << what << ": " << why;
  }
};

TEST_P(MaximisedWindows, TheNewWindowComesUpMaximisedInPlaceAndTheOtherStaysMaximisedBehind) {
  const SMakeCase& c = GetParam();
  const std::string other = makePicture("other.png", 260, 180);
  const std::string firstPath = makePicture("first.png", 420, 320);
  ASSERT_FALSE(other.empty() || firstPath.empty());
  TDrawWindowWidget* first = gui([&] { return form().openFile(QString::fromStdString(firstPath)); });
  ASSERT_NE(first, nullptr);
  // The user maximises the first window (its frame's maximise button).
  gui([first] { frameOf(first)->showMaximized(); });
  expectFillingTheArea(first, "the first window maximised");

  const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
  switch (c.how) {
    case EMake::NewByKeys:
      x.key("ctrl+n");
      ASSERT_NE(waitForDialog<TFormNew>("the new-document dialog"), nullptr);
      x.key("return");
      break;
    case EMake::OpenByKeys:
      x.key("ctrl+o");
      answerFileDialog(other);
      break;
    case EMake::PasteAsNewByKeys:
      x.key("shift+ctrl+c");  // the picture to the clipboard
      x.key("shift+ctrl+v");
      break;
  }
  TDrawWindowWidget* made = waitForNewWindow(before);
  ASSERT_NE(made, nullptr);
  expectInFront(made, "the new window in front");
  expectFillingTheArea(made, "the new window maximised over the area");

  // Closed again, the new window leaves the first one as the user left it.
  gui([made] { made->window().exchangeModified(false); });
  x.key("ctrl+w");
  ASSERT_TRUE(waitFor([this] { return form().drawWindows().size() == 1; }, "the new window closes"));
  expectInFront(first, "the first window in front again");
  expectFillingTheArea(first, "the first window still maximised");
}

INSTANTIATE_TEST_SUITE_P(Commands, MaximisedWindows,
                         ::testing::Values(SMakeCase{"FileNewByKeys", EMake::NewByKeys},
                                           SMakeCase{"FileOpenByKeys", EMake::OpenByKeys},
                                           SMakeCase{"PasteAsNewByKeys", EMake::PasteAsNewByKeys}),
                         [](const ::testing::TestParamInfo<SMakeCase>& info) { return std::string(info.param.name); });

}  // namespace maximised_windows_test
}  // namespace pg::realwin
