#pragma once
// A band of rows (a picture read or written a band at a time) whose memory is
// kept for the next band user: memory new to the process costs a fault on
// every page at its first touch, and on a virtual machine the bands of one
// photo's open (read, then recorded) cost as much as a tenth of its decode
// so. One band is kept, up to kKeptBandBytes; a user of the same width takes
// it as it is.
#include <cstdint>
#include <memory>

#include "core/planes.h"

namespace pg {

inline constexpr int64_t kKeptBandBytes = int64_t{2} << 20;

// Frees the kept band (the program gives its kept memory back).
void releaseKeptBand() noexcept;
// The bytes of the band kept now (0: none).
[[nodiscard]] int64_t keptBandBytes();

class CKeptBand {
 public:
  CKeptBand() = default;
  // Gives the plane to the slot when it is free and the plane small enough.
  ~CKeptBand();
  CKeptBand(const CKeptBand&) = delete;
  CKeptBand& operator=(const CKeptBand&) = delete;

  // The plane sized to width x rows, the kept one when there is one; false
  // without the memory. Its pixels are undefined: every row read is written
  // first.
  [[nodiscard]] bool resize(int32_t width, int32_t rows);
  TMTC& plane() { return *plane_; }
  const TMTC& plane() const { return *plane_; }

 private:
  std::unique_ptr<TMTC> plane_;
};

}  // namespace pg
