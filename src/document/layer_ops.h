#pragma once
// The operations on the layer list and the layers' attributes: select, new,
// delete, duplicate, move, merge, crop, offset, paste, link groups and
// visibility, each recorded and kept for undo through the document's edit
// protocol (CDocEdit). A light object made where it is used on the document
// it changes: CLayerOps(doc).mergeDown(&flow, index, true).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/rect.h"

namespace pg {

class CDocEdit;
class CUndoData;
class CLayerData;
class IDocEventRecorder;
class TFlowImage;
class TMTC;
class CBlockVMTC;
class TPaper;

class CLayerOps {
 public:
  explicit CLayerOps(TPaper& doc) : doc_(doc) {}

  // ---- layer list basics (no event, no undo) ----
  // A layer of w x h at index, linked at the level of the layer below; in
  // the older-format mode it keeps its own undo and a kind below 3 is made
  // opaque. Answers its index, negative when it cannot be made.
  int32_t insertLayer(int32_t index, int32_t w, int32_t h, bool visible, uint8_t opacity, int32_t kind);
  // insertLayer at the document's size.
  int32_t addLayerDefault(int32_t index, bool visible, uint8_t opacity, int32_t kind);
  [[nodiscard]] bool deleteLayerRaw(int32_t index);
  [[nodiscard]] bool copyLayerRaw(int32_t source, int32_t target);
  [[nodiscard]] bool makeLayerOpaque(int32_t index, int32_t kind);
  [[nodiscard]] bool opaqueNewLayerInOlderMode(int32_t index, int32_t kind);

  // ---- recorded operations ----

