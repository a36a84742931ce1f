// What the window's own open and save commands do so that no save loses a
// file: a damaged file opens as a recovered copy that Save never writes over,
// a file changed by another program is written over only when the user says
// so, a link stays a link, Save of a document without a file asks for a
// name, a failed save says why, and a replay is named as one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_profile.h"
#include "app/document_files.h"
#include "app/file_open.h"
#include "app/mru_file_list.h"
#include "app/save_leftovers.h"
#include "app/qt/event_report_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/chunk_head.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "io/native_file_reader.h"
#include "io/image_codecs.h"
#include "io/native_fixture.h"
#include "io/qt/file_dialog.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "record/progress.h"
#include "test_support/plane_pixels.h"
#include "test_support/qt_app.h"
#include "test_support/qt_wait.h"
#include "test_support/temp_folder.h"
#include "toolwin/qt/layer_panel_view.h"
#include "toolwin/qt/tool_form.h"

namespace pg {
namespace save_safety_test {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

using testing::bytesOf;

void putBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

class SaveSafety : public testing::ActiveMainForm<testing::AnsweringMessages> {
 protected:
  // A native file of three layers and its recording, saved by the window.
  std::string makeDocumentFile(const std::string& name) {
    const std::string path = dir.file(name);
    TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("made"), 300, 200, 72);
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return path;
    TPaper& doc = w->window().paper();
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(CLayerOps(doc).newLayer(&w->window().flow(), i + 1, true, "ink", 0xFF336699u + uint32_t(i * 40), 200, 3,
                                          300, 200, true));
    EXPECT_TRUE(form.saveDrawWindow(*w, QString::fromStdString(path)));
    closeQuietly(*w);
    return path;
  }
  static void closeQuietly(TDrawWindowWidget& w) {
    w.window().exchangeModified(false);
    delete w.parentWidget();
    QApplication::processEvents();
  }
  // File > Open as the user goes through it.
  TDrawWindowWidget* openThroughMenu(const std::string& path) {
    (void)setFileDialogRunner([path](SFileDialogRequest& r) {
      r.fileName = path;
      return true;
    });
    testing::runCommand(form, "ActFileOpen");
    QApplication::processEvents();
    (void)setFileDialogRunner(nullptr);
    return form.activeDrawWindow();
  }
  // The save dialog answers with the name (empty: Cancel); each request is kept.
  void saveDialogAnswers(const std::string& chosen) {
    (void)setFileDialogRunner([this, chosen](SFileDialogRequest& r) {
      saveRequests.push_back(r);
      r.fileName = chosen;
      return !chosen.empty();
    });
  }
  // Ctrl+S in the active document window.
  void pressSave() {
    ASSERT_TRUE(testing::activateAndWait(form));
    TDrawWindowWidget* w = form.activeDrawWindow();
    ASSERT_NE(w, nullptr);
    w->viewport()->setFocus();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
  }
  // Ctrl+S over a file another program changed: the one question is
  // whether to write over it, answered Cancel, and the file stays theirs.
  void expectSaveAsksAndKeepsTheirs(const std::string& path, const Bytes& theirs) {
    messages.questions.clear();
    messages.answers = {kMrCancel};
    pressSave();
    ASSERT_EQ(messages.questions.size(), 1u);
    EXPECT_EQ(messages.questions[0], formatRes(kResFileChangedOnDisk, {path}));
    EXPECT_EQ(bytesOf(path), theirs);
  }
  static std::string caption(TDrawWindowWidget& w) {
    return qobject_cast<QMdiSubWindow*>(w.parentWidget())->windowTitle().toStdString();
  }
  // A copy recovered from the file at path: no file name, named and
  // captioned as the copy, and Ctrl+S asks for a name (answered Cancel).
  void expectSaveAsksForANewName(TDrawWindowWidget& w, const std::string& path) {
    EXPECT_FALSE(w.window().hasFileName());
    EXPECT_EQ(w.window().paper().name(), recoveredCopyName(path));
    EXPECT_NE(caption(w).find("(復元)"), std::string::npos) << caption(w);
    saveRequests.clear();
    saveDialogAnswers("");
    ASSERT_TRUE(testing::commandEnabled(form, "ActFileSave"));
    pressSave();
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].kind, 8);
    EXPECT_EQ(saveRequests[0].initialName, recoveredCopyName(path));
  }

  std::vector<SFileDialogRequest> saveRequests;
};

