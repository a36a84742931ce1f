// Seeded random editing sessions replay to the same document every way a
// recording is replayed: the live recording, the recording saved with the
// document as a ".kci" and read back, the replay in a document window, and
// the batch render; and the ".kci" read back as a document is the one the
// session showed last. A failure names the seed and the first operation after
// which the replayed document differs from what the session showed. About
// one session in seven goes on from a version 1.1 document opened with
// Event > Open; every merge of Normal layers without dissolve is checked
// against the picture shown before it.
//
// A few sessions run in every test run; PIGMORA_REPLAY_SESSIONS=N runs N
// more (seeds from PIGMORA_REPLAY_SEED, default 1000, counting up), at
// the row kernel level PIGMORA_REPLAY_LEVEL and on PIGMORA_REPLAY_WORKERS
// threads when those are given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/batch_render.h"
#include "app/document_files.h"
#include "core/blend_rows.h"
#include "core/bmp_file.h"
#include "core/parallel.h"
#include "core/streams.h"
#include "document/doc_compose.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "io/native_file_reader.h"
#include "io/thumbnail_document.h"
#include "record/event_store.h"
#include "replay/replay_fixture.h"
#include "replay/replay_session.h"
#include "sessions/random_session.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

constexpr int32_t kDocWidth = 96;
constexpr int32_t kDocHeight = 72;

std::string describe(const CRandomSession& s, size_t i) {
  std::ostringstream o;
  o << "seed " << s.seed() << ", operation #" << i << " '" << s.steps()[i].what << "'"
    << (s.steps()[i].applied ? "" : " (refused)") << " (the recording then held " << s.steps()[i].eventsAfter
    << " events)";
  return o.str();
}

// Undo and redo move the recording's end; the current layer and mask they
// leave are recorded with the next command.
bool isHistoryStep(const SSessionStep& s) { return s.what == "undo" || s.what == "redo"; }

// The current layer and mask are recorded as state before the next command
// that needs them: after an operation that wrote no event (a click in the
// layer list) or an undo or redo, the replay cannot know them yet.
std::string comparable(const std::string& picture, bool recorded) {
  if (recorded) return picture;
  const size_t at = picture.find(" current ");
  const size_t end = picture.find('\n');
  if (at == std::string::npos || end == std::string::npos || at > end) return picture;
  return picture.substr(0, at) + picture.substr(end);
}

// Replays a started session event by event, comparing the document after
// the events of every logged operation whose events the recording still
// holds (an undo may take later ones back). Answers the first difference,
// or "" when the whole replay gives the session's pictures.
std::string replayStepwise(const CRandomSession& s, CReplaySession& replay, TPaper& replayed) {
  const std::vector<SSessionStep>& steps = s.steps();
  // An operation's picture is the replay's after its events only when no
  // later operation took events of it back.
  std::vector<uint32_t> laterMin(steps.size() + 1, UINT32_MAX);
  for (size_t i = steps.size(); i-- > 0;) laterMin[i] = std::min(laterMin[i + 1], steps[i].eventsAfter);
  ReplayStep r = ReplayStep::EventDone;
  for (size_t i = 0; i < steps.size(); ++i) {
    const bool recorded = i == 0 || (steps[i].eventsAfter > steps[i - 1].eventsAfter && !isHistoryStep(steps[i]));
    if (steps[i].eventsAfter > laterMin[i + 1]) continue;
    while (replay.engine().completedEvents() < steps[i].eventsAfter && r == ReplayStep::EventDone) {
      r = replay.step(1);
      if (r == ReplayStep::Error)
        return "the replay stopped (error " + std::to_string(int(replay.engine().lastError())) + ") within " +
               describe(s, i);
    }
    if (replay.engine().completedEvents() < steps[i].eventsAfter)
      return "the recording ended before the events of " + describe(s, i);
    const std::string picture = sessionFingerprint(replayed);
    if (comparable(picture, recorded) != comparable(steps[i].pictureAfter, recorded))
      return "the replay differs after " + describe(s, i) + ":\n  " + firstDifference(steps[i].pictureAfter, picture);
  }
  while (r == ReplayStep::EventDone) r = replay.step(1);
  if (r != ReplayStep::End) return "the replay did not end cleanly after the last operation";
  return {};
}

// A fresh document with the event-store recorder to replay into.
struct ReplayTarget {
  ReplayTarget() : doc(nullptr) { doc.window.replaying = true; }
  RecordedDoc doc;
};

