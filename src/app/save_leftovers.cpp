#include "app/save_leftovers.h"

#include <ctime>
#include <filesystem>
#include <set>
#include <string_view>

#include "app/file_open.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"

namespace pg {

namespace {

// The question for the complete content a cut-off save was writing, and for
// the content the file held before it (the file, the version's time, the
// name it is kept under on No); the warnings when it could not be put back
// (the file, where the version stays) or kept (the name, where it stays).
constexpr uint32_t kResNewerLeftover = 69605;
constexpr uint32_t kResOlderLeftover = 69606;
constexpr uint32_t kResLeftoverNotRestored = 69607;
constexpr uint32_t kResLeftoverNotKept = 69608;

// Lines a question ends with: where there are several versions, that this
// one is the newest (how many) or which newer one there is (its time, where
// it stays); and, where Yes replaces a whole file, the name the file as it
// is now is kept under.
constexpr uint32_t kResLeftoverNewest = 69620;
constexpr uint32_t kResLeftoverNewerOne = 69621;
constexpr uint32_t kResLeftoverFileKept = 69622;

// A kept version never takes the name of anything there, nor the bare
// recovered name: that is the name a damaged file opens under, and a save
// of it would then ask only whether to replace the version kept there.
constexpr int kFirstKeptName = 2;
constexpr int kMaxKeptNames = 1000;

std::string localTime(int64_t ns) {
  const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
  std::tm local{};
  char text[32] = {};
  if (::localtime_r(&seconds, &local) == nullptr || std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local) == 0)
    return std::string();
  return text;
}

std::string withCause(const std::string& text) {
  const int error = lastFileError();
  return error == 0 ? text : text + "\r" + formatRes(kResSaveCause, {fileErrorText(error)});
}

std::string freeKeptName(const std::string& file) {
  for (int n = kFirstKeptName; n <= kMaxKeptNames; ++n) {
    std::string name = keptVersionName(file, n);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) return name;
  }
  return std::string();
}

// Moves a version to a free kept name; answers where it is now (its own
// path when it could not be moved, with the warning added).
std::string keepVersion(const SSaveLeftover& version, const std::string& file, std::vector<std::string>& warnings) {
  clearFileError();
  const std::string kept = freeKeptName(file);
  if (!kept.empty() && renameWithoutReplacing(version.path, kept)) return kept;
  warnings.push_back(withCause(formatRes(kResLeftoverNotKept, {kept, version.path})));
  return version.path;
}

// The save that left a version: what follows its mark in the name, the same
// for the new content and the previous content of one save.
std::string saveOf(const SSaveLeftover& leftover) {
  const std::string_view mark = leftover.kind == LeftoverKind::Newer ? ".new-" : ".old-";
  const size_t at = leftover.path.rfind(mark);
  return at == std::string::npos ? leftover.path : leftover.path.substr(at + mark.size());
}

bool sameSave(const SSaveLeftover& a, const SSaveLeftover& b) {
  const size_t slashA = a.path.rfind('/');
  const size_t slashB = b.path.rfind('/');
  // In one folder, of one save.
  return a.path.substr(0, slashA == std::string::npos ? 0 : slashA) ==
             b.path.substr(0, slashB == std::string::npos ? 0 : slashB) &&
         saveOf(a) == saveOf(b);
}

}  // namespace

std::string keptVersionName(const std::string& file, int n) {
  const std::string first = recoveredCopyName(file);
  if (n <= 1) return first;
  const std::filesystem::path p(first);
  std::filesystem::path name = p.parent_path() / (p.stem().string() + " " + std::to_string(n));
  name += p.extension();
  return name.string();
}

