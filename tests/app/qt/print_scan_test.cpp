// Printing a document to a PDF page and scanning a page into a new document,
// through the menu commands; a stop request is heard however a scan ended.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPointingDevice>
#include <QPrinter>
#include <QProgressDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QtTest/QTest>

#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "app/app_profile.h"
#include "app/dialog_texts.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/print_dialog.h"
#include "app/qt/quit_signals.h"
#include "app/qt/scan_options_dialog.h"
#include "app/sane_page.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/tablet_input.h"
#include "core/block_image.h"
#include "core/units.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/broken_pipe.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

void trigger(TMainForm& form, const char* name) { testing::runCommand(form, name); }

// Four coloured quarters, so that a misplaced, turned or stretched print shows.
constexpr uint32_t kQuarters[4] = {0xFFE02020u, 0xFF20C040u, 0xFF2040E0u, 0xFFF0D020u};

void paintQuarters(TPaper& paper) {
  CLayerData& l = *paper.getLayer(paper.currentLayerIndex());
  for (int32_t y = 0; y < paper.height(); ++y)
    for (int32_t x = 0; x < paper.width(); ++x) {
      int q = (y * 2 / paper.height()) * 2 + x * 2 / paper.width();
      ASSERT_TRUE(l.image->setPixel(x + l.offsetX, y + l.offsetY, kQuarters[q]));
    }
  CDocCompose(paper).redraw(false);
}

bool near(QRgb got, uint32_t want, int tolerance) {
  return std::abs(qRed(got) - int((want >> 16) & 0xFF)) <= tolerance &&
         std::abs(qGreen(got) - int((want >> 8) & 0xFF)) <= tolerance &&
         std::abs(qBlue(got) - int(want & 0xFF)) <= tolerance;
}

TEST(PrintCommand, PdfPageShowsTheDocumentWhereItWasPlaced) {
  testing::ensureQtApp();
  testing::TempFolder dir;
  TMainForm form;
  form.show();
  // 200 x 100 pixels at 100 pixels per inch: 2 x 1 inches at 100 %.
  TDrawWindowWidget* w = form.newDrawWindow("print", 200, 100, 100);
  ASSERT_NE(w, nullptr);
  paintQuarters(w->window().paper());
  QPrinter& printer = form.printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = QString::fromStdString(dir.path().string() + "/page.pdf");
  printer.setOutputFileName(pdf);
  form.choosePrintFile = [pdf](const QString&) { return pdf; };
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));

  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TFormPrint*>(QApplication::activeModalWidget());
    if (d == nullptr) {
      ADD_FAILURE() << "no print dialog";
      return;
    }
    // Opens centred at 100 %.
    EXPECT_TRUE(d->centreBox()->isChecked());
    EXPECT_FALSE(d->field(0)->isEnabled());
    EXPECT_NEAR(d->field(4)->value(), 100.0, 1e-6);
    d->centreBox()->setChecked(false);
    EXPECT_TRUE(d->field(0)->isEnabled());
    d->unitList(0)->setCurrentIndex(kUnitInch);
    d->unitList(1)->setCurrentIndex(kUnitInch);
    d->field(0)->setValue(0.5);
    d->field(1)->setValue(1.0);
    EXPECT_FALSE(d->previewBox()->grab().isNull());
    d->accept();
  });
  trigger(form, "ActFilePrint");
  ASSERT_TRUE(QFile::exists(pdf));

  // The page at 50 dots per inch: the picture 100 x 50 at (25, 50).
  const QString png = QString::fromStdString(dir.path().string() + "/page");
  ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"),
                                                          QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                                                          png}),
            0);
  QImage page(png + QStringLiteral(".png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_NEAR(page.width(), 413, 1);  // A4
  struct Probe {
    QPoint at;
    uint32_t colour;
  };
  const Probe probes[] = {{{50, 62}, kQuarters[0]},  {{100, 62}, kQuarters[1]}, {{50, 87}, kQuarters[2]},
                          {{100, 87}, kQuarters[3]}, {{27, 52}, kQuarters[0]},  {{122, 97}, kQuarters[3]},
                          {{22, 62}, 0xFFFFFFFFu},   {{128, 62}, 0xFFFFFFFFu},  {{50, 47}, 0xFFFFFFFFu},
                          {{50, 103}, 0xFFFFFFFFu}};
  for (const Probe& p : probes)
    EXPECT_TRUE(near(page.pixel(p.at), p.colour, 6))
        << p.at.x() << "," << p.at.y() << " " << std::hex << page.pixel(p.at);

  // The window keeps the placement for the next time; Cancel prints nothing.
  QFile::remove(pdf);
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TFormPrint*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->centreBox()->isChecked());
    EXPECT_NEAR(d->placement().x, 0.5f * d->placement().printer().dpiX, 0.5);
    d->reject();
  });
  trigger(form, "ActFilePrint");
  EXPECT_FALSE(QFile::exists(pdf));
}