// A file cut inside its layers, or exactly before the recording its header
// announces, opens with what it holds, named as a recovered copy; its
// warning comes once the window and the Layers panel show the new document;
// Ctrl+S and the close question's Yes ask for a new name, and the damaged
// file keeps its bytes whatever the user answers.
TEST_F(SaveSafety, ADamagedFileOpensAsARecoveredCopyThatSaveNeverWritesOver) {
  const std::string made = makeDocumentFile("lake.kci");
  const Bytes whole = bytesOf(made);
  int64_t events = -1;
  int64_t at = 56;
  for (const SChunkHead& h : test::chunksOf(std::vector<uint8_t>(whole.begin(), whole.end()))) {
    if (h.tag == kTagEventsPacked || h.tag == kTagEventsRaw) events = at;
    at += 8 + h.size;
  }
  ASSERT_GT(events, 0);
  // Another document in front first: its single layer is what the panel
  // would still list.
  ASSERT_NE(form.newDrawWindow(QStringLiteral("big"), 64, 48, 72), nullptr);
  struct Case {
    const char* what;
    int64_t length;
  };
  const Case cases[] = {{"cut inside its layers", int64_t(whole.size()) * 2 / 3}, {"cut before its recording", events}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string damaged = dir.file(std::string("damaged ") + std::to_string(c.length) + ".kci");
    putBytes(damaged, Bytes(whole.begin(), whole.begin() + c.length));
    const Bytes before = bytesOf(damaged);
    int32_t panelRows = -1;
    int32_t frontLayers = -1;
    messages.atWarning = [&] {
      if (TDrawWindowWidget* front = form.activeDrawWindow()) frontLayers = front->window().paper().layerCount();
      panelRows = form.toolWindow()->layerPanel()->layers().getCount();
    };
    messages.warnings.clear();
    TDrawWindowWidget* w = openThroughMenu(damaged);
    messages.atWarning = nullptr;
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(messages.warnings.size(), 1u);
    EXPECT_NE(messages.warnings[0].find(resString(69601)), std::string::npos) << messages.warnings[0];
    EXPECT_EQ(frontLayers, w->window().paper().layerCount());
    EXPECT_EQ(panelRows, w->window().paper().layerCount());
    EXPECT_GE(w->window().paper().layerCount(), 2);
    // Open Recent offers no damaged file to open again.
    const std::vector<std::string>& recent = form.recentFiles().items();
    EXPECT_EQ(std::find(recent.begin(), recent.end(), damaged), recent.end()) << "the damaged file is listed";

    // Ctrl+S asks for a name; Cancel writes nothing.
    expectSaveAsksForANewName(*w, damaged);
    EXPECT_EQ(bytesOf(damaged), before);

    // The close question's Yes asks for the name too: the copy goes there.
    const std::string copy = dir.file(std::string("copy ") + std::to_string(c.length) + ".kci");
    saveDialogAnswers(copy);
    w->window().setModified(true);
    w->saveQuestion = [](const std::string&) { return kAnswerYes; };
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->close());
    QApplication::processEvents();
    EXPECT_EQ(bytesOf(damaged), before);
    messages.warnings.clear();
    test::NativeDoc reread(0, 0);
    EXPECT_EQ(readNativeFile(copy, *reread.doc), kRcOk);
    EXPECT_EQ(reread.doc->layerCount(), 3);
    EXPECT_TRUE(messages.warnings.empty());
    EXPECT_EQ(form.recentFiles().items().front(), copy) << "the saved copy is the recent one";
  }
}

