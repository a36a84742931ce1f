#pragma once
// The preview frame of the filter dialogs: a small view of the layer at a
// chosen zoom over a checkerboard, a zoom slider whose middle is 100 % with
// the zoom shown beside it, and drag-to-pan. Bound to a filter core and the
// dialog's record, each repaint filters just the pixels shown, on a scratch
// copy, so a canvas preview in the layer stays as it is. Bound to a plain
// source instead, it shows that source's pixels (the colour range dialog
// picks colours in it).
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/planes.h"
#include "filters/preview_frame_model.h"

class QLabel;

namespace pg {

class CFlt4Core;
class TGraphicTrackbar;

class TPreviewFilter : public QWidget {
 public:
  explicit TPreviewFilter(QWidget* parent = nullptr);

  // Binds the core and the record the frame filters with; false for an
  // unusable core (the frame then paints nothing).
  [[nodiscard]] bool bindCore(CFlt4Core* core, std::function<std::vector<uint8_t>()> record);
  // How a filter whose kernel takes more than its record's bytes renders
  // the shown part (by default the core renders the bytes).
  using Renderer = std::function<bool(const std::vector<uint8_t>& record, const TRect& rect, TMTC& out)>;
  void setRenderer(Renderer r) { renderer_ = std::move(r); }
  // Without a filter: a picture of the given size whose pixels of a
  // rectangle the source renders, centred on centreOn.
  void bindSource(int32_t width, int32_t height, const TRect& centreOn, Renderer source);
  // A left press that is not to pan: true when the hook took it.
  std::function<bool(QPoint at, Qt::KeyboardModifiers keys)> OnPress;
  // The picture's pixel under a point of the frame; false off the picture.
  [[nodiscard]] bool sourcePointAt(QPoint at, TPoint& pixel) const;
  // Repaints: filtered, or unfiltered while the user drags or zooms.
  void drawView();

  CPreviewFrameModel& model() { return model_; }
  TGraphicTrackbar* zoomTrack() const { return track_; }
  const QImage& picture() const { return image_; }
  // Whether the last repaint ran the filter (a refusal keeps the old picture).
  bool filtered() const { return filtered_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // A picture of the size, at 100 % on centreOn; redrawn.
  void bindPicture(int32_t width, int32_t height, const TRect& centreOn);
  void zoomChanged();
  void showZoom();

  CPreviewFrameModel model_;
  CFlt4Core* core_ = nullptr;
  std::function<std::vector<uint8_t>()> record_;
  Renderer renderer_;
  Renderer source_;
  TGraphicTrackbar* track_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QTimer dragTimer_;
  TMTC visible_;
  TMTC paint_;
  QImage image_;
  bool inChange_ = false;
  bool filtered_ = false;
};

}  // namespace pg
