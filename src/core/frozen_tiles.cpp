/*
 * Freezes a tiled picture into a read-only snapshot. freeze copies each tile's record and maps the
 * pool chunks that committed tiles use into one memory-backed file, placing each chunk in the
 * order its first tile appears. copyRowBytes reads a byte run of the picture, taken as rows of
 * 4-byte pixels. It gets committed tiles through a one-tile-row band cache guarded by bandLock_,
 * and fills uniform tiles from their stored value. repeats tells whether a run lies wholly in
 * uniform tiles of one value, without touching the file.
 */
#include "core/frozen_tiles.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/tile_row_bytes.h"
#include "platform/file_io.h"

namespace pg {

namespace {

// Bytes of one pixel row inside a tile; a tile's block holds its rows one after another at this
// stride.
constexpr uint32_t kTileRowBytes = 4 * CBlockVMTC::kEdge;

}  // namespace

std::shared_ptr<const CFrozenTiles> CFrozenTiles::freeze(const CBlockVMTC& image) {
  if (!image.isValid()) return nullptr;
  std::shared_ptr<CFrozenTiles> frozen;
  try {
    frozen.reset(new CFrozenTiles);
    frozen->width_ = image.width();
    frozen->height_ = image.height();
    frozen->columns_ = image.columns();
    frozen->tiles_.resize(static_cast<size_t>(image.tileCount()));
    for (int32_t i = 0; i < image.tileCount(); ++i) frozen->tiles_[static_cast<size_t>(i)] = image.tileRef(i);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The chunks in the order their first tile comes, each a chunk's size of
  // the file.
  std::vector<uint32_t> chunks;
  try {
    for (const STileRec& t : frozen->tiles_) {
      if (!t.committed()) continue;
      const uint32_t c = CTilePool::chunkOf(t.block);
      // -1 marks a chunk not yet placed. Tiles from chunks 5, 2, 5 place chunk 5 at offset 0 and
      // chunk 2 at one chunk's size.
      if (c >= frozen->chunkOffset_.size()) frozen->chunkOffset_.resize(size_t{c} + 1, -1);
      if (frozen->chunkOffset_[c] >= 0) continue;
      frozen->chunkOffset_[c] = static_cast<int64_t>(chunks.size() * CTilePool::kChunkBytes);
      chunks.push_back(c);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (chunks.empty()) return frozen;  // uniform tiles alone: the table says it all
  frozen->fd_ = memfd_create("pigmora-frozen-tiles", MFD_CLOEXEC);
  // Any failure from here returns null, and the partly built snapshot's destructor closes the
  // descriptor.
  if (frozen->fd_ < 0 || ftruncate(frozen->fd_, static_cast<off_t>(chunks.size() * CTilePool::kChunkBytes)) != 0)
    return nullptr;
  for (const uint32_t c : chunks)
    if (!tilePool().shareChunkWithFile(c, frozen->fd_, static_cast<uint64_t>(frozen->chunkOffset_[c]))) return nullptr;
  return frozen;
}

CFrozenTiles::~CFrozenTiles() {
  if (fd_ >= 0) close(fd_);
}

uint64_t CFrozenTiles::fileBytes() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  // st_blocks counts storage allocated to the file, in 512-byte units, rather than its length.
  return static_cast<uint64_t>(st.st_blocks) * 512;
}

bool CFrozenTiles::loadBand(int32_t tileRow) const {
  if (bandRow_ == tileRow) return true;
  // Cleared first so that a failed load never leaves a half-read band marked as cached.
  bandRow_ = -1;
  try {
    band_.resize(size_t(columns_) * CTilePool::kBlockBytes);
  } catch (const std::bad_alloc&) {
    return false;  // the read fails as a short read of the file would
  }
  // Tiles whose blocks follow one another in the file are read in one call.
  for (int32_t column = 0; column < columns_;) {
    const STileRec& t = tiles_[size_t(tileRow) * size_t(columns_) + size_t(column)];
    if (!t.committed()) {
      ++column;
      continue;
    }
    const auto fileAt = [&](const STileRec& r) {
      return static_cast<uint64_t>(chunkOffset_[CTilePool::chunkOf(r.block)]) + uint64_t{CTilePool::slotOf(r.block)} * CTilePool::kBlockBytes;
    };
    const uint64_t first = fileAt(t);
    int32_t end = column + 1;
    while (end < columns_) {
      const STileRec& next = tiles_[size_t(tileRow) * size_t(columns_) + size_t(end)];
      // A run ends at a uniform tile or where the next block does not follow directly in the file.
      if (!next.committed() || fileAt(next) != first + uint64_t(end - column) * CTilePool::kBlockBytes) break;
      ++end;
    }
    const auto bytes = static_cast<int64_t>(size_t(end - column) * CTilePool::kBlockBytes);
    int64_t ahead = 0;
    if (readFullyAt(fd_, static_cast<int64_t>(first), band_.data() + size_t(column) * CTilePool::kBlockBytes, bytes, nullptr, 0,
                    ahead) != bytes)
      return false;
    column = end;
  }
  bandRow_ = tileRow;
  return true;
}

bool CFrozenTiles::copyRowBytes(uint64_t at, uint32_t count, uint8_t* into) const {
  const uint64_t rowBytes = 4 * uint64_t(width_);
  // A run that passes the end of the last row is refused before anything is copied.
  if (rowBytes == 0 || at + count > rowBytes * uint64_t(height_)) return false;
  // Const reads change the band cache, so copies from several threads take turns.
  std::lock_guard<std::mutex> guard(bandLock_);
  uint32_t flat[CBlockVMTC::kEdge];  // a uniform tile's row, for pieces that start inside a pixel
  return walkTileRowBytes(width_, CBlockVMTC::kEdge, at, count, [&](int32_t y, int32_t column, uint32_t inTile, uint32_t n) {
    const int32_t tileRow = y >> CBlockVMTC::kShift;
    const STileRec& t = tiles_[size_t(tileRow) * size_t(columns_) + size_t(column)];
    if (t.committed()) {
      if (!loadBand(tileRow)) return false;
      // The piece's row inside its tile is y modulo the edge, then inTile bytes into that row.
      std::memcpy(into, band_.data() + size_t(column) * CTilePool::kBlockBytes + (y & (CBlockVMTC::kEdge - 1)) * kTileRowBytes + inTile, n);
    } else {
      std::fill_n(flat, CBlockVMTC::kEdge, t.uniform);
      // inTile need not be a multiple of 4, so the copy may start in the middle of a pixel of the
      // filled row.
      std::memcpy(into, reinterpret_cast<const uint8_t*>(flat) + inTile, n);
    }
    into += n;
    return true;
  });
}

bool CFrozenTiles::repeats(uint64_t at, uint32_t count, uint8_t (&pattern)[4]) const {
  const uint64_t rowBytes = 4 * uint64_t(width_);
  if (rowBytes == 0 || count == 0 || at + count > rowBytes * uint64_t(height_)) return false;
  const STileRec* first = nullptr;
  const bool flat = walkTileRowBytes(width_, CBlockVMTC::kEdge, at, count, [&](int32_t y, int32_t column, uint32_t, uint32_t) {
    const STileRec& t = tiles_[size_t(y >> CBlockVMTC::kShift) * size_t(columns_) + size_t(column)];
    if (first == nullptr) first = &t;
    // A committed tile, or a uniform value that differs from the first tile's, ends the walk with
    // false.
    return !t.committed() && t.uniform == first->uniform;
  });
  if (!flat) return false;
  uint8_t bytes[4];
  std::memcpy(bytes, &first->uniform, 4);
  // Rotated so that pattern[i] is the byte at position at + i: at = 6 gives the uniform's bytes 2,
  // 3, 0, 1.
  for (uint32_t i = 0; i < 4; ++i) pattern[i] = bytes[(at + i) % 4];
  return true;
}

}  // namespace pg