std::string checkLiveReplay(CRandomSession& s) {
  CEventMngr* store = documentEventStore(s.doc());
  if (store == nullptr) return "the session's document records nothing";
  ReplayTarget y;
  CReplaySession replay(*y.doc.doc, *y.doc.flow);
  if (!store->seal()) return "the live recording cannot be sealed";
  const ReplayStart start = replay.openStore(*store);
  if (!store->resume()) return "the live recording cannot be resumed";
  if (start != ReplayStart::Started) return "the live recording does not start (" + std::to_string(int(start)) + ")";
  return replayStepwise(s, replay, *y.doc.doc);
}

std::string checkNativeFileReplay(CRandomSession& s, const std::string& path) {
  ReplayTarget y;
  CReplaySession replay(*y.doc.doc, *y.doc.flow);
  const ReplayStart start = replay.open(path);
  if (start != ReplayStart::Started) return "the .kci does not start its replay (" + std::to_string(int(start)) + ")";
  return replayStepwise(s, replay, *y.doc.doc);
}

// The .kci read back as a document (no replay): everything the session
// showed last, link levels included.
std::string checkNativeFileDocument(CRandomSession& s, const std::string& path) {
  RecordedDoc read(nullptr);
  if (const FileResult code = readNativeFile(path, *read.doc); code != kRcOk)
    return "the .kci does not open (" + std::to_string(fileResultNumber(code)) + ")";
  const std::string picture = sessionFingerprint(*read.doc);
  if (picture != s.steps().back().pictureAfter)
    return "the document read back differs:\n  " + firstDifference(s.steps().back().pictureAfter, picture);
  return {};
}

std::string checkWindowReplay(CRandomSession& s, const std::string& path) {
  CCanvasShared shared;
  FakeHost host;
  TDrawWindow w(shared, &host);
  w.resize(SSize{300, 240});
  uint32_t now = 5000;
  if (!w.openEventFile(path, now)) return "the window does not open the .kci for replay";
  ReplayTick r = kReplayNothing;
  for (int guard = 0; guard < 1000000 && w.isReplaying(); ++guard) r = w.replayStep(now += 1);
  if (r != kReplayEnd) return "the window's replay did not end cleanly (" + std::to_string(int(r)) + ")";
  const std::vector<SSessionStep>& steps = s.steps();
  const bool recorded = steps.size() < 2 || (steps.back().eventsAfter > steps[steps.size() - 2].eventsAfter &&
                                             !isHistoryStep(steps.back()));
  const std::string picture = sessionFingerprint(w.paper());
  if (comparable(picture, recorded) != comparable(steps.back().pictureAfter, recorded))
    return "the window's replay differs at the end:\n  " + firstDifference(s.steps().back().pictureAfter, picture);
  return {};
}

std::string checkBatchRender(CRandomSession& s, const std::string& path, const std::string& folder) {
  StartupState state;
  state.batchMode = true;
  state.batchOutputFolder = folder;
  const SBatchOutcome out = runBatchReplay(path, state);
  if (out.code != BatchCode::Written) return "the batch render answers " + std::to_string(int(out.code));
  TMTC bmp;
  std::unique_ptr<CFileStream> file = CFileStream::open(out.imagePath, CFileStream::Mode::Read);
  if (!file || !readBmp(bmp, *file)) return "the batch render's BMP cannot be read";
  TPaper& doc = s.doc();
  CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, doc.view().showGrid());
  if (bmp.Width != doc.composite().Width || bmp.Height != doc.composite().Height)
    return "the batch render's BMP is " + std::to_string(bmp.Width) + "x" + std::to_string(bmp.Height);
  for (int32_t y = 0; y < bmp.Height; ++y)
    for (int32_t x = 0; x < bmp.Width; ++x)
      if ((bmp.getPixel(x, y) & 0xFFFFFFu) != (doc.composite().getPixel(x, y) & 0xFFFFFFu)) {
        std::ostringstream o;
        o << "the batch render's BMP differs at " << x << "," << y << ": " << std::hex
          << (bmp.getPixel(x, y) & 0xFFFFFFu) << " for " << (doc.composite().getPixel(x, y) & 0xFFFFFFu);
        return o.str();
      }
  return {};
}

// How many sessions went on from a version 1.1 document, and how many of
// the ones drawn for it did not play whole (and began anew instead).
struct SOlderTally {
  int32_t continued = 0;
  int32_t refused = 0;
  int32_t merges = 0;  // merges checked against the picture shown
};

