#pragma once
// Pieces of memory of one size, let go with their pages still present and
// taken again by the next user: memory mapped anew costs a fault for every
// fresh page, and the saves that use these pieces come one after another.
// Up to a set number of pieces wait; one given back past that is unmapped.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pg {

class CMappedStock {
 public:
  // Pieces of pieceBytes (as mapped with mmap), at most keepPieces waiting.
  CMappedStock(size_t pieceBytes, size_t keepPieces) : pieceBytes_(pieceBytes), keepPieces_(keepPieces) {}
  CMappedStock(const CMappedStock&) = delete;
  CMappedStock& operator=(const CMappedStock&) = delete;

  // A waiting piece, or nullptr when none waits (the caller maps one).
  [[nodiscard]] uint8_t* take();
  // Keeps the piece for the next take while there is room, else unmaps it.
  void give(uint8_t* piece);
  // Unmaps waiting pieces until at most keepBytes of them wait.
  void releaseBeyond(uint64_t keepBytes);
  // The bytes of the pieces waiting.
  [[nodiscard]] uint64_t bytes();

 private:
  const size_t pieceBytes_;
  const size_t keepPieces_;
  std::mutex m_;
  std::vector<uint8_t*> free_;  // guarded by m_
};

}  // namespace pg
