#include "replay/legacy_stream_run.h"

#include "document/doc_compose.h"
#include "document/paper.h"

namespace pg {

CLegacyStreamRun::~CLegacyStreamRun() { (void)finish(); }  // dropped: a failure to leave is past reporting

LegacyPlay CLegacyStreamRun::play() {
  if (!entered_) {
    doc_.enterOlderFormatMode();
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
  // The stroke ends in the mode it was painted in.
  const bool ended = !packet_.insideStroke() || CLegacyPlayer(doc_).endOpenStroke(flow_, stroke_);
  const bool left = doc_.leaveOlderFormatMode();
  CDocCompose(doc_).updateThumbnails(false, -1);
  return ended && left;
}

}  // namespace pg
