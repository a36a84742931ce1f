#pragma once
// A disk that fills up, for the tests of what a writer does when a write
// lands only in part, and the bytes a file ends up holding.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace pg::test {

// Every byte of the file; none when it cannot be read.
inline std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return {};
  return bytes;
}

// Lets the disk take budget bytes more, and counts the writes asked of it
// after one was cut short: a writer stops at the first write that failed.
class FullDisk {
 public:
  explicit FullDisk(int64_t budget) : budget_(budget) {
    previous_ = setWriteLimitHook([this](int64_t count) {
      if (cut_) ++askedWhenFull_;
      const int64_t taken = std::min(count, budget_);
      budget_ -= taken;
      cut_ = cut_ || taken < count;
      return taken;
    });
  }
  ~FullDisk() { (void)setWriteLimitHook(previous_); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  int askedWhenFull() const { return askedWhenFull_; }

 private:
  int64_t budget_;
  bool cut_ = false;
  int askedWhenFull_ = 0;
  WriteLimitHook previous_;
};

}  // namespace pg::test
