/*
 * Builds, copies and measures undo records. UndoKept reports whether it owns any object and how
 * many bytes those objects hold. CUndoData::make builds a record without throwing. clone copies a
 * record deeply only when it keeps no objects, and answers null rather than a partial copy.
 * memorySize adds committed image tiles, byte blocks, names and kept objects into one 64-bit
 * total.
 */
#include "document/undo_data.h"

#include <new>

#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"

namespace pg {

UndoKept::UndoKept() = default;
UndoKept::~UndoKept() = default;
UndoKept::UndoKept(UndoKept&&) noexcept = default;
UndoKept& UndoKept::operator=(UndoKept&&) noexcept = default;

// Null entries in layers (group members with nothing kept) do not count, so a vector holding only
// nulls is still empty.
bool UndoKept::empty() const {
  if (layer || layer2 || layerList || mask || maskList) return false;
  for (const auto& l : layers)
    if (l) return false;
  return true;
}

uint64_t UndoKept::memorySize() const {
  uint64_t total = 0;
  // Each object's size is widened to 64 bits before it is added, so many large layers do not
  // overflow the sum.
  if (layer) total += static_cast<uint64_t>(layer->memorySize());
  if (layer2) total += static_cast<uint64_t>(layer2->memorySize());
  for (const auto& l : layers)
    if (l) total += static_cast<uint64_t>(l->memorySize());
  if (layerList) total += static_cast<uint64_t>(layerList->memorySize());
  if (mask) total += static_cast<uint64_t>(mask->memorySize());
  if (maskList) total += static_cast<uint64_t>(maskList->memorySize());
  return total;
}

CUndoData::CUndoData(int64_t layerId) : layerId(layerId) {}

std::unique_ptr<CUndoData> CUndoData::make(int kind, int64_t layerId) {
  // Null without memory: records are made after their change, where an
  // exception would leave the change without its outcome.
  std::unique_ptr<CUndoData> r(new (std::nothrow) CUndoData(layerId));
  if (!r) return nullptr;
  r->kind = static_cast<uint8_t>(kind);
  // A kind outside 0..63 gets class None (0) from the table.
  r->recordClass = undoKindInfo(kind).recordClass;
  // Set for every record made here, whatever its class.
  r->hasPixels = true;
  return r;
}

CUndoData::~CUndoData() = default;
CUndoData::CUndoData(CUndoData&&) noexcept = default;
CUndoData& CUndoData::operator=(CUndoData&&) noexcept = default;

bool CUndoData::isHeavy() const { return pixels != nullptr || (flags() & kUndoFlagHeavy) != 0; }

std::unique_ptr<CUndoData> CUndoData::clone() const {
  // Copying a kept layer or mask would give it two owners, so such a record answers null, as when
  // memory is short.
  if (!kept.empty()) return nullptr;
  try {
    auto c = std::make_unique<CUndoData>(layerId);
    c->hasPixels = hasPixels;
    c->redoSide = redoSide;
    c->rect = rect;
    c->layerIndex = layerIndex;
    c->recordClass = recordClass;
    c->kind = kind;
    c->block = block;
    c->value1 = value1;
    c->value2 = value2;
    c->value3 = value3;
    c->value4 = value4;
    c->objectId = objectId;
    c->name1 = name1;
    c->name2 = name2;
    c->bytes1 = bytes1;
    c->bytes2 = bytes2;
    c->indices = indices;
    c->ids = ids;
    c->pieces = pieces;
    c->layerNamesBefore = layerNamesBefore;
    c->layerNamesAfter = layerNamesAfter;
    c->maskNamesBefore = maskNamesBefore;
    c->maskNamesAfter = maskNamesAfter;
    if (pixels) {
      c->pixels = CBlockVMTC::CreateCopy(*pixels);
      // A null or invalid image copy ends the clone; c is freed on return and the answer is null.
      if (!c->pixels || !c->pixels->isValid()) return nullptr;
    }
    c->flatTiles = flatTiles;
    if (extraImage) {
      c->extraImage = CBlockVMTC::CreateCopy(*extraImage);
      if (!c->extraImage || !c->extraImage->isValid()) return nullptr;
    }
    return c;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

uint64_t CUndoData::memorySize() const {
  uint64_t total = 0;
  if (pixels) total += static_cast<uint64_t>(pixels->committedBytes());
  if (extraImage) total += static_cast<uint64_t>(extraImage->committedBytes());
  // Names count by length, not capacity.
  total += block.size() + bytes1.size() + bytes2.size() + name1.size() + name2.size();
  // For example, 3 indices and 2 ids add 3*4 + 2*8 = 28 bytes.
  total += (indices.size() + flatTiles.size()) * sizeof(int32_t) + ids.size() * sizeof(int64_t);
  total += pieces.size() * sizeof(SRectXYWH);
  total += kept.memorySize();
  return total;
}

}  // namespace pg
