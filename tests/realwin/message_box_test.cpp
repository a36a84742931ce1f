// A modal message box stays over everything it blocks: a file handed over by
// a second start, or dropped on the main window from a file manager, while
// the box is up neither raises the main window or its panels over the box
// nor takes the focus from it. The handed file opens, in front, once the box
// is answered; the drop is refused while the box blocks the window, and the
// same drop once it is answered opens the file in front.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <QUrl>

#include "app/qt/single_instance.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace message_box_test {

// How the file arrives while the box is up.
enum class EArrival { HandOver, Drop };

struct SArrivalCase {
  const char* name;
  EArrival how;
};

class MessageBoxes : public RealWindow, public ::testing::WithParamInterface<SArrivalCase> {
 protected:
  void TearDown() override {
    gui([this] { server.reset(); });
    RealWindow::TearDown();
  }
  // A point of the main window's document area that no other window
  // covers, in screen coordinates, where a file manager's drop lands on it.
  std::optional<QPoint> uncoveredDocumentPoint() {
    std::optional<QPoint> found;
    (void)waitFor(
        [&] {
          QWidget* area = form().documentArea();
          if (!placedAsSeen(area)) return false;
          for (int fy = 1; fy < 8; ++fy)
            for (int fx = 1; fx < 8; ++fx) {
              const QPoint at = area->mapToGlobal(QPoint(area->width() * fx / 8, area->height() * fy / 8));
              QWidget* hit = QApplication::widgetAt(at);
              if (hit != nullptr && hit->window() == &form()) {
                found = at;
                return true;
              }
            }
          return false;
        },
        "a point of the document area no other window covers");
    return found;
  }
  std::unique_ptr<CInstanceServer> server;
};

TEST_P(MessageBoxes, AFileArrivingWhileABoxIsUpLeavesTheBoxOnTop) {
  const SArrivalCase& c = GetParam();
  const std::string handed = makePicture("handed.png", 240, 160);
  // A damaged file: its warning is the box.
  const std::string whole = makePicture("damaged.kci", 300, 200);
  ASSERT_FALSE(handed.empty() || whole.empty());
  std::filesystem::resize_file(whole, std::filesystem::file_size(whole) * 2 / 3);
  const QString name = QStringLiteral("pigmora-realwin-%1").arg(::getpid());
  if (c.how == EArrival::HandOver) {
    ASSERT_TRUE(gui([&] {
      server = std::make_unique<CInstanceServer>();
      serveHandOvers(*server, &form());
      return server->listen(name, true);
    }));
  }

  x.key("ctrl+o");
  answerFileDialog(whole);
  QMessageBox* box = waitForDialog<QMessageBox>("the damaged file's warning");
  ASSERT_NE(box, nullptr);

  // A file manager's drop on the main window, beside the box.
  const auto dropHanded = [&] {
    const std::optional<QPoint> at = uncoveredDocumentPoint();
    if (!at) {
      ADD_FAILURE() << "other windows cover the whole document area";
      return CXDisplay::EDrop::NoAnswer;
    }
    const auto target = gui([this] { return uint32_t(form().winId()); });
    const std::string uri = QUrl::fromLocalFile(QString::fromStdString(handed)).toString().toStdString() + "\r\n";
    return x.dropFiles(target, at->x(), at->y(), uri, kBoundMs);
  };
  switch (c.how) {
    case EArrival::HandOver:
      // A second start hands its file over through the local server, as
      // the program's second process does, and asks for the front.
      EXPECT_EQ(handOverToRunningInstance(name, {handed}, 10000, 10000), HandOver::Done);
      break;
    case EArrival::Drop:
      // The window the box blocks refuses the drop (the toolkit answers
      // for it): the file manager shows it refused, nothing moves.
      EXPECT_EQ(dropHanded(), CXDisplay::EDrop::Refused) << "a drop on the blocked main window";
      break;
  }
  std::string why;
  EXPECT_TRUE(waitFor([&] { return (why = whyNotOnTop(box)).empty(); }, "the box on top")) << why;
  syncWindowManager();
  EXPECT_EQ(gui([&] { return whyNotOnTop(box); }), "") << "the box, once the window manager has caught up";

  // Once the box is answered the file is the document in front.
  x.key("return");
  EXPECT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == nullptr; }, "the box closes"));
  // Dropped again once the box is answered, it is taken.
  if (c.how == EArrival::Drop) {
    EXPECT_EQ(dropHanded(), CXDisplay::EDrop::Accepted) << "a drop once the box is answered";
  }
  TDrawWindowWidget* opened = nullptr;
  EXPECT_TRUE(waitFor([&] { return (opened = documentNamed("handed.png")) != nullptr; }, "the file opens"));
  expectInFront(opened, "the file in front");
}

INSTANTIATE_TEST_SUITE_P(Arrivals, MessageBoxes,
                         ::testing::Values(SArrivalCase{"HandOver", EArrival::HandOver},
                                           SArrivalCase{"Drop", EArrival::Drop}),
                         [](const ::testing::TestParamInfo<SArrivalCase>& info) { return std::string(info.param.name); });

}  // namespace message_box_test
}  // namespace pg::realwin