// 800 x 600 pixels at 72 pixels per inch is wider than A4: the first print
// of the window opens fitted to the printable area, and the whole picture
// reaches the page.
TEST(PrintCommand, APictureLargerThanThePageStartsFitted) {
  testing::ensureQtApp();
  testing::TempFolder dir;
  TMainForm form;
  form.show();
  TDrawWindowWidget* w = form.newDrawWindow("large", 800, 600, 72);
  ASSERT_NE(w, nullptr);
  paintQuarters(w->window().paper());
  QPrinter& printer = form.printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = QString::fromStdString(dir.path().string() + "/large.pdf");
  printer.setOutputFileName(pdf);
  form.choosePrintFile = [pdf](const QString&) { return pdf; };
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));

  QRectF placed;  // the picture on the page, in inches
  QTimer::singleShot(0, [&placed] {
    auto* d = qobject_cast<TFormPrint*>(QApplication::activeModalWidget());
    if (d == nullptr) {
      ADD_FAILURE() << "no print dialog";
      return;
    }
    auto* fit = d->findChild<QCheckBox*>(QStringLiteral("ChkAutoSize"));
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(fit->isChecked());
    EXPECT_TRUE(d->placement().withinPrintableArea());
    EXPECT_LT(d->field(4)->value(), 100.0);
    const CPrintPlacement& m = d->placement();
    const double dpi = m.printer().dpiX;
    // Fitted: as wide as the printable area, which the picture's aspect leaves narrower than tall.
    EXPECT_NEAR(m.w, m.printer().printableW, 1.0);
    placed = QRectF(m.x / dpi, m.y / dpi, m.w / dpi, m.h / dpi);
    d->accept();
  });
  trigger(form, "ActFilePrint");
  ASSERT_TRUE(QFile::exists(pdf));
  const QString png = QString::fromStdString(dir.path().string() + "/large");
  ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"),
                                                          QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                                                          png}),
            0);
  QImage page(png + QStringLiteral(".png"));
  ASSERT_FALSE(page.isNull());
  // At 50 dots per inch: each quarter 6 dots inside the picture's corners,
  // and the paper white 3 dots beyond its left and right edges.
  const QRect r(qRound(placed.x() * 50), qRound(placed.y() * 50), qRound(placed.width() * 50),
                qRound(placed.height() * 50));
  ASSERT_GT(r.left(), 3);
  ASSERT_LT(r.right(), page.width() - 4);
  struct Probe {
    QPoint at;
    uint32_t colour;
  };
  const int midY = r.center().y();
  const Probe probes[] = {{{r.left() + 6, r.top() + 6}, kQuarters[0]},     {{r.right() - 6, r.top() + 6}, kQuarters[1]},
                          {{r.left() + 6, r.bottom() - 6}, kQuarters[2]},  {{r.right() - 6, r.bottom() - 6}, kQuarters[3]},
                          {{r.left() - 3, midY}, 0xFFFFFFFFu},             {{r.right() + 3, midY}, 0xFFFFFFFFu}};
  for (const Probe& p : probes)
    EXPECT_TRUE(near(page.pixel(p.at), p.colour, 6))
        << p.at.x() << "," << p.at.y() << " " << std::hex << page.pixel(p.at);
}

