// Changes of the layer list and of the layers' attributes: new, delete,
// duplicate, move, rename, visibility, opacity, blend mode and protect
// alpha, each through the edit protocol.
#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "core/block_image.h"
#include "core/blend_modes.h"
#include "core/limits.h"
#include "core/plane_ops.h"
#include "core/stop_check.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/layer_attr_record.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "document/layer_run_compose.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_compose.h"
#include "document/paper_edit.h"
#include "document/paper_ops.h"
#include "document/tool_window_link.h"
#include "document/undo_mngr_ex.h"
#include "platform/string_table.h"
#include "record/packet_table.h"

namespace pg {

namespace {
// The first event stream version whose writer shows all layers while one is hidden.
constexpr uint8_t kShowAllEveryLayerVersion = 37;
}  // namespace

bool CLayerOps::selectLayer(TFlowImage* flow, int32_t index) {
  if (!doc_.isValidLayer(index)) return false;
  doc_.layers()->setCurrent(index);
  // The layer's tiles reach the flow as they are asked for: selecting a
  // layer of the largest size (a pasted picture's) copies none of it yet.
  if (flow != nullptr) doc_.refreshFlowImageByTile(*flow, index);
  return true;
}

bool CLayerOps::setCurrentLayer(TFlowImage* flow, int32_t index) {
  if (!selectLayer(flow, index)) return false;
  doc_.services().toolWindowLink().updateLayerPanel();
  doc_.services().toolWindowLink().updateMaskPanel();
  return true;
}

namespace {

// Layer command subcodes.
enum : uint8_t {
  kLayerDelete = 1,
  kLayerDuplicate = 3,
  kLayerMove = 4,
  kLayerMergeDown = 5,
  kLayerCrop = 8,
  kLayerMergeLinked = 10,
};
// Layer-list operations on link groups.
enum : uint8_t { kListDeleteGroup = 8, kListMoveGroup = 11, kListGroupVisible = 16 };

uint16_t u16(int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); }

// A layer-list record (class 5) of the layer at `index`.
std::unique_ptr<CUndoData> structRecord(int kind, const CLayerData& layer, int32_t index) {
  auto rec = CUndoData::make(kind, static_cast<int64_t>(layer.id));
  if (rec) {
    rec->hasPixels = true;
    rec->layerIndex = index;
    rec->value1 = index;
  }
  return rec;
}

// One attribute of a layer: its undo kind, its event subcode, how it is
// read and how a new value is put (the undo reads the old value itself).
struct SLayerAttr {
  int kind;
  uint8_t subcode;
  int32_t (*get)(const CLayerData&);
  void (*set)(CLayerData&, int32_t);
  int32_t lo, hi;
};

constexpr SLayerAttr kLayerAttrs[] = {
    {kUndoOpacity, kLayerAttrOpacity, [](const CLayerData& l) { return int32_t{l.opacity}; },
     [](CLayerData& l, int32_t v) { l.opacity = static_cast<uint8_t>(v); }, 0, 255},
    {kUndoBlendMode, kLayerAttrBlendMode, [](const CLayerData& l) { return int32_t{l.blendMode}; },
     [](CLayerData& l, int32_t v) { l.blendMode = static_cast<uint8_t>(v); }, 0, 21},
    {kUndoVisible, kLayerAttrVisible, [](const CLayerData& l) { return int32_t{l.visible ? 1 : 0}; },
     [](CLayerData& l, int32_t v) { l.visible = v != 0; }, 0, 1},
    {kUndoProtectAlpha, kLayerAttrProtectAlpha, [](const CLayerData& l) { return int32_t{l.protectAlpha ? 1 : 0}; },
     [](CLayerData& l, int32_t v) { l.protectAlpha = v != 0; }, 0, 1},
    {kUndoDissolve, kLayerAttrEffect, [](const CLayerData& l) { return int32_t{(l.dissolve ? 1 : 0) | l.dissolveAmount << 8}; },
     [](CLayerData& l, int32_t v) {
       l.dissolve = (v & 0xFF) != 0;
       l.dissolveAmount = static_cast<uint8_t>(v >> 8);
     },
     0, 0xFFFF},
};

const SLayerAttr* layerAttr(int kind) {
  for (const SLayerAttr& a : kLayerAttrs)
    if (a.kind == kind) return &a;
  return nullptr;
}

}  // namespace

// ---- attributes --------------------------------------------------------------------

bool CLayerOps::setLayerAttribute(int32_t index, int kind, int32_t value, bool record) {
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(index);
  const SLayerAttr* a = layerAttr(kind);
  if (!edit.gate(layer != nullptr && a != nullptr && value >= a->lo && value <= a->hi)) return false;
  // A value that does not change records nothing.
  if (a->get(*layer) == value) return true;
  int undoKind = kind;
  int32_t groupLength = 0;
  if (kind == kUndoOpacity) {
    groupLength = doc_.layers()->linkGroupLength(index);
    if (groupLength > 0) undoKind = kUndoGroupOpacity;
  }
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          if (kind == kUndoDissolve)
            return e.recordLayerEffect(index, (value & 0xFF) != 0, layer->randomState.Seed, static_cast<uint8_t>(value >> 8));
          return e.recordLayerAttribute(index, static_cast<uint32_t>(value), a->subcode);
        });
      }))
    return false;
  edit.undoBefore([&](TPaper& d) { return d.storeAttrUndo(layer, value, undoKind, groupLength); });
  a->set(*layer, value);
  edit.changed();
  doc_.markModified(true);
  if (kind == kUndoProtectAlpha) {
    doc_.services().toolWindowLink().updateLayerPanel();
  } else {
    CDocCompose(doc_).redraw(true);
    CDocCompose(doc_).updateThumbnails(true, index);
  }
  return true;
}

bool CLayerOps::setLayerOpacity(int32_t index, int32_t opacity, bool record) {
  return setLayerAttribute(index, kUndoOpacity, opacity, record);
}
bool CLayerOps::setLayerBlendMode(int32_t index, int32_t mode, bool record) {
  return setLayerAttribute(index, kUndoBlendMode, mode, record);
}
bool CLayerOps::setLayerVisible(int32_t index, bool visible, bool record) {
  const CLayerData* layer = doc_.getLayer(index);
  if (layer == nullptr || layer->visible == visible) return false;
  return setLayerAttribute(index, kUndoVisible, visible ? 1 : 0, record);
}
bool CLayerOps::setLayerEffect(int32_t index, bool dissolve, uint8_t amount, bool record) {
  return setLayerAttribute(index, kUndoDissolve, (dissolve ? 1 : 0) | amount << 8, record);
}
bool CLayerOps::setProtectAlpha(int32_t index, int32_t value, bool record) {
  if (index < 0) index = doc_.currentLayerIndex();
  const CLayerData* layer = doc_.getLayer(index);
  if (layer == nullptr) return false;
  const bool next = value < 0 ? !layer->protectAlpha : value >= 1;
  return setLayerAttribute(index, kUndoProtectAlpha, next ? 1 : 0, record);
}