  // Makes the layer current and loads it into the flow (when given), its
  // tiles copied as they are asked for (TFlowImage::loadLayerByTile).
  [[nodiscard]] bool selectLayer(TFlowImage* flow, int32_t index);
  // selectLayer, then the layer and mask panels are refreshed.
  [[nodiscard]] bool setCurrentLayer(TFlowImage* flow, int32_t index);
  // Attributes; a value equal to the present one records nothing. The
  // opacity of a link group's base is kept for undo with the group length.
  [[nodiscard]] bool setLayerOpacity(int32_t index, int32_t opacity, bool record);
  // Blend modes 0..21.
  [[nodiscard]] bool setLayerBlendMode(int32_t index, int32_t mode, bool record);
  [[nodiscard]] bool setLayerVisible(int32_t index, bool visible, bool record);
  [[nodiscard]] bool setLayerEffect(int32_t index, bool dissolve, uint8_t amount, bool record);
  // index -1: the current layer; value below 0 toggles.
  [[nodiscard]] bool setProtectAlpha(int32_t index, int32_t value, bool record);
  [[nodiscard]] bool setLayerName(int32_t index, const std::string& newName, bool record);
  // A new layer at index, of w x h (clamped to 1 .. 10,000), cleared to its
  // mode's neutral colour; it joins a link group it is inserted into.
  [[nodiscard]] bool newLayerEx(TFlowImage* flow, int32_t index, bool visible, int32_t opacity, int32_t mode, int32_t h, int32_t w,
                  bool record);
  // The same, named and filled with a colour (0xAARRGGBB).
  [[nodiscard]] bool newLayer(TFlowImage* flow, int32_t index, bool visible, const std::string& name, uint32_t argb,
                int32_t opacity, int32_t mode, int32_t h, int32_t w, bool record);
  // Above the current layer, the document's size, opaque 255.
  [[nodiscard]] bool newLayerCmd(TFlowImage* flow, int32_t mode, bool record);
  [[nodiscard]] bool deleteLayer(TFlowImage* flow, int32_t index, bool record);
  // A base layer with linked layers above it goes with them (one undo
  // step); any other layer as deleteLayer.
  [[nodiscard]] bool deleteLayerGroup(TFlowImage* flow, int32_t base, bool record);
  [[nodiscard]] bool deleteLayerCmd(TFlowImage* flow, int32_t index, bool record);
  [[nodiscard]] bool duplicateLayer(TFlowImage* flow, int32_t index, bool record);
  [[nodiscard]] bool moveLayer(TFlowImage* flow, int32_t from, int32_t to, bool record);
  bool canMergeDown(int32_t index) const;
  [[nodiscard]] bool mergeDown(TFlowImage* flow, int32_t index, bool record);
  // A merge down through the link pair of the two modes (option 0..3).
  [[nodiscard]] bool mergeLinked(TFlowImage* flow, int32_t index, int32_t option, bool record);
  // Moves a link base and its count - 1 linked layers to `to`.
  [[nodiscard]] bool moveLayerGroup(TFlowImage* flow, int32_t from, int32_t to, int32_t count, bool record);
  // Two or more visible layers, the bottom one among them; an opaque merge
  // needs a bottom mode that can hold the result.
  bool canMergeVisible(bool transparent, bool option) const;
  // The visible layers composed into one that takes the bottom layer's
  // place; hidden layers stay.
  [[nodiscard]] bool mergeVisible(TFlowImage* flow, bool transparent, bool option, bool record);
  // A layer whose image exceeds the document keeps only the part over it.
  [[nodiscard]] bool cropLayer(TFlowImage* flow, int32_t index, bool record);
  // Moves the layer's content by delta on the document. When the moved
  // image still covers the document only the offset changes; otherwise the
  // layer is rebuilt, grown to cover it.
  [[nodiscard]] bool offsetLayer(TFlowImage* flow, int32_t index, TPoint delta, bool record);
  // The same together with the selection (the current mask) when it holds
  // an image; else offsetLayer.
  [[nodiscard]] bool offsetLayerGroup(TFlowImage* flow, int32_t index, TPoint delta, int32_t maskIndex, bool record);
  [[nodiscard]] std::unique_ptr<CLayerData> rebuiltForOffset(const CLayerData& layer, TPoint delta) const;
  // Bit 0: the moved image leaves part of the document's width uncovered;
  // bit 1: of its height.
  int32_t offsetClass(const CLayerData& layer, TPoint delta) const;
  // The image as a new layer on top (at least the document's size), named
  // as given or with the next default name. With the copied layer's 72-byte
  // attribute record (SLayerAttrRecord) the layer takes its blend mode,
  // opacity, offset, visibility, protect alpha and dissolve; the record is
  // part of the event, so a replay makes the same layer.
  [[nodiscard]] bool pasteLayerImage(TFlowImage* flow, const TMTC& image, const std::string& name, const uint8_t* attributes72,
                       bool record);
  // The image copied into the layer from its top-left corner.
  [[nodiscard]] bool pasteIntoLayer(TFlowImage* flow, int32_t index, const std::string& name, const uint8_t* attributes72,
                      const TMTC& image, bool record);
  // The same two for an image held in tiles (a replayed picture, never held
  // as a plane): its tiles of one colour stay uniform in the layer.
  [[nodiscard]] bool pasteLayerImage(TFlowImage* flow, const CBlockVMTC& image, const std::string& name,
                                     const uint8_t* attributes72, bool record);
  [[nodiscard]] bool pasteIntoLayer(TFlowImage* flow, int32_t index, const std::string& name, const uint8_t* attributes72,
                                    const CBlockVMTC& image, bool record);
  // pasteLayerImage of tiles the caller gives up: a layer of the picture's
  // own size takes them as its image instead of a copy (the recording
  // shares them as well), so that a paste of the largest picture holds it
  // once. Otherwise they are copied as above. image is empty afterwards
  // when the layer took it.
  [[nodiscard]] bool pasteLayerTiles(TFlowImage* flow, std::unique_ptr<CBlockVMTC>& image, const std::string& name,
                                     const uint8_t* attributes72, bool record);
  // The visible layers of a link group (base and the count - 1 above it)
  // composed into one layer that takes the base's place, name, level and
  // mode; the group's layers stay with the undo.
  [[nodiscard]] bool mergeLinkGroup(TFlowImage* flow, int32_t base, int32_t count, bool record);
  // Takes a group of two or more layers (never every layer) out of the list.
  [[nodiscard]] bool removeLinkGroup(TFlowImage* flow, int32_t base, int32_t count, bool record);
  // Moves count layers from base by delta, each as offsetLayer would (every
  // rebuilt layer is made before any is put in place); the second form moves
  // the selection (the mask, current when negative) with them when it holds
  // an image.
  [[nodiscard]] bool offsetLinkGroup(TFlowImage* flow, int32_t base, TPoint delta, int32_t count, bool record);
  [[nodiscard]] bool offsetLinkGroupMask(TFlowImage* flow, int32_t base, TPoint delta, int32_t count, int32_t maskIndex,
                           bool record);
  // Links the layer (with its group) to the one below, or unlinks it.
  [[nodiscard]] bool linkLayer(TFlowImage* flow, int32_t index, bool indent, bool record);
  // The visibility of a base layer and the count - 1 layers above it.
  [[nodiscard]] bool setLayerGroupVisible(int32_t base, int32_t count, bool visible, bool record);
  [[nodiscard]] bool showOnlyLayer(int32_t index, bool record);
  [[nodiscard]] bool showAllLayers(int32_t index, bool show, bool record);
  [[nodiscard]] bool flipLayerVisibility(int32_t index, bool record);

