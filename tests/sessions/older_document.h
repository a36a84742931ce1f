#pragma once
// A random version 1.1 recording for a session to go on from: records of
// every kind the older player performs, each with values it accepts, so
// that the whole stream plays to its end code.
#include <cstdint>
#include <string>
#include <vector>

#include "sessions/random_session.h"

namespace pg::test {

struct SOlderRecording {
  std::vector<uint8_t> bytes;  // the stream, closed by its end code
  std::string what;            // the records in order, for the session log
};

// A stream that sets up a width x height image and runs 4 to 28 records.
SOlderRecording randomOlderRecording(CSessionRng& rng, int32_t width, int32_t height);

}  // namespace pg::test
