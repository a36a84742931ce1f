#pragma once
// Field access for filter parameter records: the little-endian bytes that a
// dialog fills, a kernel reads and an event packet carries unchanged. Every
// record is read and written through its field list (core/byte_cursor.h),
// never at offsets and never by copying a struct.
#include <cstdint>

#include "core/byte_cursor.h"

namespace pg {

// The record bytes of a kernel call when its size is the expected one, else null.
[[nodiscard]] inline const uint8_t* recordBytes(const void* param, int32_t size, int32_t expected) {
  return (param != nullptr && size == expected) ? static_cast<const uint8_t*>(param) : nullptr;
}

// A record of its own size R::kSize and field list R::fields, read from or
// written into a buffer of that size (checked by the caller): nothing can
// run short, so there is no result to check.
template <class R>
R readSizedRecord(const uint8_t* p) {
  return recordFromBytes<R>(p, R::kSize, R::fields);
}
template <class R>
void writeSizedRecord(const R& r, uint8_t* out) {
  (void)writeRecord(out, R::kSize, r, R::fields);  // the size covers the fields
}

// A kernel's record through its field list: false unless it has exactly its size.
template <class Record, class Fields>
[[nodiscard]] bool readFilterRecord(const void* param, int32_t size, int32_t expected, Record& out, Fields fields) {
  const uint8_t* p = recordBytes(param, size, expected);
  return p != nullptr && readRecord(p, size_t(expected), out, fields);
}

}  // namespace pg
