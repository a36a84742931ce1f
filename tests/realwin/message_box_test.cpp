// A modal message box stays over everything it blocks: a file handed over by
// a second start while the box is up neither raises the main window or its
// panels over the box nor takes the focus from it; the file opens, in front,
// once the box is answered.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/qt/single_instance.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace message_box_test {

class MessageBoxes : public RealWindow {
 protected:
  void TearDown() override {
    gui([this] { server.reset(); });
    RealWindow::TearDown();
  }
  std::unique_ptr<CInstanceServer> server;
};

TEST_F(MessageBoxes, AHandOverWhileABoxIsUpLeavesTheBoxOnTop) {
  const std::string handed = makePicture("handed.png", 240, 160);
  // A damaged file: its warning is the box.
  const std::string whole = makePicture("damaged.kci", 300, 200);
  ASSERT_FALSE(handed.empty() || whole.empty());
  std::filesystem::resize_file(whole, std::filesystem::file_size(whole) * 2 / 3);
  const QString name = QStringLiteral("pigmora-realwin-%1").arg(::getpid());
  ASSERT_TRUE(gui([&] {
    server = std::make_unique<CInstanceServer>();
    serveHandOvers(*server, &form());
    return server->listen(name, true);
  }));

  x.key("ctrl+o");
  answerFileDialog(whole);
  QMessageBox* box = waitForDialog<QMessageBox>("the damaged file's warning");
  ASSERT_NE(box, nullptr);

  // A second start hands its file over through the local server, as the
  // program's second process does, and asks for the front.
  EXPECT_EQ(handOverToRunningInstance(name, {handed}, 10000, 10000), HandOver::Done);
  std::string why;
  EXPECT_TRUE(waitFor([&] { return (why = whyNotOnTop(box)).empty(); }, "the box on top")) << why;

  // Once the box is answered the handed file is the document in front.
  x.key("return");
  EXPECT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == nullptr; }, "the box closes"));
  TDrawWindowWidget* opened = nullptr;
  EXPECT_TRUE(waitFor([&] { return (opened = documentNamed("handed.png")) != nullptr; }, "the handed file opens"));
  expectInFront(opened, "the handed file in front");
}

}  // namespace message_box_test
}  // namespace pg::realwin
