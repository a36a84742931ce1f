#pragma once
// The screen a stream read from a file passes while it is unpacked: packets
// that the size rule can walk but that no recorder of this program writes,
// met as soon as they come, before more of the stream is expanded or
// replayed. A file's length fields and packet counts are untrusted: a body
// far longer than any the recorders write would otherwise have the whole
// rest of the stream unpacked for it, and long runs of packets that change
// nothing cost replay time and memory for no picture.
#include <cstdint>

#include "record/packet_walker.h"

namespace pg {

// The most packets in a row that change no picture (application state, data,
// reset points): a recorder writes each state item once per event, and a
// reset point where a recording starts or resumes.
inline constexpr uint32_t kMostIdlePackets = 4096;

// The longest body a recorder of this program writes for the packet (image
// payloads at the largest image, packed tones and nibs at the largest tile,
// region and link data at their caps); the size rule's own value for packets
// whose length follows from the header alone.
[[nodiscard]] uint64_t mostPacketBody(uint8_t type, uint8_t subcode);

class CPacketScreen {
 public:
  // A packet walked whole, in stream order; false when no recorder writes it:
  // a body beyond mostPacketBody, a point chunk of no or more than 16
  // points, or the packet that makes a run of idle packets too long.
  [[nodiscard]] bool admit(const SPacketInfo& packet);
  // A packet whose header and length are known but whose body is not all
  // there yet; false when its body is longer than any recorder writes.
  [[nodiscard]] static bool plausibleLength(uint8_t type, uint8_t subcode, uint64_t bodyLength) {
    return bodyLength <= mostPacketBody(type, subcode);
  }

 private:
  uint32_t idleRun_ = 0;
};

}  // namespace pg
