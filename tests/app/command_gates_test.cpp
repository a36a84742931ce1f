/*
 * Checks `commandGateOpen`, which decides from one `SGateInputs` whether each command gate lets a
 * command run. Every test starts from `readyWindow` and changes some inputs. The first test sets
 * each blocking state and expects every gate shut, whether or not a replay runs. The second checks
 * a truth table over replay, pause and play state. The last checks that only the selection gates
 * need a selection.
 */
#include "app/command_gates.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace pg {
namespace {

// The order here is the column order of each `Row.open` in the truth table, so reordering it
// breaks that test.
constexpr std::array<ECommandGate, 6> kAll{ECommandGate::Edit, ECommandGate::EditAnyPlayState, ECommandGate::EditOrPausedReplay,
                                           ECommandGate::EvenWhileReplaying, ECommandGate::Selection, ECommandGate::SelectionAnyPlayState};

// The base state each test changes: a window that has a selection.
SGateInputs readyWindow() {
  SGateInputs in;
  in.hasWindow = true;
  in.hasSelection = true;
  return in;
}

// Every state that closes all gates, whatever the replay does.
TEST(CommandGates, BlockingStatesCloseEveryGate) {
  const std::array<std::pair<const char*, std::function<void(SGateInputs&)>>, 6> blockers{{
      {"no window", [](SGateInputs& in) { in.hasWindow = false; }},
      {"batch mode", [](SGateInputs& in) { in.batchMode = true; }},
      {"older format", [](SGateInputs& in) { in.standardMode = false; }},
      {"open stroke", [](SGateInputs& in) { in.strokeOpen = true; }},
      {"busy", [](SGateInputs& in) { in.busy = true; }},
      {"text loop", [](SGateInputs& in) { in.modalLoop = true; }},
  }};
  for (const auto& [name, apply] : blockers) {
    for (bool replaying : {false, true}) {
      SGateInputs in = readyWindow();
      in.replaying = replaying;
      // Paused while replaying would open EditOrPausedReplay (fourth table row), so a closed gate
      // here comes from the blocker alone.
      in.paused = true;
      apply(in);
      for (ECommandGate gate : kAll) {
        EXPECT_FALSE(commandGateOpen(gate, in)) << name << " gate " << static_cast<int>(gate);
      }
    }
  }
}

// The truth table over replay, pause and play state, in the order of kAll.
TEST(CommandGates, ReplayAndPlayStateTable) {
  struct Row {
    bool replaying, paused;
    int32_t playState;
    std::array<bool, 6> open;
  };
  // Example: not replaying with playState 1 leaves only the AnyPlayState gates and
  // EvenWhileReplaying open. Paused replay opens EditOrPausedReplay too, but not with playState 2.
  const Row rows[] = {
      {false, false, 0, {true, true, true, true, true, true}},
      {false, false, 1, {false, true, false, true, false, true}},
      {true, false, 0, {false, false, false, true, false, false}},
      {true, true, 0, {false, false, true, true, false, false}},
      {true, true, 2, {false, false, false, true, false, false}},
  };
  for (const Row& row : rows) {
    SGateInputs in = readyWindow();
    in.replaying = row.replaying;
    in.paused = row.paused;
    in.playState = row.playState;
    for (size_t i = 0; i < kAll.size(); ++i) {
      EXPECT_EQ(commandGateOpen(kAll[i], in), row.open[i])
          << "replaying " << row.replaying << " paused " << row.paused << " state " << row.playState << " gate " << i;
    }
  }
}

// Without a selection, the edit gates stay open and both selection gates close.
TEST(CommandGates, SelectionGatesNeedASelection) {
  SGateInputs in = readyWindow();
  in.hasSelection = false;
  EXPECT_TRUE(commandGateOpen(ECommandGate::Edit, in));
  EXPECT_TRUE(commandGateOpen(ECommandGate::EditAnyPlayState, in));
  EXPECT_FALSE(commandGateOpen(ECommandGate::Selection, in));
  EXPECT_FALSE(commandGateOpen(ECommandGate::SelectionAnyPlayState, in));
}

}  // namespace
}  // namespace pg
