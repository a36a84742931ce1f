// A power cut at any moment of any kind of save, and the next open of the
// file with every sequence of answers to what it asks. The save's steps are
// followed through the durable-step hook, the folder seen at each; from them
// every state the disk may hold after a cut is built: what no sync covered
// yet may be lost or partly there (a file's data), or undone in any subset
// (its names: creations, renames, unlinks). On every state the open keeps
// each whole version the state holds (the content being saved, and the
// file's previous content unless the file already holds the new one), never
// puts anything else under a name, and a save that had answered "saved"
// opens as saved without a question. A batch render's answer holds after a
// cut the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/batch_render.h"
#include "app/batch_stop.h"
#include "app/document_files.h"
#include "app/save_leftovers.h"
#include "document/doc_recorder.h"
#include "document/doc_setup.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "io/swatch_list.h"
#include "io/thumbnail_document.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/settings_store.h"
#include "record/event_file.h"
#include "record/event_store.h"
#include "../test_support/plane_pixels.h"
#include "../test_support/temp_folder.h"
#include "batch_fixture.h"

namespace pg {
namespace {

namespace fs = std::filesystem;

std::string textOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeText(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

bool contains(const std::string& name, const char* mark) { return name.find(mark) != std::string::npos; }

// The regular files of a folder when the save reached a step: by name, the
// file's identity and content.
struct SFileSeen {
  uint64_t inode = 0;
  std::string content;
};
using FolderSeen = std::map<std::string, SFileSeen>;

FolderSeen folderSeen(const fs::path& folder) {
  FolderSeen seen;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    seen[entry.path().filename().string()] = {uint64_t(st.st_ino), textOf(entry.path().string())};
  }
  return seen;
}

// A save as the disk saw it: the folder before, at each step (after the step
// succeeded) and when the save answered.
struct SRecordedSave {
  struct SPoint {
    bool synced = false;       // a sync made it: of the folder, or of a file's content
    bool folderSync = false;   // the folder's names
    std::string syncedName;    // the file whose content, for a file's sync
    FolderSeen seen;
  };
  std::vector<SPoint> points;  // the first before the save, the last when it answered
};

class SaveRecorder {
 public:
  explicit SaveRecorder(const fs::path& folder, SRecordedSave& save)
      : folder_(folder), save_(save) {
    save_.points.push_back({false, false, {}, folderSeen(folder_)});
    previous_ = setDurableStepHook([this](DurableStep step, const std::string& path) {
      SRecordedSave::SPoint point;
      point.seen = folderSeen(folder_);
      if (step == DurableStep::FolderSynced && fs::equivalent(path, folder_)) {
        point.synced = point.folderSync = true;
      } else if (step == DurableStep::FileSynced && fs::path(path).parent_path() == folder_) {
        point.synced = true;
        point.syncedName = fs::path(path).filename().string();
      }
      save_.points.push_back(std::move(point));
    });
  }
  ~SaveRecorder() {
    (void)setDurableStepHook(std::move(previous_));  // the hook before: nothing to check
    save_.points.push_back({false, false, {}, folderSeen(folder_)});
  }

