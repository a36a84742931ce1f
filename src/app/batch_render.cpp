#include "app/batch_render.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>

#include "app/batch_stop.h"
#include "brush/stroke_settings.h"
#include "core/block_pool.h"
#include "core/bmp_file.h"
#include "core/mem_utils.h"
#include "core/stop_check.h"
#include "core/streams.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/doc_services.h"
#include "document/flow_image.h"
#include "document/legacy_player.h"
#include "document/paper.h"
#include "document/paper_compose.h"
#include "document/picture_reader.h"
#include "document/stroke_modes.h"
#include "io/file_kinds.h"
#include "io/file_result_text.h"
#include "io/native_header.h"
#include "io/thumbnail_document.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/memory_budget.h"
#include "record/event_file.h"
#include "record/event_store.h"
#include "record/legacy_event_packet.h"
#include "record/progress.h"
#include "replay/replay_session.h"

namespace pg {

namespace fs = std::filesystem;

namespace {

// How often a batch replay asks the system how much memory it holds.
constexpr int64_t kMemoryCheckMs = 20;
// The longest a batch replay runs without looking whether it was asked to
// stop, where the recording can be cut (between events, and between the
// points of a stroke).
constexpr uint32_t kBatchSliceMs = 100;
// The rows of the picture composed at a time when it is written: several
// of the composition's bands, which it spreads over the cores, and at the
// widest document some 20 MB.
constexpr int32_t kBatchPictureBandRows = 8 * kComposeBandRows;

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return (fs::path(folder) / name).string();
}

// The document's window in a batch run: there is nothing to show, and the
// recording alone edits the document.
class CBatchWindow final : public IDocWindow {
 public:
  bool canEdit(const EditGateFlags&) override { return !replaying; }
  void setModified(bool) override {}
  bool isReplaying() const override { return replaying; }
  void repaintDocRect(const TRect&) override {}
  void invalidateView() override {}
  void documentLayoutChanged(bool) override {}
  void setWaitCursor(bool) override {}
  bool replaying = true;
};

bool samePath(const std::string& a, const std::string& b) {
  std::error_code e1, e2;
  const fs::path pa = fs::weakly_canonical(a, e1);
  const fs::path pb = fs::weakly_canonical(b, e2);
  return !e1 && !e2 && pa == pb;
}

// Why a source is not there to be read, or empty when it can be opened.
std::string unreadableReason(const std::string& path) {
  ReadOpen state = ReadOpen::Opened;
  const int fd = openRegularForRead(path, state);
  const int error = errno;
  if (fd >= 0) {
    (void)::close(fd);  // only looked at: nothing was written
    return {};
  }
  switch (state) {
    case ReadOpen::Missing: return "no such file";
    case ReadOpen::NotRegular: return "not a regular file";
    default: return std::string("cannot be read: ") + std::strerror(error);
  }
}

// Whether the file begins as a recording of its kind does: reading it
// breaking off later means the file was cut short, not that it is another
// kind of file (one too short for its head may be anything).
bool beginsAsRecording(const std::string& path) {
  if (fileKindFromExt(path) == FileKind::Native) {
    std::ifstream in(path, std::ios::binary);
    std::array<uint8_t, kNativeHeaderBytes> head{};
    return in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size())) &&
           checkNativeHeader(head.data()) == kRcOk;
  }
  uint32_t width = 0, height = 0;
  return readEventFileHeader(path, {}, width, height) == kRcOk;
}

// Why the recording of the file at path did not start to replay; read is
// what reading it gave.
std::string replayStartReason(const std::string& path, ReplayStart start, FileResult read) {
  switch (start) {
    case ReplayStart::VersionError: return "recorded by a newer version of the program";
    case ReplayStart::PacketError: return "its recording is damaged (a packet fails its check)";
    case ReplayStart::Failed: return "its recording does not begin by setting a picture up";
    default:
      if (fileResultReasonId(read) == kResReasonCutShort && beginsAsRecording(path)) return "the file is cut short";
      return "not a recording this program can replay";
  }
}

