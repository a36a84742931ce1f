#pragma once
// The enabling rules shared by the document commands: four edit gates that
// differ in how they treat a replay and the document's play state, and two
// selection gates over them. Toolkit-free so that the truth table tests
// without a display.

#include <cstdint>

namespace pg {

// Every gate is closed without a window, in a batch mode, in the older
// format's mode, while a stroke is open, while the window is busy and while
// the text window's loop runs. Beyond that:
enum class ECommandGate : uint8_t {
  Edit,                   // an edit: not during a replay, and the play state 0
  EditAnyPlayState,       // an edit: not during a replay, whatever the play state
  EditOrPausedReplay,     // also while a replay is paused; the play state 0
  EvenWhileReplaying,     // also while a replay runs, whatever the play state
  Selection,              // Edit, and the document has a selection
  SelectionAnyPlayState,  // EditAnyPlayState, and the document has a selection
};

// What the gates look at, gathered from the active document window.
struct SGateInputs {
  bool hasWindow = false;
  bool batchMode = false;     // rendering or viewing from the command line
  bool standardMode = true;   // false while the document runs in the older format
  bool strokeOpen = false;
  bool busy = false;
  bool modalLoop = false;     // a modal dialog or the text-window loop runs
  bool replaying = false;
  bool paused = false;        // the replay is paused
  int32_t playState = 0;
  bool hasSelection = false;  // the document has a selection image
};

// True when the command guarded by `gate` may run.
bool commandGateOpen(ECommandGate gate, const SGateInputs& in);

}  // namespace pg