 private:
  fs::path folder_;
  SRecordedSave& save_;
  DurableStepHook previous_;
};

// One state a power cut may leave: the files of the folder by name; a
// temporary (which the next save's sweep removes and no open offers) left
// out.
struct SCutState {
  std::map<std::string, std::string> files;
  bool answered = false;  // the cut came after the save had answered
  bool operator<(const SCutState& o) const { return std::tie(answered, files) < std::tie(o.answered, o.files); }
};

// What a file's unsynced data may be after a cut: as last synced, as
// written, or written in part (the first half, or the second).
std::vector<std::string> contentsAfterCut(const std::string& synced, const std::string& written) {
  if (synced == written) return {written};
  const size_t half = written.size() / 2;
  std::string firstHalf = written.substr(0, half) + synced.substr(std::min(half, synced.size()));
  firstHalf.resize(written.size(), '\0');
  std::string secondHalf = synced.substr(0, std::min(half, synced.size()));
  secondHalf.resize(half, '\0');
  secondHalf += written.substr(half);
  return {synced, written, firstHalf, secondHalf};
}

std::set<SCutState> cutStates(const SRecordedSave& save) {
  std::set<SCutState> states;
  const auto& points = save.points;
  std::map<std::string, uint64_t> durableNames;  // the names as the folder's last sync left them
  std::map<uint64_t, std::string> durableData;   // each file's content as its last sync left it
  for (const auto& [name, seen] : points.front().seen) {
    durableNames[name] = seen.inode;
    durableData[seen.inode] = seen.content;
  }
  size_t lastFolderSync = 0;
  for (size_t cut = 0; cut < points.size(); ++cut) {
    const SRecordedSave::SPoint& at = points[cut];
    if (at.folderSync) {
      durableNames.clear();
      for (const auto& [name, seen] : at.seen) durableNames[name] = seen.inode;
      lastFolderSync = cut;
    } else if (at.synced) {
      const auto it = at.seen.find(at.syncedName);
      if (it != at.seen.end()) durableData[it->second.inode] = it->second.content;
    }
    // The cut comes after this step, before the next one completed: what
    // happened since the folder's last sync up to the next step may be on
    // the disk, each name as it was at any of these moments.
    const size_t until = std::min(cut + 1, points.size() - 1);
    std::map<std::string, std::set<uint64_t>> choices;  // 0: no such name
    for (size_t p = lastFolderSync; p <= until; ++p)
      for (const auto& [name, seen] : points[p].seen) choices[name].insert(seen.inode);
    for (auto& [name, inodes] : choices) {
      const auto durable = durableNames.find(name);
      inodes.insert(durable == durableNames.end() ? 0 : durable->second);
      for (size_t p = lastFolderSync; p <= until; ++p)
        if (points[p].seen.count(name) == 0) inodes.insert(0);
    }
    std::map<uint64_t, std::string> written;  // each file's latest content up to the next step
    for (size_t p = 0; p <= until; ++p)
      for (const auto& [name, seen] : points[p].seen) written[seen.inode] = seen.content;
    std::vector<std::pair<std::string, std::vector<uint64_t>>> names;
    for (const auto& [name, inodes] : choices)
      if (!contains(name, ".tmp-")) names.emplace_back(name, std::vector<uint64_t>(inodes.begin(), inodes.end()));
    // Every choice of each name, then every content of each file named.
    std::vector<size_t> pick(names.size(), 0);
    for (;;) {
      std::map<std::string, uint64_t> chosen;
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i].second[pick[i]] != 0) chosen[names[i].first] = names[i].second[pick[i]];
      std::map<uint64_t, std::vector<std::string>> contents;
      for (const auto& [name, inode] : chosen) {
        const auto synced = durableData.find(inode);
        contents[inode] = contentsAfterCut(synced == durableData.end() ? std::string() : synced->second, written[inode]);
      }
      std::map<uint64_t, size_t> which;
      for (const auto& [inode, options] : contents) which[inode] = 0;
      for (;;) {
        SCutState state;
        state.answered = cut + 1 == points.size();
        for (const auto& [name, inode] : chosen) state.files[name] = contents[inode][which[inode]];
        states.insert(std::move(state));
        auto it = which.begin();
        for (; it != which.end(); ++it) {
          if (++it->second < contents[it->first].size()) break;
          it->second = 0;
        }
        if (it == which.end()) break;
      }
      size_t i = 0;
      for (; i < names.size(); ++i) {
        if (++pick[i] < names[i].second.size()) break;
        pick[i] = 0;
      }
      if (i == names.size()) break;
    }
  }
  return states;
}

// A kind of save: the file's name, and a save of its first or second
// content (which differ).
struct SPowerCutKind {
  const char* what;
  const char* name;
  std::function<bool(const std::string& path, int version)> save;
};

