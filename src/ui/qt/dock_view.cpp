/*
 * Implements the panel's side of docking: the panel keeps only its name, caption, menu and caption
 * images, and reads and writes its shown, folded and open state in the float manager's model
 * through the id that attach() gives it. Until it is attached, the getters return defaults and the
 * setters do nothing. Setters change the model and then call sync(), so the windows follow.
 * Caption and menu changes are reported through viewChanged(), and the destructor reports the
 * panel's end.
 */
#include "ui/qt/dock_view.h"

#include <QMenu>
#include <QPainter>

#include "core/assign_changed.h"
#include "ui/dock_model.h"
#include "ui/qt/dock_drawing.h"
#include "ui/qt/dock_float_form.h"
#include "ui/qt/dock_float_manager.h"

namespace pg {

TCustomDockView::TCustomDockView(const QString& name, QWidget* parent)
    : QWidget(parent), name_(name) {
  setObjectName(name);
  resize(kDockViewWidth, kDockViewHeight);
  setMinimumSize(kDockViewWidth, kDockViewHeight);
  // The panel is not attached yet, so this only marks the caption stale; no manager is told.
  setCaption(QStringLiteral("CustomDockView"));
}

TCustomDockView::~TCustomDockView() {
  if (manager_) manager_->viewDestroyed(this);
}

void TCustomDockView::attach(TDockFloatManager* manager, int32_t id) {
  manager_ = manager;
  id_ = id;
}

const TMemoryGraphic& TCustomDockView::captionImage(bool active) const {
  if (captionStale_) {
    // The flag is cleared first, so a failed render is not retried on every paint but only after
    // the next caption change.
    captionStale_ = false;
    // Without pixels the tab is simply not drawn.
    (void)renderCaptionTabs(caption_, inactiveCaption_, activeCaption_);
  }
  return active ? activeCaption_ : inactiveCaption_;
}

void TCustomDockView::setCaption(const QString& text) {
  if (!assignIfChanged(caption_, text)) return;
  captionStale_ = true;
  if (manager_) manager_->viewChanged(this);
}

void TCustomDockView::setPopupMenu(QMenu* menu) {
  if (!assignIfChanged(menu_, menu)) return;
  if (manager_) manager_->viewChanged(this);
}

bool TCustomDockView::shown() const { return manager_ && id_ >= 0 ? manager_->model().view(id_).shown : true; }

void TCustomDockView::setShown(bool shown) {
  if (!manager_ || id_ < 0) return;
  manager_->model().setShown(id_, shown);
  manager_->sync();
}

bool TCustomDockView::collapsed() const { return manager_ && id_ >= 0 ? manager_->model().view(id_).collapsed : false; }

void TCustomDockView::setHidden(bool collapsed) {
  if (!manager_ || id_ < 0) return;
  const SDockPlace at = manager_->model().placeOf(id_);
  // A panel in no form, or already in the asked state, needs no sync; setAllHidden folds the whole
  // pane, so every panel sharing it folds too.
  if (at.form < 0 || collapsed == this->collapsed()) return;
  manager_->model().setAllHidden(at.form, at.pane, collapsed);
  manager_->sync();
}

int TCustomDockView::showState() const {
  return manager_ && id_ >= 0 ? manager_->model().showState(id_) : kDockStateNoForm;
}

bool TCustomDockView::isOpen() const { return manager_ && id_ >= 0 && manager_->model().viewOpen(id_); }

TDockFloatManager* TCustomDockView::floatViewManager() const { return manager_; }

TDockFloatForm* TCustomDockView::floatForm() const { return qobject_cast<TDockFloatForm*>(parentWidget()); }

void TCustomDockView::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  // The painter is ended before doPaint, so a derived panel can open its own painter on this
  // widget.
  p.end();
  doPaint();
}

void TCustomDockView::doPaint() {
  if (OnPaint) OnPaint(this);
}

}  // namespace pg
