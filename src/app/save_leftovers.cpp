#include "app/save_leftovers.h"

#include <ctime>
#include <filesystem>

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

// A kept version never takes the name of anything there.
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
  for (int n = 1; n <= kMaxKeptNames; ++n) {
    std::string name = keptVersionName(file, n);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) return name;
  }
  return std::string();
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
  for (const SSaveLeftover& leftover : findSaveLeftovers(path)) {
    // A copy of what the file holds tells nothing new (a save cut off after
    // its last step but one): it goes without a question.
    if (sameFileContent(leftover.path, file)) {
      std::error_code error;
      (void)std::filesystem::remove(leftover.path, error);  // one left stays harmless and is met again
      continue;
    }
    const std::string kept = freeKeptName(file);
    const uint32_t question = leftover.kind == LeftoverKind::Newer ? kResNewerLeftover : kResOlderLeftover;
    clearFileError();
    if (ask(formatRes(question, {file, localTime(leftover.stamp.mtimeNs), kept})) == kMrYes) {
      if (!restoreSaveLeftover(leftover.path, path))
        warnings.push_back(withCause(formatRes(kResLeftoverNotRestored, {file, leftover.path})));
    } else if (kept.empty() || !renameWithoutReplacing(leftover.path, kept)) {
      warnings.push_back(withCause(formatRes(kResLeftoverNotKept, {kept, leftover.path})));
    }
  }
  return warnings;
}

}  // namespace pg
