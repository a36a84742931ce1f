/*
 * Implements the tile grid shared by the 32-bit and 8-bit tiled images and the pixel access of
 * each. A tile record holds a uniform value and a pool handle: commitTile takes a block from the
 * tile pool and fills it with that value, commitTileForOverwrite takes it unfilled, and
 * decommitTile returns it, so a tile holds memory only after something asked to write it. Reads go
 * through the const tileAt and fall back to the uniform value without committing; writes and
 * address requests commit first and answer false or nullptr when the pool has no block. While
 * writes are noted, each commit, including a repeated one of a committed tile, sets the tile's bit
 * in an atomic bitmap that writeMarked reads and forgetWriteMarks clears. compact and
 * compactTileRows hand flat tiles back to the pool.
 */
#include "core/block_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/block_pixels.h"
#include "core/colour.h"
#include "core/limits.h"
#include "platform/debug_output.h"

namespace pg {

namespace {

// Rows of a tile are top-down; one table per tile kind, shared by every view.
struct RowTables {
  // Byte offsets of each row: a 32-pixel row of 4-byte pixels spans 128 bytes, a 64-pixel row of
  // bytes spans 64, so both fill 4096 bytes.
  int32_t rows32[32];
  int32_t rows64[64];
  RowTables() {
    for (int32_t y = 0; y < 32; ++y) rows32[y] = y * 128;
    for (int32_t y = 0; y < 64; ++y) rows64[y] = y * 64;
  }
};
RowTables& rowTables() {
  // A function-local static, built on first use, so every view points into the same two arrays.
  static RowTables tables;
  return tables;
}

// The last two characters are a backslash and the letter n, like the other
// lines of the debug output.
constexpr const char kCommitFailed[] = "CBlockImage::commitTile: out of memory!\\n";

}  // namespace

// Tests 32 words at a time by OR-ing their differences from the first word and stops at the first
// group that differs; 1024 words of 4 bytes cover the 4096-byte block for either pixel size.
bool tileWordsEqual(const uint32_t* p) {
  const uint32_t v = p[0];
  for (int i = 0; i < 1024; i += 32) {
    uint32_t acc = 0;
    for (int j = 0; j < 32; ++j) acc |= p[i + j] ^ v;
    if (acc) return false;
  }
  return true;
}

// ---- views ----------------------------------------------------------------------

TVMTC::TVMTC(uint8_t* tileMemory) {
  // A uniform tile has no memory; the fields are left as they were.
  if (tileMemory == nullptr) return;
  Width = 32;
  Height = 32;
  Bits = tileMemory;
  RowOffsets = rowTables().rows32;
}

// Only detaches the view: the block still belongs to the tile pool.
void TVMTC::FreeData() {
  Bits = nullptr;
  RowOffsets = nullptr;
  Width = 0;
  Height = 0;
}

TVChannel::TVChannel(uint8_t* tileMemory) {
  if (tileMemory == nullptr) return;
  Width = 64;
  Height = 64;
  Bits = tileMemory;
  RowOffsets = rowTables().rows64;
}

void TVChannel::FreeData() {
  Bits = nullptr;
  RowOffsets = nullptr;
  Width = 0;
  Height = 0;
}

// ---- CBlockImage ----------------------------------------------------------------

CBlockImage::CBlockImage(int32_t w, int32_t h, int32_t bytesPerPixel, int32_t shift, uint32_t background)
    : bpp_(bytesPerPixel), shift_(shift), edge_(1 << shift), background_(background) {
  // A refused size or a failed table leaves allocated_ false and the image 0 x 0.
  allocated_ = allocate(w, h);
}

CBlockImage::~CBlockImage() { clear(); }

bool CBlockImage::allocate(int32_t w, int32_t h) {
  // An image without pixels has no tiles and is not valid; sizes beyond the
  // plane limit are refused before anything is sized from them.
  if (w <= 0 || h <= 0 || !planeSizeAllowed(w, h)) return false;
  // Rounded up to whole tiles: with shift 5, a width of 100 gives (100 + 31) >> 5 = 4 columns, the
  // last one showing 4 pixels.
  const int32_t cols = (w + edge_ - 1) >> shift_;
  const int32_t rws = (h + edge_ - 1) >> shift_;
  try {
    // Each tile starts uniform with the background and holds no block; the size fields are set
    // only after the table exists.
    tiles_.assign(static_cast<size_t>(cols) * static_cast<size_t>(rws), STileRec{background_, 0});
  } catch (const std::bad_alloc&) {
    return false;
  }
  width_ = w;
  height_ = h;
  columns_ = cols;
  rows_ = rws;
  return true;
}

bool CBlockImage::setSize(int32_t w, int32_t h) {
  clear();
  allocated_ = allocate(w, h);
  return allocated_;
}

void CBlockImage::clear() {
  writeMarks_.reset();  // the marks name tiles of this grid
  // Each committed block goes back to the pool before the table is released; swapping with an
  // empty vector also frees the capacity, which clear() would keep.
  for (STileRec& t : tiles_) decommitTile(t);
  std::vector<STileRec>().swap(tiles_);
  width_ = height_ = columns_ = rows_ = 0;
  allocated_ = false;
  commitFailed_ = false;
}

void CBlockImage::fillTileMemory(uint8_t* mem, uint32_t uniform) const {
  if (bpp_ == 4) {
    auto* p = reinterpret_cast<uint32_t*>(mem);
    for (int i = 0; i < 1024; ++i) p[i] = uniform;
  } else {
    // An 8-bit tile's value lives in the low byte.
    std::memset(mem, static_cast<int>(uniform & 0xFFu), CTilePool::kBlockBytes);
  }
}

void CBlockImage::noteCommitFailure() {
  // The debug line is written once until commitFailed_ is cleared again, however many commits fail
  // in between.
  if (!commitFailed_) debugOutput(kCommitFailed);
  commitFailed_ = true;
}

bool CBlockImage::commitTileForOverwrite(STileRec& t) {
  // Marked even when already committed, since the caller is about to write the tile.
  if (writeMarks_ != nullptr) markWrite(t);
  if (t.block) return true;
  // Handle 0 means the pool had no block, the same 0 that marks a record as uniform.
  const uint32_t handle = tilePool().allocBlock();
  if (handle == 0) {
    noteCommitFailure();
    return false;
  }
  t.block = handle;
  return true;
}

void CBlockImage::markWrite(const STileRec& t) {
  // Asked for once a pixel by some writers: the word is read first, and
  // written only for a tile not marked yet.
  const auto i = static_cast<size_t>(tileIndex(t));
  if (i >= tiles_.size()) return;  // every caller passes a tile of this image
  // Word i >> 6, bit i & 63: tile 70 is bit 6 of word 1.
  const uint64_t bit = uint64_t{1} << (i & 63);
  std::atomic<uint64_t>& word = writeMarks_[i >> 6];
  if ((word.load(std::memory_order_relaxed) & bit) == 0) word.fetch_or(bit, std::memory_order_relaxed);
}

bool CBlockImage::noteWrites() {
  if (writeMarks_ != nullptr) return true;
  // Without a tile table there is nothing to mark.
  if (!allocated_) return false;
  // One bit a tile rounded up to whole words: 100 tiles need 2 words.
  const size_t words = (tiles_.size() + 63) / 64;
  // Zeroed: std::atomic<uint64_t> of value 0 is all zero bits.
  writeMarks_.reset(new (std::nothrow) std::atomic<uint64_t>[words]());
  return writeMarks_ != nullptr;
}

void CBlockImage::stopNotingWrites() { writeMarks_.reset(); }

bool CBlockImage::writeMarked(int32_t index) const {
  if (writeMarks_ == nullptr || index < 0 || static_cast<size_t>(index) >= tiles_.size()) return false;
  const auto i = static_cast<size_t>(index);
  return (writeMarks_[i >> 6].load(std::memory_order_relaxed) >> (i & 63) & 1) != 0;
}

bool CBlockImage::anyWriteMarked() const {
  if (writeMarks_ == nullptr) return false;
  const size_t words = (tiles_.size() + 63) / 64;
  for (size_t i = 0; i < words; ++i)
    if (writeMarks_[i].load(std::memory_order_relaxed) != 0) return true;
  return false;
}

void CBlockImage::forgetWriteMarks(SRectXYWH rect) {
  if (writeMarks_ == nullptr || !clipXYWH(rect)) return;
  // Only the tiles covered whole: a tile cut by the rectangle keeps its mark.
  const int32_t c0 = (rect.X + edge_ - 1) >> shift_, r0 = (rect.Y + edge_ - 1) >> shift_;
  const int32_t right = rect.X + rect.Width, bottom = rect.Y + rect.Height;
  // The first column rounds up and the last rounds down, so a partly covered tile at either end
  // keeps its mark; a rectangle reaching the right or bottom image edge includes the clipped last
  // tile, as it covers all that tile's visible pixels. With edge 32, X = 10 and Width = 60 give c0
  // = 41 >> 5 = 1 and c1 = 70 >> 5 = 2: column 1 alone.
  const int32_t c1 = right == width_ ? columns_ : right >> shift_;
  const int32_t r1 = bottom == height_ ? rows_ : bottom >> shift_;
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = c0; c < c1; ++c) {
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c);
      writeMarks_[i >> 6].fetch_and(~(uint64_t{1} << (i & 63)), std::memory_order_relaxed);
    }
}