// Why a result cannot be written to the path.
std::string unwritableReason(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty() && !fs::is_directory(folder, ec)) return "the output folder " + folder.string() + " does not exist";
  return path + " cannot be written";
}

// The committed recording as an event file; the target is replaced only
// when it was written whole.
bool writeRecording(const std::string& path, const CEventMngr& store, const TPaper& doc) {
  std::unique_ptr<CFileStream> file = CFileStream::open(path, CFileStream::Mode::Create);
  if (!file) return false;
  FileResult code = writeEvents(*file, store, uint32_t(std::max(doc.width(), 0)), uint32_t(std::max(doc.height(), 0)),
                             nullProgress(), store.reservedWord(), store.streamVersion());
  if (code == kRcOk && !file->commit()) code = kRcShortWrite;
  if (code != kRcOk) file->discard();
  return code == kRcOk;
}


// The picture as the document shows it (with its grid when it shows one),
// written as a BMP: from the composite when the document keeps one, else
// composed band by band as the file takes it. A stop asked while the bands
// are written leaves no file.
bool writePicture(TPaper& doc, const std::string& path) {
  // Where the layer is the picture the composite holds no rows: its bands
  // are composed from the layer as for a document that keeps none.
  if (doc.keepsComposite() && !doc.pictureInLayer()) return saveBmp24(doc.composite(), path, doc.resolution());
  const bool grid = doc.view().showGrid();
  return saveBmp24Bands(SSize{doc.width(), doc.height()}, kBatchPictureBandRows,
                        [&](TBandPlane& plane, const SRectXYWH& band) {
                          return batchStopSignal() == 0 && CDocCompose(doc).composeInto(plane, band, grid);
                        },
                        path, doc.resolution());
}

// Takes back a result a stop came after, for good: a removal a power cut
// undid would bring the file back. One that cannot be removed is as good as
// a failed write.
void removeResult(const std::string& path) {
  std::error_code ignored;
  if (fs::remove(path, ignored)) (void)syncNamesBeside(path);  // a failing disk fails the run's other writes too
}

}  // namespace

std::string batchOutputFolder(const StartupState& state, const std::string& source) {
  if (!state.batchOutputFolder.empty()) return state.batchOutputFolder;
  return fs::path(source).parent_path().string();
}

std::string fileTitle(const std::string& path) { return fs::path(path).filename().string(); }

std::string replaceExtension(const std::string& name, const std::string& extension) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // A leading dot names a hidden file; it begins no extension.
  if (dot == std::string::npos || dot <= start) return name + extension;
  return name.substr(0, dot) + extension;
}

std::string batchImagePath(const std::string& folder, const std::string& title) {
  return joinPath(folder, replaceExtension(title, ".bmp"));
}

std::string batchEventsPath(const std::string& folder, const std::string& title, uint8_t streamVersion) {
  return joinPath(folder, replaceExtension(title, replayFileExtension(streamVersion)));
}

std::string batchMarkerPath(const std::string& folder, const std::string& source) {
  return joinPath(folder, replaceExtension(fileTitle(source), ".bad"));
}

bool writeBatchMarker(const std::string& folder, const std::string& source) {
  const std::string path = batchMarkerPath(folder, source);
  std::error_code ec;
  // One left by an earlier run that was cut off before its name was on the
  // disk is made durable now: the marker told of is one a power cut keeps.
  if (fs::exists(path, ec)) return syncNamesBeside(path);
  // Made as every result is: its name (and the folders on its way) on the
  // disk before the run answers, never half there under its name.
  std::unique_ptr<CFileStream> file = CFileStream::open(path, CFileStream::Mode::Create);
  return file && file->commit();
}

struct CBatchReplay::SParts {
  CBatchWindow window;
  std::unique_ptr<TPaper> doc;
  std::unique_ptr<TFlowImage> flow;
  // The current format.
  std::unique_ptr<CReplaySession> session;
  // A version 1.1 recording, played record by record with its own stroke settings.
  std::unique_ptr<TEventPacket> legacy;
  std::unique_ptr<TStroke> legacyStroke;
};