  // A new layer of `mode` (with the name and link level of `like`) holding the visible
  // layers of a run composed over the document: as the picture composes them
  // (canvas) or as the transparent picture does, each with the opacity
  // opacityOf gives (0 leaves it out). Null when memory is short (told), or
  // when a stop is asked between two bands of rows of the layers composed
  // one by one (not told; nothing of the document changed). The version 1.1
  // player merges through it too.
  [[nodiscard]] std::unique_ptr<CLayerData> composedLayer(int32_t first, int32_t count, const CLayerData& like, int32_t mode,
                                            bool canvas, const std::function<uint32_t(CLayerData&)>& opacityOf);
  // The layer at index replaced by `next` (kinds 34 and 36 keep the old one);
  // the image transforms end through it too. The flow, when it follows the
  // layer, takes the new layer's tiles as they are asked for.
  [[nodiscard]] bool layerReplaced(CDocEdit& edit, int kind, TFlowImage* flow, int32_t index, std::unique_ptr<CLayerData> next);

 private:
  template <class Image>
  [[nodiscard]] bool pasteLayerImageOf(TFlowImage* flow, const Image& image, const std::string& name,
                                       const uint8_t* attributes72, bool record,
                                       std::unique_ptr<CBlockVMTC>* adopt = nullptr);
  template <class Image>
  [[nodiscard]] bool pasteIntoLayerOf(TFlowImage* flow, int32_t index, const std::string& name,
                                      const uint8_t* attributes72, const Image& image, bool record);
  [[nodiscard]] bool setLayerAttribute(int32_t index, int kind, int32_t value, bool record);
  [[nodiscard]] bool addNewLayer(TFlowImage* flow, int32_t index, bool visible, int32_t opacity, int32_t mode, SSize size,
                   bool record, const std::function<void(CLayerData&)>& finish,
                   const std::function<bool(IDocEventRecorder&)>& write);
  // Takes count layers from base out of the list into one undo record (never
  // every layer); then the layer below the run, or the one now at base, is
  // current.
  [[nodiscard]] bool removeLayerRun(TFlowImage* flow, int32_t base, int32_t count, bool selectBelow, bool record,
                      const std::function<bool(IDocEventRecorder&)>& write);
  // maskIndex -1: the group moves without a mask.
  [[nodiscard]] bool moveLinkGroupBy(TFlowImage* flow, int32_t base, TPoint delta, int32_t count, int32_t maskIndex, bool record);
  [[nodiscard]] bool mergeDownWith(TFlowImage* flow, int32_t index, uint32_t kind, bool record,
                     const std::function<bool(IDocEventRecorder&)>& write);
  // The ending of new and duplicate: the record (kind 27 or 29), selection
  // of the new layer, recomposition.
  [[nodiscard]] bool layerInserted(CDocEdit& edit, int kind, TFlowImage* flow, int32_t at, int32_t currentBefore);
  // The ending of a move of a layer or a link group from `from` to `at`
  // (-1: the list ran short of memory, warned of when recording): the order
  // record of the kind, completed by fill, and the moved layer current.
  [[nodiscard]] bool layersMoved(CDocEdit& edit, bool record, TFlowImage* flow, int kind, int32_t from, int32_t at,
                                 const std::function<void(CUndoData&)>& fill);
  // After the layer list changed: modified, the given layer current, the
  // picture recomposed and the layer panel refilled. Answers true.
  [[nodiscard]] bool layerListChanged(TFlowImage* flow, int32_t current);
  [[nodiscard]] bool changeVisibility(int32_t index, int kind, uint8_t subcode, uint16_t value, bool record,
                        const std::function<bool()>& change);

  TPaper& doc_;
};

}  // namespace pg