bool CBlockImage::commitTile(STileRec& t) {
  // A committed tile keeps its pixels and is only marked.
  if (t.block) {
    if (writeMarks_ != nullptr) markWrite(t);
    return true;
  }
  if (!commitTileForOverwrite(t)) return false;
  fillTileMemory(tilePool().address(t.block), t.uniform);
  return true;
}

bool CBlockImage::commitRect(SRectXYWH rect) {
  if (!clipXYWH(rect)) return true;
  // From the tile of the first pixel to the tile of the last; the first failure ends the loop,
  // leaving the tiles before it committed.
  for (int32_t r = rect.Y >> shift_; r <= (rect.Y + rect.Height - 1) >> shift_; ++r)
    for (int32_t c = rect.X >> shift_; c <= (rect.X + rect.Width - 1) >> shift_; ++c)
      if (tileAtIndex(c, r, true) == nullptr) return false;
  return true;
}

bool CBlockImage::decommitTile(STileRec& t) {
  if (t.block) {
    tilePool().freeBlock(t.block);
    t.block = 0;
  }
  return true;
}

STileRec* CBlockImage::tileAtIndex(int32_t column, int32_t row, bool commit) {
  if (!insideGrid(column, row, columns_, rows_)) return nullptr;
  STileRec& t = tiles_[static_cast<size_t>(column) + static_cast<size_t>(columns_) * static_cast<size_t>(row)];
  if (commit && !commitTile(t)) return nullptr;
  return &t;
}