// A picture read with part of its data missing opens as a recovered copy
// with no file name, as a damaged document does: Ctrl+S asks for a new name
// and the cut file keeps its bytes. Each kind cut short either opens so or is
// refused; a whole picture is saved over by Ctrl+S, as before.
TEST_F(SaveSafety, APictureReadWithDataMissingIsNeverSavedOver) {
  TMTC picture(96, 64);
  testing::fillWith(picture, [](int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 3) << 8 | uint32_t((x * y) & 0xFF);
  });
  SJpegSaveOptions progressive;
  progressive.progressive = true;
  const auto bmp = [&] {
    const std::string made = dir.file("made.bmp");
    EXPECT_EQ(bmpSaveImage(made, picture, 72, false), kRcOk);
    const Bytes b = bytesOf(made);
    fs::remove(made);
    return std::vector<uint8_t>(b.begin(), b.end());
  };
  const auto psd = [] {
    const Bytes b = bytesOf(std::string(PIGMORA_TEST_DATA) + "/pictures/made.psd");
    return std::vector<uint8_t>(b.begin(), b.end());
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> whole;
    int64_t keptOf100;  // the part of the file kept, in per cent
  };
  const Case cases[] = {
      {"progressive cut in half.jpg", encodeJpeg(picture, 72, progressive), 50},
      {"baseline cut.jpg", encodeJpeg(picture, 72, {}), 66},
      {"cut.png", encodePng(picture, 72, false), 66},
      {"cut.bmp", bmp(), 66},
      {"cut.psd", psd(), 66},
      {"whole.png", encodePng(picture, 72, false), 100},
  };
  int recovered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    const size_t kept = c.whole.size() * size_t(c.keptOf100) / 100;
    putBytes(path, Bytes(c.whole.begin(), c.whole.begin() + std::ptrdiff_t(kept)));
    const Bytes before = bytesOf(path);
    messages.warnings.clear();
    TDrawWindowWidget* w = openThroughMenu(path);
    if (c.keptOf100 == 100) {
      // The control: read whole, the picture is its file and Ctrl+S writes it.
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(messages.warnings.empty());
      EXPECT_EQ(w->window().fileName(), path);
      ASSERT_TRUE(CLayerOps(w->window().paper()).newLayer(&w->window().flow(), 1, true, "ink", 0xFF112233u, 255, 3,
                                                          96, 64, true));
      w->window().setModified(true);
      saveRequests.clear();
      saveDialogAnswers("");
      pressSave();
      EXPECT_TRUE(saveRequests.empty());
      EXPECT_NE(bytesOf(path), before);
      closeQuietly(*w);
      continue;
    }
    ASSERT_EQ(messages.warnings.size(), 1u);
    if (w == nullptr) {
      // Refused: nothing was made that a save could write.
      EXPECT_EQ(messages.warnings[0].find(resString(69601)), std::string::npos) << messages.warnings[0];
      EXPECT_EQ(bytesOf(path), before);
      continue;
    }
    ++recovered;
    EXPECT_NE(messages.warnings[0].find(resString(69601)), std::string::npos) << messages.warnings[0];
    w->window().setModified(true);
    expectSaveAsksForANewName(*w, path);
    // File > Save from the menu goes the same way.
    testing::runCommand(form, "ActFileSave");
    EXPECT_EQ(saveRequests.size(), 2u);
    EXPECT_EQ(bytesOf(path), before);
    closeQuietly(*w);
  }
  // The JPEGs at least open (the library shows the part it has).
  EXPECT_GE(recovered, 2);
}

// A whole PSD with a layer this reader cannot draw is no damaged file: File >
// Open shows it under its own name with one warning naming the layer left
// out (and nothing of damage), lists it in Open Recent, and Ctrl+S asks
// where to save it offering that name, as for any picture of another
// program's format; the file keeps its bytes.
TEST_F(SaveSafety, AWholePsdWithALayerNotDrawnKeepsItsName) {
  const std::string path = dir.file("gradient.psd");
  putBytes(path, bytesOf(std::string(PIGMORA_TEST_DATA) + "/psd/no_merged_gradient.psd"));
  const Bytes before = bytesOf(path);
  messages.warnings.clear();
  TDrawWindowWidget* w = openThroughMenu(path);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(messages.warnings.size(), 1u);
  EXPECT_NE(messages.warnings[0].find("\"Gradient\" (gradient fill"), std::string::npos) << messages.warnings[0];
  EXPECT_EQ(messages.warnings[0].find(resString(69601)), std::string::npos) << messages.warnings[0];
  EXPECT_EQ(w->window().fileName(), path);
  EXPECT_EQ(w->window().paper().name(), path);
  EXPECT_EQ(caption(*w).find("(復元)"), std::string::npos) << caption(*w);
  EXPECT_EQ(form.recentFiles().items().front(), path);
  w->window().setModified(true);
  saveRequests.clear();
  saveDialogAnswers("");
  pressSave();
  ASSERT_EQ(saveRequests.size(), 1u);
  EXPECT_EQ(saveRequests[0].kind, 8);
  EXPECT_EQ(saveRequests[0].initialName, path);
  EXPECT_EQ(bytesOf(path), before);
  closeQuietly(*w);
}

