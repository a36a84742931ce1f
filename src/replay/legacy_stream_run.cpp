#include "replay/legacy_stream_run.h"

#include <algorithm>
#include <new>

#include "core/stop_check.h"

#include "document/doc_compose.h"
#include "document/paper.h"
#include "document/stroke_modes.h"

namespace pg {

CLegacyStreamRun::~CLegacyStreamRun() { (void)finish(); }  // dropped: a failure to leave is past reporting

LegacyPlay CLegacyStreamRun::play() {
  if (!entered_) {
    CStrokeModes(doc_).enterOlderFormatMode();
    entered_ = true;
  }
  // The stream's many operations compose the picture once; a stop composes
  // what was played, so that the window shows where it stopped.
  const bool holding = doc_.heldComposition().on;
  CDocCompose(doc_).holdComposition(true);
  const LegacyPlay r = CLegacyPlayer(doc_).playLegacyRecords(flow_, packet_, stroke_);
  if (!holding) CDocCompose(doc_).holdComposition(false);
  return r;
}

bool CLegacyStreamRun::finish() {
  if (!entered_) return true;
  entered_ = false;
  // The stroke ends in the mode it was painted in, with every point it
  // has, as a stroke of the standard stream does when its replay ends: the
  // stream's played part then ends between two records. A point that cannot
  // be played (memory) ends it where it stands.
  bool ended = true;
  if (packet_.insideStroke()) {
    const CStopHold hold;
    CLegacyPlayer player(doc_);
    uint16_t code = 0;
    bool refresh = false;
    while (ended && packet_.insideStroke()) ended = player.playPenPacket(flow_, packet_, code, refresh, stroke_);
    if (!ended) (void)player.endOpenStroke(flow_, stroke_);  // a failure is already answered
  }
  const bool left = CStrokeModes(doc_).leaveOlderFormatMode();
  CDocCompose(doc_).updateThumbnails(false, -1);
  return ended && left;
}

bool CLegacyStreamRun::playedPart(std::vector<uint8_t>& out) const {
  if (entered_ || packet_.insideStroke()) return false;
  const std::vector<uint8_t>& bytes = packet_.bytes();
  const size_t at = std::min(packet_.readPosition(), bytes.size());
  try {
    out.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
    out.push_back(uint8_t(kLegacyEndCode & 0xFF));
    out.push_back(uint8_t(kLegacyEndCode >> 8));
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace pg