bool CLayerOps::setLayerName(int32_t index, const std::string& newName, bool record) {
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(index);
  if (!edit.gate(layer != nullptr)) return false;
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) { return e.recordLayerName(index, newName); });
      }))
    return false;
  if (record && doc_.undoAvailable() && !doc_.undoMngr()->recordLayerName(*layer, newName)) doc_.clearUndo();
  layer->name = newName;
  edit.changed();
  doc_.markModified(true);
  (void)selectLayer(nullptr, index);  // a valid index: this only selects it
  doc_.services().toolWindowLink().refreshLayerList();
  return true;
}

// ---- structure -------------------------------------------------------------------------

bool CLayerOps::newLayerEx(TFlowImage* flow, int32_t index, bool visible, int32_t opacity, int32_t mode, int32_t h,
                        int32_t w, bool record) {
  const int32_t iw = std::clamp(w, 1, kMaxImageWidth), ih = std::clamp(h, 1, kMaxImageHeight);
  return addNewLayer(flow, index, visible, opacity, mode, SSize{iw, ih}, record, nullptr, [&](IDocEventRecorder& e) {
    return e.recordLayerNewEx(index, SNewLayer{.width = static_cast<uint32_t>(iw),
                                               .height = static_cast<uint32_t>(ih),
                                               .opacity = static_cast<uint8_t>(opacity),
                                               .blendMode = static_cast<uint8_t>(mode),
                                               .visible = visible});
  });
}

bool CLayerOps::newLayer(TFlowImage* flow, int32_t index, bool visible, const std::string& name, uint32_t argb,
                      int32_t opacity, int32_t mode, int32_t h, int32_t w, bool record) {
  const int32_t iw = std::clamp(w, 1, kMaxImageWidth), ih = std::clamp(h, 1, kMaxImageHeight);
  return addNewLayer(
      flow, index, visible, opacity, mode, SSize{iw, ih}, record,
      [&](CLayerData& made) {
        // Named, its colour channels the colour and its alpha the top byte.
        made.name = name;
        made.image->fill(argb);
        made.image->compact();
        (void)made.updateThumbnail();  // a thumbnail that fails stays stale
      },
      [&](IDocEventRecorder& e) {
        return e.recordLayerNew(index,
                                SNewLayer{.width = static_cast<uint32_t>(iw),
                                          .height = static_cast<uint32_t>(ih),
                                          .opacity = static_cast<uint8_t>(opacity),
                                          .blendMode = static_cast<uint8_t>(mode),
                                          .visible = visible,
                                          .colour = argb},
                                name);
      });
}

bool CLayerOps::addNewLayer(TFlowImage* flow, int32_t index, bool visible, int32_t opacity, int32_t mode, SSize size,
                         bool record, const std::function<void(CLayerData&)>& finish,
                         const std::function<bool(IDocEventRecorder&)>& write) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(doc_.layers() && doc_.layers()->canAddLayer() && mode >= 0 && mode <= 21 && opacity >= 0 && opacity <= 255 &&
                 index >= 0 && index <= doc_.layers()->count()))
    return false;
  if (!edit.event([&](IDocRecorder& r) { return writeDocEvent(r, write); })) return false;
  const int32_t before = doc_.layers()->current();
  const int32_t at = insertLayer(index, size.W, size.H, visible, static_cast<uint8_t>(opacity), mode);
  if (at < 0) {
    if (record) doc_.showWarning(resString(kStrNotCompletedMemory));
    return false;
  }
  (void)doc_.layers()->setDefaultName(at, 1);  // the index was just inserted
  // Inserted inside a link group, the layer joins it.
  const CLayerData* below = doc_.layers()->getLayer(at - 1);
  const CLayerData* above = doc_.layers()->getLayer(at + 1);
  CLayerData* made = doc_.layers()->getLayer(at);
  if (below != nullptr && above != nullptr && below->linkLevel < above->linkLevel) made->setLinkLevel(above->linkLevel);
  // Whole-layer fills of one value keep every tile uniform: they cannot fail.
  (void)made->image->fillModeNeutralAll(static_cast<uint32_t>(mode));
  (void)made->image->fillAlphaAll(doc_.isStandardMode() ? 0 : 255);
  made->fillThumbnail(doc_.isStandardMode());  // fitted by insertLayer
  if (finish) finish(*made);
  return layerInserted(edit, kUndoNewLayer, flow, at, before);
}

bool CLayerOps::layerListChanged(TFlowImage* flow, int32_t current) {
  doc_.markModified(true);
  (void)setCurrentLayer(flow, current);  // a valid index: this only selects it
  CDocCompose(doc_).redraw(true);
  doc_.services().toolWindowLink().refreshLayerList();
  return true;
}

bool CLayerOps::layerInserted(CDocEdit& edit, int kind, TFlowImage* flow, int32_t at, int32_t currentBefore) {
  edit.changed();
  auto rec = structRecord(kind, *doc_.layers()->getLayer(at), at);
  if (rec) {
    rec->value2 = currentBefore;
    edit.undoAfter(rec);
  } else if (edit.recording()) {
    doc_.clearUndo();  // no memory for the record: an undo would meet the wrong one
  }
  return layerListChanged(flow, at);
}

bool CLayerOps::layersMoved(CDocEdit& edit, bool record, TFlowImage* flow, int kind, int32_t from, int32_t at,
                            const std::function<void(CUndoData&)>& fill) {
  if (at < 0) {
    if (record) doc_.showWarning(resString(kStrNotCompletedMemory));
    return false;
  }
  edit.changed();
  auto rec = structRecord(kind, *doc_.layers()->getLayer(at), at);
  if (rec) {
    rec->value1 = from;
    fill(*rec);
    edit.undoAfter(rec);
  } else if (record) {
    doc_.clearUndo();  // no memory for the record: an undo would meet the wrong one
  }
  return layerListChanged(flow, at);
}

bool CLayerOps::newLayerCmd(TFlowImage* flow, int32_t mode, bool record) {
  return newLayerEx(flow, doc_.currentLayerIndex() + 1, true, 255, mode, doc_.height(), doc_.width(), record);
}

