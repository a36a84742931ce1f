// The document window's replay: a recording opened into the window's
// document and stepped by the main window's timer, paced by the
// preference interval, with pause, single step, a stop request that asks
// first, the tool window kept informed, progress thumbnails and counters,
// and the return to an editable, recording document at the end. Also the
// window's side of the recording itself: saving it and ending it.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>
#include <vector>

#include "canvas/draw_window.h"
#include "canvas/replay_display.h"
#include "brush/stroke_settings.h"
#include "core/resample.h"
#include "core/stop_check.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "document/picture_reader.h"
#include "io/file_result_text.h"
#include "io/thumbnail_document.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "record/event_file.h"
#include "record/packet_catalogue.h"
#include "record/packet_walker.h"
#include "record/event_store.h"
#include "record/region_pieces.h"
#include "record/event_vocabulary.h"
#include "record/legacy_event_packet.h"
#include "replay/replay_session.h"

namespace pg {

namespace {
// Whether the last command of the stream is the seal of a saved recording
// (the start has walked the whole stream already: it walks whole).
bool endsWithSeal(const CEventMngr& store) {
  SPacketHeader last{};
  // A stream that stops early ends with what was walked: no seal.
  (void)walkPackets(store.source(), 0, store.committedEnd(), [&](const SPacketInfo& p) {
    if (p.type != kPktState && p.type != kPktData) last = {p.type, p.subcode};
    return true;
  });
  return last == SPacketHeader{kPktDocument, kDocSeal};
}

}  // namespace

int32_t replayThumbSlot(uint64_t done, uint64_t total) {
  if (total == 0) return -1;
  const int64_t slot = int64_t(((done + 1) * 100) / (total * 10)) - 1;
  return int32_t(std::min<int64_t>(slot, kReplayThumbSlots - 1));
}

SSize replayThumbSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return {0, 0};
  const int64_t edge = kReplayThumbEdge;
  if (width >= height) return {int32_t(edge), int32_t(std::max<int64_t>(1, edge * height / width))};
  return {int32_t(std::max<int64_t>(1, edge * width / height)), int32_t(edge)};
}

IReplayDisplay* TDrawWindow::replayDisplay() const { return shared_.replayDisplay; }

bool TDrawWindow::openEventFile(const std::string& path, uint32_t nowMs) {
  if (replaying_ || isStrokeOpen()) return false;
  cancelPointer();
  // A fresh document: the recording sets its image up itself.
  if (!adoptDocument(std::make_unique<TPaper>(this, services_))) return false;
  legacy_.reset();
  legacyStroke_.reset();
  replay_ = std::make_unique<CReplaySession>(*paper_, *flow_);
  if (replayClock_) replay_->setClock(replayClock_);
  replay_->setInterrupt([this] { return replayInterruptAsked(); });
  // The tool window the main window installed shows the replayed brush.
  replay_->engine().setToolWindow(shared_.replayToolWindow);
  // The image set-up is replayed here already, and it is a replay: a version
  // 1.1 stream it holds paints as the older mode does in a replay.
  replaying_ = true;
  const ReplayStart r = replay_->open(path);
  if (r != ReplayStart::Started) {
    replaying_ = false;
    replay_.reset();
    // The window is left with no tool until another document comes.
    handlers_ = &nullToolHandlers();
    if (host_) host_->showReplayMessage(replayMessage(r));
    return false;
  }
  // Steps come faster than paints: each composes the picture when it is
  // painted, not when it changes.
  CDocCompose(*paper_).holdComposition(true);
  replaySource_ = path;
  replayEndedShort_ = false;
  replaying_ = true;
  endPending_ = false;
  stopNowPending_ = false;
  closeStop_ = CloseStop::None;
  stepGuard_ = false;
  replayedEvents_ = 0;
  replayCounters_.fill(0);
  thumbs_.fill(nullptr);
  colorsShown_ = false;
  replayStartMs_ = nowMs;
  lastStepMs_ = nowMs;
  lastProgressMs_ = nowMs;
  // The events a replay steps through: all but the image set-up, which the
  // start has replayed, and the seal that ends a saved recording.
  if (const CEventMngr* store = documentEventStore(*paper_)) {
    const uint32_t count = store->committedCount();
    const bool sealed = endsWithSeal(*store);
    replayTotal_ = count > 1 ? count - 1 - (sealed ? 1 : 0) : 0;
  }
  paper_->setName(std::filesystem::path(path).filename().string());
  modified_ = false;
  imageReady_ = true;
  applyReplayRefresh(uint8_t(replay_->takeRefresh() | kRefreshLayout | kRefreshCanvasSize | kRefreshTitle));
  if (IReplayDisplay* d = replayDisplay()) d->replayDisplay(*this, true);
  return true;
}

