// Every kind of save is on the disk when it answers: the new content synced,
// and after the last rename the folder that holds the new name synced too,
// so that a power cut right after "Saved" brings back the new file, never
// the previous one or (after a first save) none.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/batch_render.h"
#include "app/document_files.h"
#include "document/doc_recorder.h"
#include "document/doc_setup.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "io/thumbnail_document.h"
#include "platform/file_io.h"
#include "record/event_file.h"
#include "record/event_store.h"
#include "../test_support/plane_pixels.h"
#include "../test_support/temp_folder.h"
#include "../test_support/durable_steps.h"
#include "batch_fixture.h"

namespace pg {
namespace {

namespace fs = std::filesystem;

using Step = testing::DurableStepSeen;

using testing::StepLog;

std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// What the steps leave unsynced when the save answers: the last rename's
// folder must be synced after it, and the file that holds the new content
// (renamed over, or written in place) synced after its last change.
std::string unsyncedAfter(const std::vector<Step>& steps, const std::string& file) {
  size_t lastRename = steps.size();
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i].first == DurableStep::Renamed) lastRename = i;
  if (lastRename == steps.size()) return "no rename";
  const std::string renamed = steps[lastRename].second;
  bool folderSynced = false;
  bool fileSynced = renamed == file;
  for (size_t i = lastRename + 1; i < steps.size(); ++i) {
    folderSynced = folderSynced || (steps[i].first == DurableStep::FolderSynced && steps[i].second == folderOf(renamed));
    fileSynced = fileSynced || (steps[i].first == DurableStep::FileSynced && steps[i].second == file);
  }
  if (!folderSynced) return "the folder of " + renamed + " after its rename";
  if (!fileSynced) return file + " after its last change";
  return std::string();
}