bool CLayerOps::deleteLayer(TFlowImage* flow, int32_t index, bool record) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(doc_.layers() && doc_.layers()->count() > 1 && doc_.isValidLayer(index))) return false;
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) { return e.recordLayerCommand(index, u16(index), kLayerDelete); });
      }))
    return false;
  std::unique_ptr<CLayerData> removed = doc_.layers()->removeLayer(index);
  edit.changed();
  auto rec = structRecord(kUndoDeleteLayer, *removed, index);
  if (rec) {
    rec->kept.layer = std::move(removed);
    edit.undoAfter(rec);
  }
  return layerListChanged(flow, doc_.layers()->current());
}

bool CLayerOps::duplicateLayer(TFlowImage* flow, int32_t index, bool record) {
  CDocEdit edit(doc_, record);
  const CLayerData* src = doc_.getLayer(index);
  if (!edit.gate(src != nullptr && src->image && doc_.layers()->canAddLayer())) return false;
  auto copy = std::make_unique<CLayerData>(index + 1, src->hasOwnUndo());
  if (!copy->createImageLike(*src) || !copy->assignFrom(*src)) {
    if (record) doc_.showWarning(resString(kStrNotCompletedMemory));
    return false;
  }
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return e.recordLayerCommand(index, u16(index), kLayerDuplicate);
        });
      }))
    return false;
  const int32_t before = doc_.layers()->current();
  const int32_t at = doc_.layers()->insertExisting(index + 1, std::move(copy));
  if (at < 0) return false;
  CLayerData* made = doc_.layers()->getLayer(at);
  (void)made->fitThumbnail(doc_.layers()->thumbEdge());  // a thumbnail that fails stays stale
  (void)made->updateThumbnail();  // a thumbnail that fails stays stale
  return layerInserted(edit, kUndoDuplicateLayer, flow, at, before);
}

bool CLayerOps::moveLayer(TFlowImage* flow, int32_t from, int32_t to, bool record) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(doc_.isValidLayer(from) && doc_.isValidLayer(to) && from != to)) return false;
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) { return e.recordLayerCommand(from, u16(to), kLayerMove); });
      }))
    return false;
  const int32_t at = doc_.layers()->moveLayer(to, from);
  return layersMoved(edit, record, flow, kUndoLayerOrder, from, at, [at](CUndoData& rec) { rec.value2 = at; });
}

bool CLayerOps::canMergeDown(int32_t index) const {
  return doc_.layers() && index > 0 && doc_.isValidLayer(index) && doc_.layers()->canMergeDown(index);
}

bool CLayerOps::mergeDown(TFlowImage* flow, int32_t index, bool record) {
  return mergeDownWith(flow, index, 0, record, [&](IDocEventRecorder& e) {
    return e.recordLayerCommand(index, u16(index - 1), kLayerMergeDown);
  });
}

bool CLayerOps::mergeLinked(TFlowImage* flow, int32_t index, int32_t option, bool record) {
  if (option < 0 || option > 3) return false;
  return mergeDownWith(flow, index, static_cast<uint32_t>(option), record, [&](IDocEventRecorder& e) {
    return e.recordLayerCommandEx(index, u16(index - 1), kLayerMergeLinked,
                                   {.option = static_cast<uint32_t>(option)});
  });
}

bool CLayerOps::mergeDownWith(TFlowImage* flow, int32_t index, uint32_t kind, bool record,
                           const std::function<bool(IDocEventRecorder&)>& write) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(canMergeDown(index))) return false;
  if (!edit.event([&](IDocRecorder& r) { return writeDocEvent(r, write); })) return false;
  std::unique_ptr<CLayerData> oldLower;
  if (!doc_.layers()->mergeLayers(index - 1, index, true, kind, &oldLower)) return false;
  const int64_t upperId = doc_.layers()->getLayer(index)->id;
  std::unique_ptr<CLayerData> upper = doc_.layers()->removeLayer(index);
  doc_.layers()->setCurrent(index - 1);
  edit.changed();
  auto rec = structRecord(kUndoMergeDown, *doc_.layers()->getLayer(index - 1), index - 1);
  if (rec) {
    rec->value1 = index;
    rec->value2 = index - 1;
    rec->objectId = upperId;
    rec->kept.layer = std::move(oldLower);
    rec->kept.layer2 = std::move(upper);
    edit.undoAfter(rec);
  }
  doc_.markModified(true);
  (void)setCurrentLayer(flow, index - 1);  // a valid index: this only selects it
  CDocCompose(doc_).redraw(true);
  CDocCompose(doc_).updateAllThumbnails();
  doc_.services().toolWindowLink().refreshLayerList();
  return true;
}

bool CLayerOps::moveLayerGroup(TFlowImage* flow, int32_t from, int32_t to, int32_t count, bool record) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(doc_.layers() && doc_.layers()->canMoveGroup(to, from, true, count))) return false;
  std::vector<uint8_t> levels(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) levels[static_cast<size_t>(k)] = static_cast<uint8_t>(doc_.layers()->getLayer(from + k)->linkLevel);
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return e.recordLayerListOp(kListMoveGroup, from, u16(to), {.value = static_cast<uint32_t>(count)});
        });
      }))
    return false;
  const int32_t at = doc_.layers()->moveGroup(to, from, count);
  return layersMoved(edit, record, flow, kUndoGroupOrder, from, at, [&](CUndoData& rec) {
    rec.value2 = to;
    rec.value3 = count;
    rec.value4 = at;
    rec.bytes1 = std::move(levels);
  });
}

bool CLayerOps::deleteLayerGroup(TFlowImage* flow, int32_t base, bool record) {
  if (!doc_.isValidLayer(base)) return false;
  const int32_t linked = doc_.layers()->linkGroupLength(base);
  if (linked <= 0) return deleteLayer(flow, base, record);
  const int32_t n = linked + 1;
  // The whole group goes; at least one layer stays.
  return removeLayerRun(flow, base, n, false, record, [&](IDocEventRecorder& e) {
    return e.recordLayerListOp(kListDeleteGroup, base, 0, {.value = static_cast<uint32_t>(n)});
  });
}

bool CLayerOps::deleteLayerCmd(TFlowImage* flow, int32_t index, bool record) {
  return deleteLayerGroup(flow, index, record);
}

// ---- merge visible -----------------------------------------------------------------

