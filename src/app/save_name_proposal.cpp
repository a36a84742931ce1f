#include "app/save_name_proposal.h"

#include <filesystem>

#include "platform/message_service.h"
#include "platform/res_ids.h"

namespace pg {

std::string proposedSaveName(const std::string& documentName, const std::string& fileName,
                             const std::string& replaySource) {
  // Saved since under a name of its own (or never replayed): its own name.
  if (replaySource.empty() || (!fileName.empty() && fileName != replaySource)) return documentName;
  const std::string stem = std::filesystem::path(replaySource).stem().string();
  // The layered format keeps the replayed layers and the recording.
  return formatRes(kResReplayName, {stem}) + ".kci";
}

}  // namespace pg
