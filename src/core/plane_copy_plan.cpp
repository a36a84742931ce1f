/*
 * Carries out CPlaneCopyPlan's two steps over the tiles the plane's rectangle overlaps, in
 * forEachTileFromPlane's order. prepare() sorts each uncommitted tile into a planned colour
 * (flat_) or a tile committed now (committed_). write() walks the same tiles again, setting those
 * colours and copying into the rest. flat_ is matched by walk order alone, so both walks need the
 * same image and arguments.
 */
#include "core/plane_copy_plan.h"

#include "core/block_image.h"
#include "core/block_pixels.h"

namespace pg {

namespace {

// Every pixel of the plane's w x h piece at `at` equals the first, which is
// answered in v.
bool pieceIsOneColour(const TMTC& plane, TPoint at, int32_t w, int32_t h, uint32_t& v) {
  const SRows32 s = planeRows32(plane, at.X, at.Y);
  v = *s.p;
  const uint32_t* row = s.p;
  for (int32_t y = 0; y < h; ++y, row += s.step) {
    uint32_t acc = 0;
    // A pixel differing from v leaves a bit set in acc; each row is judged whole before the next.
    for (int32_t x = 0; x < w; ++x) acc |= row[x] ^ v;
    if (acc != 0) return false;
  }
  return true;
}

}  // namespace

bool CPlaneCopyPlan::prepare(CBlockVMTC& img, const TMTC& plane, TPoint point, SRectXYWH rect) {
  img_ = &img;
  point_ = point;
  rect_ = rect;
  committed_.clear();
  flat_.clear();
  if (!isPlaneReady(&plane)) return false;
  const int32_t edge = img.tileEdge();
  bool failed = false;
  (void)img.forEachTileFromPlane(plane.size(), point, rect, [&](STileRec& t, const SRectXYWH& piece, TPoint at) {
    if (t.committed()) return true;  // copied into as it is; the compaction decides
    uint32_t v = 0;
    if (pieceIsOneColour(plane, at, piece.Width, piece.Height, v) &&
        (v == t.uniform || (piece.Width == edge && piece.Height == edge))) {
      flat_.push_back(SFlatTile{img.tileIndex(t), v});
      return true;
    }
    // A failed commit ends the walk; cancel() gives back the tiles committed before it.
    if (!img.commitTile(t)) {
      failed = true;
      return false;
    }
    committed_.push_back(img.tileIndex(t));
    return true;
  });  // False also when nothing overlaps, which is no failure
  if (failed) cancel();
  return !failed;
}

void CPlaneCopyPlan::cancel() {
  if (img_ != nullptr)
    for (int32_t index : committed_) img_->decommitTile(img_->tileRef(index));
  committed_.clear();
  flat_.clear();
}

bool CPlaneCopyPlan::write(const TMTC& plane) {
  if (img_ == nullptr || !isPlaneReady(&plane)) return false;
  CBlockVMTC& img = *img_;
  size_t next = 0;
  bool failed = false;
  (void)img.forEachTileFromPlane(plane.size(), point_, rect_, [&](STileRec& t, const SRectXYWH& piece, TPoint at) {
    const bool planned = next < flat_.size() && flat_[next].index == img.tileIndex(t);
    if (planned && !t.committed()) {
      t.uniform = flat_[next++].colour;
      return true;
    }
    // A planned tile committed since prepare() is skipped in flat_ and copied into like any other.
    if (planned) ++next;
    if (!img.commitTile(t)) {  // already committed unless the image changed since prepare()
      failed = true;
      return false;
    }
    const SRows32 s = planeRows32(plane, at.X, at.Y);
    copyRows32(tileRows32(img.tileMemory(t), piece.X & img.tileMask(), piece.Y & img.tileMask()),
               SConstRows32{s.p, s.step}, piece.Width, piece.Height);
    return true;
  });
  committed_.clear();
  flat_.clear();
  return !failed;
}

}  // namespace pg