bool CLayerOps::canMergeVisible(bool transparent, bool option) const {
  if (!doc_.layers() || doc_.layers()->visibleCount() < 2) return false;
  const CLayerData* bottom = doc_.layers()->getLayer(0);
  if (bottom == nullptr || !bottom->visible) return false;
  if (transparent) return true;
  const uint8_t m = bottom->blendMode;
  return option ? (m == lbmMultiply || m == lbmNormal) : (m != lbmAdd && m != lbmSubtract);
}

std::unique_ptr<CLayerData> CLayerOps::composedLayer(int32_t first, int32_t count, const CLayerData& like, int32_t mode,
                                                  bool canvas, const std::function<uint32_t(CLayerData&)>& opacityOf) {
  // The image covers the document and every visible layer of the run.
  TRect u{0, 0, doc_.width(), doc_.height()};
  bool anyVisible = false;
  for (int32_t k = 0; k < count; ++k) {
    const CLayerData& l = *doc_.layers()->getLayer(first + k);
    if (!l.visible) continue;
    unionRect(u, l.imageRect());
    anyVisible = true;
  }
  const SSize size = rectSize(u);
  auto merged = std::make_unique<CLayerData>(first, like.hasOwnUndo());
  TMTC plane;
  if (!planeSizeAllowed(size.W, size.H) || !plane.Resize(size.W, size.H) ||
      !merged->createImage(size.W, size.H, mode)) {
    doc_.showOutOfMemoryMessage();
    return nullptr;
  }
  // The layers are composed as the picture composes them (over the mode's
  // neutral colour), or as the transparent picture does (over transparent
  // white), in a frame whose origin is the union's corner; each with the
  // opacity asked for, the layer's own kept.
  SComposeSettings s = CDocCompose(doc_).composeSettings();
  s.canvasColor = canvas;
  // A transparent run of Normal layers is composed above a byte's precision
  // and rounded once, so that any number of them keeps the picture shown.
  std::vector<SRunLayer> run;
  bool normalRun = !canvas;
  for (int32_t k = 0; k < count && normalRun; ++k) {
    CLayerData& l = *doc_.layers()->getLayer(first + k);
    const uint32_t opacity = l.visible ? opacityOf(l) : 0u;
    if (opacity == 0) continue;
    normalRun = composesAsNormalRun(l);
    run.push_back(SRunLayer{&l, opacity & 0xFFu});
  }
  if (normalRun && !composeNormalRun(plane, run, TPoint{u.Left, u.Top})) {
    doc_.showOutOfMemoryMessage();
    return nullptr;
  }
  // The plane is filled, then each layer composed over it, band by band (a
  // pixel's blend depends on its place alone): a stop asked between two
  // bands gives up with nothing of the document changed, the layer's own
  // values put back.
  bool asking = false;
  const uint32_t ground = canvas ? layerBlendNeutral(static_cast<uint32_t>(mode)) | 0xFF000000u : 0x00FFFFFFu;
  for (int32_t y = 0; y < size.H && !normalRun; y += int32_t(kStopAskRowSpan)) {
    if (asking && stopAsked()) return nullptr;
    asking = true;
    fillRectNoClip(plane, SRectXYWH{0, y, size.W, std::min(int32_t(kStopAskRowSpan), size.H - y)}, ground);
  }
  for (int32_t k = 0; k < count && !normalRun; ++k) {
    CLayerData& l = *doc_.layers()->getLayer(first + k);
    const uint32_t opacity = opacityOf(l);
    if (!l.visible || opacity == 0) continue;
    const uint8_t own = l.opacity;
    l.opacity = static_cast<uint8_t>(opacity);
    l.offsetX += u.Left;
    l.offsetY += u.Top;
    bool stopped = false;
    for (int32_t y = 0; y < size.H && !stopped; y += int32_t(kStopAskRowSpan)) {
      stopped = asking && stopAsked();
      asking = true;
      const SRectXYWH band{0, y, size.W, std::min(int32_t(kStopAskRowSpan), size.H - y)};
      if (!stopped) (void)composeLayer(plane, l, s, band);  // a clip result only
    }
    l.offsetX -= u.Left;
    l.offsetY -= u.Top;
    l.opacity = own;
    if (stopped) return nullptr;
  }
  // The plane goes into the merged layer band by band too, a stop asked
  // between two bands giving up as above.
  for (int32_t y = 0; y < size.H; y += int32_t(kStopAskRowSpan)) {
    if (asking && stopAsked()) return nullptr;
    asking = true;
    const SRectXYWH band{0, y, size.W, std::min(int32_t(kStopAskRowSpan), size.H - y)};
    if (canvas) (void)setAlphaRect(plane, band, 255);  // inside the plane: it cannot miss
    if (!merged->image->copyFromPlaneRect(plane, TPoint{0, y}, 255, band)) {
      doc_.showOutOfMemoryMessage();
      return nullptr;
    }
  }
  merged->image->compact();
  // Of the layer it stands for, the merged layer takes the name and the
  // link level alone: its pixels already hold what the others' attributes
  // did (a dissolve kept would dither the picture a second time).
  merged->name = like.name;
  merged->linkLevel = like.linkLevel;
  merged->blendMode = static_cast<uint8_t>(mode);
  merged->opacity = 255;
  merged->visible = anyVisible;
  placeOnDocument(*merged, -u.Left, -u.Top, doc_);
  return merged;
}

bool CLayerOps::mergeVisible(TFlowImage* flow, bool transparent, bool option, bool record) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(canMergeVisible(transparent, option))) return false;
  CWaitCursor wait(doc_.ownerWindow());
  const CLayerData& bottom = *doc_.layers()->getLayer(0);
  // Each layer with its own opacity, as the picture composes it: a link
  // group's base does not dim the layers linked to it on the canvas, so it
  // may not dim them in the merged layer either.
  std::unique_ptr<CLayerData> merged =
      composedLayer(0, doc_.layers()->count(), bottom, transparent ? int32_t{lbmNormal} : int32_t{bottom.blendMode},
                    !transparent, [](CLayerData& l) { return l.visible ? uint32_t{l.opacity} : 0u; });
  if (!merged) return false;
  const uint32_t flags = (transparent ? 1u : 0u) | (option ? 1u : 0u) << 8;
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return e.recordMergeVisible(10, doc_.currentLayerIndex(), 0, {.value = flags});
        });
      }))
    return false;
  auto rec = CUndoData::make(kUndoMergeVisible, static_cast<int64_t>(merged->id));
  if (rec) {
    rec->hasPixels = true;
    rec->layerIndex = 0;
  }
  // The visible layers above the bottom leave the list, top first.
  std::vector<std::unique_ptr<CLayerData>> removed;
  std::vector<int32_t> indices{0};
  std::vector<int64_t> ids{static_cast<int64_t>(bottom.id)};
  for (int32_t i = 1; i < doc_.layers()->count(); ++i) {
    if (!doc_.layers()->getLayer(i)->visible) continue;
    indices.push_back(i);
    ids.push_back(doc_.layers()->getLayer(i)->id);
  }
  removed.resize(indices.size());
  for (size_t k = indices.size() - 1; k >= 1; --k) removed[k] = doc_.layers()->removeLayer(indices[k]);
  removed[0] = doc_.layers()->replaceLayer(0, std::move(merged));
  doc_.layers()->renumber();
  doc_.layers()->setCurrent(0);
  edit.changed();
  if (rec) {
    rec->indices = std::move(indices);
    rec->ids = std::move(ids);
    rec->kept.layers = std::move(removed);
    edit.undoAfter(rec);
  }
  doc_.markModified(true);
  (void)setCurrentLayer(flow, 0);  // a valid index: this only selects it
  CDocCompose(doc_).redraw(true);
  CDocCompose(doc_).updateAllThumbnails();
  doc_.services().toolWindowLink().refreshLayerList();
  return true;
}

