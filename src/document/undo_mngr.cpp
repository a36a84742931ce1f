#include "document/undo_mngr.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/block_image.h"

namespace pg {

namespace {

// The committed tiles of columns c0..c1 of tile row `row` of the record's
// pixels whose every byte is one colour become uniform, noted in the record.
void keepFlatTilesUniform(CUndoData& rec, int32_t row, int32_t c0, int32_t c1) {
  CBlockVMTC& kept = *rec.pixels;
  for (int32_t column = std::max(c0, 0); column <= std::min(c1, kept.columns() - 1); ++column) {
    STileRec* t = kept.tileAtIndex(column, row, false);
    if (t == nullptr || !t->committed()) continue;
    const auto* words = reinterpret_cast<const uint32_t*>(kept.tileMemory(*t));
    if (!tileWordsEqual(words)) continue;
    t->uniform = words[0];
    (void)kept.decommitTile(*t);  // freeing cannot fail
    rec.flatTiles.push_back(kept.tileIndex(*t));
  }
}

// Commits the record's flat tiles again (filled with their colour, which
// was every byte of them); false when memory runs short (those committed
// so far stay committed, the others noted).
[[nodiscard]] bool commitFlatTiles(CUndoData& rec) {
  CBlockVMTC& kept = *rec.pixels;
  while (!rec.flatTiles.empty()) {
    STileRec& t = kept.tileRef(rec.flatTiles.back());
    if (!t.committed() && !kept.commitTile(t)) return false;
    rec.flatTiles.pop_back();
  }
  return true;
}

// Copies the tiles of part (record coordinates, whole tiles) of the
// image's rectangle at `at` into the record, a tile row at a time, its flat
// tiles made uniform before the next is copied: a region committed ahead of
// a fill (every tile still of one colour) never holds a copy of its tiles
// at once.
[[nodiscard]] bool copyPart(CUndoData& rec, const CBlockVMTC& image, TPoint at, const SRectXYWH& part) {
  CBlockVMTC& kept = *rec.pixels;
  const int32_t edge = kept.tileEdge();
  const int32_t c0 = part.X / edge, c1 = (part.X + part.Width - 1) / edge;
  for (int32_t y = part.Y; y < part.Y + part.Height; y += edge) {
    const SRectXYWH band{at.X + part.X, at.Y + y, part.Width, std::min(edge, part.Y + part.Height - y)};
    if (!kept.assignTilesRect(image, band, TPoint{part.X, y})) return false;
    keepFlatTilesUniform(rec, y / edge, c0, c1);
  }
  return true;
}

// A pixel record of the kind over rect clipped to the image and grown to
// whole tiles, with its pieces (image coordinates; empty: the whole
// rectangle) clipped and grown alike, and a copy of their tiles; null when
// nothing lies on the image or memory is short.
std::unique_ptr<CUndoData> regionRecord(int64_t layerId, int kind, const SRectXYWH& rect,
                                        const std::vector<SRectXYWH>* pieces, const CBlockVMTC& image) {
  SRectXYWH r = rect;
  if (!clipXYWHToSize(r, SSize{image.width(), image.height()})) return nullptr;
  image.alignToTiles(r);
  try {
    auto rec = CUndoData::make(kind, layerId);
    if (!rec) return nullptr;
    rec->rect = r;
    if (pieces != nullptr) {
      for (SRectXYWH piece : *pieces) {
        if (!intersectXYWH2(piece, r)) continue;
        image.alignToTiles(piece);
        rec->pieces.push_back(SRectXYWH{piece.X - r.X, piece.Y - r.Y, piece.Width, piece.Height});
      }
      if (rec->pieces.empty()) return nullptr;
    }
    rec->pixels = std::make_unique<CBlockVMTC>(r.Width, r.Height);
    if (!rec->pixels->isValid()) return nullptr;
    const TPoint at{r.X, r.Y};
    if (pieces == nullptr) return copyPart(*rec, image, at, SRectXYWH{0, 0, r.Width, r.Height}) ? std::move(rec) : nullptr;
    for (const SRectXYWH& p : rec->pieces)
      if (!copyPart(*rec, image, at, p)) return nullptr;
    return rec;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<CUndoData> makeRegionRecord(int64_t layerId, int kind, const SRectXYWH& rect,
                                            const CBlockVMTC& image) {
  return regionRecord(layerId, kind, rect, nullptr, image);
}

std::unique_ptr<CUndoData> makeTilesRecord(int64_t layerId, int kind, const SRectXYWH& rect,
                                           const std::vector<SRectXYWH>& pieces, const CBlockVMTC& image) {
  return regionRecord(layerId, kind, rect, &pieces, image);
}

CUndoMngr::CUndoMngr(UndoLimit undoMax, RedoLimit redoMax)
    : undoMax_(undoMax.value),
      redoMax_(redoMax.value),
      undoList_(undoMax.value, false),
      redoList_(redoMax.value, false) {}

CUndoMngr::~CUndoMngr() = default;

int32_t CUndoMngr::trim() {
  int32_t dropped = 0;
  while (undoList_.count() > std::max<int32_t>(undoMax_, 0)) {
    undoList_.dropOldest();
    ++dropped;
  }
  return dropped;
}

namespace {

// Copies every record of `src` (oldest last) or answers false.
bool cloneAll(const CUndoList& src, std::vector<std::unique_ptr<CUndoData>>& out) {
  out.clear();
  for (int32_t i = 0; i < src.count(); ++i) {
    auto c = src.at(i)->clone();
    if (!c) return false;
    out.push_back(std::move(c));
  }
  return true;
}

}  // namespace

bool CUndoMngr::assign(const CUndoMngr& other) {
  std::vector<std::unique_ptr<CUndoData>> undoCopies;
  std::vector<std::unique_ptr<CUndoData>> redoCopies;
  const bool ok = cloneAll(other.undoList_, undoCopies) && cloneAll(other.redoList_, redoCopies);
  undoMax_ = other.undoMax_;
  redoMax_ = other.redoMax_;
  undoList_.setup(other.undoList_.capacity(), other.undoList_.fixed());
  redoList_.setup(other.redoList_.capacity(), other.redoList_.fixed());
  if (!ok) return false;
  for (auto& r : undoCopies) undoList_.append(std::move(r));
  for (auto& r : redoCopies) redoList_.append(std::move(r));
  return true;
}

bool CUndoMngr::pushUndo(std::unique_ptr<CUndoData>& record) {
  if (!record || undoMax_ < 1) return false;
  undoList_.push(std::move(record));
  return true;
}

bool CUndoMngr::pushRedo(std::unique_ptr<CUndoData>& record) {
  if (!record || redoMax_ < 1) return false;
  redoList_.push(std::move(record));
  return true;
}

bool CUndoMngr::record(int32_t layerIndex, int64_t layerId, const SRectXYWH& rect, const CBlockVMTC& image,
                       int kind) {
  if (!undoEnabled()) return false;
  auto rec = makeRegionRecord(layerId, kind, rect, image);
  if (!rec) return false;
  rec->layerIndex = layerIndex;
  if (!pushUndo(rec)) return false;
  trim();
  redoList_.clear();
  return true;
}

bool CUndoMngr::swapRegion(CUndoList& from, bool toRedo, CBlockVMTC& image, SRectXYWH& rect) {
  CUndoData* top = from.peek();
  if (top == nullptr) return false;
  if (top->undoClass() != UndoClass::PixelRegion || !top->pixels) {
    from.dropNewest();
    return false;
  }
  // The record of the tiles about to be replaced comes first, and the
  // record's flat tiles are committed again: when either cannot be had
  // nothing has changed yet. A record of pieces takes the same pieces.
  const TPoint at{top->rect.X, top->rect.Y};
  std::vector<SRectXYWH> held;  // the record's pieces in image coordinates
  try {
    for (const SRectXYWH& p : top->pieces) held.push_back(SRectXYWH{at.X + p.X, at.Y + p.Y, p.Width, p.Height});
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto fresh = held.empty() ? makeRegionRecord(top->layerId, top->kind, top->rect, image)
                            : makeTilesRecord(top->layerId, top->kind, top->rect, held, image);
  if (!fresh || !commitFlatTiles(*top)) return false;
  fresh->layerIndex = top->layerIndex;
  fresh->redoSide = !top->redoSide;
  const SRectXYWH whole{0, 0, top->rect.Width, top->rect.Height};
  const auto parts = [&](const CUndoData& rec, auto&& f) {
    if (top->pieces.empty()) return f(*rec.pixels, whole);
    for (const SRectXYWH& p : top->pieces)
      if (!f(*rec.pixels, p)) return false;
    return true;
  };
  const auto putBack = [&](const CBlockVMTC& src, const SRectXYWH& p) {
    return image.assignTilesRect(src, p, TPoint{at.X + p.X, at.Y + p.Y});
  };
  if (!parts(*top, putBack)) {
    // Put back what the region held, so that a failed swap changes nothing
    // (short of memory even for that, its flat tiles go back uniform: the
    // same pixels).
    (void)commitFlatTiles(*fresh);
    (void)parts(*fresh, [&](const CBlockVMTC& src, const SRectXYWH& p) {
      (void)putBack(src, p);  // as much as can be put back
      return true;
    });
    return false;
  }
  rect = top->rect;
  from.dropNewest();
  // A list with no room (a limit of 0) keeps nothing: the swap itself is done.
  if (toRedo)
    (void)pushRedo(fresh);
  else
    (void)pushUndo(fresh);
  return true;
}

bool CUndoMngr::undo(CBlockVMTC& image, SRectXYWH& rect) { return swapRegion(undoList_, true, image, rect); }

bool CUndoMngr::redo(CBlockVMTC& image, SRectXYWH& rect) { return swapRegion(redoList_, false, image, rect); }

}  // namespace pg
