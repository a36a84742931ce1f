#pragma once
// Why a version 1.1 stream was not taken. Only a stream that is not what it
// says it is (a code no version 1.1 recorder writes, a record cut short, no
// end code, no canvas first) is refused: a well-formed stream is real work
// and is played whatever it costs, for the painter can stop a replay. The
// reason is told to the user in the language of the interface.
#include <cstdint>
#include <string>

namespace pg {

enum class LegacyRefusal : uint8_t {
  None,
  Unreadable,      // the file could not be read
  TooLarge,        // larger than any stream is taken (kLegacyStreamMax)
  NotCanvasFirst,  // the first record is not a canvas size 512 or 520
  UnknownCode,     // a code no version 1.1 stream holds
  CutShort,        // a record runs past the end of the bytes
  NoEndCode,       // every record whole, but no end code
};

struct SLegacyRefusal {
  LegacyRefusal kind = LegacyRefusal::None;
  uint64_t at = 0;    // the byte where the record in question begins
  uint16_t code = 0;  // its code
};

// The reason as the user reads it; empty for None.
[[nodiscard]] std::string legacyRefusalText(const SLegacyRefusal& refusal);

}  // namespace pg