const STileRec* CBlockImage::tileAtIndex(int32_t column, int32_t row) const {
  if (!insideGrid(column, row, columns_, rows_)) return nullptr;
  return &tiles_[static_cast<size_t>(column) + static_cast<size_t>(columns_) * static_cast<size_t>(row)];
}

bool CBlockImage::clipRect(TRect& r) const {
  // Clamped in 64 bits so that extreme edges cannot overflow before the result, which fits the
  // image, is narrowed back.
  const int64_t x0 = std::max<int64_t>(r.Left, 0), y0 = std::max<int64_t>(r.Top, 0);
  const int64_t x1 = std::min<int64_t>(r.Right, width_), y1 = std::min<int64_t>(r.Bottom, height_);
  if (x0 >= x1 || y0 >= y1) return false;
  r = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1), static_cast<int32_t>(y1)};
  return true;
}

bool CBlockImage::clipXYWH(SRectXYWH& r) const { return clipXYWHToSize(r, size()); }

void CBlockImage::alignToTiles(SRectXYWH& r) const {
  const int64_t m = edge_ - 1;
  // Masking rounds the start down and the end up to multiples of the edge: with edge 32, X = 40
  // and Width = 10 become 32 .. 64, width 32.
  const int64_t x0 = static_cast<int64_t>(r.X) & ~m, y0 = static_cast<int64_t>(r.Y) & ~m;
  const int64_t x1 = (static_cast<int64_t>(r.X) + r.Width + m) & ~m;
  const int64_t y1 = (static_cast<int64_t>(r.Y) + r.Height + m) & ~m;
  r = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(std::max<int64_t>(x1 - x0, 0)),
       static_cast<int32_t>(std::max<int64_t>(y1 - y0, 0))};
}

