// Another program's selection transfer as the owner drives it, over
// arbitrary steps: values of any type, format and length, pieces of any size,
// refusals and ends in any order. Whatever comes, nothing past the bound is
// ever kept, and a transfer that ended takes nothing more.
//
// The bytes: a 16-bit bound, then steps, each a byte (its value modulo 4):
// 0 the owner refuses; 1 a value begins (a type byte: INCR, the picture's
// type or none; a format byte; a 32-bit length); 2 a piece (a length byte,
// then that many bytes); 3 the value ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/selection_assembly.h"

namespace {

constexpr uint32_t kIncr = 7, kPng = 9;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint64_t limit = uint64_t{data[0]} | uint64_t{data[1]} << 8;
  size_t at = 2;
  pg::CSelectionAssembly a(limit, kIncr);
  bool over = false;
  while (at < size) {
    const uint8_t op = data[at++] % 4;
    pg::SelectionStep step = pg::SelectionStep::kMore;
    if (op == 0) {
      step = a.refused();
    } else if (op == 1) {
      if (size - at < 6) break;
      const uint32_t types[] = {kIncr, kPng, 0};
      const uint32_t type = types[data[at] % 3];
      const uint8_t format = data[at + 1];
      uint32_t length = 0;
      std::memcpy(&length, data + at + 2, 4);
      at += 6;
      step = a.beginValue(type, format, length);
    } else if (op == 2) {
      if (at == size) break;
      const size_t n = data[at++];
      if (size - at < n) break;
      step = a.addPiece(data + at, n);
      at += n;
    } else {
      step = a.endValue();
    }
    check(a.received() <= limit);
    if (over) check(step == pg::SelectionStep::kBroken);
    if (step == pg::SelectionStep::kDone) {
      const std::vector<uint8_t> bytes = a.take();
      check(bytes.size() <= limit);
      over = true;
    } else if (step != pg::SelectionStep::kMore) {
      check(a.received() == 0);
      over = true;
    }
  }
  return 0;
}