// Without a printer every print goes to a file of its own: the proposal is a
// name no file has, and an existing file is replaced only on Yes.
TEST(PrintCommand, PrintingToAFileNamesEachPageAnewAndAsksBeforeReplacing) {
  testing::ensureQtApp();
  testing::TempFolder dir;
  TMainForm form;
  form.show();
  TDrawWindowWidget* w = form.newDrawWindow("page", 40, 30, 72);
  ASSERT_NE(w, nullptr);
  QPrinter& printer = form.printer();
  if (printer.outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a printer is installed here";
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  QStringList proposed;
  QString answer;  // empty: take the proposal
  form.choosePrintFile = [&](const QString& suggestion) {
    proposed << suggestion;
    return answer.isEmpty() ? suggestion : answer;
  };
  auto printOnce = [&form] {
    QTimer::singleShot(0, [] {
      if (auto* d = qobject_cast<TFormPrint*>(QApplication::activeModalWidget())) d->accept();
    });
    trigger(form, "ActFilePrint");
  };
  // The first print proposes the save folder; take a file in the test folder.
  answer = QString::fromStdString(dir.path().string() + "/page.pdf");
  printOnce();
  ASSERT_TRUE(QFile::exists(answer));
  EXPECT_TRUE(messages.shown().empty());
  // The next ones propose free names beside it.
  answer.clear();
  printOnce();
  printOnce();
  ASSERT_EQ(proposed.size(), 3);
  const QString folder = QString::fromStdString(dir.path().string());
  EXPECT_EQ(proposed[1], folder + QStringLiteral("/page-2.pdf"));
  EXPECT_EQ(proposed[2], folder + QStringLiteral("/page-3.pdf"));
  EXPECT_TRUE(QFile::exists(proposed[1]));
  EXPECT_TRUE(QFile::exists(proposed[2]));
  // Choosing an existing file asks; No leaves it as it was, Yes replaces it.
  QFile first(folder + QStringLiteral("/page.pdf"));
  ASSERT_TRUE(first.open(QIODevice::WriteOnly));
  first.write("kept");
  first.close();
  answer = first.fileName();
  messages.queueAnswer(kMrNo);
  printOnce();
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].kind, MessageKind::Question);
  EXPECT_EQ(QFileInfo(first).size(), 4);
  messages.queueAnswer(kMrYes);
  printOnce();
  EXPECT_EQ(messages.shown().size(), 2u);
  EXPECT_GT(QFileInfo(first).size(), 4);
  EXPECT_EQ(printer.outputFileName(), QString());  // nothing is kept for the next print
}

// The information panels show their sizes in the unit chosen in their
// lists, and the dialog's preview shows the picture as it prints: without
// the grid the window shows.
TEST(PrintCommand, TheInformationUnitsAndAPreviewWithoutTheGrid) {
  testing::ensureQtApp();
  TMainForm form;
  form.show();
  // 200 x 100 white pixels at 100 pixels per inch, the grid shown.
  TDrawWindowWidget* w = form.newDrawWindow("grid", 200, 100, 100);
  ASSERT_NE(w, nullptr);
  TPaper& paper = w->window().paper();
  trigger(form, "ActViewGrid");
  ASSERT_TRUE(paper.view().showGrid());
  int gridPixels = 0;
  for (int32_t x = 0; x < paper.width(); ++x) gridPixels += (paper.composite().getPixel(x, 50) & 0xFFFFFFu) != 0xFFFFFFu;
  ASSERT_GT(gridPixels, 0) << "the window shows the grid";
  QPrinter& printer = form.printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));

  bool ran = false;
  QTimer::singleShot(0, [&ran] {
    auto* d = qobject_cast<TFormPrint*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ran = true;
    const QString times = QString::fromUtf8(" × ");
    struct SImageCase {
      int unit;
      const char* text;
    };
    const SImageCase images[] = {{kUnitPixel, "200 × 100"}, {kUnitInch, "2.00 × 1.00"}, {kUnitCm, "5.08 × 2.54"},
                                 {kUnitMm, "50.80 × 25.40"}};
    for (const SImageCase& c : images) {
      d->imageUnitList()->setCurrentIndex(c.unit);
      EXPECT_EQ(d->imageSizeText(), QString::fromUtf8(c.text)) << c.unit;
    }
    const SPrinterInfo& p = d->placement().printer();
    d->paperUnitList()->setCurrentIndex(kUnitPixel);
    EXPECT_EQ(d->paperSizeText(), QString::number(p.paperW, 'f', 0) + times + QString::number(p.paperH, 'f', 0));
    d->paperUnitList()->setCurrentIndex(kUnitInch);
    EXPECT_EQ(d->paperSizeText(),
              QString::number(p.paperW / p.dpiX, 'f', 2) + times + QString::number(p.paperH / p.dpiY, 'f', 2));
    EXPECT_EQ(d->imageSizeText(), QString::fromUtf8("50.80 × 25.40")) << "each panel keeps its own unit";

    // Fitted to the page, the picture is nearly as large in the preview as in
    // the document: every grid line would show. It is white throughout.
    auto* fit = d->findChild<QCheckBox*>(QStringLiteral("ChkAutoSize"));
    ASSERT_NE(fit, nullptr);
    QTest::mouseClick(fit, Qt::LeftButton, {}, QPoint(4, fit->height() / 2));
    ASSERT_TRUE(d->placement().fit());
    QWidget* box = d->previewBox();
    const QImage shot = box->grab().toImage();
    const CPrintPlacement::SPreview at = d->placement().preview(box->width(), box->height());
    ASSERT_GT(at.image.Right - at.image.Left, 150.0f);
    int marked = 0;
    for (int y = int(at.image.Top) + 2; y < int(at.image.Bottom) - 2; ++y)
      for (int x = int(at.image.Left) + 2; x < int(at.image.Right) - 2; ++x) marked += qGray(shot.pixel(x, y)) < 250;
    EXPECT_EQ(marked, 0) << "grid lines in the preview";
    d->reject();
  });
  trigger(form, "ActFilePrint");
  EXPECT_TRUE(ran);
  EXPECT_TRUE(paper.view().showGrid()) << "the window keeps its grid";
}

