#pragma once
// Select > Colour range ("色域選択"): the dialog that picks colours in a
// preview of the layer or of the composed picture and shows, live, the
// selection they make (app/color_range_preview.h computes it). The command
// that applies the picked colours is app/color_range_command.h.
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <vector>

#include "app/color_mask_model.h"
#include "core/planes.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace pg {

class CColorRangePreview;
class TColorPickView;
class TPreviewFilter;

class TFormColorMask : public QDialog {
  Q_OBJECT
 public:
  // Over the preview's layer; the reset colour is the preview's.
  explicit TFormColorMask(CColorRangePreview& preview, QWidget* parent = nullptr);
  ~TFormColorMask() override;

  const std::vector<SColorRangeEntry>& entries() const { return model_.entries(); }
  SColorRangeSettings settings() const;
  CColorMaskModel& model() { return model_; }

  // A click at a point of the result preview (preview pixels) with the keys
  // held.
  void pickAt(QPoint previewPoint, Qt::KeyboardModifiers keys);
  // The source's zoomable view: a click picks the exact colour of the
  // picture under it; in the pan mode a drag moves the view.
  TPreviewFilter* sourceFrame() const { return sourceFrame_; }
  // The size of the previews' pictures.
  QSize previewSize() const;
  const QImage& resultImage() const { return resultImage_; }

  QRadioButton* modeButton(ColorMaskMode m) const { return modes_[static_cast<int>(m)]; }
  QSlider* rangeSlider() const { return rangeSlider_; }
  QSpinBox* rangeField() const { return rangeField_; }
  QLabel* modeLabel() const { return modeLabel_; }
  QTimer& timer() { return timer_; }

  // OK: the range, display mode and source are remembered for next time.
  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // The keys reach the control that has the focus first (a field takes
  // them): the dialog sees them there too, to show the mode they make.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The preview's picture from the chosen source; everything recomputed.
  void rebuildSource();
  void pickColour(uint32_t pixel, Qt::KeyboardModifiers keys);
  void recompute();
  void showResult();
  void showMode(Qt::KeyboardModifiers keys);
  // The mode shown for a key pressed or released with the keys held.
  void showModeForKey(const QKeyEvent& event);
  void resetAll();

  CColorRangePreview& preview_;
  CColorMaskModel model_;
  TMTC result_;
  QImage resultImage_;
  QTimer timer_;
  bool syncing_ = false;

  TPreviewFilter* sourceFrame_ = nullptr;
  TColorPickView* resultView_ = nullptr;
  QComboBox* source_ = nullptr;
  QComboBox* display_ = nullptr;
  QRadioButton* modes_[4] = {};
  QSlider* rangeSlider_ = nullptr;
  QSpinBox* rangeField_ = nullptr;
  QPushButton* reset_ = nullptr;
  QLabel* modeLabel_ = nullptr;
};

}  // namespace pg
