#include "record/stroke_recorder.h"

#include "brush/stroke_settings.h"
#include "record/event_store.h"
#include "record/packet_catalogue.h"
#include "record/state_packets.h"
#include "record/state_recorder.h"
#include "record/stroke_bodies.h"

namespace pg {

namespace {

// A body into bytes of its own size: its fields always fit.
template <class Body>
void writeSizedBody(const Body& body, uint8_t* out) {
  (void)writeRecord(out, Body::kSize, body, Body::fields);
}

}  // namespace

CStrokeRecorder::CStrokeRecorder(CEventMngr& store, CStateRecorder& state, const IDocStateSource& doc)
    : store_(store), state_(state), doc_(doc) {}

bool CStrokeRecorder::isStrokeOpen() const { return store_.isStrokeOpen(); }

void CStrokeRecorder::reset() {
  buffered_ = 0;
  points_ = 0;
  chunks_ = 0;
}

bool CStrokeRecorder::recordStrokeBegin(float x, float y, float pressure) {
  if (!store_.isRecording()) return true;
  // A stroke still open here lost its end; its packets must not join this one.
  if (store_.isStrokeOpen()) store_.rollbackOpenEvent();
  reset();
  if (!state_.recordFullState()) return false;
  const SDocStateValues doc = doc_.documentState();
  const TStroke* stroke = store_.strokeSettings();
  std::array<uint8_t, SStrokeBeginBody::kSize> body{};
  const SStrokeBeginBody begin{uint16_t(stroke != nullptr ? stroke->kind : 0), uint16_t(doc.currentMask)};
  writeSizedBody(begin, body.data());
  const bool straight = stroke != nullptr && stroke->straightInput != 0;
  const uint8_t type = recordedStrokeBeginType(doc.strokeMode, straight);
  if (!store_.writePacketOpen(type, 0, 0, nullptr, uint32_t(body.size()), body.data())) return false;
  store_.setStateBits(kEvStrokeOpen, true);
  if (recordStrokePoint(x, y, pressure)) return true;
  // A begin without its first point is no stroke: left open, the next
  // event's commit would take its packets in.
  store_.rollbackOpenEvent();
  reset();
  return false;
}

bool CStrokeRecorder::recordStrokePoint(float x, float y, float pressure) {
  if (!store_.isRecording()) return true;
  if (!store_.isStrokeOpen()) {
    reset();
    return false;
  }
  // The room for the chunks this point leaves open, had before the point is
  // taken: the points taken so far can then always be ended.
  constexpr uint32_t kPoint = SStrokePointBody::kSize;
  const uint32_t room = buffered_ == kStrokeChunkPoints ? 2 + kStrokeChunkPoints * kPoint + 2 + kPoint
                                                        : 2 + (buffered_ + 1) * kPoint;
  if (!store_.reserve(room)) return false;
  if (buffered_ == kStrokeChunkPoints && !flush(false)) return false;
  writeSizedBody(SStrokePointBody{x, y, pressure}, buffer_.data() + buffered_ * SStrokePointBody::kSize);
  ++buffered_;
  ++points_;
  return true;
}

bool CStrokeRecorder::recordStrokeEnd() {
  if (!store_.isRecording()) return true;
  if (!store_.isStrokeOpen()) {
    reset();
    return false;
  }
  const bool ok = flush(true);
  store_.setStateBits(kEvStrokeOpen, false);
  reset();
  return ok;
}

bool CStrokeRecorder::flush(bool last) {
  const uint8_t type = last ? kPktStrokeLast : kPktStrokePoints;
  const uint32_t bytes = uint32_t(buffered_ * SStrokePointBody::kSize);
  if (!store_.writePacketOpen(type, uint8_t(buffered_), 0, nullptr, bytes, buffer_.data())) {
    // The store dropped the whole stroke and closed it.
    reset();
    return false;
  }
  if (last && !store_.commit()) {
    store_.rollbackOpenEvent();
    reset();
    return false;
  }
  buffered_ = 0;
  ++chunks_;
  return true;
}

}  // namespace pg
