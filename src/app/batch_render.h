#pragma once
// The unattended batch modes: a recording (an event file, or a native file
// that carries one) replayed at full speed into a document of its own, with
// no window and no question. The render mode writes the replayed picture as
// a BMP and the recording beside it into the output folder; both modes end
// with a result code that goes out as the process's exit status.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "core/rect.h"

namespace pg {

class TMTC;
class TTC;
class TPaper;

// The result of a batch run.
enum class BatchCode : int32_t {
  Written = 8,      // render: the picture and the recording were written
  WriteFailed = 9,  // render: the picture or the recording could not be written
  OpenFailed = 10,  // the file did not open for replay, or its replay broke off
  Viewed = 13,      // viewer: the replay ran to its end
  // SIGTERM or SIGINT stopped the run (app/batch_stop.h): nothing written;
  // the exit status is this plus the signal's number.
  Stopped = 128,
};

// The folder the results go to: the one of the command line, else the
// source's own folder.
std::string batchOutputFolder(const StartupState& state, const std::string& source);
// The name with the text after its last "." (in the last path component)
// replaced by the extension (which brings its own "."); appended when there is none.
std::string replaceExtension(const std::string& name, const std::string& extension);
// The file name without its folder.
std::string fileTitle(const std::string& path);
// "<folder>/<title>.bmp", "<folder>/<title>" with the recorder's extension,
// and the marker of a failed open "<folder>/<source name>.bad".
std::string batchImagePath(const std::string& folder, const std::string& title);
std::string batchEventsPath(const std::string& folder, const std::string& title, uint8_t streamVersion);
std::string batchMarkerPath(const std::string& folder, const std::string& source);

// Creates the empty marker of a failed open (once: an existing one is kept),
// on the disk when it answers.
[[nodiscard]] bool writeBatchMarker(const std::string& folder, const std::string& source);

// What a batch replay gave.
struct SBatchOutcome {
  BatchCode code = BatchCode::OpenFailed;
  std::string imagePath;   // render: the BMP written
  std::string eventsPath;  // render: the recording written (empty when it is the source itself)
  uint32_t events = 0;     // events replayed
  // The replay was stopped because it passed the memory budget (OpenFailed).
  bool overMemoryBudget = false;
  // Why the run failed, in one line for the standard error; empty after a success.
  std::string why;
  // The signal that stopped the run (Stopped).
  int stopSignal = 0;
};

// The process's exit status for the outcome: the code, or for a stopped
// run 128 + the signal's number.
int batchExitStatus(const SBatchOutcome& outcome);

// A batch replay run in steps, so that the viewer can show the picture as
// it grows: open, step until done, finish. The recording is an event file,
// a native file that carries one, or a version 1.1 recording (".lge").
class CBatchReplay {
 public:
  CBatchReplay(const std::string& source, const StartupState& state);
  ~CBatchReplay();
  CBatchReplay(const CBatchReplay&) = delete;
  CBatchReplay& operator=(const CBatchReplay&) = delete;

  // Opens the source for replay; false when it does not open (finish then
  // answers OpenFailed and leaves the marker).
  [[nodiscard]] bool open();
  // Replays events until budgetMs milliseconds went by (0: to the end);
  // answers true while the replay goes on.
  bool step(uint32_t budgetMs);
  // Whether the replay ran to its end without an error.
  bool ended() const { return state_ == State::Ended; }
  // The milliseconds the replay's slices are measured in (a steady clock
  // unless set; tests drive it). Before open.
  void setReplayClock(std::function<uint64_t()> clockMs) { clockMs_ = std::move(clockMs); }
  // The most memory the process may hold while the recording replays: a
  // recording whose replay passes it is stopped as broken and says so. At
  // first three quarters of the memory the process may use (none when that
  // cannot be read).
  void setMemoryBudget(uint64_t bytes) { memoryBudget_ = bytes; }
  uint64_t memoryBudget() const { return memoryBudget_; }
  // The document as replayed so far, with its composite current. Only the
  // viewer keeps a composite: the render mode composes the picture as it
  // writes it and holds none (TPaper::keepsComposite).
  TPaper& document();
  // Its size and its composite, for a viewer that needs no more of it.
  SSize documentSize();
  const TTC& documentComposite();
  void composeDocument();
  // After the end (or a break): the render mode writes the picture and the
  // recording; the outcome. Call once.
  SBatchOutcome finish();

 private:
  enum class State : uint8_t { Closed, Running, Ended, Broken, Stopped };
  // Leaves the run when a signal asked it to stop; true then.
  [[nodiscard]] bool stopAsked();
  SBatchOutcome failedOpen();
  SBatchOutcome stoppedOutcome();
  std::string source_;
  StartupState startup_;
  std::string folder_;
  struct SParts;
  std::unique_ptr<SParts> parts_;
  // Whether the process holds more than the budget; the system is asked at
  // most every few milliseconds, and always when `now` is set.
  [[nodiscard]] bool overMemoryBudget(bool now);
  // Why the source did not open or its replay broke off.
  [[nodiscard]] bool fail(std::string why);
  State state_ = State::Closed;
  std::string why_;
  uint32_t events_ = 0;
  uint64_t memoryBudget_ = 0;
  bool overBudget_ = false;
  int stopSignal_ = 0;
  std::function<uint64_t()> clockMs_;
  std::chrono::steady_clock::time_point memoryChecked_{};
};

// Replays the source to its end. In render mode the picture and the
// recording are written to the output folder; in viewer mode nothing is
// written and `picture` (when given) receives the replayed composite. A
// source that does not open, or whose replay breaks off, gives OpenFailed
// and its marker in the output folder.
[[nodiscard]] SBatchOutcome runBatchReplay(const std::string& source, const StartupState& state, TMTC* picture = nullptr);

}  // namespace pg
