// The main window comes back as the user left it: the place and size it had
// at exit (the preferences written then), or maximised. Shown again as the
// program shows it at start, it lies where the user had it on the screen,
// not a window manager's frame further on, and it is as large.
#include "real_window_fixture.h"

namespace pg::realwin {
namespace main_window_bounds_test {

struct SBoundsCase {
  const char* name;
  bool maximised;
};

class MainWindowBounds : public RealWindow, public ::testing::WithParamInterface<SBoundsCase> {
 protected:
  // The next scenarios start from the preferences the suite starts with.
  void TearDown() override {
    RealWindow::TearDown();
    gui([] {
      resetAppProfile();
      appProfile().eventWait = 0;
      appProfile().silentFileIO = true;
    });
  }
  // Where the server has the window's inside and how large it is; empty
  // when it does not know the window.
  std::optional<QRect> seen(QWidget* window) {
    int left = 0, top = 0;
    if (!x.originOf(uint32_t(window->winId()), left, top)) return std::nullopt;
    return QRect(QPoint(left, top), window->size());
  }
  static std::string text(const std::optional<QRect>& r) {
    if (!r) return "unknown";
    return std::to_string(r->x()) + "," + std::to_string(r->y()) + " " + std::to_string(r->width()) + "x" +
           std::to_string(r->height());
  }
};

TEST_P(MainWindowBounds, TheWindowComesBackAsItWasAtExit) {
  const bool maximised = GetParam().maximised;
  // The user's place and size for the window, away from where it opened.
  const QRect placed(170, 130, 760, 540);
  gui([&] { form().setGeometry(placed); });
  std::optional<QRect> before;
  ASSERT_TRUE(waitFor([&] { return (before = seen(&form())) && before->size() == placed.size(); }, "the window placed"))
      << text(before);
  syncWindowManager();
  before = gui([&] { return seen(&form()); });
  if (maximised) {
    gui([&] { form().showMaximized(); });
    ASSERT_TRUE(waitFor([&] { return form().isMaximized(); }, "the window maximised"));
    syncWindowManager();
  }

  // The exit writes the preferences; the next start reads them and shows
  // its window.
  CSettingsStore store;
  ASSERT_TRUE(restartProgram(store));
  syncWindowManager();
  if (maximised) {
    EXPECT_TRUE(waitFor([&] { return form().isMaximized(); }, "the window maximised again"));
    // Unmaximised, it goes back to the place and size it had before.
    gui([&] { form().showNormal(); });
    ASSERT_TRUE(waitFor([&] { return !form().isMaximized(); }, "the window unmaximised"));
    syncWindowManager();
  }
  std::optional<QRect> after;
  EXPECT_TRUE(waitFor([&] { return (after = seen(&form())) == before; }, "the window where it was"))
      << "it was at " << text(before) << ", it is at " << text(after);
}

INSTANTIATE_TEST_SUITE_P(States, MainWindowBounds,
                         ::testing::Values(SBoundsCase{"Placed", false}, SBoundsCase{"Maximised", true}),
                         [](const ::testing::TestParamInfo<SBoundsCase>& info) { return std::string(info.param.name); });

}  // namespace main_window_bounds_test
}  // namespace pg::realwin