// The open of the file after the cut, answering Yes at question yesAt (none
// when -1): the file's versions as the state left them. Answers the
// questions asked; what stays in the folder is checked here.
size_t openAfterCut(const SCutState& state, const std::string& fileName, bool secondName, const std::string& before,
                    const std::string& saved, int yesAt) {
  testing::TempFolder dir;
  const std::string file = dir.file(fileName);
  for (const auto& [name, content] : state.files) writeText(dir.file(name), content);
  const auto fileState = state.files.find(fileName);
  const bool fileThere = fileState != state.files.end();
  if (secondName && fileThere) {
    fs::create_directory(dir.file("other"));
    fs::create_hard_link(file, dir.file("other/second"));
  }
  std::vector<std::string> asked;
  const std::vector<std::string> warnings = offerSaveLeftovers(file, [&](const std::string& text) {
    asked.push_back(text);
    return int(asked.size()) - 1 == yesAt ? kMrYes : kMrNo;
  });
  EXPECT_TRUE(warnings.empty());
  const std::set<std::string> versions = before.empty() ? std::set<std::string>{saved} : std::set<std::string>{before, saved};
  // What the state holds of each version: a leftover is always whole.
  std::set<std::string> held;
  for (const auto& [name, content] : state.files) {
    if (name == fileName) {
      if (versions.count(content) != 0) held.insert(content);
      continue;
    }
    EXPECT_EQ(versions.count(content), 1u) << name << " holds no whole version";
    held.insert(content);
  }
  // What the open left: the file, and the versions kept beside it.
  std::multiset<std::string> reachable;
  if (fs::exists(file)) reachable.insert(textOf(file));
  EXPECT_FALSE(fs::exists(keptVersionName(file, 1)));
  size_t kept = 0;
  for (int k = 2; fs::exists(keptVersionName(file, k)); ++k, ++kept) {
    const std::string content = textOf(keptVersionName(file, k));
    EXPECT_EQ(versions.count(content), 1u) << "a kept name holds no whole version";
    reachable.insert(content);
  }
  if (held.count(saved) != 0) {
    EXPECT_EQ(reachable.count(saved), 1u) << "the content being saved is lost";
  }
  const bool fileSaved = fileThere && fileState->second == saved;
  if (held.count(before) != 0 && !fileSaved) {
    EXPECT_EQ(reachable.count(before), 1u) << "the previous content is lost";
  }
  if (state.answered) {
    EXPECT_TRUE(textOf(file) == saved) << "a save that answered is not what opens";
    EXPECT_TRUE(asked.empty()) << "a save that answered asks at the open";
  }
  if (yesAt < 0 || yesAt >= int(asked.size())) {
    // Every No: the file is as the cut left it.
    EXPECT_EQ(fs::exists(file), fileThere);
    if (fileThere) {
      EXPECT_TRUE(textOf(file) == fileState->second) << "No changed the file";
    }
  } else {
    EXPECT_EQ(versions.count(textOf(file)), 1u) << "Yes put no whole version in place";
  }
  if (secondName && fileThere) {
    EXPECT_TRUE(textOf(dir.file("other/second")) == textOf(file)) << "the names parted";
  }
  // Nothing is left to offer, nothing else is in the folder.
  EXPECT_TRUE(findSaveLeftovers(file).empty());
  EXPECT_EQ(dir.entries(), size_t(fs::exists(file)) + kept + (secondName && fileThere ? 1 : 0));
  return asked.size();
}

