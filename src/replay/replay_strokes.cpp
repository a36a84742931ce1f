// Stroke replay: a begin packet and its point chunks become the same stroke
// on the document, a chunk at a time or one point per replay step.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "brush/stroke_mngr.h"
#include "brush/stroke_settings.h"
#include "core/limits.h"
#include "core/rect.h"
#include "document/doc_compose.h"
#include "record/packet_catalogue.h"
#include "record/state_packets.h"
#include "record/stroke_bodies.h"
#include "replay/replay_engine.h"

namespace pg {

namespace {
constexpr uint8_t kEngineMode = 4;      // drawing mode of the pen-method engine
constexpr float kPointReach = 3.0f * float(kMaxImageWidth);
// The longest path one recorded stroke may take: a hand crossing the largest
// canvas a thousand times without lifting the pen. Every pixel of a path
// costs the brush a step, also off the canvas, so a stroke that goes back
// and forth across the whole reach costs far more than any drawn one.
constexpr double kMostStrokePath = 1000.0 * (double(kMaxImageWidth) + double(kMaxImageHeight));
}  // namespace

void CReplayEngine::switchSmoothingOff() {
  store_.setReplayFlags(uint8_t(store_.replayFlags() | kRfResetStrokeMngr));
  stroke_->exactPoints = 1;
  stroke_->straightInput = 1;
  if (CStrokeMngr* engine = penEngine()) engine->setInterpolateMode(0);
}

bool CReplayEngine::replayStrokeBegin(uint8_t subcode, uint8_t drawMode) {
  pointsInChunk_ = 0;
  pointsDone_ = 0;
  strokeStarted_ = false;
  strokePath_ = 0.0;
  hasLastPoint_ = false;
  stroke_->drawMode = drawMode;
  if (subcode == 0) {
    // The body holds the pen kind and the current mask as the recorder wrote
    // them; the stroke paints on the current layer, which the layer item
    // written before every stroke has set.
    std::array<uint8_t, SStrokeBeginBody::kSize> body{};
    if (!read(body.data(), uint32_t(body.size()))) return false;
  } else if (subcode != kStrokeBeginInternal) {
    return fail(ReplayError::UnknownPacket);
  }
  stroke_->setLayerIndex(currentLayerIndex());
  store_.setStateBits(kEvReplayStrokeOpen, true);
  const bool stepPoints = (store_.stateByte() & kEvStepPoints) != 0;
  uint8_t flags = uint8_t(store_.replayFlags() & ~(kRfStopAtPoints | kRfLastChunk));
  if (stepPoints) flags |= kRfStopAtPoints;
  store_.setReplayFlags(flags);
  return true;
}

bool CReplayEngine::replayStrokePoints(uint8_t count, bool last) {
  if (count < 1 || count > kStrokeChunkPoints) return fail(ReplayError::BadField);
  std::array<uint8_t, kStrokeChunkPoints * SStrokePointBody::kSize> raw{};
  if (!read(raw.data(), uint32_t(count * SStrokePointBody::kSize))) return false;
  CByteCursor points = CByteCursor::reading(raw.data(), count * SStrokePointBody::kSize);
  for (int32_t i = 0; i < count; ++i) {
    SStrokePointBody read;
    SStrokePointBody::fields(points, read);
    const float x = read.x;
    const float y = read.y;
    const float pressure = read.pressure;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(pressure)) return fail(ReplayError::BadField);
    // Points the pointer could give lie within a few canvas widths of the
    // largest image; pressure is 0..1.
    points_[size_t(i)] = {std::clamp(x, -kPointReach, kPointReach), std::clamp(y, -kPointReach, kPointReach),
                          std::clamp(pressure, 0.0f, 1.0f)};
    const auto& point = points_[size_t(i)];
    if (hasLastPoint_) {
      const double dx = double(point[0]) - lastPoint_[0], dy = double(point[1]) - lastPoint_[1];
      strokePath_ += std::sqrt(dx * dx + dy * dy);  // correctly rounded: the same bound on every machine
    }
    lastPoint_ = {point[0], point[1]};
    hasLastPoint_ = true;
  }
  if (strokePath_ > kMostStrokePath) return fail(ReplayError::BadField);
  pointsInChunk_ = count;
  pointsDone_ = 0;
  if ((store_.replayFlags() & kRfStopAtPoints) != 0) {
    drawStrokePoints(0, 1);
    pointsDone_ = 1;
    if (last) {
      if (count == 1) return finishReplayStroke();
      store_.setReplayFlags(uint8_t(store_.replayFlags() | kRfLastChunk));
    }
    return true;
  }
  if (!drawBufferedPoints()) {
    // The slice ran out inside the chunk: the next step draws the rest.
    if (last) store_.setReplayFlags(uint8_t(store_.replayFlags() | kRfLastChunk));
    return true;
  }
  return !last || finishReplayStroke();
}

bool CReplayEngine::drawBufferedPoints() {
  // At least one point a step, so that a replay goes on however short its slices.
  while (pointsDone_ < pointsInChunk_) {
    drawStrokePoints(pointsDone_, 1);
    ++pointsDone_;
    if (pointsDone_ < pointsInChunk_ && sliceSpent()) return false;
  }
  return true;
}

int32_t CReplayEngine::drawStrokePoints(int32_t first, int32_t count) {
  int32_t drawn = 0;
  const bool engine = stroke_->drawMode >= kEngineMode;
  for (int32_t i = first; i < first + count && i < pointsInChunk_; ++i) {
    const auto& p = points_[size_t(i)];
    bool ok;
    if (!strokeStarted_) {
      if (engine) ensurePenEngine();
      ok = session_.begin(doc_, flow_, *stroke_, false, engine ? 2 : 1, p[0], p[1], p[2]);
      strokeStarted_ = true;
    } else {
      ok = session_.point(doc_, flow_, *stroke_, false, true, p[0], p[1], p[2]);
    }
    if (ok) ++drawn;
  }
  return drawn;
}

bool CReplayEngine::finishReplayStroke() {
  pointsInChunk_ = 0;
  pointsDone_ = 0;
  if ((store_.replayFlags() & kRfResetStrokeMngr) != 0) {
    stroke_->exactPoints = 0;
    stroke_->straightInput = 0;
    if (CStrokeMngr* engine = penEngine()) engine->setInterpolateMode(1);
  }
  store_.setReplayFlags(uint8_t(store_.replayFlags() & ~(kRfResetStrokeMngr | kRfStopAtPoints | kRfLastChunk)));
  store_.setStateBits(kEvReplayStrokeOpen, false);
  const bool started = strokeStarted_;
  strokeStarted_ = false;
  if (!started) return true;
  SRectXYWH rect{};
  // An open stroke that does not end could not be stored in the layer
  // (memory): the replay cannot go on as recorded.
  const bool open = documentStrokeOpen();
  const bool ended = session_.end(doc_, flow_, *stroke_, false, rect);
  if (open && !ended) return fail(ReplayError::OperationFailed);
  if (rect.Width > 0 && rect.Height > 0) CDocCompose(doc_).updateLayerPreview(false, stroke_->layerIndex, xywhToRect(rect));
  return true;
}

}  // namespace pg
