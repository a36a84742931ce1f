/*
 * Builds and fills the event report dialog: a bold state line, the file name, the elapsed time,
 * the steps and an index picture of up to ten thumbnails. drawIndex paints the thumbnails into the
 * form's own index_ picture, which BoxIndex shows through a pointer. showEventReport creates the
 * form, fills it from the parameters and opens it without waiting; the form deletes itself on
 * close.
 */
#include "app/qt/event_report_dialog.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/planes.h"
#include "ui/appearance_manager.h"
#include "ui/channel_ops.h"
#include "ui/qt/graphic_widget.h"
#include "ui/qt/res_text.h"
#include "ui/ui_sys_colors.h"

namespace pg {

namespace {
// The frame around each picture: the item lists' frame colour, partly through.
constexpr uint8_t kFrameAlpha = 153;

// Falls back to the classic colours when there is no appearance manager.
TUiSysColors reportColors() {
  const TAppearanceManager* a = appearanceManager();
  return a ? a->colors() : classicUiSysColors();
}

}  // namespace

TFormEventReport::TFormEventReport(QWidget* parent)
    : TDialogBaseForm(parent), index_(kReportIndexWidth, kReportIndexHeight) {
  setObjectName(QStringLiteral("FormEventReport"));
  setWindowTitle(resText(kResReportTitle));
  setButtonMode(kButtonModeOk);
  ButtonOK->setText(resText(kResReportClose));
  auto* grid = new QGridLayout(content());
  LblState = new QLabel(content());
  LblState->setObjectName(QStringLiteral("LblState"));
  QFont bold = LblState->font();
  bold.setBold(true);
  LblState->setFont(bold);
  LblFileName = new QLabel(content());
  LblFileName->setObjectName(QStringLiteral("LblFileName"));
  StaticTime = new QLabel(resText(kResReportTimeCaption), content());
  StaticStep = new QLabel(resText(kResReportStepCaption), content());
  LblTime = new QLabel(content());
  LblTime->setObjectName(QStringLiteral("LblTime"));
  LblStep = new QLabel(content());
  LblStep->setObjectName(QStringLiteral("LblStep"));
  BoxIndex = new TGraphicWidget(content());
  BoxIndex->setObjectName(QStringLiteral("BoxIndex"));
  BoxIndex->setFixedSize(kReportIndexWidth, kReportIndexHeight);
  BoxIndex->setGraphic(&index_);
  grid->addWidget(LblState, 0, 0, 1, 2);
  grid->addWidget(LblFileName, 1, 0, 1, 2);
  grid->addWidget(StaticTime, 2, 0);
  grid->addWidget(LblTime, 2, 1);
  grid->addWidget(StaticStep, 3, 0);
  grid->addWidget(LblStep, 3, 1);
  grid->addWidget(BoxIndex, 4, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  // With every pointer null, the index starts as the plain background.
  drawIndex({});
}

void TFormEventReport::fill(const TEventReportParam& param) {
  LblState->setText(QString::fromStdString(reportStateText(param.outcome)));
  LblFileName->setText(QString::fromStdString(param.name));
  drawIndex(param.images);
  LblTime->setText(QString::fromStdString(reportTimeText(param.elapsed)));
  LblStep->setText(QString::fromStdString(reportStepText(param.steps)));
}

void TFormEventReport::drawIndex(const std::array<const TMTC*, kReportImages>& images) {
  const TUiSysColors colors = reportColors();
  index_.fillRect({0, 0, index_.width(), index_.height()}, colors.btnFace, copyChannel, copyChannel);
  // The frame keeps the window frame's RGB value and puts 153 in the top byte, so 0x00A0A0A0
  // becomes 0x99A0A0A0.
  const TUiColor frame = (colors.windowFrame & 0x00FFFFFFu) | (TUiColor(kFrameAlpha) << 24);
  // The cells form 2 rows of 5, and the image for row r and column c is image r × 5 + c, so row 1,
  // column 2 shows image 7. A missing or empty image leaves its cell as background.
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 5; ++c) {
      const TMTC* image = images[size_t(r * 5 + c)];
      if (image == nullptr || !image->IsAllocated() || image->Width <= 0 || image->Height <= 0) continue;
      // Only the top-left 96×96 pixels are copied; larger images are cropped, not scaled.
      const int32_t w = std::min(image->Width, 96), h = std::min(image->Height, 96);
      const TPoint at = reportCellOrigin(r, c, w, h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) index_.setPixel(at.X + x, at.Y + y, image->getPixel(x, y) | 0xFF000000u);
      // The frame runs one pixel outside the copied pixels.
      index_.frameRect({at.X - 1, at.Y - 1, at.X + w + 1, at.Y + h + 1}, 1, frame, lerpChannel, keepChannel);
    }
  }
  if (BoxIndex) BoxIndex->update();
}

bool showEventReport(const TEventReportParam& param, QWidget* parent) {
  TFormEventReport* form = nullptr;
  // If construction throws, nothing is shown and false is returned.
  try {
    form = new TFormEventReport(parent);
  } catch (...) {
    return false;
  }
  // The form owns itself from here and is deleted when it closes.
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->fill(param);
  form->open();
  // The report may come while the focus is still on its way back to the
  // window a question was asked from (a floating panel): it takes the keys
  // once that is done, as a report the user is to answer must.
  QTimer::singleShot(0, form, [form] {
    // The call is tied to the form, so it is dropped if the form is destroyed first; a form that
    // has already closed is not raised.
    if (!form->isVisible()) return;
    form->raise();
    form->activateWindow();
  });
  return true;
}

}  // namespace pg
