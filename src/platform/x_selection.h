#pragma once
// Another program's selection (the clipboard) fetched over an X connection of
// our own, on whatever thread calls it: the toolkit's read of a large picture
// would hold the interface thread for as long as the owner takes to hand it
// over. One request (ConvertSelection of the selection to the target asked
// for), then the property read back in pieces, the incremental protocol when
// the owner uses it (selection_assembly.h). The size is bounded before
// anything is allocated; the question asked as it goes stops the transfer;
// an owner silent for too long ends it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pg {

enum class SelectionFetchResult {
  kGot,          // bytes holds the data
  kNone,         // no owner, or it has nothing of the kind asked for
  kTooLarge,     // more than the bound would come
  kOutOfMemory,  // the data could not be kept
  kBroken,       // the owner broke the protocol, or the server went
  kSilent,       // the owner stopped answering
  kStopped,      // the question said stop
  kNoDisplay,    // no connection to the display
};

struct SSelectionFetch {
  SelectionFetchResult result = SelectionFetchResult::kNone;
  std::vector<uint8_t> bytes;
};

struct SSelectionRequest {
  std::string display;  // the display's name; empty: $DISPLAY
  std::string selection = "CLIPBOARD";
  std::string target;  // the kind asked for ("image/png")
  uint64_t limit = 0;  // the most bytes taken
  // The longest the owner may go without a word: long, since the user can
  // stop the transfer at any time, and an owner may make its data only when
  // asked (another copy of this program encoding a large picture).
  int silentMs = 30000;
};

// Asked as the transfer goes (between events, and at least every 50 ms
// while it waits): the bytes come so far and the size expected (0 when not
// known); false stops it.
using SelectionQuestion = std::function<bool(uint64_t received, uint64_t expected)>;

[[nodiscard]] SSelectionFetch fetchSelection(const SSelectionRequest& request, const SelectionQuestion& ask);

}  // namespace pg
