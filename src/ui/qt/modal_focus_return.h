#pragma once
// Gives the keyboard focus back after a modal dialog. Where no window
// manager activates the window a dialog was opened from once it closes
// (kiosk and remote sessions), the focus would stay nowhere until a click,
// and the program's shortcuts would be dead. This watcher notes where the
// focus was when a modal window shows and, when that window hides, activates
// the window again and puts the focus back on the widget that had it.
// A command that made or opened a document window while its dialog was up
// (the document area's current window changed meanwhile) leaves the focus on
// that window instead: the old one must not come back in front of it.
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace pg {

class CModalFocusReturn final : public QObject {
 public:
  // Watches every window of the application for as long as it lives.
  explicit CModalFocusReturn(QObject* parent);
  ~CModalFocusReturn() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct SOpened {
    QPointer<QWidget> dialog;
    QPointer<QWidget> focus;   // the widget that had the focus, when one had it
    QPointer<QWidget> window;  // the window it was opened from
    QPointer<QMdiSubWindow> front;  // the document area's current window then
  };
  void returnFocus(const SOpened& opened);

  std::vector<SOpened> opened_;
};

}  // namespace pg