// A save of a document with a second hard link killed inside its write in
// place leaves both names half written; a save of another document in the
// folder removes nothing of it, and File > Open of the file (under either
// name) offers the complete new version first, then the previous one: Yes
// puts it back as the file (both names) and keeps the previous one beside it
// unasked, No keeps it beside the file under a name File > Open reaches, and
// the file opens as it is, under the recovered name, which no kept version
// takes.
TEST_F(SaveSafety, AKilledSaveOfAHardLinkedDocumentIsOfferedAtTheNextOpen) {
  // A picture of noise: its document is larger than one write of the copies,
  // so that the kill lands between two.
  TMTC noise(800, 600);
  testing::fillRandom(noise, 71u);
  ASSERT_EQ(bmpSaveImage(dir.file("noise.bmp"), noise, 72, false), kRcOk);
  struct Case {
    const char* what;
    std::deque<int> answers;  // to the newer version's question, then the older one's
    size_t questions;
    int fileLayers;           // the layers the file reads back with (0: damaged)
    std::vector<int> keptLayers;  // those of the versions kept beside it, in the order of their names
  };
  const Case cases[] = {{"put back", {kMrYes}, 1, 2, {1}}, {"kept beside", {kMrNo, kMrNo}, 2, 0, {2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file(c.what);
    fs::create_directory(folder);
    const std::string file = folder + "/shared.kci", link = folder + "/shared link.kci";
    TDrawWindowWidget* w = openThroughMenu(dir.file("noise.bmp"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(form.saveDrawWindow(*w, QString::fromStdString(file)));
    fs::create_hard_link(file, link);
    const Bytes previous = bytesOf(file);
    ASSERT_GT(previous.size(), size_t{1} << 20);
    ASSERT_TRUE(CLayerOps(w->window().paper()).newLayer(&w->window().flow(), 1, true, "ink", 0xFF112233u, 255, 3, 800,
                                                        600, true));
    const pid_t writer = ::fork();
    if (writer == 0) {
      (void)setProgressService(nullptr);
      int seen = 0;
      (void)setWriteLimitHook([&](int64_t count) {
        for (const auto& e : fs::directory_iterator(folder))
          if (e.path().filename().string().find(".old-") != std::string::npos && ++seen == 2) ::raise(SIGKILL);
        return count;
      });
      (void)saveDocumentToFile(w->window().paper(), file, [](SJpegSaveOptions&) { return false; });  // killed inside
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    closeQuietly(*w);
    EXPECT_NE(bytesOf(file), previous);
    EXPECT_EQ(bytesOf(link), bytesOf(file));
    (void)makeDocumentFile(std::string(c.what) + "/another.kci");

    messages.questions.clear();
    messages.warnings.clear();
    messages.answers = c.answers;
    TDrawWindowWidget* opened = openThroughMenu(link);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(messages.questions.size(), c.questions);
    EXPECT_NE(messages.questions[0].find(link), std::string::npos) << messages.questions[0];
    EXPECT_NE(messages.questions[0].find(keptVersionName(link, 2)), std::string::npos) << messages.questions[0];
    // The newer version is asked about first, then the older one.
    const auto opening = [&link](uint32_t id) {
      const std::string text = formatRes(id, {link, std::string("\x01")});
      return text.substr(0, text.find('\x01'));
    };
    EXPECT_EQ(messages.questions[0].rfind(opening(69605), 0), 0u) << messages.questions[0];
    if (c.questions > 1) {
      EXPECT_EQ(messages.questions[1].rfind(opening(69606), 0), 0u) << messages.questions[1];
    }
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    EXPECT_EQ(bytesOf(link), bytesOf(file));
    test::NativeDoc reread(0, 0);
    SNativeOpenReport report;
    ASSERT_EQ(readNativeFile(file, *reread.doc, NativeCompose::Now, &report), kRcOk);
    if (c.fileLayers > 0) {
      EXPECT_FALSE(report.damaged);
      EXPECT_EQ(reread.doc->layerCount(), c.fileLayers);
      EXPECT_EQ(opened->window().fileName(), link);
      EXPECT_EQ(opened->window().paper().layerCount(), c.fileLayers);
      EXPECT_TRUE(messages.warnings.empty());
    } else {
      EXPECT_TRUE(report.damaged);
      EXPECT_FALSE(opened->window().hasFileName());
      // Named as a recovered copy, whose name holds no kept version: its
      // save asks for a name and finds none of them there.
      EXPECT_EQ(opened->window().paper().name(), keptVersionName(link, 1));
      EXPECT_FALSE(fs::exists(keptVersionName(link, 1)));
    }
    for (size_t i = 0; i < c.keptLayers.size(); ++i) {
      test::NativeDoc kept(0, 0);
      SNativeOpenReport keptReport;
      ASSERT_EQ(readNativeFile(keptVersionName(link, int(i) + 2), *kept.doc, NativeCompose::Now, &keptReport), kRcOk) << i;
      EXPECT_FALSE(keptReport.damaged) << i;
      EXPECT_EQ(kept.doc->layerCount(), c.keptLayers[i]) << i;
    }
    EXPECT_TRUE(findSaveLeftovers(file).empty());
    closeQuietly(*opened);
  }
}

// A file another program changed since the window read or wrote it (put
// another file in its place, made it longer, gave it another time) is not
// written over without the question: Cancel keeps it, No goes to Save As,
// Yes writes it; after that save the next Ctrl+S asks nothing.
TEST_F(SaveSafety, AFileChangedOnDiskIsWrittenOverOnlyWhenTheUserSaysSo) {
  const std::string path = makeDocumentFile("shared.kci");
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"another file put in its place",
       [&] {
         putBytes(path + ".new", bytesOf(path));
         fs::rename(path + ".new", path);
       }},
      {"made longer", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "more"; }},
      {"given another time", [&] { fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDrawWindowWidget* w = openThroughMenu(path);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->window().fileName(), path);
    w->window().setModified(true);
    c.change();
    const Bytes theirs = bytesOf(path);

    expectSaveAsksAndKeepsTheirs(path, theirs);
    EXPECT_TRUE(w->isModified());

    saveRequests.clear();
    saveDialogAnswers("");
    messages.answers = {kMrNo};
    pressSave();
    EXPECT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(bytesOf(path), theirs);

    messages.answers = {kMrYes};
    pressSave();
    EXPECT_NE(bytesOf(path), theirs);
    EXPECT_FALSE(w->isModified());
    messages.questions.clear();
    w->window().setModified(true);
    pressSave();
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_FALSE(w->isModified());
    closeQuietly(*w);
  }
}

// File > Open of a file that a window shows unmodified, after another
// program changed it since that window read or wrote it: the window shows
// what the file now holds (it had nothing unsaved to lose), asking nothing;
// a file left as it was only brings its window to the front. A file
// replaced by a damaged one opens as a recovered copy beside the window,
// which keeps the version that may be nowhere else now.
TEST_F(SaveSafety, OpeningAFileAnotherProgramChangedShowsWhatItNowHolds) {
  const std::string path = makeDocumentFile("shared.kci");
  const std::string theirsPath = dir.file("theirs.kci");
  TDrawWindowWidget* made = form.newDrawWindow(QStringLiteral("theirs"), 90, 70, 72);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(form.saveDrawWindow(*made, QString::fromStdString(theirsPath)));
  closeQuietly(*made);
  const Bytes ours = bytesOf(path), theirs = bytesOf(theirsPath);
  struct Case {
    const char* what;
    std::function<void()> change;
    int32_t width;  // of the document shown after the open
    bool kept;      // the window that showed the file stays
  };
  const Case cases[] = {
      {"left as it was", [] {}, 300, true},
      {"another file put in its place",
       [&] {
         putBytes(path + ".new", theirs);
         fs::rename(path + ".new", path);
       },
       90, false},
      {"written over in place", [&] { putBytes(path, theirs); }, 90, false},
      {"a damaged file put in its place",
       [&] {
         putBytes(path + ".new", Bytes(theirs.begin(), theirs.end() - 10));
         fs::rename(path + ".new", path);
       },
       90, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    putBytes(path + ".new", ours);
    fs::rename(path + ".new", path);
    QPointer<TDrawWindowWidget> shown = openThroughMenu(path);
    ASSERT_FALSE(shown.isNull());
    ASSERT_EQ(shown->window().paper().width(), 300);
    ASSERT_FALSE(shown->isModified());
    c.change();
    messages.questions.clear();
    messages.warnings.clear();
    TDrawWindowWidget* again = openThroughMenu(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->window().paper().width(), c.width);
    EXPECT_FALSE(again->isModified());
    EXPECT_TRUE(messages.questions.empty());
    ASSERT_EQ(!shown.isNull(), c.kept);
    if (c.kept && again != shown) {
      EXPECT_FALSE(again->window().hasFileName()) << "a recovered copy";
      EXPECT_EQ(shown->window().paper().width(), 300);
      EXPECT_EQ(form.drawWindows().size(), 2);
      closeQuietly(*shown);
    } else {
      EXPECT_EQ(again->window().fileName(), path);
      EXPECT_EQ(form.drawWindows().size(), 1);
      EXPECT_TRUE(messages.warnings.empty());
      EXPECT_EQ(form.recentFiles().items().front(), path);
    }
    closeQuietly(*again);
  }
}

// While "saved" waits for the user the window is already the saved
// document's: not modified, under the file's name, the file in the recent
// list; and a change another program makes to the file meanwhile is asked
// about at the next save, not written over.
TEST_F(SaveSafety, WhileTheSavedMessageIsUpTheWindowIsTheSavedDocuments) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("draft"), 64, 48, 72);
  ASSERT_NE(w, nullptr);
  w->window().setModified(true);
  const std::string path = dir.file("final.kci");
  bool told = false;
  messages.atInformation = [&] {
    told = true;
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(w->window().fileName(), path);
    EXPECT_EQ(caption(*w), "final.kci");
    const std::vector<std::string>& recent = form.recentFiles().items();
    EXPECT_TRUE(!recent.empty() && recent.front() == path);
    std::ofstream(path, std::ios::binary | std::ios::app) << "theirs";
  };
  saveDialogAnswers(path);
  pressSave();
  ASSERT_TRUE(told);
  messages.atInformation = nullptr;
  const Bytes theirs = bytesOf(path);

  w->window().setModified(true);
  expectSaveAsksAndKeepsTheirs(path, theirs);
  closeQuietly(*w);

  // A close that comes while "saved" is up (a stop request reaches the
  // program through the message's loop) asks nothing: the document is saved.
  TDrawWindowWidget* other = form.newDrawWindow(QStringLiteral("other"), 64, 48, 72);
  ASSERT_NE(other, nullptr);
  other->window().setModified(true);
  QPointer<QWidget> frame = other->parentWidget();
  messages.atInformation = [&] { frame->close(); };
  saveDialogAnswers(dir.file("other.kci"));
  messages.questions.clear();
  pressSave();
  messages.atInformation = nullptr;
  QApplication::processEvents();
  EXPECT_TRUE(messages.questions.empty());
  EXPECT_TRUE(frame.isNull() || !frame->isVisible()) << "the saved window stays";
  EXPECT_TRUE(fs::exists(dir.file("other.kci")));
}

// The stamp the window keeps after a save is the saved file's own: another
// program's write that comes as soon as the file has its name (a rename
// over it, or its content written in place where it has a second name) is
// no part of the save, and the next save asks before writing over it.
TEST_F(SaveSafety, AChangeRightAfterTheSaveIsAskedAboutAtTheNextSave) {
  struct Case {
    const char* what;
    bool secondName;     // the file has another name: it is written in place
    DurableStep moment;  // the step on the file after which the change comes
  };
  const Case cases[] = {
      {"a file renamed into place", false, DurableStep::Renamed},
      {"a file written in place", true, DurableStep::FileSynced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = makeDocumentFile(std::string(c.secondName ? "linked" : "plain") + ".kci");
    if (c.secondName) fs::create_hard_link(path, path + ".second");
    TDrawWindowWidget* w = openThroughMenu(path);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->window().fileName(), path);
    ASSERT_TRUE(CLayerOps(w->window().paper()).setLayerOpacity(0, 90, true));
    w->window().setModified(true);
    bool changed = false;
    const DurableStepHook previous = setDurableStepHook([&](DurableStep step, const std::string& name) {
      if (changed || step != c.moment || name != path) return;
      changed = true;
      std::ofstream(path, std::ios::binary | std::ios::app) << "theirs";
    });
    messages.questions.clear();
    pressSave();
    (void)setDurableStepHook(previous);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_FALSE(w->isModified());
    const Bytes theirs = bytesOf(path);

    w->window().setModified(true);
    expectSaveAsksAndKeepsTheirs(path, theirs);
    closeQuietly(*w);
  }
}

// On a file system whose times are coarse (a memory stick's two seconds, an
// older disk's one, a kernel's tick), another program that writes the file
// in place seconds after the save, keeping its size, can have its write
// stamped with the very time the save's own last write had. The next save
// still asks before writing over it: the saved file's time is no time a
// later write can give it. The other program's write is given the time the
// file system's clock showed while the save was on the file (its change
// time when its content went to the disk), as a coarse clock would.
TEST_F(SaveSafety, AChangeInTheSavesOwnTickIsAskedAboutAtTheNextSave) {
  struct Case {
    const char* what;
    bool secondName;  // the file has another name: it is written in place
  };
  const Case cases[] = {{"a file renamed into place", false}, {"a file written in place", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = makeDocumentFile(std::string(c.secondName ? "tick linked" : "tick plain") + ".kci");
    if (c.secondName) fs::create_hard_link(path, path + ".second");
    TDrawWindowWidget* w = openThroughMenu(path);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(CLayerOps(w->window().paper()).setLayerOpacity(0, 90, true));
    w->window().setModified(true);
    // The last content synced is the file's: the temporary renamed into
    // place, or the file itself written in place.
    timespec tick{};
    bool seen = false;
    const DurableStepHook previous = setDurableStepHook([&](DurableStep step, const std::string& name) {
      struct stat st {};
      if (step != DurableStep::FileSynced || name.rfind(path, 0) != 0 || ::stat(name.c_str(), &st) != 0) return;
      seen = true;
      tick = st.st_ctim;
    });
    messages.questions.clear();
    pressSave();
    (void)setDurableStepHook(previous);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(messages.questions.empty());
    ASSERT_FALSE(w->isModified());

    // Theirs: the same size, other bytes, written in place in that tick.
    Bytes theirs = bytesOf(path);
    ASSERT_GT(theirs.size(), 60u);
    theirs[56] = char(theirs[56] ^ 0x5A);
    {
      std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      out.write(theirs.data(), std::streamsize(theirs.size()));
    }
    const timespec times[2] = {{0, UTIME_OMIT}, tick};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    w->window().setModified(true);
    expectSaveAsksAndKeepsTheirs(path, theirs);
    closeQuietly(*w);
  }
}

// A file whose time could also be that of a write still to come when it is
// opened (written a moment before on a file system with coarse times, or
// stamped ahead of this machine's clock by a share's server) is compared by
// its bytes: another program's write in place that keeps its size and time
// is asked about at the next save, and File > Open of the file reads it
// again instead of bringing the old window forward. Left as it was, the file
// is saved over without a question.
TEST_F(SaveSafety, AFileOpenedWhileItsTimeMayStillRecurIsComparedByItsBytes) {
  const std::string path = makeDocumentFile("ahead.kci");
  const timespec ahead[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 3600, 0}};  // an hour ahead of this clock
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "written in place, its size and time kept" : "left as it was");
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ahead, 0), 0);
    QPointer<TDrawWindowWidget> w = openThroughMenu(path);
    ASSERT_FALSE(w.isNull());
    ASSERT_EQ(w->window().fileName(), path);
    if (!changed) {
      w->window().setModified(true);
      messages.questions.clear();
      pressSave();
      EXPECT_TRUE(messages.questions.empty());
      EXPECT_FALSE(w->isModified());
      closeQuietly(*w);
      continue;
    }
    Bytes theirs = bytesOf(path);
    ASSERT_GT(theirs.size(), 60u);
    theirs[56] = char(theirs[56] ^ 0x5A);
    {
      std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      out.write(theirs.data(), std::streamsize(theirs.size()));
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ahead, 0), 0);
    w->window().setModified(true);
    expectSaveAsksAndKeepsTheirs(path, theirs);
    w->window().setModified(false);
    EXPECT_NE(openThroughMenu(path), w.data()) << "the old window was brought forward";
    for (TDrawWindowWidget* other : form.drawWindows()) closeQuietly(*other);
  }
}

