#pragma once
// TFlowImage: the working copy of the layer being drawn on. Strokes and
// region fills draw into it before they are merged into the layer's tiles.
// The document window keeps one per document. Its planes are full-size
// copies, so they are made only when painting first needs them (a load or a
// grow, which start from nothing, or make): a document that is opened and
// looked at never pays for them, and a refresh after a change
// (TPaper::refreshFlowImage) leaves planes that were never made alone.
//
// A stroke loads its layer by tile (loadLayer's byTile): planes made for it
// are fresh memory, whose pages the system gives only where written, and
// each 32 x 32 tile of the pixels is copied from the layer only when asked
// for (ensureLoaded), as the stroke's dabs mark the tiles within their
// reach. A layer put in place of another (loadLayerByTile) is left the same
// way on planes already made. A tile not yet loaded holds nothing of the
// layer, while its coverage is 0 as a whole load leaves it. Every other load
// is whole, and
// asks for the tiles a stroke left unloaded first: whoever reads the planes
// after any load but a stroke's own sees what a whole load gives.
#include <cstdint>
#include <vector>

#include "core/planes.h"
#include "core/rect.h"
#include "core/tile_marks.h"

namespace pg {

class CBlockVMTC;
class TPaper;

// The rows a stoppable load copies between two questions whether to stop:
// at the widest layer some 10 MB, written for the first time when the
// planes were made for strokes loaded by tile.
inline constexpr int32_t kFlowLoadBandRows = 256;

class TFlowImage final : public ITileMarkWatch {
 public:
  explicit TFlowImage(TPaper* owner);
  ~TFlowImage() override = default;
  TFlowImage(const TFlowImage&) = delete;
  TFlowImage& operator=(const TFlowImage&) = delete;