int64_t CBlockImage::committedTiles() const {
  int64_t n = 0;
  for (const STileRec& t : tiles_) n += t.block != 0;
  return n;
}

bool CBlockImage::copyTile(STileRec& dst, const CBlockImage& srcImage, const STileRec& src) {
  if (src.block) {
    // No fill: every byte is overwritten at once.
    if (!commitTileForOverwrite(dst)) return false;
    std::memcpy(tileMemory(dst), srcImage.tileMemory(src), CTilePool::kBlockBytes);
  } else {
    // A uniform source sends dst's block back to the pool, so dst keeps only the colour set below.
    decommitTile(dst);
  }
  dst.uniform = src.uniform;
  return true;
}

bool CBlockImage::assignTiles(const CBlockImage& src) {
  if (!allocated_ || !src.allocated_ || src.bpp_ != bpp_ || src.shift_ != shift_) return false;
  // Copying an image onto itself changes nothing.
  if (&src == this) return true;
  // Only the tiles both grids share; the other tiles of this image keep their contents.
  const int32_t cols = std::min(columns_, src.columns_), rws = std::min(rows_, src.rows_);
  for (int32_t r = 0; r < rws; ++r)
    for (int32_t c = 0; c < cols; ++c)
      if (!copyTile(*tileAtIndex(c, r, false), src, *src.tileAtIndex(c, r))) return false;
  return true;
}

bool CBlockImage::assignTilesRect(const CBlockImage& src, SRectXYWH srcRect, TPoint dstPoint) {
  if (!allocated_ || !src.allocated_ || src.bpp_ != bpp_ || src.shift_ != shift_) return false;
  if (!clipCopyRect(size(), src.size(), dstPoint, srcRect)) return false;
  // Grown on src's tiles; with equal shifts the sizes below are whole tile counts, and dstPoint
  // becomes a tile position by shifting, which drops any offset inside a tile.
  src.alignToTiles(srcRect);
  const int32_t sc0 = srcRect.X >> shift_, sr0 = srcRect.Y >> shift_;
  const int32_t dc0 = dstPoint.X >> shift_, dr0 = dstPoint.Y >> shift_;
  const int32_t nc = srcRect.Width >> shift_, nr = srcRect.Height >> shift_;
  for (int32_t j = 0; j < nr; ++j) {
    for (int32_t i = 0; i < nc; ++i) {
      const STileRec* s = src.tileAtIndex(sc0 + i, sr0 + j);
      STileRec* d = tileAtIndex(dc0 + i, dr0 + j, false);
      // Positions past either grid are skipped, and the very same tile needs no copy.
      if (s == nullptr || d == nullptr || s == d) continue;
      if (!copyTile(*d, src, *s)) return false;
    }
  }
  return true;
}

int32_t CBlockImage::compact() { return compactTileRows(0, rows_); }

int32_t CBlockImage::compactTileRows(int32_t first, int32_t count) {
  const int64_t from = std::clamp<int64_t>(first, 0, rows_);
  // Both ends are clamped to the grid and to never falls below from: first = 2 and count = 100 on
  // 5 rows cover rows 2 .. 4, a negative count covers none.
  const int64_t to = std::clamp<int64_t>(int64_t{first} + std::max(count, 0), from, rows_);
  int32_t n = 0;
  for (size_t i = size_t(from * columns_); i < size_t(to * columns_); ++i) {
    STileRec& t = tiles_[i];
    if (!t.block) continue;
    const auto* p = reinterpret_cast<const uint32_t*>(tileMemory(t));
    if (!tileWordsEqual(p)) continue;
    const uint32_t v = p[0];
    // Equal words are not enough for an 8-bit tile: words all 0x01020304 are flat by words but not
    // by bytes, so the bytes are checked; a 32-bit tile keeps the whole word.
    if (bpp_ == 1) {
      // Every byte equal: the word repeats its low byte.
      if (v != (v & 0xFFu) * 0x01010101u) continue;
      t.uniform = v & 0xFFu;
    } else {
      t.uniform = v;
    }
    // The uniform value is stored before the block is freed, so every pixel reads the same
    // afterwards.
    decommitTile(t);
    ++n;
  }
  return n;
}

