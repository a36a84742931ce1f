// The replay driver: starting, stepping, pausing and point-by-point stepping
// of strokes, and the dispatch of packets to their executors.
#include "replay/replay_engine.h"

#include <array>

#include "brush/pen_render.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke_settings.h"
#include "brush/tone_list.h"
#include "core/planes.h"
#include "core/stop_check.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "document/stroke_modes.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "record/event_file.h"
#include "record/region_pieces.h"
#include "record/packet_bodies.h"
#include "record/packet_catalogue.h"
#include "record/packet_walker.h"
#include "record/state_items.h"
#include "record/stroke_bodies.h"
#include "replay/legacy_stream_run.h"

namespace pg {

namespace {

// Whether a packet that carries an image (a layer image, a filter's image)
// has a head a recorder writes; true for every other packet.
[[nodiscard]] bool imageHeadFits(const PacketSource& source, const SPacketInfo& p) {
  const bool image = p.type == kPktLayerImage ||
                     (p.type == kPktState && (p.subcode == kStateFilterImage1 || p.subcode == kStateFilterImage2));
  if (!image) return true;
  std::array<uint8_t, SImageHead::kBytes> bytes{};
  SImageHead head;
  return p.bodyLength >= bytes.size() && source.read(p.bodyOffset(), bytes.data(), uint32_t(bytes.size())) &&
         readRecord(bytes.data(), bytes.size(), head, SImageHead::fields) && head.fits();
}

bool isPointType(uint8_t type) { return type == kPktStrokePoints || type == kPktStrokeLast; }

// The drawing mode of a stroke begin type; -1 for other types.
int drawModeOfBegin(uint8_t type) {
  const SStrokeBeginType* begin = strokeBeginType(type);
  return begin != nullptr ? begin->drawMode : -1;
}

bool beginSwitchesSmoothingOff(uint8_t type) {
  const SStrokeBeginType* begin = strokeBeginType(type);
  return begin != nullptr && begin->raw;
}

}  // namespace

std::string replayMessage(ReplayStart result) {
  const auto i = static_cast<size_t>(result);
  return i < kResReplayStart.size() ? resString(kResReplayStart[i]) : std::string();
}

const char* replayFileExtension(uint8_t streamVersion) {
  if (streamVersion < 16) return ".kes";
  if (streamVersion < 32) return ".ke3";
  return ".ke4";
}

CReplayEngine::CReplayEngine(TPaper& doc, TFlowImage& flow, CEventMngr& store)
    : doc_(doc), flow_(flow), store_(store) {}

CReplayEngine::~CReplayEngine() {
  // A stream stopped inside leaves the older-format mode first.
  legacy_.reset();
  // The document's pen engine was made over our stroke and renderer, and
  // its strokes read our tones.
  if (penEngineMade_) CStrokeModes(doc_).freePenEngine();
  CStrokeModes(doc_).setReplayTools(nullptr, nullptr);
  doc_.docGradient().setReplaySource(nullptr);
}

CStrokeMngr* CReplayEngine::penEngine() const { return doc_.penEngine(); }
int32_t CReplayEngine::currentLayerIndex() const { return doc_.currentLayerIndex(); }
bool CReplayEngine::documentStrokeOpen() const { return doc_.strokeState().isOpen(); }

const CGradObj* CReplayEngine::replayGradientForDocument() {
  if (!stroke_) return nullptr;
  const CColorSlotGroup& stops = activeReplayGradient();
  if (!stops.isValid()) return nullptr;
  documentGradient_.Stops = stops;
  return &documentGradient_;
}

void CReplayEngine::ensurePenEngine() {
  // A document that has its engine already (every document of a window)
  // keeps it: each replayed stroke hands it our settings and renderer at
  // its begin. A document without one gets one over ours for the replay.
  if (penEngineMade_ || doc_.penEngine() != nullptr) return;
  penEngineMade_ = CStrokeModes(doc_).createPenEngine(*stroke_, *render_);
}

bool CReplayEngine::fail(ReplayError error) {
  if (error_ == ReplayError::None) error_ = error;
  stopped_ = true;
  return false;
}

int32_t CReplayEngine::recorderVersion() const {
  const std::vector<uint8_t>& v = cache_[kStateVersion];
  SVersionItem version;
  if (!cachedBits_.test(kStateVersion) || !readRecord(v.data(), v.size(), version, SVersionItem::fields)) return 200;
  return int32_t(version.major) * 100 + int32_t(version.minor);
}

// ---- reading ----------------------------------------------------------------------

bool CReplayEngine::read(void* destination, uint32_t count) {
  if (count == 0) return true;
  if (uint64_t(pos_) + count > store_.writePosition()) return fail(ReplayError::ShortRead);
  if (store_.readRange(pos_, destination, count) != count) return fail(ReplayError::ShortRead);
  pos_ += count;
  return true;
}

bool CReplayEngine::skip(uint32_t count) {
  if (uint64_t(pos_) + count > store_.writePosition()) return fail(ReplayError::ShortRead);
  pos_ += count;
  return true;
}

// ---- starting ----------------------------------------------------------------------

bool CReplayEngine::createReplayObjects() {
  // The document must not read the objects about to be replaced.
  CStrokeModes(doc_).setReplayTools(nullptr, nullptr);
  // The document's engine must not outlive the stroke and renderer it uses.
  if (penEngineMade_) {
    CStrokeModes(doc_).freePenEngine();
    penEngineMade_ = false;
  }
  try {
    stroke_ = std::make_unique<TStroke>();
    render_ = std::make_unique<CPenRender>();
    render_->setStroke(stroke_.get());
    tones_ = std::make_unique<CToneMngr>();
    nib_ = std::make_unique<CPenShapeObj>();
    // Replayed strokes and fills take the tones and renderer the recording sets.
    // The nib is the object (parametric or image) the recording chose
    // last; the objects live as long as this engine.
    CStrokeModes(doc_).setReplayTools(tones_.get(), render_.get(),
                        [this] { return const_cast<CPenShapeObj*>(activeReplayNib()); });
    doc_.docGradient().setReplaySource(this);
    imageNib_.reset();
    nibImages_.clear();
  } catch (...) {
    return false;
  }
  return true;
}

StoppedStream CReplayEngine::endStoppedStream(std::vector<uint8_t>& played) {
  played.clear();
  if (!legacy_) return StoppedStream::None;
  const bool finished = legacy_->finish();
  const bool kept = finished && legacy_->playedPart(played);
  legacy_.reset();
  return kept ? StoppedStream::Kept : StoppedStream::Lost;
}

ReplayStart CReplayEngine::startReplay(const std::string& fileName) {
  const FileResult code = readEventFile(fileName, &store_);
  if (code == kRcVersion) return ReplayStart::VersionError;
  if (code != kRcOk) return ReplayStart::FileError;
  return startLoaded();
}

ReplayStart CReplayEngine::startLoaded() {
  legacy_.reset();
  if (!createReplayObjects()) return ReplayStart::Failed;
  // Fresh replay state.
  toneIds_.removeAll();
  nibIds_.removeAll();
  freeImageSlots();
  freeDataBlock();
  cachedBits_.reset();
  for (auto& c : cache_) c.clear();
  eventEnds_.clear();
  completed_ = 0;
  sealCounted_ = false;
  pos_ = 0;
  error_ = ReplayError::None;
  stopped_ = false;
  refresh_ = 0;
  store_.setStateBits(kEvEndReached | kEvReplayStrokeOpen | kEvReplayStarted | kEvPaused, false);
  store_.setReplayFlags(0);
  pointsInChunk_ = pointsDone_ = 0;
  strokeStarted_ = false;

  // The whole stream must walk by the size rule and end exactly at the write
  // position, and every picture's head fit its pixels: a recording damaged
  // where an image's sizes lie is refused here, as an unwalkable one is,
  // rather than replayed up to that picture and stopped there.
  const SWalkResult walk = walkPackets(store_.source(), 0, store_.writePosition(),
                                       [this](const SPacketInfo& p) { return imageHeadFits(store_.source(), p); });
  if (!walk.wellFormed()) {
    showWarning(resString(kResBadEventPacket));
    return ReplayStart::PacketError;
  }

  store_.setMode(EventMode::Replaying);
  // The first command must set an image up.
  SPacketHeader header;
  bool ok = true;
  // A version 1.1 stream that sets the image up is played on by the steps
  // from its second record: its set-up counts as done when it ends.
  bool streamGoesOn = false;
  settingUp_ = true;
  do {
    const uint32_t at = pos_;
    if (!execPacket(header)) {
      streamGoesOn = interrupted_ && legacy_ != nullptr;
      if (streamGoesOn) {
        pos_ = at;
        interrupted_ = false;
      }
      ok = streamGoesOn;
      break;
    }
  } while (header.type == kPktState || header.type == kPktData);
  settingUp_ = false;
  // A version 1.1 recording the work went on from sets the image up too.
  if (!ok || header.type != kPktDocument ||
      (header.subcode != 0 && header.subcode != kDocImageCreate && header.subcode != kDocLegacyStream) ||
      (!streamGoesOn && !markEventDone())) {
    store_.setMode(EventMode::Idle);
    return ReplayStart::Failed;
  }
  lastHeader_ = header;
  store_.setStateBits(kEvReplayStarted, true);
  return ReplayStart::Started;
}

bool CReplayEngine::markEventDone() {
  try {
    eventEnds_.push_back(pos_);
  } catch (...) {
    return false;
  }
  ++completed_;
  return true;
}

// ---- packets ----------------------------------------------------------------------

bool CReplayEngine::execPacket(SPacketHeader& header) {
  // The position may lie inside a refused packet: nothing after an error runs.
  if (stopped_) return fail(ReplayError::NotReplaying);
  uint8_t h[2];
  if (store_.readBytes(pos_, h, 2) != 2) return fail(ReplayError::ShortRead);
  header = SPacketHeader{h[0], h[1]};
  interrupted_ = false;
  regionJustRun_ = false;
  if (strokeOpen()) {
    // Anything but points (and application state) closes the open stroke.
    if (header.type >= 2 && !isPointType(header.type)) {
      if (!finishReplayStroke() || !markEventDone()) return false;
    }
  } else if (isPointType(header.type)) {
    // Points without a begin: a stroke of the last drawing mode on the
    // current layer.
    if (!replayStrokeBegin(kStrokeBeginInternal, stroke_->drawMode)) return false;
  }
  const uint32_t at = pos_;
  pos_ += 2;
  // A stream stopped inside is gone on with by its own packet alone.
  if (legacy_ && legacy_->bodyAt() != pos_) legacy_.reset();

  const uint8_t type = header.type;
  const uint8_t sub = header.subcode;
  const int mode = drawModeOfBegin(type);
  if (mode >= 0) {
    if (beginSwitchesSmoothingOff(type)) switchSmoothingOff();
    // Type 16 is the internal begin; a stored one carries subcode 0.
    return replayStrokeBegin(sub, uint8_t(mode));
  }
  switch (type) {
    case kPktState:
      return replayAppState(sub);
    case kPktData:
      return replayDataPacket(sub);
    case kPktStrokePoints:
      return replayStrokePoints(sub, false);
    case kPktStrokeLast:
      return replayStrokePoints(sub, true);
    default:
      break;
  }
  // Every other packet is a command of the packet table.
  const SPacketRow* row = packetRow(type, sub);
  if (row == nullptr) return fail(ReplayError::UnknownPacket);
  // The later packets of a region event run whole: the document already
  // holds the earlier ones.
  if (!interrupt_ || insideRegionEvent_) return replayCommand(*row);
  interrupted_ = false;
  bool done = false;
  {
    const CStopCheck check([this] { return interrupted_ = interrupted_ || interrupt_(); });
    done = replayCommand(*row);
  }
  // A packet that finished although a stop was asked at its last band
  // stands; the step after it hears the stop.
  if (done || !interrupted_) {
    interrupted_ = false;
    return done;
  }
  // Stopped inside: the executor put back what the packet changed. Nothing
  // failed, and the packet runs again from its header.
  error_ = ReplayError::None;
  stopped_ = false;
  pos_ = at;
  return false;
}

bool CReplayEngine::execCommand(SPacketHeader& header) {
  if (!store_.hasData() || store_.mode() != EventMode::Replaying) return fail(ReplayError::NotReplaying);
  do {
    if (!execPacket(header)) return false;
  } while (header.type == kPktState || header.type == kPktData);
  return true;
}

ReplayStep CReplayEngine::execNext(SPacketHeader& header) {
  if (!execCommand(header)) return interrupted_ ? ReplayStep::Interrupted : ReplayStep::Error;
  if ((store_.stateByte() & kEvEndReached) != 0) {
    store_.setStateBits(kEvEndReached, false);
    return ReplayStep::End;
  }
  return ReplayStep::EventDone;
}

bool CReplayEngine::nextRegionPiece(uint64_t from, uint8_t subcode, const SRegionBody& prev, SPacketInfo& packet,
                                    SRegionBody& body) const {
  if (from >= store_.writePosition()) return false;
  bool found = false;
  (void)walkPackets(store_.source(), from, store_.writePosition(), [&](const SPacketInfo& p) {
    if (p.type == kPktState && p.subcode == kStateLayerMask) return true;
    packet = p;
    found = true;
    return false;
  });
  return found && packet.subcode == subcode && readRegionBody(store_.source(), packet, body) &&
         continuesRegionPieces(subcode, prev, body);
}

bool CReplayEngine::regionEventGoesOn() const {
  if (!regionJustRun_) return false;
  SPacketInfo next{};
  SRegionBody body;
  return nextRegionPiece(pos_, regionSubcode_, region_, next, body);
}

ReplayStep CReplayEngine::finishRegionEvent(SPacketHeader& header) {
  ReplayStep r = ReplayStep::EventDone;
  insideRegionEvent_ = true;
  while (r == ReplayStep::EventDone && regionEventGoesOn()) r = execNext(header);
  insideRegionEvent_ = false;
  return r;
}

ReplayStep CReplayEngine::replayNext() {
  if (isPaused()) return ReplayStep::Paused;
  error_ = ReplayError::None;
  refresh_ = 0;
  SPacketHeader header = lastHeader_;
  if (strokeOpen()) {
    if ((store_.replayFlags() & kRfStopAtPoints) != 0) return continueStroke();
    // A stroke the last step's slice left open: its buffered points first,
    // then its packets as below.
    if (!drawBufferedPoints()) return ReplayStep::InProgress;
    if ((store_.replayFlags() & kRfLastChunk) != 0)
      return finishReplayStroke() && markEventDone() ? ReplayStep::EventDone : ReplayStep::Error;
  } else {
    if ((store_.replayFlags() & kRfResetStrokeMngr) != 0) {
      switchSmoothingOff();
      store_.setReplayFlags(uint8_t(store_.replayFlags() & ~kRfResetStrokeMngr));
    }
    store_.setStateBits(kEvStrokeOpen | kEvReplayStrokeOpen, false);
    // A stream saved while it records (a native file) has no seal: its clean
    // end, after a whole event, is the end of the replay too.
    if (store_.mode() == EventMode::Replaying && pos_ == store_.writePosition() && pos_ > 0) {
      store_.setMode(EventMode::Sealed);
      return ReplayStep::End;
    }
  }

  ReplayStep r;
  for (;;) {
    r = execNext(header);
    if (r == ReplayStep::EventDone) r = finishRegionEvent(header);
    if (r != ReplayStep::EventDone || !strokeOpen()) break;
    const uint8_t t = header.type;
    if (isPointType(t)) {
      if ((store_.replayFlags() & kRfStopAtPoints) != 0) break;
      if (sliceSpent()) {
        lastHeader_ = header;
        return ReplayStep::InProgress;
      }
      continue;
    }
    if (drawModeOfBegin(t) >= 0) continue;
    fail(ReplayError::UnexpectedInStroke);
    r = ReplayStep::Error;
    break;
  }
  lastHeader_ = header;
  if (r == ReplayStep::Interrupted) return r;
  if (r != ReplayStep::Error && !strokeOpen() && !markEventDone()) return ReplayStep::Error;
  if (r == ReplayStep::End) {
    // The seal was counted as an event: whoever cuts the recording after
    // the replay leaves it out.
    sealCounted_ = true;
    store_.setMode(EventMode::Sealed);
  }
  return r;
}

ReplayStep CReplayEngine::continueStroke() {
  if (pointsDone_ < pointsInChunk_) {
    drawStrokePoints(pointsDone_, 1);
    ++pointsDone_;
    if (pointsDone_ < pointsInChunk_ || (store_.replayFlags() & kRfLastChunk) == 0) return ReplayStep::EventDone;
    if (!finishReplayStroke() || !markEventDone()) return ReplayStep::Error;
    return ReplayStep::EventDone;
  }
  SPacketHeader header;
  if (!execPacket(header)) return interrupted_ ? ReplayStep::Interrupted : ReplayStep::Error;
  if (finishRegionEvent(header) == ReplayStep::Error) return ReplayStep::Error;
  lastHeader_ = header;
  if (header.type == kPktStrokeLast && !strokeOpen()) {
    // A last chunk of a single point closed the stroke.
    return markEventDone() ? ReplayStep::EventDone : ReplayStep::Error;
  }
  if (header.type == kPktDocument && header.subcode == kDocSeal) {
    store_.setStateBits(kEvEndReached, false);
    store_.setMode(EventMode::Sealed);
    return ReplayStep::End;
  }
  // A command that ended a stroke left without its last chunk (its packet
  // closed the stroke, an event done) is an event of its own, as a step
  // without points one at a time counts it: its end must be known for a
  // recording kept after a stop here.
  if (header.type != kPktState && header.type != kPktData && !isPointType(header.type) && !strokeOpen())
    return markEventDone() ? ReplayStep::EventDone : ReplayStep::Error;
  return ReplayStep::EventDone;
}

ReplayStep CReplayEngine::finishStroke() {
  ReplayStep r = ReplayStep::EventDone;
  while (strokeOpen()) {
    if (stopped_ && pointsDone_ >= pointsInChunk_) {
      // Stopped by an error: the stroke ends with the points read before the
      // refused packet; nothing past it is read.
      (void)finishReplayStroke();  // the replay has failed already
      return ReplayStep::Error;
    }
    r = continueStroke();
    if (r == ReplayStep::Error || r == ReplayStep::End) break;
  }
  return r;
}

// ---- objects --------------------------------------------------------------------

const TMTC* CReplayEngine::imageSlot(int slot) const { return slot == 1 ? slot1_.get() : slot2_.get(); }

int CReplayEngine::freeImageSlots() {
  const int r = (slot1_ ? 1 : 0) | (slot2_ ? 2 : 0);
  slot1_.reset();
  slot2_.reset();
  return r;
}

void CReplayEngine::freeDataBlock() {
  dataBlock_.clear();
  dataBlock_.shrink_to_fit();
  hasDataBlock_ = false;
}

bool CReplayEngine::replayStrokeChanged() const { return stroke_ && stroke_->changed != 0; }

bool CReplayEngine::takeReplayStrokeChanged(bool value) {
  if (!stroke_) return false;
  const bool old = stroke_->changed != 0;
  stroke_->setChanged(value);
  return old;
}

void CReplayEngine::cacheItem(uint8_t subcode, const uint8_t* body, uint32_t size) {
  cache_[subcode].assign(body, body + size);
  cachedBits_.set(subcode);
}

}  // namespace pg