// ---- crop and offset -------------------------------------------------------------------

bool CLayerOps::cropLayer(TFlowImage* flow, int32_t index, bool record) {
  CDocEdit edit(doc_, record);
  const CLayerData* layer = doc_.getLayer(index);
  if (!edit.gate(layer != nullptr && layer->image && layer->exceedsImage())) return false;
  // The part over the document, in a layer of the document's size.
  std::unique_ptr<CLayerData> cropped = layer->cloneRegion(SSize{doc_.width(), doc_.height()}, TPoint{-layer->offsetX, -layer->offsetY});
  if (!cropped) {
    doc_.showOutOfMemoryMessage();
    return false;
  }
  cropped->copyAttributes(*layer);
  cropped->id = layer->id;
  cropped->image->compact();
  (void)cropped->fitThumbnail(doc_.layers()->thumbEdge());  // a thumbnail that fails stays stale
  (void)cropped->updateThumbnail();  // a thumbnail that fails stays stale
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) { return e.recordLayerCommand(index, u16(index), kLayerCrop); });
      }))
    return false;
  return layerReplaced(edit, kUndoLayerReplaced, flow, index, std::move(cropped));
}

bool CLayerOps::layerReplaced(CDocEdit& edit, int kind, TFlowImage* flow, int32_t index,
                           std::unique_ptr<CLayerData> next) {
  std::unique_ptr<CLayerData> old = doc_.layers()->replaceLayer(index, std::move(next));
  edit.changed();
  auto rec = makeReplacedLayerUndo(doc_, kind, index, std::move(old));
  edit.undoAfter(rec);
  doc_.markModified(true);
  // The new layer's tiles reach the flow as strokes or whole loads ask for
  // them: a turn of the largest layer does not copy it all once more.
  if (flow != nullptr) doc_.refreshFlowImageByTile(*flow, index);
  doc_.repaintLayer(index);
  return true;
}

int32_t CLayerOps::offsetClass(const CLayerData& layer, TPoint delta) const {
  const TRect r = layer.imageRect();
  const int64_t left = int64_t{r.Left} + delta.X, right = int64_t{r.Right} + delta.X;
  const int64_t top = int64_t{r.Top} + delta.Y, bottom = int64_t{r.Bottom} + delta.Y;
  return (left > 0 || right < doc_.width() ? 1 : 0) | (top > 0 || bottom < doc_.height() ? 2 : 0);
}

// The layer rebuilt so that its image, moved by delta, still covers the
// document; null when memory is short.
std::unique_ptr<CLayerData> CLayerOps::rebuiltForOffset(const CLayerData& layer, TPoint delta) const {
  TRect moved = layer.imageRect();
  moved = TRect{moved.Left + delta.X, moved.Top + delta.Y, moved.Right + delta.X, moved.Bottom + delta.Y};
  TRect cover = moved;
  unionRect(cover, TRect{0, 0, doc_.width(), doc_.height()});
  const SSize size = rectSize(cover);
  if (!planeSizeAllowed(size.W, size.H)) return nullptr;
  std::unique_ptr<CLayerData> rebuilt = layer.cloneRegion(size, TPoint{moved.Left - cover.Left, moved.Top - cover.Top});
  if (!rebuilt) return nullptr;
  rebuilt->copyAttributes(layer);
  rebuilt->id = layer.id;
  rebuilt->offsetX = -cover.Left;
  rebuilt->offsetY = -cover.Top;
  rebuilt->image->compact();
  (void)rebuilt->fitThumbnail(doc_.layers()->thumbEdge());  // a thumbnail that fails stays stale
  (void)rebuilt->updateThumbnail();  // a thumbnail that fails stays stale
  return rebuilt;
}

bool CLayerOps::offsetLayerGroup(TFlowImage* flow, int32_t index, TPoint delta, int32_t maskIndex, bool record) {
  // The base of a link group takes its group along.
  if (const int32_t linked = doc_.isValidLayer(index) ? doc_.layers()->linkGroupLength(index) : 0; linked > 0)
    return offsetLinkGroupMask(flow, index, delta, linked + 1, maskIndex, record);
  maskIndex = doc_.maskIndexOr(maskIndex);
  CMaskData* mask = doc_.masks() ? doc_.masks()->getMask(maskIndex) : nullptr;
  // Without a selection image (or another mask than the current one, which
  // the attribute record follows) the layer moves alone.
  if (!CMaskData::hasImage(mask) || maskIndex != doc_.masks()->current()) return offsetLayer(flow, index, delta, record);
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(index);
  if (!edit.gate(layer != nullptr && layer->image && isOffsetStep(delta))) return false;
  const int32_t cls = offsetClass(*layer, delta);
  std::unique_ptr<CLayerData> rebuilt;
  if (cls != 0) {
    rebuilt = rebuiltForOffset(*layer, delta);
    if (!rebuilt) {
      doc_.showOutOfMemoryMessage();
      return false;
    }
  }
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return cls == 0 ? e.recordLayerMaskOffset(index, u16(maskIndex), delta)
                          : e.recordLayerMaskOffsetApply(index, u16(maskIndex), delta, static_cast<uint16_t>(cls));
        });
      }))
    return false;
  if (cls == 0) {
    edit.undoBefore([&](TPaper& d) { return d.storeAttrUndo(layer, delta.X, kUndoOffsetWithMask, delta.Y); });
    layer->moveBy(delta.X, delta.Y);
  }
  mask->offsetX -= delta.X;
  mask->offsetY -= delta.Y;
  (void)doc_.masks()->updateMaskThumbnail(*mask);  // a thumbnail that fails stays stale
  (void)doc_.masks()->traceAnts(SSize{doc_.width(), doc_.height()}, -1);  // the outline only shows the selection
  if (cls == 0) {
    edit.changed();
    doc_.markModified(true);
    if (flow != nullptr) doc_.refreshFlowImage(*flow, index, true);
    doc_.repaintLayer(index);
    return true;
  }
  std::unique_ptr<CLayerData> old = doc_.layers()->replaceLayer(index, std::move(rebuilt));
  edit.changed();
  auto rec = makeReplacedLayerUndo(doc_, kUndoMovedWithMaskRebuilt, index, std::move(old));
  if (rec) {
    rec->value2 = maskIndex;
    rec->value3 = delta.X;
    rec->value4 = delta.Y;
    edit.undoAfter(rec);
  }
  doc_.markModified(true);
  if (flow != nullptr) doc_.refreshFlowImage(*flow, index, true);
  doc_.repaintLayer(index);
  return true;
}

