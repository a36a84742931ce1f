// The main window's command states as the program brings them up to date:
// one pass over every command (`TMainActions::updateAll`), which runs once
// the program is idle after input and before a menu opens, and the pass for
// one key's commands just before its shortcut is looked up
// (`TMainActions::updateForKey`). With a document open, with a rectangle
// selected on it (the cut command measures the selection's extent), at two
// sizes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <cstdlib>

#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/mask_ops.h"

namespace pg {
namespace {

bool ensureApp() {
  if (QCoreApplication::instance() != nullptr) return true;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_action_states";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  return true;
}

// A shown main window with one document of side x side, a rectangle from
// (8, 8) to three quarters of it selected when `selected`.
struct SOpenForm {
  explicit SOpenForm(int side, bool selected) {
    form.resize(1200, 800);
    form.show();
    window = form.newDrawWindow(QStringLiteral("bench"), side, side, 72);
    if (window == nullptr || !selected) return;
    TDrawWindow& w = window->window();
    const float far = static_cast<float>(side) * 0.75f;
    ok = CMaskOps(w.paper()).maskFigureRect(w.flow(), 0, {8, 8}, {far, far}, 0, w.shared().toolStroke(), true);
  }
  ~SOpenForm() {
    if (window != nullptr) window->window().exchangeModified(false);
  }
  bool app = ensureApp();  // before the window
  TMainForm form;
  TDrawWindowWidget* window = nullptr;
  bool ok = true;
};

void BM_UpdateAll(benchmark::State& state) {
  SOpenForm f(static_cast<int>(state.range(0)), state.range(1) != 0);
  if (f.window == nullptr || !f.ok) {
    state.SkipWithError("no document");
    return;
  }
  for (auto _ : state) f.form.actions().updateAll();
}
BENCHMARK(BM_UpdateAll)->Args({800, 0})->Args({800, 1})->Args({4000, 0})->Args({4000, 1})->Unit(benchmark::kMicrosecond);

// The commands of Ctrl+Z (one) and Ctrl+X (the cut, which measures the
// selection).
void BM_UpdateForKey(benchmark::State& state) {
  SOpenForm f(static_cast<int>(state.range(0)), true);
  if (f.window == nullptr || !f.ok) {
    state.SkipWithError("no document");
    return;
  }
  const QKeyEvent key(QEvent::ShortcutOverride, state.range(1) != 0 ? Qt::Key_X : Qt::Key_Z, Qt::ControlModifier);
  for (auto _ : state) f.form.actions().updateForKey(key);
}
BENCHMARK(BM_UpdateForKey)->Args({4000, 0})->Args({4000, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pg
