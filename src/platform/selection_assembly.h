#pragma once
// The bytes of one X selection transfer, put together as the owner hands
// them over: either one property holding everything, or the incremental
// protocol (a property of type INCR naming a lower bound of the size, then
// chunks, each a new value of the property, ending with an empty one).
//
// Everything here comes from another program and is untrusted: each value's
// length is checked against what may still come before anything of it is
// kept, and the announced size only sizes a reservation within the same
// bound. No X types: the transfer's reader (x_selection.*) feeds it, tests
// feed it directly.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pg {

enum class SelectionStep {
  kMore,        // go on: the next value of the property is wanted
  kDone,        // the bytes are whole
  kRefused,     // the owner has no data of the kind asked for
  kTooLarge,    // more than the bound would come
  kOutOfMemory, // the bytes could not be kept
  kBroken,      // the owner broke the protocol
};

class CSelectionAssembly {
 public:
  // limit: the most bytes taken; incrAtom: the atom of the type INCR.
  CSelectionAssembly(uint64_t limit, uint32_t incrAtom) : limit_(limit), incrAtom_(incrAtom) {}

  // The owner's answer named no property: it has nothing of the kind.
  [[nodiscard]] SelectionStep refused();
  // A value of the property begins: its type, its format (8, 16 or 32 bits
  // an item) and its whole length in bytes, as the server tells it before
  // any of it is read. kMore: read it (its pieces, then endValue).
  [[nodiscard]] SelectionStep beginValue(uint32_t type, uint8_t format, uint64_t bytes);
  // The next piece of the value begun.
  [[nodiscard]] SelectionStep addPiece(const uint8_t* data, size_t size);
  // The value begun has been read whole. kMore: the next value (a chunk of
  // an incremental transfer) is wanted.
  [[nodiscard]] SelectionStep endValue();

  [[nodiscard]] bool incremental() const { return incremental_; }
  // Bytes kept so far, and the size announced (0 when not known; at least
  // what was kept once more came than announced).
  [[nodiscard]] uint64_t received() const { return bytes_.size(); }
  [[nodiscard]] uint64_t expected() const;
  // The data's type (the first chunk's type in an incremental transfer).
  [[nodiscard]] uint32_t type() const { return type_; }
  // The bytes, once kDone.
  [[nodiscard]] std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  enum class State { kFirst, kFirstValue, kIncrHead, kChunks, kChunkValue, kOver };
  SelectionStep fail(SelectionStep why);

  uint64_t limit_;
  uint32_t incrAtom_;
  State state_ = State::kFirst;
  bool incremental_ = false;
  uint32_t type_ = 0;
  uint64_t announced_ = 0;
  // The value being read: its declared length and what of it came.
  uint64_t valueBytes_ = 0, valueRead_ = 0;
  // The INCR property's own bytes (the announced size).
  std::vector<uint8_t> head_;
  std::vector<uint8_t> bytes_;
};

}  // namespace pg