// Print preview shows the page in a preview window; it prints nothing and
// is not the print dialog.
TEST(PrintCommand, PreviewShowsThePageWithoutPrinting) {
  testing::ensureQtApp();
  testing::TempFolder dir;
  TMainForm form;
  form.show();
  TDrawWindowWidget* w = form.newDrawWindow("shown", 200, 100, 100);
  ASSERT_NE(w, nullptr);
  paintQuarters(w->window().paper());
  int asked = 0;
  form.choosePrintFile = [&asked](const QString&) {
    ++asked;
    return QString();
  };
  int pages = -1;
  bool isPrintDialog = true;
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    isPrintDialog = qobject_cast<TFormPrint*>(d) != nullptr;
    auto* preview = qobject_cast<QPrintPreviewDialog*>(d);
    ASSERT_NE(preview, nullptr);
    if (auto* widget = preview->findChild<QPrintPreviewWidget*>()) {
      widget->updatePreview();
      pages = widget->pageCount();
    }
    d->close();
  });
  trigger(form, "ActFilePrintPreview");
  EXPECT_FALSE(isPrintDialog);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(asked, 0);
}

class SaneConfig {
 public:
  explicit SaneConfig(const char* which) {
    setenv("SANE_CONFIG_DIR", (std::string(PIGMORA_TEST_DATA) + "/sane/" + which).c_str(), 1);
  }
  ~SaneConfig() { unsetenv("SANE_CONFIG_DIR"); }
};

// A shown main window over SANE's test backend, its messages recorded.
struct TestScanner {
  // sane: SANE's test configuration ("test" one device, see SScanCase).
  explicit TestScanner(const char* sane = "test") : config(sane) { form.show(); }
  SaneConfig config;
  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  TMainForm form;
};

// What the user does at each dialog of a scan, and what comes of it.
struct SScanCase {
  const char* what;
  const char* config;    // SANE's test backend: "test" one device, "test2" two, "jammed" a feeder that jams,
                         // "a4" one device scanning an A4 page at 300 dots per inch
  int choose;            // the device chosen in the chooser, -1 Cancel there; kNoChooser for one device
  bool settingsOk;       // OK (else Cancel) in the settings dialog
  bool settingsShown;    // the settings dialog comes
  bool document;         // the scan ends in a document of the scanned size
  SANE_Status failure;   // the message of a failed scan names it; SANE_STATUS_GOOD: no message
};
constexpr int kNoChooser = -2;

// Answers the dialogs of a scan as they come up, as a user would, and sees
// that none of them is covered by the scan's progress window.
class ScanDialogDriver {
 public:
  ScanDialogDriver(TMainForm& form, const SScanCase& c) : form_(form), c_(c) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start(0);
  }
  int choosers = 0, settings = 0, devicesListed = 0;
  bool progressOverDialog = false, settingsAsOffered = true;

 private:
  void answer() {
    QWidget* d = QApplication::activeModalWidget();
    if (d == nullptr || !d->isVisible()) return;
    auto* progress = form_.findChild<QProgressDialog*>(QStringLiteral("ScanProgress"));
    if (progress != nullptr && progress->isVisible() && d != progress) progressOverDialog = true;
    if (auto* chooser = qobject_cast<QInputDialog*>(d); chooser && chooser->objectName() == "ScanDevices") {
      ++choosers;
      devicesListed = static_cast<int>(chooser->comboBoxItems().size());
      if (c_.choose < 0 || c_.choose >= devicesListed) {
        chooser->reject();
        return;
      }
      chooser->setTextValue(chooser->comboBoxItems()[c_.choose]);
      chooser->accept();
    } else if (auto* dialog = qobject_cast<TFormScanOptions*>(d)) {
      ++settings;
      // The dialog shows what the device offers.
      auto* mode = dialog->findChild<QComboBox*>(QStringLiteral("CmbScanMode"));
      auto* dpi = dialog->findChild<QSpinBox*>(QStringLiteral("NumScanResolution"));
      settingsAsOffered = mode != nullptr && dpi != nullptr && mode->currentText() == QStringLiteral("Color") &&
                          dpi->value() == 100 && dialog->findChild<QDoubleSpinBox*>(QStringLiteral("NumScanRight"));
      if (c_.settingsOk)
        dialog->accept();
      else
        dialog->reject();
    }
  }
  TMainForm& form_;
  const SScanCase& c_;
  QTimer timer_;
};

