#pragma once
// A version 1.1 stream carried by one packet of a recording, played across
// the replay's steps: a step stopped inside it keeps what its records
// played, and the next step of that same packet goes on at the record that
// was stopped instead of starting the stream over (the records before it
// changed the document for good). A step may stop between the points of a
// stroke: the stroke stays open in the document until the next step plays
// its next point. A step stopped inside a point's segment gives the stroke
// up whole, and the next step plays it again from its begin. The document stays in the older-format mode from the
// stream's first record to its end; a run that is dropped before its end
// (the replay ended, restarted or moved to another packet) plays a stroke
// it left open on to its last point, as a replay ending inside a stroke
// does, then leaves that mode, so that the document goes on in the standard
// one with no stroke open. A replay the user ends there records the part
// of the stream played in its place (playedPart).
#include <cstdint>
#include <vector>

#include "brush/stroke_settings.h"
#include "document/legacy_player.h"
#include "record/legacy_event_packet.h"

namespace pg {

class TPaper;
class TFlowImage;

class CLegacyStreamRun {
 public:
  // The run of the packet whose body starts at bodyAt, on the document and
  // its flow image (both outlive the run); the stream is given by adopt.
  CLegacyStreamRun(TPaper& doc, TFlowImage& flow, uint32_t bodyAt) : doc_(doc), flow_(flow), bodyAt_(bodyAt) {}
  ~CLegacyStreamRun();
  CLegacyStreamRun(const CLegacyStreamRun&) = delete;
  CLegacyStreamRun& operator=(const CLegacyStreamRun&) = delete;

  uint32_t bodyAt() const { return bodyAt_; }
  // Checks the bytes as a whole stream and keeps them (TEventPacket::adopt).
  [[nodiscard]] bool adopt(const uint8_t* data, size_t size) {
    SLegacyStreamInfo info;
    return packet_.adopt(data, size, info);
  }
  const SLegacyRefusal& refusal() const { return packet_.refusal(); }
  // Plays on from where the last call stopped, the picture composed once
  // at the end of the call.
  [[nodiscard]] LegacyPlay play();
  // Plays a stroke a stop left open on to its last point (a replay that
  // ends inside a stroke ends it whole), leaves the older-format mode and
  // brings the thumbnails up to date; false when either fails. Once only:
  // later calls answer true.
  [[nodiscard]] bool finish();
  // After finish: the records played, closed by the end code, a stream that
  // replays to the document as the run left it (a recording that goes on
  // from a replay stopped inside the stream keeps it). False when memory
  // is short.
  [[nodiscard]] bool playedPart(std::vector<uint8_t>& out) const;

 private:
  TPaper& doc_;
  TFlowImage& flow_;
  uint32_t bodyAt_;
  TEventPacket packet_;
  // What the stream's records set up for the strokes after them.
  TStroke stroke_;
  bool entered_ = false;
};

}  // namespace pg
