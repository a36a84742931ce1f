#include "platform/selection_assembly.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace pg {
namespace {

// The INCR property holds one 32-bit item; a longer one is not believed.
constexpr uint64_t kMostIncrHeadBytes = 64;

}  // namespace

SelectionStep CSelectionAssembly::fail(SelectionStep why) {
  state_ = State::kOver;
  std::vector<uint8_t>().swap(bytes_);
  return why;
}

uint64_t CSelectionAssembly::expected() const {
  return std::max<uint64_t>(announced_, bytes_.size());
}

SelectionStep CSelectionAssembly::refused() {
  if (state_ != State::kFirst) return fail(SelectionStep::kBroken);
  return fail(SelectionStep::kRefused);
}

SelectionStep CSelectionAssembly::beginValue(uint32_t type, uint8_t format, uint64_t bytes) {
  if (format != 8 && format != 16 && format != 32 && !(format == 0 && bytes == 0))
    return fail(SelectionStep::kBroken);
  valueBytes_ = bytes;
  valueRead_ = 0;
  try {
    if (state_ == State::kFirst) {
      if (type == incrAtom_) {
        if (format != 32 || bytes < 4 || bytes > kMostIncrHeadBytes) return fail(SelectionStep::kBroken);
        incremental_ = true;
        state_ = State::kIncrHead;
        head_.reserve(static_cast<size_t>(bytes));
        return SelectionStep::kMore;
      }
      if (bytes > limit_) return fail(SelectionStep::kTooLarge);
      type_ = type;
      bytes_.reserve(static_cast<size_t>(bytes));
      state_ = State::kFirstValue;
      return SelectionStep::kMore;
    }
    if (state_ == State::kChunks) {
      if (type == incrAtom_ && bytes > 0) return fail(SelectionStep::kBroken);
      if (bytes > limit_ - bytes_.size()) return fail(SelectionStep::kTooLarge);
      if (bytes_.empty() && bytes > 0) type_ = type;
      const uint64_t need = bytes_.size() + bytes;
      if (need > bytes_.capacity()) {
        // Grown by half at a time, never past the bound: a transfer near it
        // does not briefly hold twice its size.
        const uint64_t grown = std::min<uint64_t>(limit_, bytes_.capacity() + bytes_.capacity() / 2);
        bytes_.reserve(static_cast<size_t>(std::max(need, grown)));
      }
      state_ = State::kChunkValue;
      return SelectionStep::kMore;
    }
  } catch (const std::bad_alloc&) {
    return fail(SelectionStep::kOutOfMemory);
  } catch (const std::length_error&) {
    return fail(SelectionStep::kOutOfMemory);
  }
  return fail(SelectionStep::kBroken);
}

SelectionStep CSelectionAssembly::addPiece(const uint8_t* data, size_t size) {
  if (state_ != State::kFirstValue && state_ != State::kIncrHead && state_ != State::kChunkValue)
    return fail(SelectionStep::kBroken);
  if (size > valueBytes_ - valueRead_ || (size > 0 && data == nullptr)) return fail(SelectionStep::kBroken);
  valueRead_ += size;
  // Within the reservation made when the value began: no allocation here.
  std::vector<uint8_t>& to = state_ == State::kIncrHead ? head_ : bytes_;
  to.insert(to.end(), data, data + size);
  return SelectionStep::kMore;
}

SelectionStep CSelectionAssembly::endValue() {
  if (valueRead_ != valueBytes_) return fail(SelectionStep::kBroken);
  switch (state_) {
    case State::kFirstValue:
      state_ = State::kOver;
      return SelectionStep::kDone;
    case State::kIncrHead: {
      // The size is a lower bound (a 32-bit item, in this machine's order as
      // the server hands it over); it only sizes the reservation.
      uint32_t size = 0;
      std::memcpy(&size, head_.data(), sizeof size);
      if (size > limit_) return fail(SelectionStep::kTooLarge);
      announced_ = size;
      try {
        bytes_.reserve(size);
      } catch (const std::bad_alloc&) {
        return fail(SelectionStep::kOutOfMemory);
      }
      state_ = State::kChunks;
      return SelectionStep::kMore;
    }
    case State::kChunkValue:
      if (valueBytes_ == 0) {
        state_ = State::kOver;
        return SelectionStep::kDone;
      }
      state_ = State::kChunks;
      return SelectionStep::kMore;
    default:
      return fail(SelectionStep::kBroken);
  }
}

}  // namespace pg