CBatchReplay::CBatchReplay(const std::string& source, const StartupState& state)
    : source_(source),
      startup_(state),
      folder_(batchOutputFolder(state, source)),
      parts_(std::make_unique<SParts>()),
      memoryBudget_(memoryForProcess() / 4 * 3) {
  DocServices services;
  services.makeRecorder = eventStoreRecorderFactory();
  parts_->doc = std::make_unique<TPaper>(&parts_->window, services);
  parts_->flow = std::make_unique<TFlowImage>(parts_->doc.get());
  parts_->doc->setFlowImage(parts_->flow.get());
  // The render mode looks at the picture once, when it writes it: it is
  // made then, a band at a time, and no plane of the document's size is
  // held while the recording replays. The viewer shows the composite.
  if (!startup_.viewerMode) (void)parts_->doc->keepComposite(false);  // off always succeeds
}

CBatchReplay::~CBatchReplay() {
  // The replay reads the document: it goes first.
  if (parts_->session && state_ == State::Running) parts_->session->stop();
  parts_->session.reset();
}

TPaper& CBatchReplay::document() { return *parts_->doc; }
SSize CBatchReplay::documentSize() { return SSize{parts_->doc->width(), parts_->doc->height()}; }
const TTC& CBatchReplay::documentComposite() { return parts_->doc->composite(); }

void CBatchReplay::composeDocument() {
  TPaper& doc = *parts_->doc;
  if (doc.width() <= 0 || doc.height() <= 0 || !doc.composite().IsAllocated()) return;
  // The picture as the document shows it: with its grid when it shows one.
  // Whole, so what the replay's hold marked is composed here too.
  CDocCompose(doc).composeAllNow(doc.view().showGrid());
  // The viewer shows the composite's own rows.
  CDocCompose(doc).keepCompositeWhole();
}

bool CBatchReplay::fail(std::string why) {
  why_ = source_ + ": " + std::move(why);
  return false;
}

bool CBatchReplay::open() {
  if (state_ != State::Closed) return state_ == State::Running;
  state_ = State::Broken;
  if (std::string why = unreadableReason(source_); !why.empty()) return fail(std::move(why));
  TPaper& doc = *parts_->doc;
  // Nobody sees the picture before the end (the viewer composes it when it
  // shows it): the replay's steps only mark what they change.
  CDocCompose(doc).holdComposition(true);
  if (fileKindFromExt(source_) == FileKind::LegacyRecording) {
    auto packet = std::make_unique<TEventPacket>();
    SLegacyStreamInfo info;
    if (!packet->loadFromFile(source_, info)) return fail(legacyRefusalText(packet->refusal()));
    // Such a stream cannot be continued in the current format: the document
    // records nothing while it plays.
    if (CEventMngr* store = documentEventStore(doc)) store->setMode(EventMode::Idle);
    CStrokeModes(doc).enterOlderFormatMode();
    auto stroke = std::make_unique<TStroke>();
    uint16_t code = 0;
    bool refresh = false;
    if (!CLegacyPlayer(doc).playPenPacket(*parts_->flow, *packet, code, refresh, *stroke)) {
      (void)CStrokeModes(doc).leaveOlderFormatMode();  // already failing: the document is not used again
      return fail("its recording does not begin by setting a picture up");
    }
    parts_->legacy = std::move(packet);
    parts_->legacyStroke = std::move(stroke);
    events_ = 1;
  } else {
    parts_->session = std::make_unique<CReplaySession>(doc, *parts_->flow);
    if (clockMs_) parts_->session->setClock(clockMs_);
    // A filter over a large layer hears the signal between its bands.
    parts_->session->setInterrupt([] { return batchStopSignal() != 0; });
    if (const ReplayStart start = parts_->session->open(source_); start != ReplayStart::Started)
      return fail(replayStartReason(source_, start, parts_->session->readResult()));
  }
  doc.setName(fileTitle(source_));
  state_ = State::Running;
  return true;
}

