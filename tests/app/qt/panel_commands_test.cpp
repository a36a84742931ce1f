// The Window menu's panel commands (also Ctrl+0 .. Ctrl+9): a panel is
// ticked while it is in front of its pane; the command closes a panel in
// front and brings any other to the front, one open behind another's tab
// included.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "test_support/qt_app.h"
#include "ui/qt/dock_float_manager.h"
#include "ui/qt/dock_view.h"

namespace pg {
namespace panel_commands_test {

TCustomDockView* panelNamed(const char* name) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* v = qobject_cast<TCustomDockView*>(w); v && v->dockName() == QLatin1String(name)) return v;
  return nullptr;
}

bool ticked(TMainForm& form, const char* command) {
  return testing::commandEnabled(form, command) && form.actions().action(command)->isChecked();
}

TEST(PanelCommands, APanelBehindAnotherTabComesToTheFrontAndOnlyAPanelInFrontCloses) {
  testing::ensureQtApp();
  TMainForm form;
  form.resize(1000, 760);
  form.show();
  TCustomDockView* layers = panelNamed("LayerView");
  TCustomDockView* masks = panelNamed("MaskView");
  ASSERT_TRUE(layers && masks);
  // The panels take their places once the main window shows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return layers->isVisible(); }, 5000));
  const CDockModel& model = form.dockManager().model();
  const SDockPlace l = model.placeOf(layers->dockId()), m = model.placeOf(masks->dockId());
  ASSERT_TRUE(l.form == m.form && l.pane == m.pane) << "the two share a pane";
  ASSERT_FALSE(masks->isVisible()) << "the masks' tab is behind the layers'";

  struct SStep {
    const char* run;  // the command clicked, or nullptr to look only
    bool layersTicked, masksTicked;
    bool masksOpen;                // its tab there, in front or behind
    const TCustomDockView* front;  // the panel in front of the pane, or nullptr when none shows
  };
  const SStep steps[] = {
      {nullptr, true, false, true, layers},                // both open, the layers in front
      {"actShowSelectWindow", false, true, true, masks},   // the masks, behind, come to the front
      {"actShowSelectWindow", true, false, false, layers}, // in front, they close; the layers stay
      {"actShowSelectWindow", false, true, true, masks},   // opened again, in front
      {"actShowLayerWindow", true, false, true, layers},   // the layers, behind, come to the front
      {"actShowLayerWindow", false, true, true, masks},    // in front, they close
      {"actShowLayerWindow", true, false, true, layers},   // and open again in front
  };
  for (const SStep& s : steps) {
    SCOPED_TRACE(s.run ? s.run : "as arranged");
    if (s.run) testing::runCommand(form, s.run);
    EXPECT_EQ(ticked(form, "actShowLayerWindow"), s.layersTicked);
    EXPECT_EQ(ticked(form, "actShowSelectWindow"), s.masksTicked);
    EXPECT_EQ(masks->isOpen(), s.masksOpen);
    EXPECT_EQ(layers->isVisible(), s.front == layers);
    EXPECT_EQ(masks->isVisible(), s.front == masks);
  }
}

}  // namespace panel_commands_test
}  // namespace pg
