#pragma once
// The name Save As proposes for a document. A document replayed from a
// recording, and not saved under a name of its own since, proposes the
// recording's base name with the replay mark ("long (再生).kci" for
// long.kci), never the recording itself: a save there would put the
// replay's picture (a stopped replay holds only part of the work) in the
// place of the whole recording.
#include <string>

namespace pg {

// `documentName` is what the window calls its document, `fileName` the file
// the window reads and writes (empty for none), `replaySource` the
// recording it replays or replayed (empty for none).
std::string proposedSaveName(const std::string& documentName, const std::string& fileName,
                             const std::string& replaySource);

}  // namespace pg
