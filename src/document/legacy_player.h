#pragma once
// The player of version 1.1 recordings: one record of the legacy event
// stream at a time, performed on the document through its own operations
// with the record flag cleared. A light object made where it is used:
// CLegacyPlayer(doc).playPenPacket(...) or playLegacyRecords(...).
#include <cstdint>

namespace pg {

enum class LegacyPlay : uint8_t { Ended, Failed, Stopped };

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
  // Plays the records of a version 1.1 stream from its read position to its
  // end code, with the stroke its records set up (kept by the caller from
  // one call to the next). The canvas-wide records (scale, size, quarter
  // turn, flip or mirror of the visible layers) ask the stop question
  // (core/stop_check.h) and put back what they changed when stopped: the
  // read position goes back to that record's start and Stopped is answered,
  // so that the next call goes on at that record. Every other record changes
  // the document before its operation asks, and runs whole. Failed when a
  // record cannot be performed (the document keeps what was played). The
  // caller has entered the older-format mode and leaves it at the end.
  [[nodiscard]] LegacyPlay playLegacyRecords(TFlowImage& flow, TEventPacket& packet, TStroke& stroke);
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
