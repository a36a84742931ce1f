// Every undo kind, one scenario each: the forward edit as the document's
// operations make it, then undo, redo and undo again must give back exactly
// the states before and after. The same scenarios end with the record on
// either list, trimmed, cleared or with the document destroyed; under the
// sanitizer build that proves each kind's ownership (no leak, no double free).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "doc_fixture.h"
#include "core/blend_modes.h"
#include "document/layer_ops.h"
#include "document/undo_apply.h"
#include "document/undo_data.h"
#include "document/undo_kinds.h"
#include "document/undo_mngr_ex.h"

namespace pg::test {
namespace {

// Three layers of the document size, two masks with images, layer 1 current.
void baseDocument(DocFixture& f) {
  // Builds the shared starting state with the fixture's recorder switched off, then clears the
  // log, so every scenario starts from the same document and an empty log.
  f.recorder->recording = false;
  f.addLayer(0, 11);
  f.addLayer(1, 22);
  f.addLayer(2, 33);
  f.doc->layers()->setCurrent(1);
  CMaskMngr& masks = *f.doc->masks();
  // Mask 0 is used without being added first, so the mask manager must already hold one mask; it
  // gets an image of the full document size.
  EXPECT_TRUE(masks.getMask(0)->createImage(f.doc->width(), f.doc->height()));
  EXPECT_TRUE(masks.getMask(0)->image->fillRect(SRectXYWH{4, 4, 12, 8}, 255));
  // The second mask's 20 by 20 image is smaller than the document, so mask scenarios also cover a
  // mask image that does not cover the canvas.
  const int32_t second = masks.addMask(1);
  EXPECT_TRUE(masks.getMask(second)->createImage(20, 20));
  EXPECT_TRUE(masks.getMask(second)->image->fillRect(SRectXYWH{2, 2, 5, 5}, 128));
  // Mask 0 stays current; the activate-mask and mask-order scenarios depend on this when they move
  // the current mask to index 1.
  masks.setCurrent(0);
  f.log.clear();
}

// Copies a layer into a new layer with the same index whose image is `grow` pixels larger in each
// direction. The source pixels land at the origin. Width and height are then reset to the
// source's, so only the image grows and the logical size does not.
std::unique_ptr<CLayerData> copyOf(const CLayerData& src, int32_t grow = 0) {
  auto l = std::make_unique<CLayerData>(src.index);
  EXPECT_TRUE(l->createImage(src.imageWidth() + grow, src.imageHeight() + grow, src.blendMode));
  EXPECT_TRUE(l->image->assignRect(*src.image, TPoint{0, 0}, SRectXYWH{0, 0, src.imageWidth(), src.imageHeight()}));
  l->copyAttributes(src);
  l->width = src.width;
  l->height = src.height;
  return l;
}

// Every hand-built record in the scenarios comes from here, so its kind is the one the test later
// checks on the pushed record.
std::unique_ptr<CUndoData> record(int kind) { return CUndoData::make(kind); }

// pushUndo takes the pointer by reference, so `rec` must be an lvalue here. The result tells
// whether the manager accepted it.
bool push(DocFixture& f, std::unique_ptr<CUndoData> rec) { return f.doc->pushUndo(rec); }

// Narrows each link level to a byte so the list can be stored in a record's byte fields. Levels
// above 255 would wrap, but the scenarios only use 0 to 2.
std::vector<uint8_t> levels(const CLayerMngr& layers) {
  std::vector<uint8_t> v;
  for (int32_t i = 0; i < layers.count(); ++i) v.push_back(static_cast<uint8_t>(layers.getLayer(i)->linkLevel));
  return v;
}

// Sets only the first lv.size() layers, so `lv` must not be longer than the layer list. Any layers
// past its end keep their levels.
void setLevels(CLayerMngr& layers, std::vector<int32_t> lv) {
  for (size_t i = 0; i < lv.size(); ++i) layers.getLayer(static_cast<int32_t>(i))->setLinkLevel(lv[i]);
}

// A new list holding copies of the document's layers grown by `grow`
// pixels, for a canvas change of (dx, dy).
std::unique_ptr<CLayerMngr> grownList(DocFixture& f, int32_t grow) {
  // Each copy grows its image and, unlike a plain copyOf, its width and height by `grow` too. A
  // negative `grow`, as the crop scenario uses, shrinks them. The current layer index is carried
  // over so the exchanged list keeps the same selection.
  auto list = std::make_unique<CLayerMngr>(24);
  list->setDocumentSize(f.doc->width() + grow, f.doc->height() + grow);
  for (int32_t i = 0; i < f.doc->layerCount(); ++i) {
    auto l = copyOf(*f.layer(i), grow);
    l->width += grow;
    l->height += grow;
    list->insertExisting(i, std::move(l));
  }
  list->setCurrent(f.doc->currentLayerIndex());
  return list;
}

// One undo kind's test case. `forward` makes the edit and pushes exactly one record of `kind`,
// answering false to fail the test. `name` only labels traces.
struct Scenario {
  const char* name;
  int kind;
  std::function<bool(DocFixture&)> forward;
  // Prepares the document before its first state is taken.
  std::function<void(DocFixture&)> setup = nullptr;
};

// Takes the scenario by value, so a braced literal can be wrapped in place while its setup is
// added.
Scenario withSetup(Scenario s, std::function<void(DocFixture&)> setup) {
  s.setup = std::move(setup);
  return s;
}

std::vector<Scenario> scenarios() {
  std::vector<Scenario> s;
  // The record is stored before the fill, so it holds layer 1's pixels from before the edit. `r`
  // and `kind` are captured by value because the lambda outlives this call.
  auto region = [](const char* name, int kind, SRectXYWH r) {
    return Scenario{name, kind, [=](DocFixture& f) {
                      if (!f.doc->storeRectUndo(1, r, kind)) return false;
                      EXPECT_TRUE(f.layer(1)->image->fillRGBRect(r, 0x00336699));
                      return true;
                    }};
  };
  s.push_back(region("pixels", kUndoPixels, {5, 5, 10, 10}));
  s.push_back(region("stroke at the image edge", kUndoStroke, {33, 25, 7, 5}));
  // Changes only alpha in the rectangle: the whole 20 by 9 block is set to 7 after the record is
  // taken.
  s.push_back({"alpha block", kUndoAlphaReplaced, [](DocFixture& f) {
                 const SRectXYWH r{3, 2, 20, 9};
                 if (!f.doc->storeRectUndo(1, r, kUndoAlphaReplaced)) return false;
                 return f.layer(1)->image->fillAlphaRect(r, 7);
               }});
  // Relies on the kinds from kUndoMirror to kUndoInvertAlpha being contiguous, so each code in
  // between gets its own scenario. Here the transform runs first and the record is stored after
  // it, over the whole image.
  for (int code = kUndoMirror; code <= kUndoInvertAlpha; ++code) {
    s.push_back(withSetup({"in place", code,
                           [code](DocFixture& f) {
                             CLayerData& l = *f.layer(1);
                             const SRectXYWH whole{0, 0, l.imageWidth(), l.imageHeight()};
                             if (!applyInPlaceTransform(l, code, whole)) return false;
                             return f.doc->storeRectUndo(1, whole, code);
                           }},
                          [](DocFixture& f) {
                            // An image larger than the canvas, offset: mirrors carry the offset along.
                            auto big = copyOf(*f.layer(1), 8);
                            // With the image 8 pixels larger than the layer and offset by (3, 1),
                            // the undo must restore the offset as well as the pixels.
                            big->offsetX = 3;
                            big->offsetY = 1;
                            (void)f.doc->layers()->replaceLayer(1, std::move(big));  // frees the replaced layer
                          }));
  }
  // The per-layer transform code is taken as kind - 5, so this loop holds only while the
  // all-layers kinds and the single-layer codes keep that fixed distance. Only visible layers are
  // transformed and listed in `ids`, and the single record comes from recordLayersTransform.
  for (int kind = kUndoMirrorAll; kind <= kUndoRotate180All; ++kind) {
    s.push_back(withSetup({"visible layers in place", kind, [kind](DocFixture& f) {
                   std::vector<int64_t> ids;
                   for (int32_t i = 0; i < f.doc->layerCount(); ++i) {
                     CLayerData& l = *f.layer(i);
                     if (!l.visible) continue;
                     EXPECT_TRUE(applyInPlaceTransform(l, kind - 5, SRectXYWH{0, 0, l.imageWidth(), l.imageHeight()}));
                     ids.push_back(l.id);
                   }
                   return f.doc->undoMngr()->recordLayersTransform(kind, 1, ids);
                 }},
                 // A hidden layer must stay untouched by the undo as well.
                 [](DocFixture& f) { f.layer(1)->visible = false; }));
  }
  // Pushes no record itself, yet the test expects exactly one, so setPaperColor with `true` must
  // store the record.
  s.push_back({"paper colour", kUndoPaperColor,
               [](DocFixture& f) { return f.doc->setPaperColor(PaperColor::fromRgb(1, 2, 3), true); }});
  // The record is stored before the setter runs, so it captures layer 1's attribute before the
  // change. The last argument of storeAttrUndo is 0 here and 2 only in the offset-with-mask case.
  auto attr = [](const char* name, int kind, int32_t value, std::function<void(CLayerData&)> set) {
    return Scenario{name, kind, [=](DocFixture& f) {
                      if (!f.doc->storeAttrUndo(f.layer(1), value, kind, 0)) return false;
                      set(*f.layer(1));
                      return true;
                    }};
  };
  s.push_back(attr("opacity", kUndoOpacity, 100, [](CLayerData& l) { l.opacity = 100; }));
  s.push_back(attr("group opacity", kUndoGroupOpacity, 50, [](CLayerData& l) { l.opacity = 50; }));
  // The dissolve value packs the flag into bit 0 and the amount from bit 8: 1 | (77 << 8) = 19713.
  s.push_back(attr("dissolve", kUndoDissolve, 1 | (77 << 8), [](CLayerData& l) {
    l.dissolve = true;
    l.dissolveAmount = 77;
  }));
  s.push_back(attr("blend mode", kUndoBlendMode, 5, [](CLayerData& l) { l.blendMode = 5; }));
  s.push_back(attr("visible", kUndoVisible, 0, [](CLayerData& l) { l.visible = false; }));
  s.push_back(attr("protect alpha", kUndoProtectAlpha, 1, [](CLayerData& l) { l.protectAlpha = true; }));
  s.push_back(attr("offset", kUndoOffset, 0, [](CLayerData& l) { l.moveBy(3, -4); }));
  // The layer moves by (3, 2) and the current mask moves by (-3, -2). The undo must put both back.
  s.push_back({"offset with the mask", kUndoOffsetWithMask, [](DocFixture& f) {
                 if (!f.doc->storeAttrUndo(f.layer(1), 3, kUndoOffsetWithMask, 2)) return false;
                 f.layer(1)->moveBy(3, 2);
                 CMaskData* m = f.doc->masks()->currentMask();
                 m->offsetX -= 3;
                 m->offsetY -= 2;
                 return true;
               }});
  s.push_back({"layer name", kUndoLayerName, [](DocFixture& f) {
                 // A non-ASCII name is used, so the record has to keep a multi-byte string intact.
                 if (!f.doc->undoMngr()->recordLayerName(*f.layer(1), "新しい名前")) return false;
                 f.layer(1)->name = "新しい名前";
                 return true;
               }});
  // All three kinds share one record shape: the new layer's id, its index in value1 and the
  // previously current index in value2, which the undo restores.
  for (int kind : {kUndoNewLayer, kUndoDuplicateLayer, kUndoPasteAsLayer}) {
    s.push_back({"new layer", kind, [kind](DocFixture& f) {
                   const int32_t before = f.doc->currentLayerIndex();
                   const int32_t at = f.addLayer(2, 44);
                   auto r = record(kind);
                   r->layerId = f.layer(at)->id;
                   r->value1 = at;
                   r->value2 = before;
                   return push(f, std::move(r));
                 }});
  }
  s.push_back({"delete layer", kUndoDeleteLayer, [](DocFixture& f) {
                 auto r = record(kUndoDeleteLayer);
                 r->layerId = f.layer(1)->id;
                 r->value1 = 1;
                 // The removed layer passes into the record, which then owns it on both lists. The
                 // ownership test checks that it is freed exactly once.
                 r->kept.layer = f.doc->layers()->removeLayer(1);
                 return push(f, std::move(r));
               }});
  s.push_back({"layer order", kUndoLayerOrder, [](DocFixture& f) {
                 const int32_t to = f.doc->layers()->moveLayer(2, 0);
                 auto r = record(kUndoLayerOrder);
                 r->value1 = 0;
                 r->value2 = to;
                 // A negative index from moveLayer means the move failed. The short-circuit then
                 // fails the scenario without pushing a record.
                 return to >= 0 && push(f, std::move(r));
               }});
  s.push_back({"merge down", kUndoMergeDown, [](DocFixture& f) {
                 CLayerMngr& layers = *f.doc->layers();
                 std::unique_ptr<CLayerData> oldLower;
                 // The upper layer's id is read before the merge because index 1 names a different
                 // layer once the merge and removal are done.
                 const int64_t upperId = f.layer(1)->id;
                 // The merge hands back the lower layer as it was before, in `oldLower`. Without
                 // it there is nothing to undo to, so the scenario fails.
                 if (!layers.mergeLayers(0, 1, true, 0, &oldLower) || !oldLower) return false;
                 auto r = record(kUndoMergeDown);
                 r->value1 = 1;
                 r->value2 = 0;
                 r->layerId = f.layer(0)->id;
                 r->objectId = upperId;
                 // The merged-away upper layer goes to layer2 and the pre-merge lower layer to
                 // layer. The undo needs both to rebuild the two layers.
                 r->kept.layer2 = layers.removeLayer(1);
                 r->kept.layer = std::move(oldLower);
                 return push(f, std::move(r));
               }});
  // With layer 1 hidden by the setup, layers 0 and 2 are the visible ones. `indices`, `ids` and
  // kept.layers list them in the same order. replaceLayer keeps the count, so index 2 still names
  // the last layer when it is removed.
  s.push_back(withSetup({"merge visible", kUndoMergeVisible, [](DocFixture& f) {
                 CLayerMngr& layers = *f.doc->layers();
                 auto merged = copyOf(*f.layer(0));
                 EXPECT_TRUE(merged->image->fillRGBRect(SRectXYWH{0, 0, 10, 10}, 0x00123456));
                 auto r = record(kUndoMergeVisible);
                 r->layerId = merged->id;
                 r->indices = {0, 2};
                 r->ids = {f.layer(0)->id, f.layer(2)->id};
                 r->kept.layers.push_back(layers.replaceLayer(0, std::move(merged)));
                 r->kept.layers.push_back(layers.removeLayer(2));
                 return push(f, std::move(r));
               }},
               [](DocFixture& f) { f.layer(1)->visible = false; }));
  for (int kind : {kUndoMovedRebuilt, kUndoLayerReplaced, kUndoMovedWithMaskRebuilt}) {
    s.push_back({"layer replaced", kind, [kind](DocFixture& f) {
                   // The image is 16 pixels larger and moved by (-8, -8), so it grows evenly by 8
                   // on every side.
                   auto bigger = copyOf(*f.layer(1), 16);
                   bigger->moveBy(-8, -8);
                   auto r = record(kind);
                   r->value1 = 1;
                   r->objectId = bigger->id;
                   r->layerId = f.layer(1)->id;
                   r->kept.layer = f.doc->layers()->replaceLayer(1, std::move(bigger));
                   // For the with-mask kind, value2 names mask 1, and value3 and value4 hold the
                   // mask's shift as positive amounts while the mask itself moves by (-2, -5).
                   if (kind == kUndoMovedWithMaskRebuilt) {
                     CMaskData* m = f.doc->masks()->getMask(1);
                     m->offsetX -= 2;
                     m->offsetY -= 5;
                     r->value2 = 1;
                     r->value3 = 2;
                     r->value4 = 5;
                   }
                   return push(f, std::move(r));
                 }});
  }
  s.push_back({"new layer from the selection", kUndoLayerFromSelection, [](DocFixture& f) {
                 CLayerData& source = *f.layer(1);
                 auto r = record(kUndoLayerFromSelection);
                 r->layerId = source.id;
                 r->rect = {0, 0, source.imageWidth(), source.imageHeight()};
                 // Keeps the top byte of every pixel of layer 1, row by row, so the block holds
                 // width times height bytes from before the cut.
                 for (int32_t y = 0; y < source.imageHeight(); ++y)
                   for (int32_t x = 0; x < source.imageWidth(); ++x)
                     r->block.push_back(static_cast<uint8_t>(source.image->getPixel(x, y) >> 24));
                 const int32_t at = f.addLayer(2, 55);
                 r->objectId = f.layer(at)->id;
                 r->value1 = at;
                 // Clears alpha in the cut rectangle after the new layer is added. Undo must
                 // remove the new layer and also restore the cut pixels from the block.
                 EXPECT_TRUE(f.layer(1)->image->fillAlphaRect(SRectXYWH{4, 4, 12, 8}, 0));  // cut
                 return push(f, std::move(r));
               }});
  s.push_back({"link levels", kUndoLinkLevels, [](DocFixture& f) {
                 CLayerMngr& layers = *f.doc->layers();
                 auto r = record(kUndoLinkLevels);
                 // Stores the layer count with the before and after levels, one byte per layer, so
                 // both directions can rewrite every level.
                 r->value1 = layers.count();
                 r->bytes1 = levels(layers);
                 setLevels(layers, {0, 1, 2});
                 r->bytes2 = levels(layers);
                 return push(f, std::move(r));
               }});
  // The setup links layer 2 under layer 1. The shift runs before the removal, while index 2 still
  // names the linked layer, so it is not left at a level below a deleted base.
  s.push_back(withSetup({"delete a group's base", kUndoDeleteGroupBase, [](DocFixture& f) {
                 CLayerMngr& layers = *f.doc->layers();
                 auto r = record(kUndoDeleteGroupBase);
                 r->layerIndex = 1;
                 r->layerId = f.layer(1)->id;
                 r->value3 = 1;
                 layers.shiftLinkLevels(2, 1, true, -1);
                 r->kept.layer = layers.removeLayer(1);
                 return push(f, std::move(r));
               }},
               [](DocFixture& f) { setLevels(*f.doc->layers(), {0, 0, 1}); }));
  s.push_back(withSetup({"merge a link group", kUndoMergeGroup, [](DocFixture& f) {
                 CLayerMngr& layers = *f.doc->layers();
                 auto merged = copyOf(*f.layer(1));
                 EXPECT_TRUE(merged->image->fillRGBRect(SRectXYWH{1, 1, 5, 5}, 0x00ABCDEF));
                 auto r = record(kUndoMergeGroup);
                 r->layerIndex = 1;
                 r->value1 = 2;
                 r->objectId = merged->id;
                 r->ids = {f.layer(1)->id, f.layer(2)->id};
                 // Removing index 1 twice takes the base and then the layer that slid down into
                 // its place. kept.layers therefore follows the order of `ids`.
                 r->kept.layers.push_back(layers.removeLayer(1));
                 r->kept.layers.push_back(layers.removeLayer(1));
                 layers.insertExisting(1, std::move(merged));
                 return push(f, std::move(r));
               }},
               [](DocFixture& f) { setLevels(*f.doc->layers(), {0, 0, 1}); }));
  s.push_back(withSetup({"delete a link group", kUndoDeleteGroup, [](DocFixture& f) {
                 CLayerMngr& layers = *f.doc->layers();
                 auto r = record(kUndoDeleteGroup);
                 // value1 is the group's first index and value2 its size, matching the two ids and
                 // the two kept layers.
                 r->value1 = 1;
                 r->value2 = 2;
                 r->ids = {f.layer(1)->id, f.layer(2)->id};
                 r->kept.layers.push_back(layers.removeLayer(1));
                 r->kept.layers.push_back(layers.removeLayer(1));
                 return push(f, std::move(r));
               }},
               [](DocFixture& f) { setLevels(*f.doc->layers(), {0, 0, 1}); }));
  // The setup makes layers 0 and 1 one group and layer 2 a lone layer. A negative result from
  // moveGroup fails the scenario before the push.
  s.push_back(withSetup({"group order", kUndoGroupOrder, [](DocFixture& f) {
                 CLayerMngr& layers = *f.doc->layers();
                 auto r = record(kUndoGroupOrder);
                 r->bytes1 = {0, 1};
                 r->value1 = 0;
                 r->value2 = 3;
                 r->value3 = 2;
                 r->value4 = layers.moveGroup(3, 0, 2);
                 return r->value4 >= 0 && push(f, std::move(r));
               }},
               [](DocFixture& f) { setLevels(*f.doc->layers(), {0, 1, 0}); }));
  for (int kind : {kUndoGroupOffset, kUndoGroupOffsetWithMask}) {
    s.push_back(withSetup({"group offset", kind, [kind](DocFixture& f) {
                   CLayerMngr& layers = *f.doc->layers();
                   auto r = record(kind);
                   r->layerIndex = 1;
                   r->value1 = 2;
                   r->value2 = 2;
                   r->value3 = 1;
                   // Only the group's base is rebuilt with a larger image. The linked layer is
                   // just moved in place, so its slot in kept.layers is null while its id still
                   // sits in `ids`.
                   auto rebuilt = copyOf(*f.layer(1), 8);
                   rebuilt->moveBy(2, 1);
                   r->ids = {rebuilt->id, f.layer(2)->id};
                   r->kept.layers.push_back(layers.replaceLayer(1, std::move(rebuilt)));
                   r->kept.layers.push_back(nullptr);
                   f.layer(2)->moveBy(2, 1);
                   // For the with-mask kind, mask 0 moves by (-2, -1). The record names it both by
                   // index (value4) and by id.
                   if (kind == kUndoGroupOffsetWithMask) {
                     CMaskData* m = f.doc->masks()->getMask(0);
                     m->offsetX -= 2;
                     m->offsetY -= 1;
                     r->value4 = 0;
                     r->objectId = m->id;
                   }
                   return push(f, std::move(r));
                 }},
                 [](DocFixture& f) { setLevels(*f.doc->layers(), {0, 0, 1}); }));
  }
  for (int kind : {kUndoShowOnly, kUndoShowAll, kUndoToggleVisibility}) {
    s.push_back({"visibility", kind, [kind](DocFixture& f) {
                   CLayerMngr& layers = *f.doc->layers();
                   auto r = record(kind);
                   r->value1 = 0;
                   // bytes1 holds one visible flag per layer for the state before the edit, which
                   // the undo writes back for each of the three kinds.
                   r->bytes1 = {1, 1, 1};
                   if (kind == kUndoShowOnly) {
                     EXPECT_TRUE(layers.showOnly(1));
                   }
                   if (kind == kUndoShowAll) {
                     EXPECT_TRUE(layers.setAllVisible(false));
                   }
                   if (kind == kUndoToggleVisibility) {
                     EXPECT_TRUE(layers.toggleAllVisibility());
                   }
                   return push(f, std::move(r));
                 }});
  }
  s.push_back({"group visibility", kUndoGroupVisibility, [](DocFixture& f) {
                 auto r = record(kUndoGroupVisibility);
                 r->value1 = 1;
                 // The run starts at index 1 and covers two layers, with one saved flag for each.
                 r->bytes1 = {1, 1};
                 f.doc->layers()->setRunVisible(1, 2, false);
                 return push(f, std::move(r));
               }});
  for (int kind : {kUndoCanvasSize, kUndoCropImage}) {
    s.push_back({"canvas size", kind, [kind](DocFixture& f) {
                   // The canvas kind grows every layer by 10 and the crop kind shrinks them by 6.
                   // After the exchange, `list` holds the document's previous layers, which the
                   // record keeps.
                   auto list = grownList(f, kind == kUndoCanvasSize ? 10 : -6);
                   if (!f.doc->undoExchangeLayerList(list)) return false;
                   // Every mask shifts by (5, 4), and value1 and value2 record the shift for the
                   // undo to reverse.
                   for (int32_t i = 0; i < f.doc->masks()->count(); ++i) {
                     f.doc->masks()->getMask(i)->offsetX += 5;
                     f.doc->masks()->getMask(i)->offsetY += 4;
                   }
                   auto r = record(kind);
                   r->value1 = 5;
                   r->value2 = 4;
                   r->kept.layerList = std::move(list);
                   return push(f, std::move(r));
                 }});
  }
  s.push_back({"scale", kUndoScaleImage, [](DocFixture& f) {
                 auto list = grownList(f, 20);
                 auto masks = std::make_unique<CMaskMngr>(16);
                 masks->setDocumentSize(60, 50);
                 // Both lists are exchanged. If the layer exchange succeeds but the mask exchange
                 // fails, the scenario fails with only the layers swapped.
                 if (!f.doc->undoExchangeLayerList(list) || !f.doc->undoExchangeMaskList(masks)) return false;
                 auto r = record(kUndoScaleImage);
                 r->kept.layerList = std::move(list);
                 r->kept.maskList = std::move(masks);
                 return push(f, std::move(r));
               }});
  auto maskScenario = [](const char* name, int kind, std::function<bool(DocFixture&, CUndoData&)> edit) {
    // New, from-layer and delete records carry the current mask before and
    // after the edit.
    const bool current = kind == kUndoNewMask || kind == kUndoMaskFromLayer || kind == kUndoDeleteMask;
    // For the three kinds flagged in `current`, value3 and value4 are taken around the edit. Other
    // kinds set their own fields inside `edit`.
    return Scenario{name, kind, [=](DocFixture& f) {
                      auto r = record(kind);
                      if (current) r->value3 = f.doc->masks()->current();
                      if (!edit(f, *r)) return false;
                      if (current) r->value4 = f.doc->masks()->current();
                      return push(f, std::move(r));
                    }};
  };
  s.push_back(maskScenario("new mask", kUndoNewMask, [](DocFixture& f, CUndoData& r) {
    CMaskMngr& m = *f.doc->masks();
    const int32_t at = m.addMask(1);
    m.setCurrent(at);
    r.value1 = at;
    r.objectId = m.getMask(at)->id;
    return at >= 0;
  }));
  s.push_back(maskScenario("mask from a layer", kUndoMaskFromLayer, [](DocFixture& f, CUndoData& r) {
    CMaskMngr& m = *f.doc->masks();
    auto mask = std::make_unique<CMaskData>(0);
    if (!mask->fromLayerAlpha(*f.layer(1))) return false;
    r.objectId = mask->id;
    // The mask is appended at the end, and the manager is renumbered before its index is made
    // current. value1 keeps the index insertMask answered.
    r.value1 = m.insertMask(m.count(), std::move(mask));
    m.renumber();
    m.setCurrent(r.value1);
    return r.value1 >= 0;
  }));
  s.push_back(maskScenario("delete mask", kUndoDeleteMask, [](DocFixture& f, CUndoData& r) {
    r.value1 = 0;
    r.objectId = f.doc->masks()->getMask(0)->id;
    // removeMask passes the removed mask into the record's kept.mask, which then owns it.
    return f.doc->masks()->removeMask(0, r.kept.mask);
  }));
  for (int kind : {kUndoMaskReplaced, kUndoMergeMask}) {
    s.push_back(maskScenario("mask replaced", kind, [](DocFixture& f, CUndoData& r) {
      // The new 30 by 30 mask first sits in kept.mask. swapMaskAt exchanges it with mask 0, so
      // afterwards the record holds the old mask and objectId still names the new one.
      auto other = CMaskData::createSized(0, 30, 30);
      EXPECT_TRUE(other->image->fillRect(SRectXYWH{0, 0, 9, 9}, 200));
      r.value1 = 0;
      r.objectId = other->id;
      r.kept.mask = std::move(other);
      return f.doc->masks()->swapMaskAt(0, r.kept.mask);
    }));
  }
  s.push_back(maskScenario("activate mask", kUndoActivateMask, [](DocFixture& f, CUndoData& r) {
    r.value3 = f.doc->masks()->current();
    // Mask 0 is current from the base document, so value3 is 0 here and value1 must come back as
    // 1.
    r.value1 = f.doc->masks()->setCurrent(1);
    return r.value1 == 1;
  }));
  s.push_back(maskScenario("mask order", kUndoMaskOrder, [](DocFixture& f, CUndoData& r) {
    r.value1 = 0;
    r.value2 = 1;
    f.doc->masks()->setCurrent(1);
    // Mask 1 is made current before the move, so the undo also has to keep the current mask right.
    // The scenario fails unless moveMask answers 1.
    return f.doc->masks()->moveMask(1, 0) == 1;
  }));
  s.push_back(maskScenario("invert in place", kUndoInvertMaskInPlace, [](DocFixture& f, CUndoData& r) {
    r.value1 = 0;
    r.objectId = f.doc->masks()->getMask(0)->id;
    return f.doc->masks()->invertInPlace(0);
  }));
  s.push_back(maskScenario("mask offset", kUndoMaskOffset, [](DocFixture& f, CUndoData& r) {
    CMaskData* m = f.doc->masks()->getMask(0);
    r.value1 = 0;
    r.objectId = m->id;
    // The record holds (3, -2) while the mask moves by (-3, +2): the stored amounts have the
    // opposite signs of the move.
    r.value3 = 3;
    r.value4 = -2;
    m->offsetX -= 3;
    m->offsetY += 2;
    return true;
  }));
  s.push_back({"selection flags", kUndoSelectionFlags, [](DocFixture& f) {
                 auto r = record(kUndoSelectionFlags);
                 // Both flags are packed into one value, selection enabled in bit 16 and ants
                 // shown in bit 0. With both on, value2 is 65537.
                 r->value1 = (f.doc->selectionEnabled() ? 1 << 16 : 0) | (f.doc->antsShown() ? 1 : 0);
                 f.doc->undoSetSelectionFlags(true, true);
                 r->value2 = (1 << 16) | 1;
                 return push(f, std::move(r));
               }});
  s.push_back(maskScenario("mask name", kUndoMaskName, [](DocFixture& f, CUndoData& r) {
    CMaskData* m = f.doc->masks()->getMask(0);
    r.value1 = 0;
    r.objectId = m->id;
    // name1 keeps the old name and name2 the new one, so undo and redo each have the name they
    // write.
    r.name1 = m->name;
    r.name2 = "選択範囲";
    m->name = r.name2;
    return true;
  }));
  return s;
}

class UndoKindRoundTrip : public ::testing::TestWithParam<size_t> {};

TEST_P(UndoKindRoundTrip, UndoRedoUndoGiveBackBothStates) {
  // scenarios() builds a fresh list on each call. The copy taken here is independent of every
  // other test.
  const Scenario sc = scenarios()[GetParam()];
  SCOPED_TRACE(std::string(sc.name) + ", kind " + std::to_string(sc.kind));
  DocFixture f;
  baseDocument(f);
  if (sc.setup) sc.setup(f);
  const std::string before = snapshot(*f.doc);
  ASSERT_TRUE(sc.forward(f));
  const std::string after = snapshot(*f.doc);
  // If the edit left the snapshot unchanged, the equality checks below could not tell an undo from
  // doing nothing.
  ASSERT_NE(before, after);
  ASSERT_EQ(f.doc->undoMngr()->undoCount(), 1);
  const CUndoData* rec = f.doc->undoMngr()->peekUndo();
  ASSERT_EQ(rec->kind, sc.kind);

  // `index` and `rect` are in/out arguments that each undo and redo may update. They are reused
  // across the three calls.
  int32_t index = f.doc->currentLayerIndex();
  TRect rect{};
  ASSERT_TRUE(f.doc->undo(*f.flow, index, rect));
  EXPECT_EQ(snapshot(*f.doc), before);
  ASSERT_EQ(f.doc->undoMngr()->redoCount(), 1);
  ASSERT_TRUE(f.doc->redo(*f.flow, index, rect));
  EXPECT_EQ(snapshot(*f.doc), after);
  ASSERT_TRUE(f.doc->undo(*f.flow, index, rect));
  EXPECT_EQ(snapshot(*f.doc), before);
  // A warning would mean an apply complained even though the state came out right.
  EXPECT_TRUE(f.messages.warnings().empty());
}

// Fills the layer list to its limit with small hidden layers above the
// others; answers their ids.
std::vector<int64_t> fillLayerList(CLayerMngr& layers) {
  std::vector<int64_t> ids;
  // Adds 1 by 1 hidden layers above the others until the list refuses more or an insert fails. The
  // fillers are hidden and tiny, and they are removed again before any snapshot is compared.
  while (layers.canAddLayer()) {
    auto l = std::make_unique<CLayerData>(layers.count());
    EXPECT_TRUE(l->createImage(1, 1, lbmNormal));
    l->visible = false;
    ids.push_back(l->id);
    if (layers.insertAt(layers.count(), std::move(l)) < 0) break;
  }
  layers.renumber();
  return ids;
}

void removeFillers(CLayerMngr& layers, const std::vector<int64_t>& ids) {
  const std::set<int64_t> fillers(ids.begin(), ids.end());
  // Runs from the top down, so extracting a filler does not shift the indices still to be visited.
  for (int32_t i = layers.lastIndex(); i >= 0; --i)
    if (fillers.count(layers.getLayer(i)->id)) (void)layers.extractLayer(i);  // frees the extracted layer
  layers.renumber();
}

class UndoKindFailure : public ::testing::TestWithParam<size_t> {};

// The scenarios whose kinds put a layer into the list on one side.
std::vector<size_t> insertingScenarios() {
  std::vector<size_t> picked;
  const std::vector<Scenario> all = scenarios();
  // Picks by kind, so every scenario of a listed kind is tested, including each of the three
  // new-layer kinds.
  for (size_t i = 0; i < all.size(); ++i)
    switch (all[i].kind) {
      case kUndoNewLayer: case kUndoDuplicateLayer: case kUndoPasteAsLayer: case kUndoDeleteLayer:
      case kUndoMergeDown: case kUndoMergeVisible: case kUndoLayerFromSelection: case kUndoDeleteGroupBase:
      case kUndoMergeGroup: case kUndoDeleteGroup:
        picked.push_back(i);
        break;
      default:
        break;
    }
  return picked;
}

// With the layer list full, an apply that would insert a layer cannot finish:
// it must fail before it changes anything, on either side.
TEST_P(UndoKindFailure, AFailedApplyLeavesTheDocumentAsItWas) {
  const Scenario sc = scenarios()[GetParam()];
  SCOPED_TRACE(std::string(sc.name) + ", kind " + std::to_string(sc.kind));
  for (const bool redoSide : {false, true}) {
    SCOPED_TRACE(redoSide ? "redo" : "undo");
    DocFixture f;
    baseDocument(f);
    if (sc.setup) sc.setup(f);
    const std::string unedited = snapshot(*f.doc);
    ASSERT_TRUE(sc.forward(f));
    int32_t index = f.doc->currentLayerIndex();
    TRect rect{};
    const std::string edited = snapshot(*f.doc);
    // On the redo side the edit is undone first, so the apply under test is the redo.
    if (redoSide) {
      ASSERT_TRUE(f.doc->undo(*f.flow, index, rect));
    }
    // Taken before the fillers are added. They are removed again before comparing, so an apply
    // that changed nothing gives exactly this snapshot.
    const std::string before = snapshot(*f.doc);
    CLayerMngr& layers = *f.doc->layers();
    const std::vector<int64_t> fillers = fillLayerList(layers);
    const bool ok = redoSide ? f.doc->redo(*f.flow, index, rect) : f.doc->undo(*f.flow, index, rect);
    removeFillers(layers, fillers);
    if (ok) {
      // This side inserts nothing, or made room: it must then have done its
      // whole work.
      EXPECT_EQ(snapshot(*f.doc), redoSide ? edited : unedited);
    } else {
      EXPECT_EQ(snapshot(*f.doc), before);
    }
  }
}

// How a scenario's record leaves the manager.
enum class Ending { DocumentDestroyedOnUndoSide, DocumentDestroyedOnRedoSide, ClearedAfterRedo, Trimmed, LimitZero };

class UndoOwnership : public ::testing::TestWithParam<std::tuple<size_t, Ending>> {};

TEST_P(UndoOwnership, EveryEndingFreesEachObjectOnce) {
  // Each scenario runs once per ending, so every kind's record is freed from the undo list, the
  // redo list, a clear, a trim and a zero limit.
  const auto [which, ending] = GetParam();
  const Scenario sc = scenarios()[which];
  SCOPED_TRACE(std::string(sc.name) + ", kind " + std::to_string(sc.kind));
  DocFixture f;
  baseDocument(f);
  if (sc.setup) sc.setup(f);
  ASSERT_TRUE(sc.forward(f));
  int32_t index = f.doc->currentLayerIndex();
  TRect rect{};
  switch (ending) {
    case Ending::DocumentDestroyedOnUndoSide:
      break;
    case Ending::DocumentDestroyedOnRedoSide:
      ASSERT_TRUE(f.doc->undo(*f.flow, index, rect));
      break;
    case Ending::ClearedAfterRedo:
      ASSERT_TRUE(f.doc->undo(*f.flow, index, rect));
      ASSERT_TRUE(f.doc->redo(*f.flow, index, rect));
      f.doc->clearUndo();
      EXPECT_EQ(f.doc->undoMngr()->undoCount(), 0);
      break;
    case Ending::Trimmed: {
      // Enough new records push the scenario's record out of the list.
      CLayerData* any = f.doc->layers()->currentLayer();
      ASSERT_NE(any, nullptr);
      // 41 stroke records over the current layer. The expected count of 8 shows the list keeps
      // only the newest, so the scenario's own record, the oldest, is dropped.
      for (int i = 0; i < 41; ++i) EXPECT_TRUE(f.doc->storeRectUndo(any->index, SRectXYWH{0, 0, 4, 4}, kUndoStroke));
      EXPECT_EQ(f.doc->undoMngr()->undoCount(), 8);
      break;
    }
    case Ending::LimitZero:
      ASSERT_TRUE(f.doc->undo(*f.flow, index, rect));
      // Lowering both limits to zero must drop the record just moved to the redo list, together
      // with whatever it owns.
      f.doc->undoMngr()->setLimits(UndoLimit{0}, RedoLimit{0});
      EXPECT_EQ(f.doc->undoMngr()->redoCount(), 0);
      break;
  }
  // The flow is released before the document it works on.
  f.flow.reset();
  f.doc.reset();  // the sanitizer build reports any leak or second free here
}

std::string endingName(const ::testing::TestParamInfo<std::tuple<size_t, Ending>>& info) {
  // The entries follow the declaration order of Ending, since the cast indexes by the enum's
  // value.
  static const char* const kEndings[] = {"DestroyedOnUndoSide", "DestroyedOnRedoSide", "ClearedAfterRedo",
                                         "Trimmed", "LimitZero"};
  const size_t which = std::get<0>(info.param);
  // The scenario index is added to the kind so names stay unique even if two scenarios share a
  // kind.
  return "kind" + std::to_string(scenarios()[which].kind) + "_" + std::to_string(which) + "_" +
         kEndings[static_cast<int>(std::get<1>(info.param))];
}

std::string scenarioName(const ::testing::TestParamInfo<size_t>& info) {
  return "kind" + std::to_string(scenarios()[info.param].kind) + "_" + std::to_string(info.param);
}

// The ranges call scenarios() when the suites are registered, and each test later calls it again.
// The list must come out the same each time.
INSTANTIATE_TEST_SUITE_P(All, UndoKindRoundTrip, ::testing::Range<size_t>(0, scenarios().size()), scenarioName);
INSTANTIATE_TEST_SUITE_P(All, UndoKindFailure, ::testing::ValuesIn(insertingScenarios()), scenarioName);
INSTANTIATE_TEST_SUITE_P(All, UndoOwnership,
                         ::testing::Combine(::testing::Range<size_t>(0, scenarios().size()),
                                            ::testing::Values(Ending::DocumentDestroyedOnUndoSide,
                                                              Ending::DocumentDestroyedOnRedoSide,
                                                              Ending::ClearedAfterRedo, Ending::Trimmed,
                                                              Ending::LimitZero)),
                         endingName);

// A check that fails leaves the document as it was and frees the record.
TEST(UndoApply, AFailedCheckDropsTheRecordAndChangesNothing) {
  DocFixture f;
  baseDocument(f);
  auto r = record(kUndoMaskName);
  r->value1 = 0;
  // An id 1000 above mask 0's names no mask, so the record's check fails when it is applied.
  r->objectId = f.doc->masks()->getMask(0)->id + 1000;  // no such mask
  r->name1 = "x";
  ASSERT_TRUE(f.doc->pushUndo(r));
  const std::string before = snapshot(*f.doc);
  int32_t index = 1;
  TRect rect{};
  // The failed undo must change nothing and drop the record, leaving both lists empty.
  EXPECT_FALSE(f.doc->undo(*f.flow, index, rect));
  EXPECT_EQ(snapshot(*f.doc), before);
  EXPECT_EQ(f.doc->undoMngr()->undoCount(), 0);
  EXPECT_EQ(f.doc->undoMngr()->redoCount(), 0);
}

TEST(UndoApply, ARegionOfADeletedLayerFailsQuietly) {
  DocFixture f;
  baseDocument(f);
  ASSERT_TRUE(f.doc->storeRectUndo(2, SRectXYWH{0, 0, 8, 8}, kUndoStroke));
  // Deletes layer 2 without recording, so the stroke record is left pointing at a layer that no
  // longer exists.
  ASSERT_TRUE(CLayerOps(*f.doc).deleteLayerRaw(2));
  int32_t index = 1;
  TRect rect{};
  // The undo answers false, and the record is dropped instead of staying on the undo list.
  EXPECT_FALSE(f.doc->undo(*f.flow, index, rect));
  EXPECT_EQ(f.doc->undoMngr()->undoCount(), 0);
}

TEST(UndoApply, TheWholeImageQuarterTurnTurnsBackAndAgain) {
  DocFixture f;
  baseDocument(f);
  // The record is pushed without an edit. value1 = 1 marks the turn it undoes as clockwise, so the
  // undo turns the other way and swaps width and height.
  auto r = record(kUndoRotateImage90);
  r->value1 = 1;  // the edit turned clockwise
  ASSERT_TRUE(f.doc->pushUndo(r));
  const std::string before = snapshot(*f.doc);
  const int32_t w = f.doc->width(), h = f.doc->height();
  int32_t index = 1;
  TRect rect{};
  ASSERT_TRUE(f.doc->undo(*f.flow, index, rect));
  EXPECT_EQ(f.doc->width(), h);
  EXPECT_EQ(f.doc->height(), w);
  ASSERT_TRUE(f.doc->redo(*f.flow, index, rect));
  EXPECT_EQ(snapshot(*f.doc), before);
}

}  // namespace
}  // namespace pg::test