  // Copies layer `index`'s image into `pixels` (grown, never shrunk, to the
  // largest image seen) and clears `coverage`. Without `force` a layer that
  // is already loaded is not copied again (answer false); a layer at that
  // index whose id or image size differs from the one loaded (an undo that
  // exchanged the layer, a transform that gave it another image) is not the
  // one loaded and is copied. A plane that cannot grow leaves the pixels as
  // they were, marked invalid (answer false). True when copied.
  //
  // byTile: planes that must grow are made untouched and a layer that must
  // be copied onto planes made fresh is not copied at all: every tile is
  // marked not loaded, to be loaded through ensureLoaded. A layer copied
  // onto planes already used is copied whole, as without it.
  [[nodiscard]] bool loadLayer(int32_t index, CBlockVMTC& image, bool force, uint32_t layerId = 0,
                               bool byTile = false);
  // loadLayer(index, image, true) that copies nothing yet, for a layer just
  // replaced (a turn of the largest layer would copy 400 MB that no one may
  // read): on planes that hold the image every tile is marked not loaded, to
  // be copied from `image` as a stroke's marks or a whole load ask for it,
  // and the coverage is cleared; planes that must grow are made untouched,
  // as for a stroke. False when the tiles cannot be marked (the flow is then
  // invalid and loads again at its next use).
  [[nodiscard]] bool loadLayerByTile(int32_t index, CBlockVMTC& image, uint32_t layerId);
  // loadLayer(index, image, true, layerId) for work that can give up (a
  // filter over a large layer, a replayed fill): the layer is copied a band
  // of rows at a time, and between bands the load may be asked to stop
  // (core/stop_check.h); a stopped load holds no layer (marked invalid,
  // answer false).
  [[nodiscard]] bool loadLayerStoppable(int32_t index, CBlockVMTC& image, uint32_t layerId = 0);
  // loadLayer(index, image, false, layerId) for work that reads the whole
  // planes and can give up (a fill or a figure over the largest layer): a
  // layer not loaded yet is first taken by tile (loadLayerByTile), then
  // every tile not loaded is copied a band of rows at a time, asking between
  // bands whether to stop (core/stop_check.h). True once the planes hold the
  // whole layer; false when stopped (the planes then hold the layer by tile,
  // the rest to be loaded when asked, as after a stroke) or when the planes
  // cannot be had (invalid).
  [[nodiscard]] bool loadWholeStoppable(int32_t index, CBlockVMTC& image, uint32_t layerId);
  // Copies every tile of the pixels that rect (plane coordinates) meets and
  // that is not loaded from the loaded layer (white with alpha 0 beyond its
  // image), as a whole load would have left it.
  void ensureLoaded(const TRect& rect);
  void ensureAll();
  // Whether every pixel of rect (plane coordinates) lies in a tile not
  // loaded yet that would come from the loaded layer's own image, which the
  // layer still has: the planes would hold there exactly what the layer
  // holds, so a composition may read the layer instead of loading them.
  [[nodiscard]] bool onlyLayerIn(const TRect& rect) const;
  // Before the caller copies an image of `extent` onto the plane whole: the
  // tiles beyond it are loaded (white with alpha 0 there), and those within
  // are taken as loaded, since the copy writes every one of their pixels.
  void prepareWholeCopy(SSize extent);
  // Sets the alpha of every pixel of the loaded tiles (all of them when
  // the planes were loaded whole); a tile not loaded yet keeps waiting for
  // the layer's pixels. Only the loaded tiles' pages are touched.
  void setLoadedAlpha(uint8_t alpha);
  // No tile waits to be loaded.
  bool allLoaded() const { return unloadedCount_ == 0; }
  // Loads the tiles a stroke's dabs mark (plane coordinates) before they
  // paint, and those within `margin` pixels of them, where a brush may
  // sample; and the tiles a dab says it reads beyond what it marks (the pen
  // engine's blur window). nullptr marks stop that.
  void watchMarks(CTileMarks* marks, int32_t margin);
  void tilesMarked(int32_t shift, int32_t c0, int32_t r0, int32_t c1, int32_t r1) override;
  void tilesRead(int32_t shift, int32_t c0, int32_t r0, int32_t c1, int32_t r1) override;
  // Tests: tiles not loaded are filled with a colour no layer holds, so that
  // a reader that did not ask for them paints with it.
  static void setPoisonForTests(bool poison);
  // Sizes the planes to the largest layer (and, unless keepSize, at least
  // their current size), white with alpha 0, and forgets the loaded layer.
  // Planes not made stay not made. False when nothing changed or there is
  // no layer (an answer callers may leave: planes that could not grow are
  // left empty and invalid, and are made again at their next use).
  bool fitDocument(bool keepSize);
  // Whether the planes exist (painting needed them since they were last
  // sized away).
  bool isMade() const { return pixels.IsAllocated() && coverage.IsAllocated(); }
  // Gives both planes back and forgets the loaded layer (invalid): the next
  // use makes them untouched and takes its layer by tile, as a load by tile
  // onto planes holding nothing of it would.
  void release();
  // Sets every coverage byte to 0, writing only where some byte is not 0
  // already: pages of the plane nothing painted stay without memory.
  void clearCoverage();
  // Makes planes not made at the size fitDocument gives them (the largest
  // layer, and at least what either plane already has), white with alpha 0,
  // no layer loaded. True when they are made, now or before; false without
  // an owner with layers or without memory (nothing changed then).
  [[nodiscard]] bool make();
  // Both planes at least w x h: grown, never shrunk, white with alpha 0 and
  // no layer loaded after growing. False when a plane cannot grow (both
  // are then as they were).
  [[nodiscard]] bool growTo(int32_t w, int32_t h);
  // Copies a rectangle (layer image coordinates) of the image back into
  // `pixels` and clears `coverage` there: the loaded layer changed under it.
  void reloadRect(CBlockVMTC& image, const TRect& rect);
  // The planes hold layer `index` as loaded (what a stroke needs to begin).
  bool holds(int32_t index) const { return valid && layerIndex == index && pixels.IsAllocated(); }
  // The planes hold that very layer (its id and image size too): a load
  // without force copies nothing.
  bool holdsSame(int32_t index, uint32_t layerId, SSize imageSize) const {
    return holds(index) && layerId == layerId_ && layerSize_ == imageSize;
  }
  // Marks the planes as holding layer `index` (id, image size) after the
  // caller copied its whole image into them.
  void noteLoaded(int32_t index, uint32_t layerId, SSize imageSize);
  // The planes cut to the size of the stroke's layer image. Strokes paint on
  // these and read from them: the planes may be larger than the layer (they
  // never shrink), and what lies beyond it (the background, or what a larger
  // image left) must not reach a dab, or the same stroke would paint
  // otherwise in a replay whose planes never grew. Laid anew at every call;
  // the references stay valid for the flow image's life.
  TMTC& layerPixels(SSize imageSize);
  TChannel& layerCoverage(SSize imageSize);

  TPaper* owner = nullptr;
  TMTC pixels;
  TChannel coverage;
  int32_t layerIndex = -1;
  bool valid = false;
  TPoint layerOffset{};
  SSize docSize{};

 private:
  uint32_t layerId_ = 0;
  SSize layerSize_{};
  // Inside loadLayerStoppable.
  bool stoppable_ = false;
  TPlanePart<TMTC> pixelPart_;
  TPlanePart<TChannel> coveragePart_;
  // One byte per 32 x 32 tile of the pixel plane, 1 while not loaded.
  std::vector<uint8_t> unloaded_;
  int32_t tileColumns_ = 0;
  int64_t unloadedCount_ = 0;
  CBlockVMTC* source_ = nullptr;  // the image the tiles not loaded come from
  int32_t watchMargin_ = 0;
  TRect lastLoaded_{};  // the tiles of the last marks' rectangle are loaded

  void forgetUnloaded();
  void remember(int32_t index, uint32_t layerId, SSize imageSize);
  // The loaded layer's place and the document's size, from the owner.
  void followOwner(int32_t index);
  // Every tile of the planes marked not loaded, to come from `image`; false
  // without memory for the marks (nothing else changed then).
  [[nodiscard]] bool markAllUnloaded(CBlockVMTC* image);
  // The whole image into the pixels from the top left, and the coverage
  // cleared; false when a stoppable load was asked to stop between two bands
  // of rows.
  [[nodiscard]] bool copyWhole(CBlockVMTC& image);
  [[nodiscard]] bool makeUntouched(int32_t w, int32_t h);
  void loadTile(int32_t column, int32_t row);
};

}  // namespace pg