bool CLayerOps::offsetLayer(TFlowImage* flow, int32_t index, TPoint delta, bool record) {
  if (const int32_t linked = doc_.isValidLayer(index) ? doc_.layers()->linkGroupLength(index) : 0; linked > 0)
    return offsetLinkGroup(flow, index, delta, linked + 1, record);
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(index);
  if (!edit.gate(layer != nullptr && layer->image && isOffsetStep(delta))) return false;
  const int32_t cls = offsetClass(*layer, delta);
  if (cls == 0) {
    if (!edit.event([&](IDocRecorder& r) {
          return writeDocEvent(r, [&](IDocEventRecorder& e) { return e.recordLayerOffset(index, delta); });
        }))
      return false;
    edit.undoBefore([&](TPaper& d) { return d.storeAttrUndo(layer, 0, kUndoOffset, 0); });
    layer->moveBy(delta.X, delta.Y);
    edit.changed();
    doc_.markModified(true);
    if (flow != nullptr) doc_.refreshFlowImage(*flow, index, true);
    doc_.repaintLayer(index);
    return true;
  }
  std::unique_ptr<CLayerData> rebuilt = rebuiltForOffset(*layer, delta);
  if (!rebuilt) {
    doc_.showOutOfMemoryMessage();
    return false;
  }
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return e.recordLayerOffsetApply(index, static_cast<uint8_t>(cls), 0, delta);
        });
      }))
    return false;
  return layerReplaced(edit, kUndoMovedRebuilt, flow, index, std::move(rebuilt));
}

// ---- paste -----------------------------------------------------------------------------

namespace {

// A pasted picture held as a plane or in tiles: its size, whether it holds
// pixels, and a rectangle of it copied to the same place of a layer image.
int32_t pictureWidth(const TMTC& image) { return image.Width; }
int32_t pictureWidth(const CBlockVMTC& image) { return image.width(); }
int32_t pictureHeight(const TMTC& image) { return image.Height; }
int32_t pictureHeight(const CBlockVMTC& image) { return image.height(); }
bool pictureReady(const TMTC& image) { return image.IsAllocated() && image.Width > 0 && image.Height > 0; }
bool pictureReady(const CBlockVMTC& image) { return image.isValid() && image.width() > 0 && image.height() > 0; }
[[nodiscard]] bool copyPicture(CBlockVMTC& layer, const TMTC& image, SRectXYWH rect) {
  return layer.copyFromPlaneRect(image, TPoint{rect.X, rect.Y}, 255, rect);
}
[[nodiscard]] bool copyPicture(CBlockVMTC& layer, const CBlockVMTC& image, SRectXYWH rect) {
  return layer.assignRect(image, TPoint{rect.X, rect.Y}, rect);
}
// Every tile of the layer the paste rewrites is had first, so that short of
// memory nothing changes: from a plane all of them; from tiles those the
// picture gives pixels of their own (a tile of one colour over a whole
// uniform tile only takes its colour).
[[nodiscard]] bool commitForPicture(CBlockVMTC& layer, const TMTC&, SRectXYWH rect) { return layer.commitRect(rect); }
[[nodiscard]] bool commitForPicture(CBlockVMTC& layer, const CBlockVMTC& image, SRectXYWH rect) {
  return layer.forEachTileBlock(image, TPoint{rect.X, rect.Y}, rect,
                                [&layer](STileRec& dt, const STileRec& st, const SRectXYWH& piece, TPoint) {
                                  if (dt.committed() || (!st.committed() && layer.isWholeTile(piece))) return true;
                                  return layer.commitTile(dt);
                                });
}

// How a picture's copy or its tiles' commit ended.
enum class PictureStep : uint8_t { Done, NoMemory, Stopped };

// step(band) over rect a span of rows at a time, asking between spans
// whether to stop: a replayed picture of the largest size takes seconds to
// copy, most of it in having its tiles' memory.
template <class Step>
[[nodiscard]] PictureStep pictureInBands(SRectXYWH rect, Step&& step) {
  const int64_t bottom = int64_t{rect.Y} + rect.Height;
  for (int64_t y = rect.Y; y < bottom; y += kStopAskRowSpan) {
    if (y != rect.Y && stopAsked()) return PictureStep::Stopped;
    const auto rows = static_cast<int32_t>(std::min<int64_t>(kStopAskRowSpan, bottom - y));
    if (!step(SRectXYWH{rect.X, static_cast<int32_t>(y), rect.Width, rows})) return PictureStep::NoMemory;
  }
  return PictureStep::Done;
}

}  // namespace

namespace {

// The pastes' own boundary: memory that runs out in a step that answers
// with an exception (the edit's undo and event calls) fails the paste with
// the out-of-memory message; the edit, not yet changed, leaves the document
// and its recording as they were.
template <class Paste>
[[nodiscard]] bool pasteGuarded(TPaper& doc, Paste&& paste) {
  try {
    return paste();
  } catch (const std::bad_alloc&) {
    doc.showOutOfMemoryMessage();
  }
  return false;
}

}  // namespace

bool CLayerOps::pasteLayerImage(TFlowImage* flow, const TMTC& image, const std::string& name,
                                const uint8_t* attributes72, bool record) {
  return pasteGuarded(doc_, [&] { return pasteLayerImageOf(flow, image, name, attributes72, record); });
}

