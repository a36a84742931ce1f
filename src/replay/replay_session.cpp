// The replay of a recording as the document window and the batch modes drive it.
#include "replay/replay_session.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "document/flow_image.h"
#include "io/file_kinds.h"
#include "io/native_file_reader.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"
#include "record/event_store.h"

namespace pg {

namespace {

// The first `length` bytes of the committed stream of `from` in segments of
// the size `to` keeps; false when memory fails or the bytes cannot be read.
bool copyStreamHead(const CEventMngr& from, const CEventMngr& to, uint32_t length,
                    std::vector<std::unique_ptr<CMemSeg>>& segments) {
  // Segments take the destination's size; a zero size, or a length past the source's committed
  // end, fails before anything is allocated.
  const uint32_t seg = to.segmentSize();
  if (seg == 0 || length > from.committedEnd()) return false;
  try {
    std::vector<uint8_t> buffer(seg);
    uint32_t done = 0;
    // A do-while, so a length of 0 still yields one empty segment; 10000 bytes with 4096-byte
    // segments give 4096, 4096 and 1808.
    do {
      auto s = std::make_unique<CMemSeg>();
      if (!s->allocate(seg)) return false;
      const uint32_t n = std::min(seg, length - done);
      if (n > 0) {
        if (from.readRange(done, buffer.data(), n) != n) return false;
        if (s->copyIn(0, buffer.data(), n) != n) return false;
      }
      segments.push_back(std::move(s));
      done += n;
    } while (done < length);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

bool copyRecording(const CEventMngr& from, CEventMngr& to) {
  std::vector<std::unique_ptr<CMemSeg>> segments;
  if (!copyStreamHead(from, to, from.committedEnd(), segments)) return false;
  return to.loadStream(segments, from.committedEnd(), from.committedCount(), from.streamVersion(), from.reservedWord());
}

bool recordAfterReplay(CEventMngr& store, uint32_t length, uint32_t events) {
  std::vector<std::unique_ptr<CMemSeg>> segments;
  // Source and destination are the same store here: the head is copied out completely before
  // loadStream replaces the stream.
  if (!copyStreamHead(store, store, length, segments)) return false;
  const EventMode before = store.mode();
  // The mode is switched before loading and put back only when loading fails.
  store.setMode(EventMode::Recording);
  if (!store.loadStream(segments, length, events, store.streamVersion(), store.reservedWord())) {
    store.setMode(before);
    return false;
  }
  return true;
}

FileResult readRecording(const std::string& path, CEventMngr& store) {
  // Any extension other than the native one goes to the event-file reader.
  if (fileKindFromExt(path) != FileKind::Native) return readEventFile(path, &store);
  // Only the recording: the file's layers are never read.
  const FileResult code = readNativeRecording(path, store);
  if (code != kRcOk) return code;
  // A native file that reads but has no recorded bytes counts as having no events.
  return store.committedEnd() == 0 ? kRcNoEvents : kRcOk;
}

CReplaySession::CReplaySession(TPaper& doc, TFlowImage& flow) : doc_(doc), store_(documentEventStore(doc)) {
  if (store_ == nullptr) {
    ownStore_ = std::make_unique<CEventMngr>(nullptr);
    // A store that could not be prepared has no index: loading a recording
    // into it fails, and the start reports that.
    (void)ownStore_->prepare(nullptr, nullptr, 8, 8);
    store_ = ownStore_.get();
  }
  engine_ = std::make_unique<CReplayEngine>(doc, flow, *store_);
}

CReplaySession::~CReplaySession() = default;

ReplayStart CReplaySession::open(const std::string& path) {
  const FileResult code = readRecording(path, *store_);
  // Kept for readResult, so a FileError start can say which read code caused it.
  read_ = code;
  if (code == kRcVersion) return ReplayStart::VersionError;
  if (code != kRcOk) return ReplayStart::FileError;
  const ReplayStart r = engine_->startLoaded();
  running_ = r == ReplayStart::Started;
  steps_ = 0;
  refresh_ = engine_->refreshFlags();
  return r;
}

ReplayStart CReplaySession::openStore(const CEventMngr& source) {
  if (!copyRecording(source, *store_)) return ReplayStart::FileError;
  const ReplayStart r = engine_->startLoaded();
  running_ = r == ReplayStart::Started;
  steps_ = 0;
  refresh_ = engine_->refreshFlags();
  return r;
}

void CReplaySession::setClock(std::function<uint64_t()> clockMs) { clockMs_ = std::move(clockMs); }

ReplayStep CReplaySession::step(uint32_t maxEvents, uint32_t budgetMs) {
  // A stopped session does not touch the engine and repeats the last result.
  if (!running_) return last_;
  const auto now = [this]() -> uint64_t {
    // An injected clock takes precedence over the steady clock, so tests control budgets.
    if (clockMs_) return clockMs_();
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
  const uint64_t start = now();
  // Always false without a budget; handed to the engine so a stroke can stop between its points.
  const auto spent = [&] { return budgetMs != 0 && now() - start >= budgetMs; };
  if (budgetMs != 0) engine_->setSlice(spent);
  // Only EventDone steps are counted; any other result ends the loop before the budget check.
  for (uint32_t i = 0; i < maxEvents; ++i) {
    last_ = engine_->replayNext();
    refresh_ = uint8_t(refresh_ | engine_->refreshFlags());
    if (last_ != ReplayStep::EventDone) break;
    ++steps_;
    if (spent()) break;
  }
  // Cleared after the loop: the slice lambda holds references to this call's start and budgetMs,
  // which end with the call.
  engine_->setSlice({});
  // Paused, InProgress and Interrupted keep the session running, so the next step resumes.
  if (last_ == ReplayStep::End || last_ == ReplayStep::Error) running_ = false;
  return last_;
}

void CReplaySession::stop() {
  // The stroke is finished before the store leaves replay; a store in any mode other than
  // Replaying keeps its mode.
  if (engine_->strokeOpen()) engine_->finishStroke();
  if (store_->mode() == EventMode::Replaying) store_->setMode(EventMode::Sealed);
  running_ = false;
}

}  // namespace pg
