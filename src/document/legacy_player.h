#pragma once
// The player of version 1.1 recordings: one record of the legacy event
// stream at a time, performed on the document through its own operations
// with the record flag cleared. A light object made where it is used:
// CLegacyPlayer(doc).playPenPacket(...) or playLegacyRecords(...).
#include <cstdint>
#include <vector>

#include "core/rect.h"

namespace pg {

enum class LegacyPlay : uint8_t { Ended, Failed, Stopped };

class CLayerData;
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
  // out (memory: what it would have written is as it was). With a stop
  // question installed (core/stop_check.h), the straight line and the
  // points of a stroke of more than one point ask inside their walks; a
  // yes gives the line or the whole stroke up and answers false, the
  // document as it was before its begin (playNextRecord tells it apart).
  [[nodiscard]] bool playPenPacket(TFlowImage& flow, TEventPacket& packet, uint16_t& code, bool& refresh, TStroke& stroke);
  // Plays the records of a version 1.1 stream from its read position to its
  // end code, with the stroke its records set up (kept by the caller from
  // one call to the next). The stop question (core/stop_check.h) is asked
  // after every record (a stroke's every point): a yes answers Stopped with
  // the read position after that record. The canvas-wide records (scale,
  // size, quarter turn, flip or mirror of the visible layers), a layer's
  // in-place transforms, the merge of the visible layers, the rectangle
  // and polygon fills and the straight line (between its dabs) ask inside
  // too and put back what they began when stopped: the
  // read position goes back to that record's start. So does a stroke's
  // point, between the dabs of its segment: a yes there gives the whole
  // stroke up (its points so far, none of them on the layer), the read
  // position back at the stroke's begin record and no stroke open. Every
  // other record changes the document before its operation asks, and runs
  // whole. Either way the next call goes on where the stop left it. Failed
  // when a record cannot be performed (the
  // document keeps what was played). The caller has entered the
  // older-format mode, and before it leaves it ends a stroke a stop left
  // open (endOpenStroke).
  [[nodiscard]] LegacyPlay playLegacyRecords(TFlowImage& flow, TEventPacket& packet, TStroke& stroke);
  // Plays the next record (or a stroke's next point) as playLegacyRecords
  // plays each, for a caller that steps a stream record by record with a
  // stop question installed: the records that put back what they began ask
  // inside, and a yes there answers false with stopped set and the read
  // position back at the record's start (the document as it was before
  // it), or for a stroke's point at its stroke's begin (the stroke given
  // up whole); every other record runs whole. Otherwise as playPenPacket.
  [[nodiscard]] bool playNextRecord(TFlowImage& flow, TEventPacket& packet, uint16_t& code, bool& refresh,
                                    TStroke& stroke, bool& stopped);
  // Ends the document's open stroke with the points played so far and shows
  // what it touched; true without one. False when the stroke could not be
  // stored in its layer (memory): the layer is as it was.
  [[nodiscard]] bool endOpenStroke(TFlowImage& flow, TStroke& stroke);
  // The version 1.1 merge: when at least two layers are visible and all of
  // them share one blend mode, the visible layers are composed over the
  // mode's neutral colour into the lowest visible one (opacity 255), the
  // others leave the list; nothing is recorded or kept for undo. A merge the
  // layers do not allow changes nothing and answers true; false only when
  // the merged layer cannot be had (memory, or a stop asked between the
  // layers it composes), the layers as they were.
  [[nodiscard]] bool mergeVisibleLegacy(TFlowImage& flow);

 private:
  [[nodiscard]] bool playLegacyStrokePoint(TFlowImage& flow, TEventPacket& packet, TStroke& stroke);
  [[nodiscard]] bool playLegacyRectFill(TFlowImage& flow, TEventPacket& packet, bool withColour);
  [[nodiscard]] bool playLegacyPolygonFill(TFlowImage& flow, TEventPacket& packet, bool withColour);
  // What a polygon fill's coverage painted into the flow image.
  struct SPolygonCoverage {
    bool covers = false;  // some pixel of the canvas is covered
    bool landed = false;  // some of them on the layer's image
    TRect rect{};         // the bounds of those painted (layer image coordinates)
  };
  // Builds the polygon's coverage (document coordinates, clipped to the
  // canvas) a band of rows at a time into the flow image, which holds the
  // layer by tile, and paints the colour through it there; asks between
  // the bands whether to stop. False when stopped or short of memory: the
  // flow's coverage and pixels are then left to the caller to put back.
  [[nodiscard]] bool paintPolygonCoverage(TFlowImage& flow, const CLayerData& layer, const std::vector<TPoint>& points,
                                          uint32_t colour, SPolygonCoverage& painted);
  [[nodiscard]] bool playLegacyLine(TFlowImage& flow, TEventPacket& packet, TStroke& stroke);
  // Gives the open stroke up whole after a walk stop ended one of its
  // segments inside: the tiles it marked reloaded, the marks it found put
  // back, no stroke open, the read position at the stroke's begin record.
  void giveUpStroke(TFlowImage& flow, TEventPacket& packet, const TStroke& stroke);

  TPaper& doc_;
  // The last record played was a stroke's point whose walk a stop ended:
  // the stroke was given up.
  bool strokeGivenUp_ = false;
};

}  // namespace pg