bool CLayerOps::pasteLayerImage(TFlowImage* flow, const CBlockVMTC& image, const std::string& name,
                                const uint8_t* attributes72, bool record) {
  return pasteGuarded(doc_, [&] { return pasteLayerImageOf(flow, image, name, attributes72, record); });
}

bool CLayerOps::pasteLayerTiles(TFlowImage* flow, std::unique_ptr<CBlockVMTC>& image, const std::string& name,
                                const uint8_t* attributes72, bool record) {
  if (!image) return false;
  // The reference stays good: a layer that takes the tiles keeps them.
  const CBlockVMTC& picture = *image;
  return pasteGuarded(doc_, [&] { return pasteLayerImageOf(flow, picture, name, attributes72, record, &image); });
}

bool CLayerOps::pasteIntoLayer(TFlowImage* flow, int32_t index, const std::string& name, const uint8_t* attributes72,
                               const TMTC& image, bool record) {
  return pasteGuarded(doc_, [&] { return pasteIntoLayerOf(flow, index, name, attributes72, image, record); });
}

bool CLayerOps::pasteIntoLayer(TFlowImage* flow, int32_t index, const std::string& name, const uint8_t* attributes72,
                               const CBlockVMTC& image, bool record) {
  return pasteGuarded(doc_, [&] { return pasteIntoLayerOf(flow, index, name, attributes72, image, record); });
}

template <class Image>
bool CLayerOps::pasteLayerImageOf(TFlowImage* flow, const Image& image, const std::string& name,
                                  const uint8_t* attributes72, bool record, std::unique_ptr<CBlockVMTC>* adopt) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(doc_.layers() && doc_.layers()->canAddLayer() && pictureReady(image))) return false;
  const int32_t iw = pictureWidth(image), ih = pictureHeight(image);
  // The copied layer's attributes travel with the image (and with its event):
  // the new layer takes them, live and in a replay alike.
  std::optional<SLayerAttrRecord> attr;
  if (attributes72 != nullptr) attr = SLayerAttrRecord::fromBytes(attributes72);
  // At least as large as the document and the image (and, with attributes,
  // the copied position).
  const SPasteSize size = pastedLayerSize(doc_.width(), doc_.height(), iw, ih, attr ? &*attr : nullptr);
  const int32_t w = size.width, h = size.height;
  if (!planeSizeAllowed(w, h)) return false;
  auto made = std::make_unique<CLayerData>(doc_.layers()->count(), false);
  // A stop asked while the new layer is filled leaves the document as it was.
  // Tiles given up to a layer of their own size become its image as they are.
  const bool takes = adopt != nullptr && *adopt && w == iw && h == ih;
  const PictureStep copied =
      !made->createImage(w, h, lbmNormal) ? PictureStep::NoMemory
      : takes ? ((void)made->swapImage(std::move(*adopt)), PictureStep::Done)  // the empty image goes
              : pictureInBands(SRectXYWH{0, 0, iw, ih}, [&](const SRectXYWH& band) {
                  return copyPicture(*made->image, image, band);
                });
  if (copied != PictureStep::Done) {
    if (copied == PictureStep::NoMemory) doc_.showOutOfMemoryMessage();
    return false;
  }
  made->image->compact();
  made->visible = true;
  made->width = doc_.width();
  made->height = doc_.height();
  if (attr) applyLayerAttrRecord(*made, *attr, nullptr);
  // The name is had before anything changes: once the layer is in the list,
  // nothing of the paste may fail for memory.
  made->name = name.empty() ? doc_.layers()->nextLayerName() : name;
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return e.recordLayerImage(doc_.currentLayerIndex(), image, 1, name, attributes72);
        });
      }))
    return false;
  const int32_t before = doc_.layers()->current();
  const int32_t at = doc_.layers()->insertExisting(doc_.layers()->count(), std::move(made));
  if (at < 0) return false;
  if (name.empty()) doc_.layers()->setNameCounter(doc_.layers()->nameCounter() + 1);  // the name taken above
  (void)doc_.layers()->getLayer(at)->fitThumbnail(doc_.layers()->thumbEdge());  // a thumbnail that fails stays stale
  (void)doc_.layers()->getLayer(at)->updateThumbnail();  // a thumbnail that fails stays stale
  return layerInserted(edit, kUndoPasteAsLayer, flow, at, before);
}

template <class Image>
bool CLayerOps::pasteIntoLayerOf(TFlowImage* flow, int32_t index, const std::string& name,
                                 const uint8_t* attributes72, const Image& image, bool record) {
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(index);
  if (!edit.gate(layer != nullptr && layer->image && pictureReady(image))) return false;
  const SRectXYWH rect{0, 0, std::min(pictureWidth(image), layer->imageWidth()),
                       std::min(pictureHeight(image), layer->imageHeight())};
  if (rect.Width <= 0 || rect.Height <= 0) return false;
  // A stop asked while the tiles are had leaves the layer's pixels as they
  // were (the tiles had so far compacted back).
  const PictureStep committed = pictureInBands(
      rect, [&](const SRectXYWH& band) { return commitForPicture(*layer->image, image, band); });
  if (committed != PictureStep::Done) {
    if (committed == PictureStep::NoMemory) doc_.showOutOfMemoryMessage();
    layer->image->compact();
    return false;
  }
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) { return e.recordLayerImage(index, image, 0, name, attributes72); });
      }))
    return false;
  edit.undoBefore([&](TPaper& d) { return d.storeLayerRectUndo(*layer, rect, kUndoPaste); });
  (void)copyPicture(*layer->image, image, rect);  // every tile that needs memory was committed above
  layer->image->compact();
  edit.changed();
  doc_.markModified(true);
  doc_.repaintRect(index, TRect{rect.X - layer->offsetX, rect.Y - layer->offsetY, rect.X + rect.Width - layer->offsetX,
                           rect.Y + rect.Height - layer->offsetY});
  if (flow != nullptr) doc_.refreshFlowImageByTile(*flow, index);
  return true;
}

// ---- link groups ---------------------------------------------------------------------------

