// The tablet belongs to the active program: when another program's window
// takes the activation the tablet's context closes (the status bar says
// Off), and once the user comes back to the main window it opens afresh
// (On).
#include <QPointingDevice>
#include <QStatusBar>

#include "app/action_table.h"
#include "canvas/tablet_input.h"
#include "real_window_fixture.h"
#include "ui/qt/res_text.h"

namespace pg::realwin {
namespace tablet_activation_test {

class TabletActivation : public RealWindow {
 protected:
  void TearDown() override {
    x.hideOtherProgram();
    RealWindow::TearDown();
    gui([] {
      TMainForm::tabletDevices() = nullptr;
      resetAppProfile();
      appProfile().eventWait = 0;
      appProfile().silentFileIO = true;
    });
  }
  // Whether the tablet's context is open and the status bar says so.
  // Called on the program's thread.
  bool tabletShown(bool open) {
    return form().tablet().isOpen() == open &&
           form().statusPanels().panelText(4) == resText(open ? kResStatusOn : kResStatusOff);
  }
  std::unique_ptr<QPointingDevice> pen;
};

TEST_F(TabletActivation, AnotherProgramActiveClosesTheTabletAndComingBackOpensIt) {
  // A pen among the devices, then the program started with it.
  gui([this] {
    pen = std::make_unique<QPointingDevice>("test pen", 4242, QInputDevice::DeviceType::Stylus,
                                            QPointingDevice::PointerType::Pen,
                                            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    TMainForm::tabletDevices() = [p = pen.get()] { return QList<const QInputDevice*>{p}; };
  });
  CSettingsStore store;
  ASSERT_TRUE(restartProgram(store));
  ASSERT_TRUE(gui([this] { return form().tablet().isLoaded(); }));
  expectActive(&form(), "the main window active");
  EXPECT_TRUE(waitFor([this] { return tabletShown(true); }, "the tablet open"));

  x.showOtherProgram();
  EXPECT_TRUE(waitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; },
                      "another program active"));
  EXPECT_TRUE(waitFor([this] { return tabletShown(false); }, "the tablet closed"));

  // The user comes back: a click on the main window's status bar, where no
  // panel lies.
  x.hideOtherProgram();
  QStatusBar* bar = gui([this] { return form().statusBar(); });
  clickWidget(bar, "the status bar", gui([bar] { return QPoint(bar->width() / 3, bar->height() / 2); }));
  expectActive(&form(), "the main window active again");
  EXPECT_TRUE(waitFor([this] { return tabletShown(true); }, "the tablet open again"));
}

}  // namespace tablet_activation_test
}  // namespace pg::realwin
