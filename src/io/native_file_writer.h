#pragma once
// Writing a document as a native layered image (".kci"): the header
// (native_header.h), then the sections the caller asks for: the thumbnail,
// every layer with its tiles, every mask with its tiles, the recorded events.
//
// The file is written beside the target and renamed over it only when every
// item asked for (the thumbnail, each layer, each mask, the events) was
// written whole, so that a save that fails in any part, for whatever reason
// (memory, a full disk, a refused write), leaves the old file exactly as it
// was. The first item that fails ends the save: a full disk fails every item
// after it too, and the user is told once.
#include <cstdint>
#include <string>

#include "core/chunk_head.h"

namespace pg {

class TPaper;

// Writes the document to path with the section flags (kNativeLayers,
// kNativeMasks, kNativeThumbnail, kNativeEvents; higher bits are the
// writer's own and are ignored here). Answers true when the target was
// replaced by the whole file; otherwise the target is untouched, and when an
// item failed, failure (when given) receives the line that names it, "%s
// ("%s") の保存に失敗しました! (err=%d)", for the caller's one message, and
// code (when given) the code that says why: that item's, or 1 when memory ran
// out outside every item (3 for another exception). Nothing is shown here.
// An empty recording is nothing to write and no failure.
[[nodiscard]] bool writeNativeFile(const std::string& path, TPaper& doc, uint32_t flags,
                                   std::string* failure = nullptr, FileResult* code = nullptr);

}  // namespace pg