namespace {

// Union of the full rectangles of the tiles for which keep(tile) holds; False
// when none does.
template <class F>
bool boundsOfTiles(const CBlockImage& img, TRect& r, F&& keep) {
  const int32_t e = img.tileEdge();
  bool any = false;
  for (int32_t row = 0; row < img.rows(); ++row) {
    for (int32_t col = 0; col < img.columns(); ++col) {
      if (!keep(*img.tileAtIndex(col, row))) continue;
      // Full tile edges, so the rectangle may reach past the image's right and bottom edge.
      const TRect t{col * e, row * e, (col + 1) * e, (row + 1) * e};
      if (!any) {
        r = t;
        any = true;
      } else {
        unionRect(r, t);
      }
    }
  }
  return any;
}

}  // namespace

// ---- CBlockVMTC -----------------------------------------------------------------

CBlockVMTC::CBlockVMTC(int32_t w, int32_t h) : CBlockImage(w, h, 4, kShift, kBackground) {}

std::unique_ptr<CBlockVMTC> CBlockVMTC::CreateCopy(const CBlockVMTC& src) {
  try {
    // Allocation failures, including a thrown bad_alloc, become a null result.
    auto img = std::make_unique<CBlockVMTC>(src.width(), src.height());
    // A copy of a valid image whose tile table could not be had is no copy:
    // put back in a layer it would empty it.
    if (!img->isValid()) return src.isValid() ? nullptr : std::move(img);
    if (!img->assignTiles(src)) return nullptr;
    return img;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

uint32_t CBlockVMTC::getPixel(int32_t x, int32_t y) const {
  const STileRec* t = tileAt(x, y);
  // Outside the grid the read gives 0, not the background.
  if (t == nullptr) return 0;
  if (!t->block) return t->uniform;
  // Row y & 31 starts at word (y & 31) << 5: pixel (37, 70) is word (6 << 5) + 5 = 197 of the tile
  // at column 1, row 2.
  return tilePixels(*t)[((y & 31) << 5) + (x & 31)];
}

uint32_t CBlockVMTC::getPixelClamped(int32_t x, int32_t y) const {
  // Without a tile table there is no pixel to clamp to.
  if (!allocated_) return 0;
  TPoint p{x, y};
  clampPointToSize(p, size());
  return getPixel(p.X, p.Y);
}

uint32_t CBlockVMTC::getPixelOrBackground(int32_t x, int32_t y) const {
  if (!insideGrid(x, y, width_, height_)) return background_;
  return getPixel(x, y);
}

uint8_t CBlockVMTC::getPixelGrey(int32_t x, int32_t y) const { return static_cast<uint8_t>(pixelGrey(getPixel(x, y))); }

uint32_t* CBlockVMTC::pixelPtr(int32_t x, int32_t y) {
  if (!insideGrid(x, y, width_, height_)) return nullptr;
  // Committing here means even a caller that only reads through the address turns a uniform tile
  // into a committed, marked one.
  STileRec* t = tileAt(x, y, true);
  if (t == nullptr) return nullptr;
  return tilePixels(*t) + ((y & 31) << 5) + (x & 31);
}

bool CBlockVMTC::setPixel(int32_t x, int32_t y, uint32_t v) {
  uint32_t* p = pixelPtr(x, y);
  if (p == nullptr) return false;
  *p = v;
  return true;
}

uint32_t* CBlockVMTC::pixelPtrClamped(int32_t x, int32_t y) {
  if (!allocated_) return nullptr;
  TPoint p{x, y};
  clampPointToSize(p, size());
  return pixelPtr(p.X, p.Y);
}

bool CBlockVMTC::tileHasAlpha(const STileRec& t) const {
  // Alpha lives in bits 24 to 31; OR-ing every pixel first lets one test cover the tile, including
  // the padding past the image edge.
  if (!t.block) return (t.uniform >> 24) != 0;
  const uint32_t* p = tilePixels(t);
  uint32_t acc = 0;
  for (int i = 0; i < 1024; ++i) acc |= p[i];
  return (acc >> 24) != 0;
}

bool CBlockVMTC::getOpaqueBounds(TRect& r) const {
  return boundsOfTiles(*this, r, [this](const STileRec& t) { return tileHasAlpha(t); });
}

// ---- CBlockVCH ------------------------------------------------------------------

CBlockVCH::CBlockVCH(int32_t w, int32_t h) : CBlockImage(w, h, 1, kShift, 0) {}

uint8_t CBlockVCH::getPixel(int32_t x, int32_t y) const {
  const STileRec* t = tileAt(x, y);
  if (t == nullptr) return 0;
  if (!t->block) return static_cast<uint8_t>(t->uniform);
  // 64-byte rows: pixel (70, 5) is byte (5 << 6) + 6 = 326 of the tile at column 1.
  return tileMemory(*t)[((y & 63) << 6) + (x & 63)];
}

uint8_t CBlockVCH::getPixelClamped(int32_t x, int32_t y) const {
  if (!allocated_) return 0;
  TPoint p{x, y};
  clampPointToSize(p, size());
  return getPixel(p.X, p.Y);
}

uint8_t CBlockVCH::getPixelOr0(int32_t x, int32_t y) const {
  if (!insideGrid(x, y, width_, height_)) return 0;
  return getPixel(x, y);
}

uint8_t* CBlockVCH::pixelPtr(int32_t x, int32_t y) {
  if (!insideGrid(x, y, width_, height_)) return nullptr;
  STileRec* t = tileAt(x, y, true);
  if (t == nullptr) return nullptr;
  return tileMemory(*t) + ((y & 63) << 6) + (x & 63);
}

bool CBlockVCH::setPixel(int32_t x, int32_t y, uint8_t v) {
  uint8_t* p = pixelPtr(x, y);
  if (p == nullptr) return false;
  *p = v;
  return true;
}

uint8_t* CBlockVCH::pixelPtrClamped(int32_t x, int32_t y) {
  if (!allocated_) return nullptr;
  TPoint p{x, y};
  clampPointToSize(p, size());
  return pixelPtr(p.X, p.Y);
}

bool CBlockVCH::getTileBounds(TRect& r) const {
  // A committed tile counts even when all its bytes are 0, so this box can be larger than the one
  // getBounds finds.
  return boundsOfTiles(*this, r, [](const STileRec& t) { return t.block || (t.uniform & 0xFFu) != 0; });
}

bool CBlockVCH::getBounds(TRect& r) const {
  // The exact box of the non-zero pixels inside the image, gathered tile by
  // tile: a uniform non-zero tile adds its visible part, a committed one the
  // box of its non-zero visible bytes.
  bool any = false;
  TRect box{};
  auto add = [&](int32_t l, int32_t t, int32_t rr, int32_t b) {
    if (!any) {
      box = {l, t, rr, b};
      any = true;
    } else {
      unionRect(box, TRect{l, t, rr, b});
    }
  };
  for (int32_t row = 0; row < rows_; ++row) {
    for (int32_t col = 0; col < columns_; ++col) {
      const STileRec& t = *tileAtIndex(col, row);
      const int32_t x0 = col * kEdge, y0 = row * kEdge;
      // Only the part of the tile inside the image is scanned, so bytes past the image edge never
      // widen the box.
      const int32_t cw = clippedWidth(t), ch = clippedHeight(t);
      if (!t.block) {
        if ((t.uniform & 0xFFu) != 0) add(x0, y0, x0 + cw, y0 + ch);
        continue;
      }
      const uint8_t* p = tileMemory(t);
      // Any non-zero byte replaces these start values; rr still -1 afterwards means the tile had
      // none.
      int32_t l = kEdge, tp = kEdge, rr = -1, b = -1;
      for (int32_t y = 0; y < ch; ++y) {
        const uint8_t* line = p + (y << 6);
        for (int32_t x = 0; x < cw; ++x) {
          if (line[x] == 0) continue;
          l = std::min(l, x);
          rr = std::max(rr, x);
          tp = std::min(tp, y);
          // Rows are scanned top-down, so the last non-zero row seen is the bottom one.
          b = y;
        }
      }
      // Right and bottom are exclusive, hence the + 1.
      if (rr >= 0) add(x0 + l, y0 + tp, x0 + rr + 1, y0 + b + 1);
    }
  }
  // r is written only when some non-zero pixel was found.
  if (any) r = box;
  return any;
}

}  // namespace pg