bool CBatchReplay::overMemoryBudget(bool now) {
  if (memoryBudget_ == 0) return false;
  const auto t = std::chrono::steady_clock::now();
  if (!now && t - memoryChecked_ < std::chrono::milliseconds(kMemoryCheckMs)) return false;
  memoryChecked_ = t;
  // Memory kept for reuse (empty tile chunks, a closed document's composite)
  // is not what the replay needs: it is handed out again before any is asked
  // of the system.
  const uint64_t kept = tilePool().bytesKept() + keptBlockBytes();
  const uint64_t resident = residentBytes();
  if (resident <= memoryBudget_ + kept) return false;
  overBudget_ = true;
  (void)fail("the replay needs more memory than the " + std::to_string(memoryBudget_ >> 20) +
             " MB a batch replay may hold; it was stopped");  // the run ends here, broken
  return true;
}

bool CBatchReplay::stopAsked() {
  const int signal = batchStopSignal();
  if (signal == 0) return false;
  stopSignal_ = signal;
  state_ = State::Stopped;
  debugOutput("batch: the replay of " + source_ + " was stopped by signal " + std::to_string(signal));
  return true;
}

bool CBatchReplay::step(uint32_t budgetMs) {
  if (state_ != State::Running) return false;
  const auto start = std::chrono::steady_clock::now();
  const auto spent = [&] {
    return budgetMs != 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(budgetMs);
  };
  TPaper& doc = *parts_->doc;
  if (parts_->legacy) {
    TEventPacket& packet = *parts_->legacy;
    while (!spent()) {
      if (stopAsked()) {
        (void)CStrokeModes(doc).leaveOlderFormatMode();  // stopped: the document is not used again
        return false;
      }
      const bool inStroke = packet.insideStroke();
      uint16_t code = 0;
      bool refresh = false;
      bool stopped = false;
      bool played = false;
      {
        // A record over the whole canvas (a scale, a fill) hears the signal
        // between its bands and gives up with the document as it was.
        const CStopCheck signalled([] { return batchStopSignal() != 0; });
        played = CLegacyPlayer(doc).playNextRecord(*parts_->flow, packet, code, refresh, *parts_->legacyStroke, stopped);
      }
      if (stopped) {
        // Put back whole: the signal ends the run here, with nothing written.
        // A stroke given up inside one of its points is no longer played:
        // its begin, counted when it was played, is not either.
        if (inStroke) --events_;
        if (!stopAsked()) return true;
        (void)CStrokeModes(doc).leaveOlderFormatMode();  // stopped: the document is not used again
        return false;
      }
      const bool end = !played && code == kLegacyEndCode && packet.atEnd();
      if (overMemoryBudget(!played)) {
        (void)CStrokeModes(doc).leaveOlderFormatMode();  // stopped: the document is not used again
        state_ = State::Broken;
        return false;
      }
      if (!played) {
        (void)CStrokeModes(doc).leaveOlderFormatMode();  // already failing: the document is not used again
        state_ = end ? State::Ended : State::Broken;
        if (!end) return fail("the replay stopped on an error");
        return false;
      }
      if (!inStroke) ++events_;
    }
    return true;
  }
  CReplaySession& session = *parts_->session;
  ReplayStep last = ReplayStep::EventDone;
  const auto goesOn = [](ReplayStep r) {
    return r == ReplayStep::EventDone || r == ReplayStep::InProgress || r == ReplayStep::Interrupted;
  };
  // Event by event, and a long stroke in slices, so that a replay that
  // passes the memory budget stops within a few milliseconds of it (and at
  // its end at the latest), and one asked to stop within a slice.
  const uint32_t slice = budgetMs == 0 ? kBatchSliceMs : std::min(budgetMs, kBatchSliceMs);
  bool over = false;
  do {
    if (stopAsked()) {
      // Where it stands: an open stroke is not completed, and nothing is written.
      events_ = session.stepsDone();
      return false;
    }
    last = session.step(1, slice);
    over = overMemoryBudget(!goesOn(last));
  } while (goesOn(last) && !over && !spent());
  if (goesOn(last) && !over) return true;
  events_ = session.stepsDone();
  session.stop();
  parts_->window.replaying = false;
  // A recording that breaks off does not give its picture: reporting one
  // would pass a part of the work off as the whole.
  state_ = last == ReplayStep::End && !over ? State::Ended : State::Broken;
  if (state_ == State::Broken && !over) return fail("the replay stopped on an error");
  return false;
}

