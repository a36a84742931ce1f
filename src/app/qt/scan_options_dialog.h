#pragma once
// The scanner's options before a scan: the mode, the resolution and the
// area (millimetres from the bed's top-left corner), as the device offers
// them; a part the device does not offer is not shown. A mode changes what
// the device offers: when the user chooses one, the resolutions and the
// area's ranges are asked for again and shown anew.
#include <QDialog>

#include "app/scanner.h"

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QSpinBox;
class QWidget;

namespace pg {

class TFormScanOptions : public QDialog {
  Q_OBJECT
 public:
  // `forMode` answers the options of another mode; without it the mode's
  // choice changes nothing else.
  explicit TFormScanOptions(const SScanOptions& options, ScanOptionsForMode forMode = {}, QWidget* parent = nullptr);
  // The options with the user's choices.
  SScanOptions chosen() const;

 private:
  // Shows the resolutions and the area the options offer, keeping the
  // user's values where the new ranges allow them.
  void showOffer(const SScanOptions& options, bool keepValues);

  SScanOptions options_;
  ScanOptionsForMode forMode_;
  QFormLayout* form_ = nullptr;
  QComboBox* mode_ = nullptr;
  QComboBox* resolutionList_ = nullptr;
  QSpinBox* resolution_ = nullptr;
  QWidget* areaRow_ = nullptr;
  QDoubleSpinBox* area_[4] = {};
};

}  // namespace pg
