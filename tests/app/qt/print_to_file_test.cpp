// A page printed to a file replaces the file as every save does: the new
// file whole under the name, synced with its folder, the old one's
// permissions kept; a print that fails leaves the old file as it was and
// nothing beside it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QPrinter>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog_texts.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/print_dialog.h"
#include "app/whole_pdf.h"
#include "canvas/qt/draw_window_widget.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"
#include "test_support/durable_steps.h"

namespace pg {
namespace {

namespace fs = std::filesystem;

using Step = testing::DurableStepSeen;

using testing::StepLog;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& content, mode_t mode) {
  std::ofstream(path, std::ios::binary) << content;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isWholePdfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const bool whole = isWholePdf(fd);
  if (fd >= 0) ::close(fd);
  return whole;
}

// What of a replacement of file the steps do not show, "" when nothing: the
// new content synced, then renamed over the file, then the folder that
// holds the new name synced.
std::string notOnTheDisk(const std::vector<Step>& steps, const std::string& file, const std::string& folder) {
  const size_t none = steps.size();
  size_t synced = none, renamed = none, folderSynced = none;
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto& [step, path] = steps[i];
    if (step == DurableStep::FileSynced && synced == none) synced = i;
    if (step == DurableStep::Renamed && path == file) renamed = i;
    if (step == DurableStep::FolderSynced && path == folder && renamed != none && i > renamed) folderSynced = i;
  }
  if (renamed == none) return "no rename over the file";
  if (synced > renamed) return "the content synced before the rename";
  if (folderSynced == none) return "the folder synced after the rename";
  return "";
}

// A main window with a small document, whose prints go to the file the
// test names; existing files are replaced on Yes.
class PrintToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    form_ = std::make_unique<TMainForm>();
    form_->show();
    window_ = form_->newDrawWindow("page", 40, 30, 72);
    ASSERT_NE(window_, nullptr);
    if (form_->printer().outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a printer is installed here";
    messages_.setDefaultAnswer(kMrYes);
  }

  // File > Print, the print dialog accepted and the file question answered with path.
  void printTo(const std::string& path) {
    form_->choosePrintFile = [path](const QString&) { return QString::fromStdString(path); };
    QTimer::singleShot(0, [] {
      if (auto* d = qobject_cast<TFormPrint*>(QApplication::activeModalWidget())) d->accept();
    });
    testing::runCommand(*form_, "ActFilePrint");
  }

  size_t warnings() const {
    size_t n = 0;
    for (const auto& m : messages_.shown()) n += m.kind == MessageKind::Warning;
    return n;
  }

  testing::TempFolder dir_;
  std::unique_ptr<TMainForm> form_;
  TDrawWindowWidget* window_ = nullptr;
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
};

TEST_F(PrintToFile, APrintOverAnExistingFileReplacesItWholeOnTheDisk) {
  struct Case {
    const char* what;
    const char* chosen;  // the name the user chooses
    const char* file;    // the file written: the chosen one, or the one its link leads to
    mode_t mode;
  };
  const Case cases[] = {{"a file", "page.pdf", "page.pdf", 0640}, {"a link", "link.pdf", "real.pdf", 0604}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string chosen = dir_.file(c.chosen);
    const std::string file = dir_.file(c.file);
    writeFile(file, "the page printed before", c.mode);
    if (chosen != file) fs::create_symlink(c.file, chosen);
    const size_t entries = dir_.entries();
    StepLog log;
    printTo(chosen);
    EXPECT_EQ(warnings(), 0u);
    EXPECT_TRUE(isWholePdfFile(file));
    EXPECT_EQ(modeOf(file), c.mode);
    EXPECT_EQ(fs::is_symlink(chosen), chosen != file);
    EXPECT_EQ(dir_.entries(), entries) << "something was left beside the file";
    EXPECT_EQ(notOnTheDisk(log.steps, file, dir_.path().string()), "");
  }
}

// A file size limit makes the toolkit's writes of the page fail part of the
// way, as a full disk would; the toolkit does not tell.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the program
    ok_ = ::getrlimit(RLIMIT_FSIZE, &previous_) == 0;
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    (void)::setrlimit(RLIMIT_FSIZE, &previous_);
    (void)std::signal(SIGXFSZ, previousHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(PrintToFile, AFailedPrintLeavesTheOldFileAsItWasAndNothingBesideIt) {
  const std::string file = dir_.file("page.pdf");
  const std::string old = "the page printed before, which a failed print must not touch";
  writeFile(file, old, 0640);
  const size_t entries = dir_.entries();
  StepLog log;
  {
    FileSizeLimit limit(200);
    ASSERT_TRUE(limit.ok());
    printTo(file);
  }
  EXPECT_EQ(warnings(), 1u) << "the failed print is told";
  EXPECT_EQ(contentOf(file), old);
  EXPECT_EQ(modeOf(file), 0640u);
  EXPECT_EQ(dir_.entries(), entries) << "something was left beside the file";
  for (const auto& [step, path] : log.steps) EXPECT_NE(step, DurableStep::Renamed) << path;
  // Without the limit the same print replaces the file.
  printTo(file);
  EXPECT_EQ(warnings(), 1u);
  EXPECT_TRUE(isWholePdfFile(file));
}

// The print preview's own print button asks in the toolkit's print dialog
// where the page goes; printed to an existing file, it replaces the file
// the same way. The pages the preview draws touch no file, even where the
// printer still names one.
TEST_F(PrintToFile, ThePreviewsPrintButtonReplacesTheFileTheSameWay) {
  const std::string file = dir_.file("page.pdf");
  const std::string old = "the page printed before";
  writeFile(file, old, 0640);
  const size_t entries = dir_.entries();
  form_->printer().setOutputFileName(QString::fromStdString(file));
  StepLog log;
  bool printed = false;
  QTimer::singleShot(0, [&] {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(preview, nullptr);
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    pages->updatePreview();
    EXPECT_EQ(pages->pageCount(), 1);
    EXPECT_EQ(contentOf(file), old) << "the preview wrote the file";
    EXPECT_TRUE(log.steps.empty()) << "the preview wrote a file";
    QAction* print = nullptr;
    for (QAction* a : preview->findChildren<QAction*>())
      if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Print")) print = a;
    ASSERT_NE(print, nullptr);
    // The print dialog: the file named, and the toolkit's question about
    // replacing it answered Yes.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
      ASSERT_NE(name, nullptr);
      ASSERT_TRUE(name->isEnabled()) << "the page does not go to a file";
      name->setText(QString::fromStdString(file));
      QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
          box->button(QMessageBox::Yes)->click();
      });
      dialog->accept();
      printed = dialog->result() == QDialog::Accepted;
    });
    print->trigger();
  });
  testing::runCommand(*form_, "ActFilePrintPreview");
  ASSERT_TRUE(printed);
  EXPECT_EQ(warnings(), 0u);
  EXPECT_TRUE(isWholePdfFile(file));
  EXPECT_EQ(modeOf(file), 0640u);
  EXPECT_EQ(dir_.entries(), entries) << "something was left beside the file";
  EXPECT_EQ(notOnTheDisk(log.steps, file, dir_.path().string()), "");
}

}  // namespace
}  // namespace pg
