#pragma once
// The player of version 1.1 recordings: one record of the legacy event
// stream at a time, performed on the document through its own operations
// with the record flag cleared. A light object made where it is used:
// CLegacyPlayer(doc).playLegacyStream(flow, packet).
#include <cstdint>

namespace pg {

class TEventPacket;
class TFlowImage;
class TPaper;
class TStroke;

class CLegacyPlayer {
 public:
  explicit CLegacyPlayer(TPaper& doc) : doc_(doc) {}

  // Plays the next record of a version 1.1 event stream; code is the
  // record's code, refresh whether the view must be laid out again. False
  // when the record is cut short, the stream has ended (code 0xFFFF), the
  // record is one this player cannot perform, or it could not be carried
  // out (memory: what it would have written is as it was).
  [[nodiscard]] bool playPenPacket(TFlowImage& flow, TEventPacket& packet, uint16_t& code, bool& refresh, TStroke& stroke);
  // Plays a whole version 1.1 stream from its read position in the
  // older-format mode, as a replay of it does record by record, and leaves
  // that mode at its end. False when a record stops the replay before the
  // end code (the document keeps what was played).
  [[nodiscard]] bool playLegacyStream(TFlowImage& flow, TEventPacket& packet);
  // The version 1.1 merge: when at least two layers are visible and all of
  // them share one blend mode, the visible layers are composed over the
  // mode's neutral colour into the lowest visible one (opacity 255), the
  // others leave the list; nothing is recorded or kept for undo. A merge the
  // layers do not allow changes nothing and answers true; false only when
  // the merged layer cannot be had (memory), the layers as they were.
  [[nodiscard]] bool mergeVisibleLegacy(TFlowImage& flow);

 private:
  [[nodiscard]] bool playLegacyStrokePoint(TFlowImage& flow, TEventPacket& packet, TStroke& stroke);
  [[nodiscard]] bool playLegacyRectFill(TFlowImage& flow, TEventPacket& packet, bool withColour);
  [[nodiscard]] bool playLegacyPolygonFill(TFlowImage& flow, TEventPacket& packet, bool withColour);
  [[nodiscard]] bool playLegacyLine(TFlowImage& flow, TEventPacket& packet, TStroke& stroke);

  TPaper& doc_;
};

}  // namespace pg