bool CLayerOps::linkLayer(TFlowImage* flow, int32_t index, bool indent, bool record) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(doc_.isValidLayer(index) && (indent ? doc_.layers()->canIndent(index) : doc_.layers()->canOutdent(index))))
    return false;
  const auto levels = [&] {
    std::vector<uint8_t> v(static_cast<size_t>(doc_.layers()->count()));
    for (int32_t i = 0; i < doc_.layers()->count(); ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(doc_.layers()->getLayer(i)->linkLevel);
    return v;
  };
  const std::vector<uint8_t> before = levels();
  // The levels after the change, worked out on the list and put back, so
  // that the event can carry them before anything is changed.
  if (!doc_.layers()->indentGroup(index, indent)) return false;
  const std::vector<uint8_t> after = levels();
  (void)doc_.layers()->applyLinkLevels(before.data(), 0, doc_.layers()->count());  // levels of the list's own length
  std::vector<uint16_t> wide(after.begin(), after.end());
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return e.recordLayerLink(index, !indent, wide.data(), static_cast<uint16_t>(std::min<size_t>(wide.size(), 0xFFFF)));
        });
      }))
    return false;
  (void)doc_.layers()->applyLinkLevels(after.data(), 0, doc_.layers()->count());  // levels of the list's own length
  edit.changed();
  auto rec = structRecord(kUndoLinkLevels, *doc_.getLayer(index), index);
  if (rec) {
    rec->value1 = doc_.layers()->count();
    rec->bytes1 = before;
    rec->bytes2 = after;
    edit.undoAfter(rec);
  }
  doc_.markModified(true);
  CDocCompose(doc_).redraw(true);
  (void)setCurrentLayer(flow, index);  // a valid index: this only selects it
  doc_.services().toolWindowLink().refreshLayerList();
  return true;
}

bool CLayerOps::setLayerGroupVisible(int32_t base, int32_t count, bool visible, bool record) {
  const CLayerData* layer = doc_.getLayer(base);
  int32_t n = count;
  if (layer == nullptr || layer->visible == visible || !doc_.layers()->clampRun(base, n)) return false;
  CDocEdit edit(doc_, record);
  if (!edit.gate(true)) return false;
  std::vector<uint8_t> before(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) before[static_cast<size_t>(k)] = doc_.layers()->getLayer(base + k)->visible ? 1 : 0;
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return e.recordLayerListOp(
              kListGroupVisible, base, 0,
              {.value = (visible ? 1u : 0u) | static_cast<uint32_t>(std::min(n, 0xFFFF)) << 16});
        });
      }))
    return false;
  doc_.layers()->setRunVisible(base, n, visible);
  edit.changed();
  auto rec = structRecord(kUndoGroupVisibility, *doc_.getLayer(base), base);
  if (rec) {
    rec->value1 = base;
    rec->bytes1 = std::move(before);
    edit.undoAfter(rec);
  }
  doc_.markModified(true);
  CDocCompose(doc_).redraw(true);
  doc_.services().toolWindowLink().refreshLayerList();
  return true;
}

// ---- visibility of several layers -----------------------------------------------------

bool CLayerOps::changeVisibility(int32_t index, int kind, uint8_t subcode, uint16_t value, bool record,
                              const std::function<bool()>& change) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(doc_.isValidLayer(index))) return false;
  std::vector<uint8_t> before;
  if (!doc_.layers()->getVisibility(before)) return false;
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) { return e.recordDocumentEventValue(index, value, subcode); });
      }))
    return false;
  const bool changedAny = change();
  edit.changed();
  auto rec = structRecord(kind, *doc_.getLayer(index), index);
  if (rec) {
    rec->value1 = 0;
    rec->bytes1 = std::move(before);
    edit.undoAfter(rec);
  }
  if (changedAny) {
    doc_.markModified(true);
    CDocCompose(doc_).redraw(true);
  }
  doc_.services().toolWindowLink().refreshLayerList();
  return true;
}

bool CLayerOps::showOnlyLayer(int32_t index, bool record) {
  const CLayerData* layer = doc_.getLayer(index);
  if (layer == nullptr || (doc_.layers()->visibleCount() < 2 && layer->visible)) return false;
  return changeVisibility(index, kUndoShowOnly, kDocShowOnlyLayer, 0, record, [&] { return doc_.layers()->showOnly(index); });
}

bool CLayerOps::showAllLayers(int32_t index, bool show, bool record) {
  if (!doc_.layers()) return false;
  const int32_t visible = doc_.layers()->visibleCount();
  // Writers before stream version 37 showed all layers only while two or
  // more were hidden: their recordings replay by that rule.
  const int32_t limit = doc_.layers()->count() - (doc_.eventStreamVersion() < kShowAllEveryLayerVersion ? 1 : 0);
  if (show ? visible >= limit : visible < 1) return false;
  return changeVisibility(index, kUndoShowAll, kDocShowAllLayers, show ? 1 : 0, record,
                          [&] { return doc_.layers()->setAllVisible(show); });
}

bool CLayerOps::flipLayerVisibility(int32_t index, bool record) {
  return changeVisibility(index, kUndoToggleVisibility, kDocFlipVisibility, 0, record,
                          [&] { return doc_.layers()->toggleAllVisibility(); });
}

// ---- layer list basics ---------------------------------------------------------------

int32_t CLayerOps::insertLayer(int32_t index, int32_t w, int32_t h, bool visible, uint8_t opacity, int32_t kind) {
  CLayerMngr* layers = doc_.layers();
  if (layers == nullptr) return -1;
  const int32_t at = layers->insertLayer(index, w, h, kind, !doc_.isStandardMode(), opacity, visible);
  if (at < 0) return at;
  int32_t level = 0;
  if (at > 0) {
    const CLayerData* below = layers->getLayer(at - 1);
    if (below == nullptr) below = layers->currentLayer();
    if (below != nullptr) level = below->linkLevel;
  }
  layers->getLayer(at)->setLinkLevel(level);
  (void)opaqueNewLayerInOlderMode(at, kind);  // false where the layer stays as made
  return at;
}

int32_t CLayerOps::addLayerDefault(int32_t index, bool visible, uint8_t opacity, int32_t kind) {
  return insertLayer(index, doc_.width(), doc_.height(), visible, opacity, kind);
}

bool CLayerOps::deleteLayerRaw(int32_t index) { return doc_.layers() != nullptr && doc_.layers()->deleteLayer(index); }

bool CLayerOps::copyLayerRaw(int32_t source, int32_t target) {
  return doc_.layers() != nullptr && doc_.layers()->assignLayer(target, source);
}

bool CLayerOps::makeLayerOpaque(int32_t index, int32_t kind) {
  CLayerData* layer = doc_.getLayer(index);
  if (layer == nullptr || kind >= 3) return false;
  layer->setAlphaAll(255);
  return true;
}

bool CLayerOps::opaqueNewLayerInOlderMode(int32_t index, int32_t kind) {
  return !doc_.isStandardMode() && makeLayerOpaque(index, kind);
}

}  // namespace pg