// Runs one session and every replay of it; answers what failed.
std::string runSession(uint64_t seed, int32_t operations, SOlderTally* tally = nullptr) {
  pg::testing::TempFolder dir;
  CRandomSession s(seed, kDocWidth, kDocHeight);
  s.run(operations);
  if (tally != nullptr) {
    tally->continued += s.olderStart() ? 1 : 0;
    tally->refused += !s.olderStart() && !s.olderWhat().empty() ? 1 : 0;
    tally->merges += s.checkedMerges();
  }
  const std::string at = "seed " + std::to_string(seed) + ": ";
  // The session's last picture is still the document's.
  if (sessionFingerprint(s.doc()) != s.steps().back().pictureAfter) return at + "the session's log is stale";
  const std::string kci = dir.file("session.kci");
  const SSaveOutcome saved = saveDocumentToFile(s.doc(), kci, {});
  if (!saved.ok) return at + "the .kci was not saved: " + saved.message;
  // PIGMORA_REPLAY_KEEP=<folder> keeps each session's file there, to look
  // at in the viewer (pigmora -viewer -t:30 <folder>/seed-N.kci).
  if (const char* keep = std::getenv("PIGMORA_REPLAY_KEEP")) {
    std::error_code ec;
    std::filesystem::copy_file(kci, std::filesystem::path(keep) / ("seed-" + std::to_string(seed) + ".kci"),
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  std::string failures;
  auto note = [&](const char* path, const std::string& failure) {
    if (!failure.empty()) failures += at + path + ": " + failure + "\n";
  };
  note("live recording", checkLiveReplay(s));
  note(".kci", checkNativeFileReplay(s, kci));
  note(".kci read back", checkNativeFileDocument(s, kci));
  note("window", checkWindowReplay(s, kci));
  note("batch render", checkBatchRender(s, kci, dir.path().string()));
  for (const std::string& fault : s.mergeFaults()) failures += at + "merge: " + fault + "\n";
  // PIGMORA_REPLAY_LOG=1 lists the operations of a failed session.
  if (!failures.empty() && std::getenv("PIGMORA_REPLAY_LOG") != nullptr) {
    if (!s.olderWhat().empty()) failures += "  " + s.olderWhat() + "\n";
    for (size_t i = 0; i < s.steps().size(); ++i)
      failures += "  #" + std::to_string(i) + " " + s.steps()[i].what + (s.steps()[i].applied ? "" : " (refused)") +
                  " -> " + std::to_string(s.steps()[i].eventsAfter) + " events\n";
  }
  return failures;
}

int32_t operationsFor(uint64_t seed) {
  CSessionRng rng(seed ^ 0x5E55104Eull);
  return rng.range(50, 100);
}

TEST(RandomSessions, ReplayToTheSamePicturesEveryWay) {
  // Seed 2106 ends a pen stroke whose turned image nib painted past the
  // rectangle merged into the layer; a gradient later read those pixels.
  // Seed 11 ends with linked layers, which the file must keep. Seed 2 goes
  // on from a version 1.1 document.
  for (uint64_t seed : {1u, 2u, 3u, 11u, 2106u}) {
    const std::string failure = runSession(seed, operationsFor(seed));
    EXPECT_TRUE(failure.empty()) << failure;
  }
}

TEST(RandomSessions, ManySeedsOnRequest) {
  const char* count = std::getenv("PIGMORA_REPLAY_SESSIONS");
  if (count == nullptr) GTEST_SKIP() << "PIGMORA_REPLAY_SESSIONS=N runs N sessions";
  const char* base = std::getenv("PIGMORA_REPLAY_SEED");
  const uint64_t first = base != nullptr ? std::strtoull(base, nullptr, 10) : 1000u;
  const long n = std::strtol(count, nullptr, 10);
  // PIGMORA_REPLAY_LEVEL=L runs them at row kernel level L (0 plain, the
  // highest the best the machine has) and PIGMORA_REPLAY_WORKERS=W on W
  // threads.
  struct SRestore {
    int level = -1, workers = -1;
    ~SRestore() {
      if (level >= 0) setRowKernelLevel(level);
      if (workers >= 0) setParallelWorkers(workers);
    }
  } restore;
  if (const char* level = std::getenv("PIGMORA_REPLAY_LEVEL")) restore.level = setRowKernelLevel(std::atoi(level));
  if (const char* workers = std::getenv("PIGMORA_REPLAY_WORKERS"))
    restore.workers = setParallelWorkers(std::atoi(workers));
  int32_t failed = 0;
  SOlderTally older;
  for (long i = 0; i < n; ++i) {
    const uint64_t seed = first + uint64_t(i);
    const std::string failure = runSession(seed, operationsFor(seed), &older);
    if (!failure.empty()) {
      ++failed;
      ADD_FAILURE() << failure;
    }
  }
  std::printf("level %s: %d of %ld sessions diverged; %d went on from a version 1.1 document (%d more of those did not play whole); %d merges checked against the picture shown\n",
              std::getenv("PIGMORA_REPLAY_LEVEL") ? std::getenv("PIGMORA_REPLAY_LEVEL") : "best", failed, n,
              older.continued, older.refused, older.merges);
}

}  // namespace
}  // namespace pg::test