// File > Scanner Input through the real device chooser and settings dialog,
// at one and at two devices: OK in each ends in a document of the scanned
// size; Cancel in either ends with no document and nothing said; a failed
// scan says why. No progress window covers the dialogs: it shows only while
// the page is read.
//
// Each case in a child that ends with _Exit: SANE reads its configuration
// once a process, and its test backend can leave its reader thread's buffer
// behind when a scan ends under load, which the leak checker would blame on
// this program. The child answers 0 when every check holds, else the number
// of the failed check.
TEST(ScanCommand, TheChooserAndTheSettingsDialogLeadToTheScannedDocumentOrCancelIt) {
  testing::ensureQtApp();
  const SScanCase cases[] = {
      {"one device: no chooser, OK in the settings", "test", kNoChooser, true, true, true, SANE_STATUS_GOOD},
      {"two devices: the second chosen, OK in the settings", "test2", 1, true, true, true, SANE_STATUS_GOOD},
      {"two devices: Cancel in the chooser", "test2", -1, true, false, false, SANE_STATUS_GOOD},
      {"Cancel in the settings", "test", kNoChooser, false, true, false, SANE_STATUS_GOOD},
      {"the feeder jams while the page is read", "jammed", kNoChooser, true, true, false, SANE_STATUS_JAMMED},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const SScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto scan = [&c] {
      TestScanner scanner(c.config);
      TMainForm& form = scanner.form;
      const RecordingMessageService& messages = scanner.messages;
      ScanDialogDriver driver(form, c);
      if (!testing::commandEnabled(form, "ActFileNewFromTwain32")) std::_Exit(2);
      form.actions().action("ActFileNewFromTwain32")->trigger();
      if (driver.progressOverDialog) std::_Exit(3);
      const bool twoDevices = c.choose != kNoChooser;
      if (driver.choosers != (twoDevices ? 1 : 0) || (twoDevices && driver.devicesListed != 2)) std::_Exit(4);
      if (driver.settings != (c.settingsShown ? 1 : 0) || !driver.settingsAsOffered) std::_Exit(5);
      const std::vector<std::string> said = [&] {
        std::vector<std::string> texts;
        for (const auto& m : messages.shown()) texts.push_back(m.caption + ": " + m.text);
        return texts;
      }();
      const std::vector<std::string> expected =
          c.failure == SANE_STATUS_GOOD ? std::vector<std::string>{}
                                        : std::vector<std::string>{"SANE Error: " + saneFailure(kResScanReadFailed, c.failure)};
      if (said != expected) std::_Exit(6);
      if (!c.document) std::_Exit(form.drawWindows().isEmpty() ? 0 : 7);
      if (form.drawWindows().size() != 1) std::_Exit(8);
      const TPaper& p = form.drawWindows().front()->window().paper();
      // The new document takes the scan's size (2 x 1 inches at 100 dpi) and resolution.
      std::_Exit(p.width() == 199 && p.height() == 99 && p.resolution() == 100 ? 0 : 9);
    };
    EXPECT_EXIT(scan(), ::testing::ExitedWithCode(0), "");
  }
}