TEST(SavePowerCut, EveryStateOfEverySaveOpensWithEveryWholeVersion) {
  // A small document: the states are many, each file is written several times.
  DocServices services;
  services.makeRecorder = eventStoreRecorderFactory();
  TPaper doc(nullptr, services);
  ASSERT_TRUE(CDocSetup(doc).newDocument("doc", nullptr, true, false, 96, 8, 8));
  TMTC picture(8, 8);
  testing::fillRandom(picture, 3u);
  ASSERT_TRUE(loadPictureIntoDocument(doc, picture));
  const JpegOptionsAsk jpeg = [](SJpegSaveOptions&) { return true; };
  // Each save of the document follows a change of its pixels and its recording.
  int changes = 0;
  const auto change = [&] { return CLayerOps(doc).setLayerOpacity(0, uint8_t(40 + 7 * (++changes % 30)), true); };
  const auto document = [&](const std::string& path, int) { return change() && saveDocumentToFile(doc, path, jpeg).ok; };
  const SPowerCutKind kinds[] = {
      {"native file", "d.kci", document},
      {"PNG", "d.png", document},
      {"BMP", "d.bmp", document},
      {"JPEG", "d.jpg", document},
      {"event file", "d.ke4",
       [&](const std::string& path, int) {
         CPaperEventDocument events(doc);
         return change() && saveEventFile(path, events, false).saved();
       }},
      {"palette", "d.kpl",
       [](const std::string& path, int version) {
         TSwatchMngr list;
         for (int i = 0; i <= version; ++i) (void)list.addColor(-1, 0x102030u + uint32_t(i));
         return saveSwatchFile(path, list) == kRcOk;
       }},
      {"settings", "settings",
       [](const std::string& path, int version) {
         CFileSettingsStore store(path);
         return store.setValue("config", "v", int32_t(version)) && store.flush();
       }},
  };
  struct Way {
    const char* what;
    bool first;       // a first save: nothing under the name before
    bool secondName;  // the file has a second name (a hard link in another folder)
  };
  const Way ways[] = {{"a first save", true, false}, {"a save over the file", false, false},
                      {"a save of a file with a second name", false, true}};
  for (const SPowerCutKind& kind : kinds) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(kind.what) + ", " + way.what);
      testing::TempFolder dir;
      const std::string file = dir.file(kind.name);
      if (!way.first) {
        ASSERT_TRUE(kind.save(file, 0));
        if (way.secondName) {
          fs::create_directory(dir.file("other"));
          fs::create_hard_link(file, dir.file("other/second"));
        }
      }
      const std::string before = way.first ? std::string() : textOf(file);
      SRecordedSave save;
      {
        SaveRecorder recorder(dir.path(), save);
        ASSERT_TRUE(kind.save(file, 1));
      }
      const std::string saved = textOf(file);
      ASSERT_NE(saved, before);
      for (const SCutState& state : cutStates(save)) {
        std::string files;
        for (const auto& [name, content] : state.files)
          files += " " + name + (content == saved ? "=new" : content == before ? "=old" : "=part");
        SCOPED_TRACE((state.answered ? "after the answer:" : "before the answer:") + files);
        // Every No first (the most questions), then Yes at each question.
        const size_t questions = openAfterCut(state, kind.name, way.secondName, before, saved, -1);
        for (size_t yes = 0; yes < questions; ++yes) (void)openAfterCut(state, kind.name, way.secondName, before, saved, int(yes));
      }
    }
  }
}

// What a batch render tells of is what a power cut right after it leaves:
// the marker of a source that did not open is there, and a picture a stop
// took back (the stop coming as its write ended) is not.
TEST(SavePowerCut, WhatABatchRunAnswersIsWhatACutAfterItLeaves) {
  test::Recorded r;
  std::ofstream(r.dir.file("broken.ke4")) << "not an event file";
  struct Case {
    const char* what;
    const char* source;
    const char* present;  // in every state after the answer (or nullptr)
    const char* absent;   // in none (or nullptr)
    BatchCode code;
  };
  const Case cases[] = {
      {"a source that does not open", "broken.ke4", "broken.bad", nullptr, BatchCode::OpenFailed},
      {"a stop as the picture is written", "strokes.ke4", nullptr, "strokes.bmp", BatchCode::Stopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string picture = r.out("strokes.bmp");
    SRecordedSave save;
    SBatchOutcome outcome;
    {
      const CBatchStopSignals handlers;
      ASSERT_TRUE(handlers.installed());
      SaveRecorder recorder(r.dir.path() / "out", save);
      // The stop comes once the picture has its name.
      const DurableStepHook recording = setDurableStepHook({});
      (void)setDurableStepHook([&](DurableStep step, const std::string& path) {
        recording(step, path);
        if (c.code == BatchCode::Stopped && step == DurableStep::Renamed && path == picture) std::raise(SIGTERM);
      });
      outcome = runBatchReplay(r.dir.file(c.source), r.render());
      (void)setDurableStepHook(recording);
    }
    EXPECT_EQ(outcome.code, c.code);
    size_t after = 0;
    for (const SCutState& state : cutStates(save)) {
      if (!state.answered) continue;
      ++after;
      if (c.present != nullptr) {
        EXPECT_EQ(state.files.count(c.present), 1u) << c.present << " lost";
      }
      if (c.absent != nullptr) {
        EXPECT_EQ(state.files.count(c.absent), 0u) << c.absent << " back";
      }
    }
    EXPECT_GT(after, 0u);
    for (const fs::directory_entry& e : fs::directory_iterator(r.out(""))) fs::remove(e.path());
  }
}

}  // namespace
}  // namespace pg
