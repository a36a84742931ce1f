// The document window's replay of version 1.1 recordings: the stream is
// loaded and checked whole, its first record sets the image up, and every
// tick plays one record (or one point of an open stroke) through the
// document's player. The document does not record meanwhile. The recording
// of a version 1.1 document goes on after its replay: the played records
// become the first event of the window's recording, which a replay plays
// whole, and the new work is recorded after them. Version 1.1 documents
// open here too.
#include <cstddef>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "brush/plot_callbacks.h"
#include "brush/stroke_settings.h"
#include "core/stop_check.h"
#include "canvas/draw_window.h"
#include "canvas/replay_display.h"
#include "document/doc_compose.h"
#include "document/flow_image.h"
#include "document/legacy_player.h"
#include "document/paper.h"
#include "document/stroke_modes.h"
#include "io/legacy_document.h"
#include "io/thumbnail_document.h"
#include "platform/debug_output.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "record/event_store.h"
#include "record/event_vocabulary.h"
#include "record/legacy_event_packet.h"
#include "replay/replay_session.h"
#include "replay/replay_types.h"

namespace pg {

namespace {
// Any pace of 1 ms or more steps a version 1.1 replay every 8 ms.
constexpr uint32_t kLegacyPaceMs = 8;
}  // namespace

SLegacyImportResult TDrawWindow::openLegacyDocument(const std::string& path) {
  SLegacyImportResult result;
  if (replaying_ || isStrokeOpen()) return result;
  auto doc = std::make_unique<TPaper>(this, services_);
  TEventPacket events;
  result = importLegacyDocument(path, *doc, events);
  // A file without layers carries only a recording: it is no document.
  const bool read = result.status == LegacyImport::Layers || result.status == LegacyImport::Broken;
  if (!read) return result;
  cancelPointer();
  if (!adoptDocument(std::move(doc))) {
    result.status = LegacyImport::Unreadable;
    return result;
  }
  result.eventsIgnored = events.size() > 0;
  events.clear();
  (void)stopEventRecording(false);  // the new document has recorded nothing yet
  modified_ = false;
  applyReplayRefresh(uint8_t(kRefreshLayout | kRefreshCanvasSize | kRefreshTitle));
  return result;
}

bool TDrawWindow::openLegacyEvents(const std::string& path, uint32_t nowMs) {
  legacyRefusal_.clear();
  if (replaying_ || isStrokeOpen()) return false;
  auto packet = std::make_unique<TEventPacket>();
  SLegacyStreamInfo info;
  if (!packet->loadFromFile(path, info)) {
    legacyRefusal_ = legacyRefusalText(packet->refusal());
    return false;
  }
  return startLegacyReplay(std::move(packet), path, nowMs);
}

bool TDrawWindow::openLegacyDocumentEvents(const std::string& path, uint32_t nowMs) {
  legacyRefusal_.clear();
  if (replaying_ || isStrokeOpen()) return false;
  // The document is read only for its recording; the replay draws the
  // picture again from the recording's first record.
  TPaper scratch(nullptr, services_);
  TEventPacket embedded;
  const SLegacyImportResult read = importLegacyDocument(path, scratch, embedded);
  if (read.status != LegacyImport::Layers && read.status != LegacyImport::NoLayers) return false;
  auto packet = std::make_unique<TEventPacket>();
  SLegacyStreamInfo info;
  if (embedded.size() == 0) return false;
  if (!packet->adopt(embedded.bytes().data(), embedded.size(), info)) {
    legacyRefusal_ = legacyRefusalText(packet->refusal());
    return false;
  }
  if (!startLegacyReplay(std::move(packet), path, nowMs)) return false;
  legacyGoesOn_ = true;
  return true;
}

bool TDrawWindow::startLegacyReplay(std::unique_ptr<TEventPacket> packet, const std::string& path,
                                    uint32_t nowMs) {
  cancelPointer();
  if (!adoptDocument(std::make_unique<TPaper>(this, services_))) return false;
  if (CEventMngr* store = documentEventStore(*paper_)) store->setMode(EventMode::Idle);
  CStrokeModes(*paper_).enterOlderFormatMode();
  auto stroke = std::make_unique<TStroke>();
  uint16_t code = 0;
  bool refresh = false;
  if (!CLegacyPlayer(*paper_).playPenPacket(*flow_, *packet, code, refresh, *stroke)) {
    // Already failing; short of memory the document stays without undo.
    (void)CStrokeModes(*paper_).leaveOlderFormatMode();
    handlers_ = &nullToolHandlers();
    return false;
  }
  replay_.reset();
  legacy_ = std::move(packet);
  legacyGoesOn_ = false;
  legacyStroke_ = std::move(stroke);
  legacyPaused_ = false;
  legacyRecountAt_ = SIZE_MAX;
  replaySource_ = path;
  replayEndedShort_ = false;
  replaying_ = true;
  endPending_ = false;
  stopNowPending_ = false;
  closeStop_ = CloseStop::None;
  stepGuard_ = false;
  replayedEvents_ = 1;
  replayCounters_.fill(0);
  ++replayCounters_[legacyCodeKind(code)];
  thumbs_.fill(nullptr);
  colorsShown_ = false;
  // The steps of the replay: every record but the image set-up, which is
  // played here, and the end code (a stroke's points are its record's).
  const int32_t records = legacy_->recordCount();
  replayTotal_ = records > 2 ? uint32_t(records - 2) : 0;
  replayStartMs_ = nowMs;
  lastStepMs_ = nowMs;
  lastProgressMs_ = nowMs;
  paper_->setName(std::filesystem::path(path).filename().string());
  modified_ = false;
  imageReady_ = true;
  applyReplayRefresh(uint8_t(kRefreshLayout | kRefreshCanvasSize | kRefreshTitle));
  // The tool window shows the replay as it does any other: tools locked,
  // the replayed brush, the log, the progress and the stop button.
  if (IReplayDisplay* d = replayDisplay()) d->replayDisplay(*this, true);
  return true;
}

ReplayTick TDrawWindow::legacyReplayStep(uint32_t nowMs) {
  if (legacyPaused_) return kReplayNothing;
  if (replayWaitMs_ >= 1 && nowMs - lastStepMs_ < kLegacyPaceMs) return kReplayNothing;
  lastStepMs_ = nowMs;
  stepGuard_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{stepGuard_};

  // A close or a stop asked since the last step is heard before the next
  // record is played (a stroke is given up only whole: its stop waits for
  // its end).
  if (stopNowPending_) return endLegacyReplay(ReplayEndKind::ByUser, nowMs);
  if (endPending_ && !legacy_->insideStroke()) return askToEndLegacyReplay(nowMs).value_or(kReplayNothing);

  const bool inStroke = legacy_->insideStroke();
  const size_t startAt = legacy_->readPosition();
  uint16_t code = 0;
  bool refresh = false;
  bool stopped = false;
  bool played = false;
  {
    // A record over the whole canvas (a scale, a fill) lets the user in
    // between its bands; a Stop asked there gives it up with the document
    // as it was before it, to be played again from its start.
    userInMs_ = replayClockNow();
    const CStopCheck asked([this] { return replayInterruptAsked(); });
    played = CLegacyPlayer(*paper_).playNextRecord(*flow_, *legacy_, code, refresh, *legacyStroke_, stopped);
  }
  if (stopped) {
    // A stop inside a stroke's segment gave the stroke up whole: the read
    // position is back at its begin, which counted when it was first played.
    if (inStroke && !legacy_->insideStroke()) legacyRecountAt_ = legacy_->readPosition();
    if (stopNowPending_) return endLegacyReplay(ReplayEndKind::ByUser, nowMs);
    // The read position is at the start of the record given up: what lies
    // before it is what was played.
    if (endPending_) return askToEndLegacyReplay(nowMs).value_or(kReplayNothing);
    return kReplayNothing;
  }
  if (!played) {
    if (code == kLegacyEndCode && legacy_->atEnd()) {
      // The read position goes back before the end code: what lies before
      // it is what was played, and the stream can go on from there.
      (void)legacy_->unreadCode();  // the end code was just read
      legacy_->dropLastCode();
      return endLegacyReplay(ReplayEndKind::Normal, nowMs);
    }
    (void)endLegacyReplay(ReplayEndKind::OnError, nowMs);  // the tick this answers is decided here
    return endOnError_ ? kReplayEnd : kReplayError;
  }
  if (!inStroke) {
    const bool again = startAt == legacyRecountAt_;
    if (again) legacyRecountAt_ = SIZE_MAX;
    reportLegacyEvent(code, nowMs, again);
  }
  applyReplayRefresh(refresh ? uint8_t(kRefreshLayout | kRefreshCanvasSize) : uint8_t(0));
  if (!refresh) invalidateView();
  if (stopNowPending_) return endLegacyReplay(ReplayEndKind::ByUser, nowMs);
  if (endPending_ && !legacy_->insideStroke()) return askToEndLegacyReplay(nowMs).value_or(kReplayEventDone);
  return kReplayEventDone;
}

std::optional<ReplayTick> TDrawWindow::askToEndLegacyReplay(uint32_t nowMs) {
  endPending_ = false;
  if (host_ == nullptr || host_->askYesNo(resString(kResAskEndReplay)) != kAnswerYes) return std::nullopt;
  // What lies before the read position is what was played.
  legacy_->truncateAtReadPosition();
  return endLegacyReplay(ReplayEndKind::ByUser, nowMs);
}

void TDrawWindow::reportLegacyEvent(uint16_t code, uint32_t nowMs, bool again) {
  IReplayDisplay* d = replayDisplay();
  if (again) {
    if (d != nullptr && legacy_->insideStroke()) {
      d->replayStrokeChanged(*this, *legacyStroke_);
      showReplayColors(*d, *legacyStroke_);
    }
    return;
  }
  ++replayedEvents_;
  const uint8_t name = legacyCodeKind(code);
  ++replayCounters_[name];
  // replayedEvents_ counts the image set-up and this record.
  const int32_t slot = replayThumbSlot(replayedEvents_ - 2, replayTotal_);
  if (slot >= 0 && !thumbs_[size_t(slot)]) takeReplayThumbnail(slot);
  if (d == nullptr) return;
  d->eventReplayed(*this, name);
  if (nowMs - lastProgressMs_ >= kReplayProgressIntervalMs) {
    lastProgressMs_ = nowMs;
    d->replayProgress(*this, replayProgressDone(), replayTotal_);
  }
  // A stroke that begins shows its settings and colours in the tool window.
  if (legacy_->insideStroke()) {
    d->replayStrokeChanged(*this, *legacyStroke_);
    showReplayColors(*d, *legacyStroke_);
  }
}

ReplayTick TDrawWindow::endLegacyReplay(ReplayEndKind kind, uint32_t nowMs) {
  replayEndedShort_ = kind != ReplayEndKind::Normal;
  // A replay stopped inside a stroke (a quit stops it at once) plays the
  // stroke on to its last point, as a replay of the standard stream ends
  // its stroke: the document keeps no open stroke, and what was played ends
  // between two records, a stream the recording that goes on can keep. One
  // that fails ends the stroke with the points played.
  if (legacy_ && legacy_->insideStroke()) {
    CLegacyPlayer player(*paper_);
    uint16_t code = 0;
    bool refresh = false;
    bool played = kind != ReplayEndKind::OnError;
    while (played && legacy_->insideStroke()) played = player.playPenPacket(*flow_, *legacy_, code, refresh, *legacyStroke_);
    (void)player.endOpenStroke(*flow_, *legacyStroke_);  // true without an open stroke; short of memory the layer stays
  }
  IReplayDisplay* d = replayDisplay();
  const SReplaySummary summary = finalReplayReport(d, kind, nowMs);
  replaying_ = false;
  endPending_ = false;
  stopNowPending_ = false;
  legacyPaused_ = false;
  (void)CStrokeModes(*paper_).leaveOlderFormatMode();  // short of memory the document stays without undo
  // The tool's settings were told of the older mode (full opacity, the plain
  // RGB blend) when the window became active during the replay; the work that
  // goes on is the standard mode's, and its first stroke is recorded with
  // these settings before its begin would refresh them.
  updatePlotCallbacks(paper_->plotState(), shared_.toolStroke(), paper_.get());
  CDocCompose(*paper_).updateAllThumbnails();
  // A replay that broke off is no start to go on from: its document is not
  // what the recording gives.
  if (legacyGoesOn_ && kind != ReplayEndKind::OnError && !recordAfterLegacyReplay())
    debugOutput("the recording of the version 1.1 document cannot go on!\n");
  selectToolHandlers(false);
  applyReplayRefresh(uint8_t(kRefreshLayout | kRefreshCanvasSize | kRefreshTitle));
  if (d) d->replayDisplay(*this, false);
  if (host_) host_->replayEnded(summary);
  return kReplayEnd;
}

bool TDrawWindow::recordAfterLegacyReplay() {
  IDocRecorder* events = paper_->events();
  if (events == nullptr) return false;
  // What was played, closed by the end code; a replay of it plays it whole.
  std::vector<uint8_t> played;
  try {
    played.assign(legacy_->bytes().begin(), legacy_->bytes().begin() + std::ptrdiff_t(legacy_->readPosition()));
    played.push_back(uint8_t(kLegacyEndCode & 0xFF));
    played.push_back(uint8_t(kLegacyEndCode >> 8));
  } catch (const std::bad_alloc&) {
    return false;
  }
  events->clear();
  if (events->startRecording(paper_->eventStreamSize()) &&
      events->recordLegacyStream(played.data(), uint32_t(played.size())) && events->recordResetPoint())
    return true;
  // Half a start would replay to something else: nothing is recorded.
  events->clear();
  return false;
}

}  // namespace pg