TEST(SaveDurability, EverySaveSyncsTheFolderOfItsLastRenameBeforeItAnswers) {
  testing::TempFolder dir;
  DocServices services;
  services.makeRecorder = eventStoreRecorderFactory();
  TPaper doc(nullptr, services);
  ASSERT_TRUE(CDocSetup(doc).newDocument("doc", nullptr, true, false, 96, 24, 32));
  TMTC picture(32, 24);
  testing::fillRandom(picture, 5u);
  ASSERT_TRUE(loadPictureIntoDocument(doc, picture));  // the recording's first event too

  fs::create_directory(dir.file("real"));
  fs::create_directory(dir.file("other"));
  const JpegOptionsAsk jpeg = [](SJpegSaveOptions&) { return true; };
  const auto saved = [&](const std::string& path) { return saveDocumentToFile(doc, path, jpeg).ok; };
  struct Case {
    const char* what;
    std::string file;  // the file the new content ends in
    std::function<bool()> save;
  };
  const Case cases[] = {
      {"a first native save", dir.file("d.kci"), [&] { return saved(dir.file("d.kci")); }},
      {"a native save after a change", dir.file("d.kci"),
       [&] { return CLayerOps(doc).setLayerOpacity(0, 128, true) && saved(dir.file("d.kci")); }},
      {"a save through a symbolic link", dir.file("real/linked.kci"),
       [&] {
         fs::create_symlink(dir.file("real/linked.kci"), dir.file("link.kci"));
         return saved(dir.file("link.kci"));
       }},
      {"a save of a file with a second name", dir.file("d.kci"),
       [&] {
         fs::create_hard_link(dir.file("d.kci"), dir.file("other/second.kci"));
         return saved(dir.file("d.kci"));
       }},
      {"an event file", dir.file("d.ke4"),
       [&] {
         CPaperEventDocument events(doc);
         return saveEventFile(dir.file("d.ke4"), events, true).saved();
       }},
      {"PNG", dir.file("d.png"), [&] { return saved(dir.file("d.png")); }},
      {"BMP", dir.file("d.bmp"), [&] { return saved(dir.file("d.bmp")); }},
      {"JPEG", dir.file("d.jpg"), [&] { return saved(dir.file("d.jpg")); }},
      {"a layer as PNG", dir.file("layer.png"), [&] { return saveLayerToFile(doc, 0, dir.file("layer.png")).ok; }},
      {"a layer as BMP", dir.file("layer.bmp"), [&] { return saveLayerToFile(doc, 0, dir.file("layer.bmp")).ok; }},
      {"a BMP named by the date", dir.file("2026-12-13-0.bmp"),
       [&] {
         std::tm date{};
         date.tm_year = 126;
         date.tm_mon = 11;
         date.tm_mday = 13;
         const std::string name = datedBmpName(dir.path().string(), date, [](const std::string& n) { return fs::exists(n); });
         return name == dir.file("2026-12-13-0.bmp") && saved(name);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepLog log;
    ASSERT_TRUE(c.save());
    EXPECT_EQ(unsyncedAfter(log.steps, c.file), "");
  }
  EXPECT_EQ(fs::hard_link_count(dir.file("d.kci")), 2u);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.kci")));
}

// The folders above the one a file is saved into hold the names that lead
// to it: one made a moment before the save (by an earlier save dialog, an
// earlier run, another program; here, just before) is lost at a power cut
// with everything in it until its parent is synced. Every save syncs them
// all, after the file has its name and before it answers.
TEST(SaveDurability, EverySaveSyncsTheFoldersAboveItsOwnBeforeItAnswers) {
  test::Recorded r;
  std::ofstream(r.dir.file("broken.ke4")) << "not an event file";
  TPaper& doc = *r.f.x.doc;
  const JpegOptionsAsk jpeg = [](SJpegSaveOptions&) { return true; };
  // Each case saves into the folder it is given and names the files that
  // must be on the disk when it answers.
  struct Case {
    const char* what;
    std::function<std::vector<std::string>(const std::string& folder)> save;
  };
  const auto batch = [&](const char* source, BatchCode code, std::vector<std::string> names) {
    return [&r, source, code, names](const std::string& folder) {
      StartupState state = r.render();
      state.batchOutputFolder = folder;
      EXPECT_EQ(runBatchReplay(r.dir.file(source), state).code, code);
      std::vector<std::string> files;
      for (const std::string& name : names) files.push_back(folder + "/" + name);
      return files;
    };
  };
  const Case cases[] = {
      {"a native file",
       [&](const std::string& folder) {
         EXPECT_TRUE(saveDocumentToFile(doc, folder + "/d.kci", jpeg).ok);
         return std::vector<std::string>{folder + "/d.kci"};
       }},
      {"a PNG",
       [&](const std::string& folder) {
         EXPECT_TRUE(saveDocumentToFile(doc, folder + "/d.png", jpeg).ok);
         return std::vector<std::string>{folder + "/d.png"};
       }},
      {"an event file",
       [&](const std::string& folder) {
         CPaperEventDocument events(doc);
         EXPECT_TRUE(saveEventFile(folder + "/d.ke4", events, false).saved());
         return std::vector<std::string>{folder + "/d.ke4"};
       }},
      {"a batch render's picture and recording", batch("work.kci", BatchCode::Written, {"work.bmp", "work.ke4"})},
      {"a batch render's marker", batch("broken.ke4", BatchCode::OpenFailed, {"broken.bad"})},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path top = fs::canonical(r.dir.path()) / ("made-" + std::to_string(++n));
    fs::create_directories(top / "inner");
    StepLog log;
    const std::vector<std::string> files = c.save((top / "inner").string());
    for (const std::string& file : files) {
      ASSERT_TRUE(fs::exists(file)) << file;
      size_t lastRename = log.steps.size();
      for (size_t i = 0; i < log.steps.size(); ++i)
        if (log.steps[i].first == DurableStep::Renamed && log.steps[i].second == file) lastRename = i;
      ASSERT_LT(lastRename, log.steps.size()) << file << " was not renamed into place";
      for (const fs::path& folder : {top / "inner", top, top.parent_path()}) {
        bool synced = false;
        for (size_t i = lastRename + 1; i < log.steps.size() && !synced; ++i)
          synced = log.steps[i].first == DurableStep::FolderSynced && fs::equivalent(log.steps[i].second, folder);
        EXPECT_TRUE(synced) << folder << " not synced after " << file << " got its name";
      }
    }
  }
}

}  // namespace
}  // namespace pg