void TDrawWindow::setReplayClock(std::function<uint64_t()> clockMs) {
  replayClock_ = std::move(clockMs);
  if (replay_) replay_->setClock(replayClock_);
}

uint64_t TDrawWindow::replayClockNow() const {
  if (replayClock_) return replayClock_();
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool TDrawWindow::replayInterruptAsked() {
  // Only inside a step (the start's image set-up runs whole).
  if (!stepGuard_) return false;
  const uint64_t now = replayClockNow();
  if (now - userInMs_ >= kReplaySliceMs) {
    if (host_) {
      // What the user starts meanwhile (a filter or a fill on another
      // document, the step of another replay) is not this replay's work: a
      // stop asked of this replay must not stop it, nor must its questions
      // let the user in once more.
      const CStopHold notOurs;
      host_->letUserIn();
    }
    userInMs_ = replayClockNow();
  }
  return endPending_ || stopNowPending_;
}

bool TDrawWindow::replayWait(uint32_t nowMs) {
  if (replayWaitMs_ >= 1 && nowMs - lastStepMs_ < uint32_t(replayWaitMs_)) return true;
  lastStepMs_ = nowMs;
  return false;
}

bool TDrawWindow::isReplayPaused() const {
  return replaying_ && (legacy_ ? legacyPaused_ : replay_ && replay_->engine().isPaused());
}

void TDrawWindow::setReplayPause(bool pause) {
  if (replaying_ && legacy_) legacyPaused_ = pause;
  if (replaying_ && replay_) replay_->setPaused(pause);
}

ReplayTick TDrawWindow::replaySingleStep(uint32_t nowMs) {
  if (!replaying_ || !isReplayPaused()) return kReplayNothing;
  setReplayPause(false);
  const int32_t wait = replayWaitMs_;
  replayWaitMs_ = 0;  // a step asked for is never held back by the pace
  const ReplayTick r = replayStep(nowMs);
  replayWaitMs_ = wait;
  if (replaying_) setReplayPause(true);
  return r;
}

void TDrawWindow::stopReplayNow(uint32_t nowMs) {
  if (!replaying_) return;
  if (stepGuard_) {
    stopNowPending_ = true;
    return;
  }
  if (legacy_) {
    (void)endLegacyReplay(ReplayEndKind::ByUser, nowMs);  // ended whatever it answers
  } else if (replay_) {
    (void)endReplay(ReplayEndKind::ByUser, nowMs);  // as above
  }
}

ReplayTick TDrawWindow::replayStep(uint32_t nowMs) {
  if (replaying_ && legacy_ && !stepGuard_) return legacyReplayStep(nowMs);
  if (!replaying_ || !replay_ || stepGuard_) return kReplayNothing;
  stepGuard_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{stepGuard_};

  // A close or a stop the user asked for since the last step is heard before
  // anything more is replayed: the replay stands where the user saw it.
  if (stopNowPending_) return endReplay(ReplayEndKind::ByUser, nowMs);
  if (endPending_) return askToEndReplay(nowMs);

  ReplayStep r = ReplayStep::Paused;
  if (!replayWait(nowMs)) {
    replay_->setStepPoints(replayWaitMs_ >= 1);
    // A long stroke is cut into slices: the tick gives the thread back
    // between them, and a stop asked meanwhile is heard at the next. A
    // packet that cannot be cut (a filter over a large layer) lets the user
    // in between its bands instead, and a Stop asked there stops it with
    // the document as it was before it.
    userInMs_ = replayClockNow();
    r = replay_->step(1, kReplaySliceMs);
  }
  if (r == ReplayStep::EventDone) ++replayedEvents_;
  const uint8_t refresh = replay_->takeRefresh();
  // A slice inside an event counts no event, nor does a packet stopped
  // inside; the event counts when it ends.
  if (r != ReplayStep::InProgress && r != ReplayStep::Interrupted) reportReplayStep(int32_t(r), refresh, nowMs);
  applyReplayRefresh(refresh);
  if (r == ReplayStep::Error) {
    // The stream cannot go on past a packet that failed: the replay ends
    // here, with the document as far as it came.
    (void)endReplay(ReplayEndKind::OnError, nowMs);
    return endOnError_ ? kReplayEnd : kReplayError;
  }
  if (r == ReplayStep::End) return endReplay(ReplayEndKind::Normal, nowMs);
  if (stopNowPending_) return endReplay(ReplayEndKind::ByUser, nowMs);
  if (endPending_) {
    const ReplayTick asked = askToEndReplay(nowMs);
    if (asked == kReplayEnd) return asked;
  }
  return r == ReplayStep::EventDone ? kReplayEventDone : kReplayNothing;
}

ReplayTick TDrawWindow::askToEndReplay(uint32_t nowMs) {
  endPending_ = false;
  const bool yes = host_ != nullptr && host_->askYesNo(resString(kResAskEndReplay)) == kAnswerYes;
  // A close that came while the question was up ends the replay whatever
  // the answer.
  if (yes || stopNowPending_) return endReplay(ReplayEndKind::ByUser, nowMs);
  return kReplayNothing;
}

void TDrawWindow::reportReplayStep(int32_t result, uint8_t refresh, uint32_t nowMs) {
  if (result == int32_t(ReplayStep::Paused)) return;
  CReplayEngine& engine = replay_->engine();
  const SPacketHeader h = engine.lastHeader();
  const uint8_t name = eventNameIndex(h.type, h.subcode);
  ++replayCounters_[name];
  IReplayDisplay* d = replayDisplay();
  if (d) d->eventReplayed(*this, name);
  if (result == int32_t(ReplayStep::EventDone)) {
    if (d && nowMs - lastProgressMs_ >= kReplayProgressIntervalMs) {
      lastProgressMs_ = nowMs;
      d->replayProgress(*this, replayProgressDone(), replayTotal_);
    }
    // completedEvents counts the image set-up and this event.
    const uint32_t completed = engine.completedEvents();
    if (completed >= 2) {
      const int32_t slot = replayThumbSlot(completed - 2, replayTotal_);
      if (slot >= 0 && !thumbs_[size_t(slot)]) takeReplayThumbnail(slot);
    }
  }
  if (!d) return;
  if (refresh & (kRefreshPenMethod | kRefreshPenShape)) {
    SReplayPenState state;
    engine.applyPenStateToToolWindow(state);
    d->replayPenState(*this, state);
  }
  if (engine.takeReplayStrokeChanged(false)) d->replayStrokeChanged(*this, engine.replayStroke());
  showReplayColors(*d, engine.replayStroke());
}

void TDrawWindow::showReplayColors(IReplayDisplay& display, const TStroke& s) {
  if (colorsShown_ && s.color == shownFg_ && s.subColor == shownBg_) return;
  colorsShown_ = true;
  shownFg_ = s.color;
  shownBg_ = s.subColor;
  display.replayColors(*this, s.color, s.subColor);
}

uint32_t TDrawWindow::replayProgressDone() const {
  // Both kinds count the image set-up among the events done.
  const uint32_t completed = legacy_ ? replayedEvents_ : replay_ ? replay_->engine().completedEvents() : 0;
  return std::min(completed > 0 ? completed - 1 : 0, replayTotal_);
}

SReplaySummary TDrawWindow::finalReplayReport(IReplayDisplay* display, ReplayEndKind kind, uint32_t nowMs) {
  if (display) display->replayProgress(*this, replayProgressDone(), replayTotal_);
  SReplaySummary summary;
  summary.kind = kind;
  // The report names the file replayed, whatever the window calls its
  // document meanwhile.
  summary.documentName =
      replaySource_.empty() ? paper_->name() : std::filesystem::path(replaySource_).filename().string();
  summary.elapsedMs = nowMs - replayStartMs_;
  summary.events = replayedEvents_;
  summary.counters = replayCounters_;
  summary.thumbnails = thumbs_;
  summary.byClose = closeStop_ != CloseStop::None;
  summary.closeAgain = closeStop_ == CloseStop::AfterStep;
  closeStop_ = CloseStop::None;
  return summary;
}

void TDrawWindow::takeReplayThumbnail(int32_t slot) {
  const SSize size = replayThumbSize(paper_->width(), paper_->height());
  if (size.W <= 0 || size.H <= 0) return;
  // The picture as it is now, without the grid (ten times a replay).
  if (paper_->composite().size() != SSize{paper_->width(), paper_->height()} &&
      !paper_->composite().Resize(paper_->width(), paper_->height()))
    return;
  const bool grid = paper_->view().showGrid();
  // Without a grid the composite is the picture wherever the held steps
  // marked nothing: composing what they marked makes it whole (as the next
  // paint would) instead of composing the whole canvas ten times a replay.
  if (grid)
    CDocCompose(*paper_).composeAllNow(false);
  else
    CDocCompose(*paper_).composePending();
  auto thumb = std::make_shared<TMTC>();
  if (thumb->Resize(size.W, size.H) && CPictureReader(*paper_).downsample4x4(*thumb)) thumbs_[size_t(slot)] = thumb;
  if (grid) CDocCompose(*paper_).composeAllNow(true);
}

void TDrawWindow::applyReplayRefresh(uint8_t bits) {
  if (bits == 0) return;
  if (bits & kRefreshLayout) {
    if (bits & kRefreshCanvasSize) {
      flow_->fitDocument(false);
      if (paper_->composite().size() != SSize{paper_->width(), paper_->height()} &&
          !paper_->composite().Resize(paper_->width(), paper_->height()))
        debugOutput("document window: the composite could not take the document size");
      CDocCompose(*paper_).composeRect(SRectXYWH{0, 0, paper_->width(), paper_->height()}, paper_->view().showGrid());
    }
    documentLayoutChanged((bits & kRefreshCanvasSize) != 0);
    // A picture whose size changed is fitted to the window when the preference asks.
    if ((bits & kRefreshCanvasSize) != 0) (void)autoFitAfterResize();
  } else {
    invalidateView();
  }
  if (bits & kRefreshTitle) updateTitle();
}

ReplayTick TDrawWindow::endReplay(ReplayEndKind kind, uint32_t nowMs) {
  replayEndedShort_ = kind != ReplayEndKind::Normal;
  // A version 1.1 stream the user stopped inside ends first: the document
  // shows part of it, and that part is what the recording keeps of it.
  std::vector<uint8_t> streamPart;
  const StoppedStream stream = replay_->engine().endStoppedStream(streamPart);
  replay_->stop();
  // Where the recording is cut: before the seal at a normal end, after the
  // last replayed event otherwise.
  const std::vector<uint32_t>& ends = replay_->engine().eventEnds();
  uint32_t keepEvents = uint32_t(ends.size());
  if (kind == ReplayEndKind::Normal && keepEvents > 0 && replay_->engine().endsOnCountedSeal()) --keepEvents;
  const uint32_t keepLength = keepEvents > 0 ? ends[keepEvents - 1] : 0;
  IReplayDisplay* d = replayDisplay();
  const SReplaySummary summary = finalReplayReport(d, kind, nowMs);
  replay_.reset();
  replaying_ = false;
  endPending_ = false;
  stopNowPending_ = false;
  logMarkSet_ = false;
  // The document records again from here: the replayed work is its
  // history, and a reset point marks where the new work begins.
  // A stream stopped inside is recorded in its place by its played part (as
  // the first event when it set the image up).
  if (CEventMngr* store = documentEventStore(*paper_);
      store != nullptr && recordAfterReplay(*store, keepLength, keepEvents) && paper_->events() != nullptr) {
    IDocRecorder& events = *paper_->events();
    // Without the stream's played part the recording would replay to
    // another picture than the document's: rather nothing.
    const bool whole = stream == StoppedStream::None ||
                       (stream == StoppedStream::Kept &&
                        events.recordLegacyStream(streamPart.data(), uint32_t(streamPart.size())));
    if (!whole) {
      events.clear();
      debugOutput("the recording cannot go on from a version 1.1 stream stopped inside!\n");
    } else {
      (void)events.recordResetPoint();  // a mark that cannot be written leaves the events as they are
    }
  }
  CDocCompose(*paper_).holdComposition(false);
  CDocCompose(*paper_).updateAllThumbnails();
  selectToolHandlers(false);
  invalidateView();
  if (d) d->replayDisplay(*this, false);
  if (host_) host_->replayEnded(summary);
  return kReplayEnd;
}

// ---- the recording -------------------------------------------------------------

bool TDrawWindow::isRecording() const {
  const CEventMngr* store = documentEventStore(*paper_);
  return store != nullptr && store->isRecording();
}

bool TDrawWindow::canSaveEvents() const {
  const CEventMngr* store = documentEventStore(*paper_);
  return store != nullptr && store->isRecording() && store->committedCount() > 0 && canSave();
}

std::string TDrawWindow::proposedEventFileName() const {
  std::filesystem::path name(paper_->name());
  if (name.has_extension()) name.replace_extension(".ke4");
  return name.string();
}

bool TDrawWindow::saveEvents() {
  if (!canSaveEvents() || host_ == nullptr) return false;
  const std::string path = host_->askEventFileName(proposedEventFileName());
  if (path.empty()) return false;
  return saveEventsTo(path);
}

void TDrawWindow::recordingWrittenTo(const std::string& path) {
  std::error_code ec;
  if (replayEndedShort_ && !replaySource_.empty() && std::filesystem::equivalent(path, replaySource_, ec))
    replayEndedShort_ = false;
}

bool TDrawWindow::saveEventsTo(const std::string& path) {
  if (!canSaveEvents()) return false;
  clearFileError();
  // The save is a command's boundary: memory that runs out in it fails the
  // save (the file as it was, the document recording) and says so.
  FileResult code = kRcOutOfMemory;
  try {
    CPaperEventDocument events(*paper_);
    const SEventSaveResult result = saveEventFile(path, events, true);
    if (result.saved()) {
      recordingWrittenTo(path);
      return true;
    }
    code = result.events;
  } catch (const std::bad_alloc&) {
    code = kRcOutOfMemory;
  } catch (...) {
    code = kRcException;
  }
  // Without memory even for the message, the command's boundary tells of it.
  if (host_ != nullptr) host_->showReplayMessage(formatRes(kResSaveFailed, {path}) + saveCauseLine(code));
  return false;
}

void TDrawWindow::takeRecordedEventNames(std::vector<uint8_t>& out) {
  const CEventMngr* store = documentEventStore(*paper_);
  if (store == nullptr || !store->isRecording() || replaying_) {
    logMarkSet_ = false;
    return;
  }
  const uint32_t end = store->committedEnd();
  // An undo moved the end of the recording back: the log goes on from there.
  if (!logMarkSet_ || logMark_ > end) {
    logMark_ = end;
    logMarkSet_ = true;
    return;
  }
  // The log lists what could be walked. A region the recording carries in
  // several packets (a large text or fill) is one event, named once.
  CRegionEventFollower regions(store->source());
  (void)walkPackets(store->source(), logMark_, end, [&](const SPacketInfo& p) {
    if (regions.furtherPiece(p)) return true;
    if (p.type == kPktState || p.type == kPktData) return true;
    // The points of a stroke are counted at its begin.
    if (p.type == kPktStrokePoints || p.type == kPktStrokeLast) return true;
    if (isStrokeBeginType(p.type))
      out.push_back(eventNameIndex(kPktStrokePoints, 0));  // a stroke
    else
      out.push_back(eventNameIndex(p.type, p.subcode));
    return true;
  });
  logMark_ = end;
}

bool TDrawWindow::stopEventRecording(bool ask) {
  CEventMngr* store = documentEventStore(*paper_);
  if (store == nullptr || !store->isRecording()) return true;
  if (isStrokeOpen() || replaying_) return false;
  if (ask) {
    if (host_ == nullptr || host_->askOkCancel(resString(kResAskEndRecording)) != kAnswerOk) return false;
    // Yes keeps the recording until it is in a file: a save cancelled or
    // failed (which shows the path and why) leaves it recording, since
    // ending it would throw away what the user asked to keep.
    if (host_->askYesNo(resString(kResAskSaveEvents)) == kAnswerYes && !saveEvents()) return false;
  }
  store->clear();
  return true;
}

}  // namespace pg