// Folders the user makes in the save dialog (its New Folder, one inside the
// other) are on the disk with the file saved into them: each new folder's
// name is synced in its parent, not only the folder that holds the file.
TEST_F(SaveSafety, FoldersMadeInTheSaveDialogAreOnTheDiskWithTheFile) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("fresh"), 64, 48, 72);
  ASSERT_NE(w, nullptr);
  const fs::path made = dir.path() / "made";
  const std::string path = (made / "inner" / "fresh.kci").string();
  (void)setFileDialogRunner([&](SFileDialogRequest& r) {
    fs::create_directories(made / "inner");
    r.fileName = path;
    return true;
  });
  std::vector<std::string> synced;  // the folders whose names were synced
  const DurableStepHook previous = setDurableStepHook([&](DurableStep step, const std::string& folder) {
    if (step == DurableStep::FolderSynced && fs::is_directory(folder)) synced.push_back(fs::canonical(folder).string());
  });
  pressSave();
  (void)setDurableStepHook(previous);
  ASSERT_TRUE(fs::exists(path));
  for (const fs::path& parent : {dir.path(), made, made / "inner"})
    EXPECT_NE(std::find(synced.begin(), synced.end(), fs::canonical(parent).string()), synced.end())
        << parent << " not synced";
  closeQuietly(*w);
}