std::vector<std::string> offerSaveLeftovers(const std::string& path, const LeftoverQuestion& ask) {
  std::vector<std::string> warnings;
  const std::string file = writeTargetOf(path);
  std::vector<SSaveLeftover> found = findSaveLeftovers(path);
  std::vector<bool> fileCopy(found.size(), false);
  for (size_t i = 0; i < found.size(); ++i) fileCopy[i] = sameFileContent(found[i].path, file);
  // Whether the save that left leftover i left a version of the given kind
  // that is (or is not) a copy of the file.
  const auto saveLeft = [&](size_t i, LeftoverKind kind, bool copy) {
    for (size_t j = 0; j < found.size(); ++j)
      if (found[j].kind == kind && fileCopy[j] == copy && sameSave(found[j], found[i])) return true;
    return false;
  };
  // The file holds a mix only where a save that wrote it in place left both
  // its versions and the file is neither: the write in place begins only
  // once both are on the disk, and the previous content goes first, the new
  // content only once that is on the disk. A file that holds a version's
  // bytes is whole; so is one whose save's new content is gone, as nothing
  // tells it was written (Yes then keeps a copy of it).
  bool fileIsAVersion = false;
  bool fileMixed = false;
  for (size_t i = 0; i < found.size(); ++i) {
    fileIsAVersion = fileIsAVersion || fileCopy[i];
    fileMixed = fileMixed ||
                (found[i].kind == LeftoverKind::Older && !fileCopy[i] && saveLeft(i, LeftoverKind::Newer, false));
  }
  const bool fileWhole = (fileIsAVersion || !fileMixed) && regularFileState(file) == ReadOpen::Opened;
  // What goes without a question. The previous content a save kept aside
  // whose new content the file holds: that save ended but for removing its
  // versions (a power cut undid the removal), and a save that ends lets the
  // previous content go. Then a copy of what the file holds (a save cut off
  // after its last step but one), or of a version met already, which tells
  // nothing new. The previous contents go first: one a kill leaves behind
  // is met again with its save's new content.
  // The folders where the open removed or moved a version: synced before
  // the file is read, so that a power cut brings back none of the versions
  // dealt with, to be asked about again.
  std::set<std::string> changed;
  const auto touched = [&changed](const std::string& name) {
    const std::string folder = std::filesystem::path(name).parent_path().string();
    changed.insert(folder.empty() ? std::string(".") : folder);
  };
  const auto drop = [&touched](const SSaveLeftover& leftover) {
    std::error_code error;
    (void)std::filesystem::remove(leftover.path, error);  // one left stays harmless and is met again
    touched(leftover.path);
  };
  std::vector<bool> dropped(found.size(), false);
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].kind == LeftoverKind::Older && saveLeft(i, LeftoverKind::Newer, true)) {
      drop(found[i]);
      dropped[i] = true;
    }
  }
  // The versions to offer, the newest first.
  std::vector<SSaveLeftover> versions;
  for (size_t i = 0; i < found.size(); ++i) {
    if (dropped[i]) continue;
    bool copy = fileCopy[i];
    for (size_t k = 0; k < versions.size() && !copy; ++k) copy = sameFileContent(found[i].path, versions[k].path);
    if (copy) {
      drop(found[i]);
      continue;
    }
    versions.push_back(std::move(found[i]));
  }
  // One version at most takes the file's place: once one did, the others
  // are kept beside it, so that no answer puts an older version over a
  // newer one. Whatever the answers, every version stays under a name of
  // its own.
  bool replaced = false;
  std::string newer;  // the time of the newest version, and where it stays
  std::string newerAt;
  for (size_t i = 0; i < versions.size(); ++i) {
    const SSaveLeftover& version = versions[i];
    touched(version.path);  // each version left is moved, put in the file's place or kept
    touched(file);
    if (replaced) {
      (void)keepVersion(version, file, warnings);  // a failure is among the warnings
      continue;
    }
    const std::string kept = freeKeptName(file);
    const std::string time = localTime(version.stamp.mtimeNs);
    std::string text = formatRes(version.kind == LeftoverKind::Newer ? kResNewerLeftover : kResOlderLeftover,
                                 {file, time, kept});
    if (versions.size() > 1 && i == 0) text += "\r" + formatRes(kResLeftoverNewest, {std::to_string(versions.size())});
    if (i > 0) text += "\r" + formatRes(kResLeftoverNewerOne, {newer, newerAt});
    if (fileWhole) text += "\r" + formatRes(kResLeftoverFileKept, {kept});
    clearFileError();
    if (ask(text) == kMrYes) {
      // The file as it is now is a whole version too: a copy of it stays.
      if (fileWhole && (kept.empty() || !saveFileCopy(file, kept))) {
        warnings.push_back(withCause(formatRes(kResLeftoverNotKept, {kept, file})));
      } else if (restoreSaveLeftover(version.path, path)) {
        replaced = true;
        continue;
      } else {
        // The copy of the file stays: a restore that failed half-way in
        // place may have left the file less than whole.
        warnings.push_back(withCause(formatRes(kResLeftoverNotRestored, {file, version.path})));
      }
      if (i == 0) {
        newer = time;
        newerAt = version.path;
      }
      continue;
    }
    const std::string at = keepVersion(version, file, warnings);
    if (i == 0) {
      newer = time;
      newerAt = at;
    }
  }
  // A disk that cannot sync them fails the next save, which says so.
  for (const std::string& folder : changed) (void)syncNamesBeside(folder + "/.");
  return warnings;
}

}  // namespace pg
