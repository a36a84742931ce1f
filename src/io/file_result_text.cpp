#include "io/file_result_text.h"

#include <cerrno>

#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"

namespace pg {

uint32_t fileResultReasonId(FileResult code) {
  switch (code) {
    case FileResult::FileMissing: return kResReasonMissing;
    case FileResult::CannotOpen: return kResReasonCannotOpen;
    case FileResult::ShortRead:
    case FileResult::SeekFailed:
    case FileResult::ChunkPastEnd:
    case FileResult::StreamShort: return kResReasonCutShort;
    case FileResult::WrongTag:
    case FileResult::HeaderSize:
    case FileResult::PictureKind: return kResReasonWrongFormat;
    case FileResult::Version:
    case FileResult::ThumbFormat:
    case FileResult::TileFormat:
    case FileResult::TileEncoding:
    case FileResult::MaskTileFormat:
    case FileResult::MaskTileEncoding: return kResReasonNewerKind;
    case FileResult::TooLarge: return kResReasonTooLarge;
    case FileResult::OutOfMemory:
    case FileResult::LayerCreate:
    case FileResult::MaskCreate: return kResReasonNoMemory;
    case FileResult::Exception: return kResReasonUnexpected;
    default: return kResReasonDamaged;
  }
}

std::string fileResultReason(FileResult code) { return resString(fileResultReasonId(code)); }

std::string fileResultReason(FileResult code, uint32_t reasonId, const std::string& reasonArg) {
  if (reasonId == 0) return fileResultReason(code);
  return formatRes(reasonId, {reasonArg});
}

std::string saveCauseLine(FileResult code) noexcept {
  try {
    std::string cause;
    const int error = lastFileError();
    // Every failing file call notes its error: a write or a file that failed
    // with none noted failed for memory (a buffer, the file's own record).
    const bool memoryCode =
        code == FileResult::OutOfMemory || code == FileResult::ShortWrite || code == FileResult::CannotCreate;
    if (error == ENOMEM || (error == 0 && memoryCode))
      cause = fileResultReason(FileResult::OutOfMemory);
    else if (error != 0)
      cause = fileErrorText(error);
    else if (code == FileResult::Exception)
      cause = fileResultReason(code);
    return cause.empty() ? std::string() : "\r" + formatRes(kResSaveCause, {cause});
  } catch (...) {
    return {};  // no memory even for the words: the message names the file all the same
  }
}

}  // namespace pg