// A document opened through a symbolic link is saved into the file the link
// leads to: the link is still a link, and the file holds the new document.
TEST_F(SaveSafety, SavingThroughALinkKeepsTheLink) {
  fs::create_directory(dir.file("real"));
  const std::string file = makeDocumentFile("real/doc.kci");
  const std::string link = dir.file("link.kci");
  fs::create_symlink("real/doc.kci", link);
  TDrawWindowWidget* w = openThroughMenu(link);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(CLayerOps(w->window().paper()).newLayer(&w->window().flow(), 3, true, "added", 0xFF112233u, 255, 3, 300, 200,
                                                      true));
  w->window().setModified(true);
  const Bytes before = bytesOf(file);
  pressSave();
  EXPECT_FALSE(w->isModified());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(bytesOf(file), before);
  test::NativeDoc reread(0, 0);
  ASSERT_EQ(readNativeFile(file, *reread.doc), kRcOk);
  EXPECT_EQ(reread.doc->layerCount(), 4);
}

// Save on a new document, which has no file yet, is enabled and asks for a
// name, as Save As does.
TEST_F(SaveSafety, SaveOfADocumentWithoutAFileAsksForAName) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("new"), 64, 48, 72);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(testing::commandEnabled(form, "ActFileSave"));
  const std::string path = dir.file("named.kci");
  saveDialogAnswers(path);
  pressSave();
  ASSERT_EQ(saveRequests.size(), 1u);
  EXPECT_EQ(saveRequests[0].kind, 8);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(w->window().fileName(), path);
}