// The tablet rests while a scan runs; one the preferences ignore stays off
// afterwards. In a child, as above.
TEST(ScanCommand, AScanLeavesAnIgnoredTabletOff) {
  testing::ensureQtApp();
  auto scan = [] {
    SaneConfig config("test");
    RecordingMessageService messages;
    ScopedMessageService scope(messages);
    QPointingDevice pen("test pen", 4243, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    TMainForm::tabletDevices() = [&pen] { return QList<const QInputDevice*>{&pen}; };
    appProfile().ignoreTablet = true;
    TMainForm form;
    form.show();
    if (!form.tablet().isLoaded() || form.tablet().isOpen()) std::_Exit(2);
    form.chooseScanSettings = [](SScanOptions&, const ScanOptionsForMode&) { return true; };
    form.actions().action("ActFileNewFromTwain32")->trigger();
    if (form.drawWindows().size() != 1) std::_Exit(3);
    std::_Exit(form.tablet().isOpen() ? 4 : 0);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(scan(), ::testing::ExitedWithCode(0), "");
}

// The scan reads with a progress window whose Cancel ends the scan: no
// document, and nothing to say. In a child, as above.
TEST(ScanCommand, CancelInTheProgressEndsTheScan) {
  testing::ensureQtApp();
  auto scan = [] {
    TestScanner scanner;
    TMainForm& form = scanner.form;
    bool cancelled = false;
    form.chooseScanSettings = [&form, &cancelled](SScanOptions&, const ScanOptionsForMode&) {
      // The progress window's Cancel, once the read has begun.
      QTimer::singleShot(0, &form, [&form, &cancelled] {
        auto* progress = form.findChild<QProgressDialog*>(QStringLiteral("ScanProgress"));
        if (progress == nullptr || !progress->isVisible()) std::_Exit(2);
        progress->cancel();
        cancelled = true;
      });
      return true;
    };
    form.actions().action("ActFileNewFromTwain32")->trigger();
    if (!cancelled) std::_Exit(3);
    if (!scanner.messages.shown().empty()) std::_Exit(4);
    std::_Exit(form.drawWindows().isEmpty() ? 0 : 5);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(scan(), ::testing::ExitedWithCode(0), "");
}

// SANE's test backend sets SIGTERM back to its default for the whole process
// from its reader thread. However a scan ends (its page read, the read
// cancelled in its progress, the feeder jammed, no scanner at all), the
// program's handling of the stop requests is as it was before: each of
// SIGTERM, SIGINT and SIGHUP keeps the handler installed before the scan,
// the interface thread blocks none of them, and each one sent afterwards
// reaches the handler. In a child, as above.
TEST(ScanCommand, AStopRequestIsHeardHoweverTheScanEnded) {
  testing::ensureQtApp();
  struct SCase {
    const char* what;
    const char* config;
    bool cancel;     // Cancel in the progress window once the read has begun
    int documents;   // what the scan leaves
  };
  const SCase cases[] = {
      {"the page read", "test", false, 1},
      {"a page of A4 at 300 dots per inch read", "a4", false, 1},
      {"the read cancelled", "test", true, 0},
      {"the feeder jammed", "jammed", false, 0},
      {"no scanner", "none", false, 0},
  };
  static constexpr int kStops[] = {SIGTERM, SIGINT, SIGHUP};
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto scan = [&c] {
      TestScanner scanner(c.config);
      TMainForm& form = scanner.form;
      int heard = 0;
      CQuitSignals stops([&heard] { ++heard; });
      if (!stops.installed()) std::_Exit(2);
      struct sigaction before[std::size(kStops)] {};
      for (size_t i = 0; i < std::size(kStops); ++i) ::sigaction(kStops[i], nullptr, &before[i]);
      form.chooseScanSettings = [&form, &c](SScanOptions&, const ScanOptionsForMode&) {
        if (c.cancel)
          QTimer::singleShot(0, &form, [&form] {
            if (auto* progress = form.findChild<QProgressDialog*>(QStringLiteral("ScanProgress"))) progress->cancel();
          });
        return true;
      };
      form.actions().action("ActFileNewFromTwain32")->trigger();
      if (form.drawWindows().size() != static_cast<qsizetype>(c.documents)) std::_Exit(3);
      for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
      sigset_t blocked;
      if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0) std::_Exit(4);
      for (size_t i = 0; i < std::size(kStops); ++i) {
        struct sigaction now {};
        if (::sigaction(kStops[i], nullptr, &now) != 0 || now.sa_handler != before[i].sa_handler) std::_Exit(10 + int(i));
        if (sigismember(&blocked, kStops[i]) == 1) std::_Exit(20 + int(i));
        const int was = heard;
        if (::kill(::getpid(), kStops[i]) != 0) std::_Exit(5);
        if (!QTest::qWaitFor([&] { return heard > was; }, 5000)) std::_Exit(30 + int(i));
      }
      std::_Exit(0);
    };
    EXPECT_EXIT(scan(), ::testing::ExitedWithCode(0), "");
  }
}

// SANE's reader sets SIGPIPE back to its default as it ends when it finds it
// ignored, which is how the print system leaves it (and how a program
// started to ignore it has it). The default would let the next write to a
// pipe or socket whose reader has gone end the program: after a scan read
// or cancelled, SIGPIPE is as it was before, and such a write fails with
// EPIPE. In a child, as above.
TEST(ScanCommand, AWriteNobodyReadsEndsNothingAfterAScan) {
  testing::ensureQtApp();
  struct SCase {
    const char* what;
    const char* config;
    bool ignored;   // else the program's own handler, as it sets it up
    bool cancel;    // Cancel in the progress window once the read has begun
    int scans;      // one after the other
    int documents;  // what the scans leave
  };
  const SCase cases[] = {
      {"the program's handler, the page read", "test", false, false, 1, 1},
      {"ignored by the print system, the page read", "test", true, false, 1, 1},
      {"ignored by the print system, the read cancelled", "test", true, true, 1, 0},
      {"ignored by the print system, the feeder jammed", "jammed", true, false, 1, 0},
      {"ignored by the print system, two pages read", "test", true, false, 2, 2},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto scan = [&c] {
      if (!answerBrokenPipesWithErrors()) std::_Exit(2);
      if (c.ignored && ::signal(SIGPIPE, SIG_IGN) == SIG_ERR) std::_Exit(2);
      struct sigaction before {};
      ::sigaction(SIGPIPE, nullptr, &before);
      TestScanner scanner(c.config);
      TMainForm& form = scanner.form;
      form.chooseScanSettings = [&form, &c](SScanOptions&, const ScanOptionsForMode&) {
        if (c.cancel)
          QTimer::singleShot(0, &form, [&form] {
            if (auto* progress = form.findChild<QProgressDialog*>(QStringLiteral("ScanProgress"))) progress->cancel();
          });
        return true;
      };
      for (int i = 0; i < c.scans; ++i) form.actions().action("ActFileNewFromTwain32")->trigger();
      if (form.drawWindows().size() != c.documents) std::_Exit(3);
      for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
      struct sigaction now {};
      if (::sigaction(SIGPIPE, nullptr, &now) != 0 || now.sa_handler != before.sa_handler) std::_Exit(4);
      int ends[2];
      if (::pipe(ends) != 0) std::_Exit(5);
      ::close(ends[0]);
      const bool failed = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;  // the signal ends the child here
      std::_Exit(failed ? 0 : 6);
    };
    EXPECT_EXIT(scan(), ::testing::ExitedWithCode(0), "");
  }
}

// A mode offers its own resolutions and area: choosing it shows them, with
// the user's values kept where the new ranges allow.
TEST(ScanOptionsDialog, ChoosingAModeShowsTheResolutionsAndAreaItOffers) {
  testing::ensureQtApp();
  SScanOptions colour;
  colour.modes = {"Color", "Lineart"};
  colour.mode = "Color";
  colour.resolutionMin = 50;
  colour.resolutionMax = 600;
  colour.resolution = 300;
  colour.hasArea = true;
  colour.areaMaxX = 210;
  colour.areaMaxY = 297;
  colour.right = 200;
  colour.bottom = 100;
  std::vector<std::string> asked;
  auto forMode = [&](const std::string& mode) {
    asked.push_back(mode);
    SScanOptions o = colour;
    o.mode = mode;
    if (mode == "Lineart") {
      o.resolutions = {150, 400, 1200};
      o.resolutionMin = o.resolutionMax = 0;
      o.areaMaxX = 100;  // a narrower bed in this mode
    }
    return o;
  };
  TFormScanOptions dialog(colour, forMode);
  auto* mode = dialog.findChild<QComboBox*>(QStringLiteral("CmbScanMode"));
  auto* list = dialog.findChild<QComboBox*>(QStringLiteral("CmbScanResolution"));
  auto* range = dialog.findChild<QSpinBox*>(QStringLiteral("NumScanResolution"));
  auto* right = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("NumScanRight"));
  ASSERT_TRUE(mode && list && range && right);
  dialog.show();
  EXPECT_TRUE(range->isVisible());
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(range->maximum(), 600);
  mode->setCurrentText(QStringLiteral("Lineart"));
  EXPECT_EQ(asked, std::vector<std::string>{"Lineart"});
  EXPECT_FALSE(range->isVisible());
  ASSERT_TRUE(list->isVisible());
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->currentData().toInt(), 400) << "the listed resolution nearest to 300";
  EXPECT_DOUBLE_EQ(right->maximum(), 100.0);
  EXPECT_DOUBLE_EQ(right->value(), 100.0) << "the area within the new range";
  SScanOptions chosen = dialog.chosen();
  EXPECT_EQ(chosen.mode, "Lineart");
  EXPECT_EQ(chosen.resolution, 400);
  EXPECT_DOUBLE_EQ(chosen.right, 100.0);
  // Back to colour: the range again, and the resolution the user had.
  mode->setCurrentText(QStringLiteral("Color"));
  EXPECT_TRUE(range->isVisible());
  EXPECT_EQ(dialog.chosen().resolution, 400);
  EXPECT_EQ(dialog.chosen().mode, "Color");
}

