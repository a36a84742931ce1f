// The main window minimised (as a task bar asks the window manager) takes
// its floating panels along; brought back, it shows them again and is the
// active window, the document the user worked in still the one in front,
// its keys and commands with it.
#include <algorithm>

#include "real_window_fixture.h"

namespace pg::realwin {
namespace main_window_minimise_test {

class MainWindowMinimise : public RealWindow {
 protected:
  // The floating panel windows the user sees.
  QList<QWidget*> shownPanels() {
    QList<QWidget*> list;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != &form() && top->isVisible() && top->windowType() == Qt::Tool) list.push_back(top);
    return list;
  }
  static std::string panelStates(const QList<QWidget*>& panels) {
    return gui([&] {
      std::string s;
      for (QWidget* p : panels) s += p->objectName().toStdString() + (p->isVisible() ? " shown; " : " hidden; ");
      return s;
    });
  }
  static bool allShown(const QList<QWidget*>& panels, bool shown) {
    return std::all_of(panels.begin(), panels.end(), [shown](QWidget* p) { return p->isVisible() == shown; });
  }
};

TEST_F(MainWindowMinimise, BroughtBackItShowsItsPanelsAndTheDocumentIsInFront) {
  if (!gui([this] { return x.windowManagerRuns(); })) GTEST_SKIP() << "only a window manager minimises a window";
  const std::string path = makePicture("picture.png", 240, 180);
  ASSERT_FALSE(path.empty());
  TDrawWindowWidget* doc = gui([&] { return form().openFile(QString::fromStdString(path)); });
  ASSERT_NE(doc, nullptr);
  const QList<QWidget*> panels = gui([this] { return shownPanels(); });
  ASSERT_FALSE(panels.isEmpty()) << "no floating panel shows";
  expectInFront(doc, "the document in front at first");

  const auto id = gui([this] { return uint32_t(form().winId()); });
  x.iconify(id);
  ASSERT_TRUE(waitFor([this] { return form().isMinimized(); }, "the main window minimised"));
  EXPECT_TRUE(waitFor([&] { return allShown(panels, false); }, "the panels go with it")) << panelStates(panels);
  syncWindowManager();

  x.activateFromTaskBar(id);
  ASSERT_TRUE(waitFor([this] { return !form().isMinimized() && form().isVisible(); }, "the main window back"));
  EXPECT_TRUE(waitFor([&] { return allShown(panels, true); }, "the panels back")) << panelStates(panels);
  expectActive(&form(), "the main window active again");
  expectInFront(doc, "the document in front again");
}

}  // namespace main_window_minimise_test
}  // namespace pg::realwin