// A save that fails says why in the system's words: a folder in the way, a
// folder that may not be written, a full disk.
TEST_F(SaveSafety, AFailedSaveNamesItsCause) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("cause"), 64, 48, 72);
  ASSERT_NE(w, nullptr);
  fs::create_directory(dir.file("folder.kci"));
  fs::create_directory(dir.file("locked"));
  struct Case {
    const char* what;
    std::string path;
    int error;
    bool fullDisk;
  };
  std::vector<Case> cases = {{"a folder in the way", dir.file("folder.kci"), EISDIR, false},
                             {"a full disk", dir.file("full.kci"), ENOSPC, true}};
  if (::geteuid() != 0) {
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({"a folder that may not be written", dir.file("locked/doc.kci"), EACCES, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saveDialogAnswers(c.path);
    messages.warnings.clear();
    const WriteLimitHook previous = setWriteLimitHook(c.fullDisk ? WriteLimitHook([](int64_t) { return int64_t{0}; })
                                                                 : WriteLimitHook());
    testing::runCommand(form, "ActFileSaveAs");
    (void)setWriteLimitHook(previous);
    ASSERT_EQ(messages.warnings.size(), 1u);
    const std::string& text = messages.warnings[0];
    EXPECT_EQ(text.rfind(formatRes(kResSaveFailed, {c.path}), 0), 0u) << text;
    EXPECT_NE(text.find(formatRes(kResSaveCause, {fileErrorText(c.error)})), std::string::npos) << text;
  }
  fs::permissions(dir.file("locked"), fs::perms::owner_all);
}

// Event > Open of a document's file replays it in a window named as a
// replay: the original window keeps its name, and Save of the replay (or the
// close question's Yes) asks for a name instead of writing over the file.
TEST_F(SaveSafety, AReplayIsNamedAsOneAndNeverSavedOverItsSource) {
  appProfile().eventWait = 0;
  const std::string path = makeDocumentFile("lake.kci");
  TDrawWindowWidget* original = openThroughMenu(path);
  ASSERT_NE(original, nullptr);
  const std::string originalCaption = caption(*original);
  EXPECT_EQ(originalCaption.find("("), std::string::npos) << originalCaption;
  const Bytes before = bytesOf(path);

  (void)setFileDialogRunner([path](SFileDialogRequest& r) {
    r.fileName = path;
    return true;
  });
  testing::runCommand(form, "ActEventOpen");
  TDrawWindowWidget* replay = form.activeDrawWindow();
  ASSERT_NE(replay, nullptr);
  ASSERT_NE(replay, original);
  ASSERT_TRUE(testing::eventually([replay] { return !replay->window().isReplaying(); }));
  // The report that comes at the end is read and closed.
  const auto report = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* r = qobject_cast<TFormEventReport*>(w)) return r;
    return static_cast<TFormEventReport*>(nullptr);
  };
  ASSERT_TRUE(testing::eventually([&] { return report() != nullptr; }));
  report()->close();
  ASSERT_TRUE(testing::eventually([&] { return report() == nullptr; }));
  const std::string replayName = formatRes(kResReplayName, {std::string("lake.kci")});
  EXPECT_EQ(replay->window().paper().name(), replayName);
  EXPECT_EQ(caption(*replay), replayName);
  EXPECT_EQ(caption(*original), originalCaption);

  saveDialogAnswers("");
  pressSave();
  ASSERT_EQ(saveRequests.size(), 1u);
  // A name of the replay's own, which the dialog's extension does not turn
  // back into the file's.
  EXPECT_EQ(saveRequests[0].initialName, formatRes(kResReplayName, {std::string("lake")}) + ".kci");
  replay->window().setModified(true);
  replay->saveQuestion = [](const std::string&) { return kAnswerYes; };
  EXPECT_FALSE(qobject_cast<QMdiSubWindow*>(replay->parentWidget())->close());  // the name was not given
  EXPECT_EQ(saveRequests.size(), 2u);
  EXPECT_EQ(bytesOf(path), before);
}

}  // namespace save_safety_test
}  // namespace pg