// File > Scanner Input over a driver that leaves this thread's
// floating-point state changed (rounding up, a division by zero trapped,
// denormals flushed to zero) in its read or at its end: however the scan
// ends, the state is as before it, and later pictures and divisions are
// the program's own again.
TEST(ScanCommand, TheDriversFloatingPointChangesAreUndone) {
  enum class EWhen { Read, End };
  struct SCase {
    const char* what;
    EWhen when;
    bool page;  // the read gives a page (else it fails, and says why)
  };
  const SCase cases[] = {{"in a read that fails", EWhen::Read, false},
                         {"in the read", EWhen::Read, true},
                         {"at the end", EWhen::End, true},
                         {"at the end of a failed scan", EWhen::End, false}};
  class CUnsettling final : public IScanSource {
   public:
    explicit CUnsettling(const SCase& c) : c_(c) {}
    ~CUnsettling() override {
      if (c_.when == EWhen::End) unsettle();
    }
    bool start(std::string&) override { return true; }
    std::vector<SDevice> devices() override { return {{"a", "A"}}; }
    std::unique_ptr<TMTC> scanPage(const std::string&, const ScanSettingsFn&, const ScanProgressFn&, int32_t&,
                                   std::string& message) override {
      if (c_.when == EWhen::Read) unsettle();
      if (c_.page) return std::make_unique<TMTC>(6, 4);
      message = "jammed";
      return nullptr;
    }
    static void unsettle() {
      (void)std::feclearexcept(FE_ALL_EXCEPT);
      (void)std::fesetround(FE_UPWARD);
      (void)feenableexcept(FE_DIVBYZERO);
#if defined(__x86_64__) || defined(__i386__)
      _mm_setcsr(_mm_getcsr() | 0x8040u);  // flush-to-zero, denormals-are-zero
#endif
    }

   private:
    const SCase& c_;
  };
  testing::ensureQtApp();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingMessageService messages;
    ScopedMessageService scope(messages);
    TMainForm form;
    form.show();
    form.makeScanSource = [&c] { return std::make_unique<CUnsettling>(c); };
    const int rounding = std::fegetround();
    const int traps = fegetexcept();
#if defined(__x86_64__) || defined(__i386__)
    const unsigned sse = _mm_getcsr() & ~0x3Fu;  // the control bits, not the flags raised
#endif
    trigger(form, "ActFileNewFromTwain32");
    EXPECT_EQ(form.drawWindows().size(), c.page ? 1 : 0);
    EXPECT_EQ(messages.shown().size(), c.page ? 0u : 1u);
    EXPECT_EQ(std::fegetround(), rounding);
    EXPECT_EQ(fegetexcept(), traps);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, sse);
#endif
    volatile double zero = 0.0, tiny = 1e-310;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_NE(tiny * 1.0, 0.0);
    (void)std::feclearexcept(FE_ALL_EXCEPT);
    for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
  }
}

// SANE reads its configuration once a process: without a scanner, in a child.
TEST(ScanCommand, WithoutAScannerTheCommandSaysSo) {
  testing::ensureQtApp();
  auto scan = [] {
    SaneConfig config("none");
    RecordingMessageService messages;
    ScopedMessageService scope(messages);
    TMainForm form;
    form.actions().action("ActFileNewFromTwain32")->trigger();
    bool said = messages.shown().size() == 1 && messages.shown()[0].text == resString(kResScanNoScanner) &&
                messages.shown()[0].caption == "SANE Error";
    std::_Exit(said && form.drawWindows().isEmpty() ? 0 : 1);
  };
  // A fresh process that runs only this test: no SANE state of earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(scan(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pg