SBatchOutcome CBatchReplay::failedOpen() {
  SBatchOutcome out;
  out.overMemoryBudget = overBudget_;
  out.why = why_.empty() ? source_ + ": the replay broke off" : why_;
  if (!writeBatchMarker(folder_, source_))
    out.why += "; its marker " + batchMarkerPath(folder_, source_) + " cannot be written either";
  return out;
}

SBatchOutcome CBatchReplay::stoppedOutcome() {
  SBatchOutcome out;
  out.code = BatchCode::Stopped;
  out.stopSignal = stopSignal_;
  out.events = events_;
  return out;
}

SBatchOutcome CBatchReplay::finish() {
  if (state_ == State::Running) (void)step(0);  // the state it leaves is what finish() reads
  if (state_ == State::Stopped) return stoppedOutcome();
  if (state_ != State::Ended) return failedOpen();
  TPaper& doc = *parts_->doc;
  SBatchOutcome out;
  out.events = events_;
  composeDocument();
  if (startup_.viewerMode) {
    out.code = BatchCode::Viewed;
    return out;
  }
  const std::string title = fileTitle(source_);
  out.imagePath = batchImagePath(folder_, title);
  out.code = BatchCode::WriteFailed;
  if (!writePicture(doc, out.imagePath)) {
    if (stopAsked()) return stoppedOutcome();
    out.why = unwritableReason(out.imagePath);
    return out;
  }
  // A picture is never left beside a recording a stop kept from being written.
  const auto stoppedAfterPicture = [&] {
    removeResult(out.imagePath);
    return stoppedOutcome();
  };
  if (stopAsked()) return stoppedAfterPicture();
  // The recording beside the picture, unless that is the source itself: a
  // version 1.1 stream through its own writer, else an event file with the
  // recorder's extension.
  std::string events;
  bool written = true;
  if (parts_->legacy) {
    events = joinPath(folder_, replaceExtension(title, ".lge"));
    if (!samePath(events, source_)) written = parts_->legacy->saveToFile(events);
  } else if (const CEventMngr* store = documentEventStore(doc)) {
    events = batchEventsPath(folder_, title, store->streamVersion());
    if (!samePath(events, source_)) written = writeRecording(events, *store, doc);
  }
  if (stopAsked()) {
    if (written && !events.empty() && !samePath(events, source_)) removeResult(events);
    return stoppedAfterPicture();
  }
  if (!written) {
    out.why = unwritableReason(events);
    return out;
  }
  if (!events.empty() && !samePath(events, source_)) out.eventsPath = events;
  out.code = BatchCode::Written;
  return out;
}

int batchExitStatus(const SBatchOutcome& outcome) {
  if (outcome.code == BatchCode::Stopped) return batchStoppedStatus(outcome.stopSignal);
  return static_cast<int>(outcome.code);
}

SBatchOutcome runBatchReplay(const std::string& source, const StartupState& state, TMTC* picture) {
  CBatchReplay run(source, state);
  if (run.open()) (void)run.step(0);  // finish() reads the state the run ended in
  const SBatchOutcome out = run.finish();
  if (picture != nullptr && out.code == BatchCode::Viewed) {
    const TPaper& doc = run.document();
    const CPictureReader shown(doc);
    if (!shown.ready() || !picture->Resize(shown.size().W, shown.size().H) ||
        !shown.copyRect(*picture, TPoint{0, 0}, SRectXYWH{0, 0, shown.size().W, shown.size().H}))
      picture->FreeData();
  }
  return out;
}

}  // namespace pg
