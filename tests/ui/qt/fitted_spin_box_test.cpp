// A fitted spin box squeezed by its layout to the least it allows still
// shows its widest text whole, in every font size, also with a pop-up button
// laid over its right end (no arrows, a margin for the button).
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QWidget>

#include "test_support/qt_app.h"
#include "ui/qt/fitted_spin_box.h"

namespace pg {
namespace fitted_spin_box_test {

// Room the line edit keeps on each side of its text.
constexpr int kEditMargin = 2;
// The margin a slider pop-up button takes at the right end of a field.
constexpr int kButtonMargin = 7;

TEST(FittedSpinBox, SqueezedToItsLeastWidthItShowsItsWidestTextWhole) {
  testing::ensureQtApp();
  for (int points : {8, 11, 20}) {
    SCOPED_TRACE(points);
    QWidget host;
    QFont font = host.font();
    font.setPointSize(points);
    host.setFont(font);
    auto* row = new QHBoxLayout(&host);
    auto* box = new TFittedSpinBox(&host);
    box->setRange(0, 100);
    box->setSuffix(QStringLiteral("%"));
    box->setValue(100);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    QLineEdit* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setTextMargins(0, 0, kButtonMargin, 0);
    row->addWidget(box);
    row->addWidget(new QLineEdit(&host), 1);  // a neighbour that takes all it is given
    host.show();
    host.resize(host.minimumSizeHint());
    row->activate();
    const int text = QFontMetrics(box->font()).horizontalAdvance(QStringLiteral("100%"));
    EXPECT_GE(box->widestText(), text);
    const QMargins margins = edit->textMargins();
    EXPECT_GE(edit->width() - margins.left() - margins.right(), text + 2 * kEditMargin) << "the field cuts its text";
  }
}

}  // namespace fitted_spin_box_test
}  // namespace pg
