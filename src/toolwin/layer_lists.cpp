/*
 * Shows the bound document window's layers or masks as list items and turns list actions into
 * CLayerOps and CMaskOps calls that are recorded in the window's flow. CDocItemList holds only the
 * window and asks it for its paper on every call, so a replaced document is picked up at once.
 * Every edit first passes canEdit and, after the operation succeeds, calls edited, which marks the
 * window and the list modified, invalidates the view and notifies listeners. pressed_ follows the
 * active layer or mask after a select, move or duplicate, so that the pressed row and the current
 * item agree.
 */
#include "document/layer_ops.h"
#include "toolwin/layer_lists.h"

#include <algorithm>
#include <cstdio>

#include "canvas/draw_window.h"
#include "core/blend_modes.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "ui/memory_graphic.h"

namespace pg {

namespace {

// The checkerboard behind transparent thumbnails.
constexpr TUiColor kCheckLight = 0xFFFFFFFFu;
constexpr TUiColor kCheckDark = 0xFFCCCCCCu;
// The visibility column of a layer row.
constexpr int32_t kVisibilityColumn = 17;
constexpr int32_t kIndentPerLevel = 9;

}  // namespace

// ---- shared ------------------------------------------------------------------------------------

TPaper* CDocItemList::paper() const { return window_ ? &window_->paper() : nullptr; }

// Without a window or document this answers false.
bool CDocItemList::standardMode() const { return paper() != nullptr && paper()->isStandardMode(); }

void CDocItemList::bind(TDrawWindow* window) {
  window_ = window;
  int32_t active = getActiveIndex();
  // With kListKeepActive the pressed row follows the document's current item. Otherwise it goes to
  // the first row, or to -1 when the list is empty.
  if (options() & kListKeepActive)
    pressed_ = active;
  else
    pressed_ = isValidIndex(0) ? 0 : -1;
  // The current style is applied again so that it takes effect for the newly bound document.
  setDisplayStyle(displayStyle());
  ensureVisible();
  if (OnBind) OnBind();
}

TDrawWindow* CDocItemList::unbind() {
  TDrawWindow* old = window_;
  window_ = nullptr;
  // No row stays pressed, and the redraw shows the list empty, because getCount answers 0 once
  // paper() is null.
  pressed_ = -1;
  redraw();
  return old;
}

bool CDocItemList::canEdit() const { return window_ && paper() && window_->canEdit(false, false, true); }

uint32_t CDocItemList::getItemFlags(int32_t /*i*/) const {
  // While editing is refused, every row is fixed, unlabelled and not editable.
  return canEdit() ? 0u : (kItemFixed | kItemNoLabel | kItemNoEdit);
}

bool CDocItemList::canMoveItem(int32_t to, int32_t from) const {
  return canEdit() && CItemList::canMoveItem(to, from);
}

bool CDocItemList::canAppendFrom(const CItemList* source, int32_t sourceIndex) const {
  // Items can be dragged or copied only within this same list, never in from another one.
  return canEdit() && source == this && CItemList::canAppendFrom(source, sourceIndex);
}

bool CDocItemList::canInsertFrom(int32_t to, const CItemList* source, int32_t sourceIndex) const {
  return canEdit() && source == this && CItemList::canInsertFrom(to, source, sourceIndex);
}

bool CDocItemList::canDeleteKeepOne(int32_t i) const {
  // The last remaining item cannot be deleted.
  return canEdit() && getCount() > 1 && CItemList::canDeleteKeepOne(i);
}

bool CDocItemList::canCopyFrom(int32_t i, const CItemList* source, int32_t sourceIndex) const {
  return canEdit() && source == this && CItemList::canCopyFrom(i, source, sourceIndex);
}

// This needs a bound window. Every caller reaches it only after canEdit or an operation on the
// window's paper has succeeded.
void CDocItemList::edited(bool rescroll) {
  window_->setModified(true);
  window_->invalidateView();
  setModified(true);
  doChange();
  if (rescroll)
    ensureVisible();
  else
    redraw();
}

// ---- layers -------------------------------------------------------------------------------------

CLayerList::CLayerList() {
  // The layer list allows only the three row styles and the text style, and draws the stack from
  // the bottom up over a transparency backdrop.
  setAllowedStyles((1u << kListSmallRows) | (1u << kListRows) | (1u << kListLargeRows) | (1u << kListText));
  setBottomUp(true);
  setTransparencyBackdrop(true);
  setDisplayStyle(kListRows);
}

int32_t CLayerList::getCount() const { return paper() ? paper()->layerCount() : 0; }

std::string CLayerList::getItemName(int32_t i) const {
  const CLayerData* l = paper() ? paper()->getLayer(i) : nullptr;
  return l ? l->name : std::string();
}

bool CLayerList::setItemName(int32_t i, const std::string& name) {
  if (!canEdit() || !isValidIndex(i) || getItemName(i) == name) return false;
  if (!CLayerOps(*paper()).setLayerName(i, name, true)) return false;
  edited(false);
  return true;
}

std::string CLayerList::getItemDetail(int32_t i) const {
  const CLayerData* l = paper() ? paper()->getLayer(i) : nullptr;
  if (!l) return {};
  char percent[16];
  // Opacity is stored as 0..255: 128 gives 50.196, which prints as "50%". The blend name follows
  // after a tab.
  std::snprintf(percent, sizeof percent, "%1.0f%%", l->opacity * 100.0 / 255.0);
  return std::string(percent) + "\t" + layerBlendName(l->blendMode);
}

int32_t CLayerList::itemIndent(int32_t i) const {
  const CLayerData* l = paper() ? paper()->getLayer(i) : nullptr;
  // Each link level indents by 9 pixels: level 2 gives 18.
  return l ? l->linkLevel * kIndentPerLevel : 0;
}

int32_t CLayerList::itemCheck(int32_t i) const {
  const CLayerData* l = paper() ? paper()->getLayer(i) : nullptr;
  // A missing layer answers -1, which means no check box; otherwise 1 for shown and 0 for hidden.
  return l ? (l->visible ? 1 : 0) : -1;
}

int32_t CLayerList::getActiveIndex() const {
  return (options() & kListKeepActive) && paper() ? paper()->currentLayerIndex() : -1;
}

bool CLayerList::setActiveIndex(int32_t i) {
  if (!isValidIndex(i) || !(options() & kListKeepActive)) return false;
  // The document is changed, and the view invalidated, only when another layer is chosen. Choosing
  // the same one still updates pressed_ and notifies.
  if (i != paper()->currentLayerIndex()) {
    if (!canEdit() || !CLayerOps(*paper()).setCurrentLayer(&window_->flow(), i)) return false;
    window_->invalidateView();
  }
  pressed_ = i;
  doChange();
  return true;
}

int32_t CLayerList::getDrawState(int32_t i) const {
  int32_t state = CItemList::getDrawState(i);
  // A pressed layer carries its link group along.
  if ((mouseIsDown() || dragging()) && isValidIndex(pressed_) && i > pressed_ && i < pressed_ + groupSize(pressed_))
    state |= kDrawPressed;
  return state;
}

SSize CLayerList::getThumbSize(int32_t index) const {
  SSize box = CItemList::getThumbSize(index);
  const CLayerData* l = paper() ? paper()->getLayer(index) : nullptr;
  if (!l || !l->thumbnail || l->thumbnail->Width <= 0 || l->thumbnail->Height <= 0) return box;
  int32_t tw = l->thumbnail->Width, th = l->thumbnail->Height;
  // The box is scaled to the thumbnail's aspect while keeping its longer side: a 40×40 box for a
  // 100×50 thumbnail gives 40×20. Neither side drops below 1.
  if (th >= tw) return SSize{std::max(1, box.W * tw / th), box.H};
  return SSize{box.W, std::max(1, box.H * th / tw)};
}

void CLayerList::drawItemImage(TMemoryGraphic& g, const TRect& r, int32_t /*state*/, int32_t i) {
  const CLayerData* l = paper() ? paper()->getLayer(i) : nullptr;
  const TMTC* fresh = l ? l->freshThumbnail() : nullptr;
  if (fresh == nullptr) return;
  const TMTC& t = *fresh;
  // The image is clipped to the row rectangle and centred, and the checkerboard of 4-pixel squares
  // fills only the part the image covers.
  int32_t w = std::min(t.Width, r.Right - r.Left), h = std::min(t.Height, r.Bottom - r.Top);
  TRect box{r.Left + (r.Right - r.Left - w) / 2, r.Top + (r.Bottom - r.Top - h) / 2, 0, 0};
  box.Right = box.Left + w;
  box.Bottom = box.Top + h;
  g.fillChecker(box, 4, 4, kCheckLight, kCheckDark, copyChannel, copyChannel);
  compositeCentred(g, r, t);
}

int32_t CLayerList::hitTestPart(int32_t x, int32_t y) const {
  int32_t part = CItemList::hitTestPart(x, y);
  if (part != kPartItem || displayStyle() == kListText) return part;
  TRect r = getItemRect(itemAtPos(x, y));
  // In any style except text, a press within 17 pixels of the row's left edge hits the visibility
  // toggle.
  return x - r.Left <= kVisibilityColumn ? kPartToggle : part;
}

int32_t CLayerList::press(int32_t x, int32_t y, uint32_t modifiers) {
  // The base mouse handling always runs first. The document changes below only when editing is
  // allowed and the press is on a real row.
  int32_t part = mouseDown(x, y, modifiers);
  int32_t i = itemAtPos(x, y);
  if (!canEdit() || !isValidIndex(i)) return part;
  const CLayerData* l = paper()->getLayer(i);
  bool shift = (modifiers & kListShift) != 0;
  bool changed = false;
  // A plain toggle, or any toggle on a hidden layer, flips the visibility of the layer's whole
  // link group.
  if ((part == kPartToggle && !shift) || (part == kPartToggle && !l->visible)) {
    changed = CLayerOps(*paper()).setLayerGroupVisible(i, groupSize(i), !l->visible, true);
  } else if (part == kPartToggle) {
    int32_t shown = 0;
    // Shift on a visible layer counts the shown layers: when this is the only one, all are shown
    // again; otherwise only this one stays shown.
    for (int32_t k = 0; k < getCount(); ++k) shown += paper()->getLayer(k)->visible ? 1 : 0;
    changed = shown == 1 ? CLayerOps(*paper()).showAllLayers(i, true, true) : CLayerOps(*paper()).showOnlyLayer(i, true);
  } else if (part == kPartItem && (modifiers & (kListCtrl | kListShift | kListAlt)) == kListCtrl) {
    // Ctrl alone on a row, without Shift or Alt, makes a mask from the layer, and only when the
    // document has masks.
    CMaskMngr* masks = paper()->masks();
    changed = masks && CMaskOps(*paper()).newMaskFromLayer(window_->flow(), i, 1, 0, masks->current(), true);
  }
  if (changed) edited(false);
  return part;
}

int32_t CLayerList::thumbHeight() const { return CItemList::getThumbSize(0).H; }

int32_t CLayerList::panelThumbHeight(int32_t style) {
  // A throwaway list with no window reports the panel's thumbnail edge before any panel exists.
  CLayerList list;
  list.setOptions(kPanelOptions);
  (void)list.setDisplayStyle(style);  // a refused style keeps the first
  return list.thumbHeight();
}

void CLayerList::refitThumbnails() {
  if (!paper() || displayStyle() == kListText) return;
  int32_t edge = thumbHeight();
  for (int32_t i = 0; i < getCount(); ++i) {
    CLayerData* l = paper()->getLayer(i);
    if (l && l->resizeThumbnail(edge, edge)) (void)l->updateThumbnail();  // a thumbnail that fails stays stale
  }
  ensureVisible();
}

int32_t CLayerList::groupSize(int32_t i) const {
  if (!paper() || !paper()->isValidLayer(i)) return 1;
  // A negative group length is taken as 0, so an unlinked layer, or an invalid index, gives 1.
  return std::max(0, paper()->layers()->linkGroupLength(i)) + 1;
}

bool CLayerList::hasLinkedLayers() const {
  for (int32_t k = 0; k < getCount(); ++k)
    if (paper()->getLayer(k)->linkLevel > 0) return true;
  return false;
}

bool CLayerList::canMoveItem(int32_t to, int32_t from) const {
  if (!CDocItemList::canMoveItem(to, from)) return false;
  // A linked layer moves up only past the end of its own group.
  if (hasLinkedLayers() && to > from && to <= from + groupSize(from)) return false;
  return true;
}

bool CLayerList::canInsertFrom(int32_t to, const CItemList* source, int32_t sourceIndex) const {
  if (!CDocItemList::canInsertFrom(to, source, sourceIndex)) return false;
  return !(hasLinkedLayers() && to > sourceIndex && to <= sourceIndex + groupSize(sourceIndex));
}

bool CLayerList::deleteItem(int32_t i, bool redrawIt) {
  if (!canDeleteKeepOne(i)) return false;
  if (!CLayerOps(*paper()).deleteLayer(&window_->flow(), i, true)) return false;
  edited(redrawIt);
  return true;
}

bool CLayerList::moveItemTo(int32_t to, int32_t from, bool redrawIt) {
  if (!isValidIndex(from)) return false;
  // An out-of-range target is taken as the end, which appends at the top of the stack.
  if (!isValidIndex(to) && to != getCount()) to = getCount();
  if (!canMoveItem(to, from)) return false;
  bool moved;
  // When any layer is linked, the whole group moves and the raw target is passed on. A single
  // layer moving up uses to - 1, because the target counts positions before the layer is taken
  // out: from 1 to 4 asks for 3.
  if (hasLinkedLayers())
    moved = CLayerOps(*paper()).moveLayerGroup(&window_->flow(), from, to, groupSize(from), true);
  else
    moved = CLayerOps(*paper()).moveLayer(&window_->flow(), from, to > from ? to - 1 : to, true);
  if (!moved) return false;
  // The pressed row follows wherever the document left the current layer.
  pressed_ = paper()->currentLayerIndex();
  edited(redrawIt);
  return true;
}

bool CLayerList::copyInto(CItemList* target, int32_t index, bool redrawIt, int32_t sourceIndex) {
  if (target != this || !canCopyFrom(index, this, sourceIndex)) return false;
  if (!isValidIndex(index)) index = getCount();
  // The duplicate lands directly above its source and is then moved: copying 2 to 5 creates it at
  // 3, then calls moveItemTo(5, 3).
  if (!CLayerOps(*paper()).duplicateLayer(&window_->flow(), sourceIndex, true)) return false;
  if (index != sourceIndex + 1) moveItemTo(index, sourceIndex + 1, false);
  pressed_ = paper()->currentLayerIndex();
  edited(redrawIt);
  return true;
}

bool CLayerList::selectPrevVisible() {
  if (!paper()) return false;
  int32_t n = getCount(), cur = paper()->currentLayerIndex();
  for (int32_t step = 1; step < n; ++step) {
    // The search walks downward and wraps: from layer 0 of 4, step 1 gives 3. The current layer is
    // never chosen, and a single layer gives false.
    int32_t k = ((cur - step) % n + n) % n;
    if (paper()->getLayer(k)->visible) return selectItem(k, true);
  }
  return false;
}

bool CLayerList::selectNextVisible() {
  if (!paper()) return false;
  int32_t n = getCount(), cur = paper()->currentLayerIndex();
  for (int32_t step = 1; step < n; ++step) {
    // The search walks upward and wraps: from layer 3 of 4, step 1 gives 0.
    int32_t k = (cur + step) % n;
    if (paper()->getLayer(k)->visible) return selectItem(k, true);
  }
  return false;
}

// ---- masks --------------------------------------------------------------------------------------

int32_t maskMergeModeOf(uint32_t modifiers) {
  // Only these exact combinations merge. Ctrl with Shift, or any other mix, answers -1, as does a
  // plain click.
  switch (modifiers & (kListShift | kListAlt | kListCtrl)) {
    case kListCtrl: return 0;
    case kListShift: return 1;
    case kListAlt: return 2;
    case kListShift | kListAlt: return 3;
    default: return -1;
  }
}

CMaskList::CMaskList() {
  setAllowedStyles(0x7F);
  setDisplayStyle(kListRows);
}

int32_t CMaskList::getCount() const { return paper() && paper()->masks() ? paper()->masks()->count() : 0; }

std::string CMaskList::getItemName(int32_t i) const {
  const CMaskData* m = paper() && paper()->masks() ? paper()->masks()->getMask(i) : nullptr;
  return m ? m->name : std::string();
}

bool CMaskList::setItemName(int32_t i, const std::string& name) {
  if (!canEdit() || !isValidIndex(i) || getItemName(i) == name) return false;
  if (!CMaskOps(*paper()).setMaskName(paper()->currentLayerIndex(), name, i, true)) return false;
  edited(false);
  return true;
}

int32_t CMaskList::getActiveIndex() const {
  return (options() & kListKeepActive) && paper() && paper()->masks() ? paper()->masks()->current() : -1;
}

bool CMaskList::setActiveIndex(int32_t i) {
  if (!isValidIndex(i) || !(options() & kListKeepActive)) return false;
  // As with layers, the document is touched only when a different mask is activated.
  if (i != paper()->masks()->current()) {
    if (!canEdit() || !CMaskOps(*paper()).activateMask(window_->flow(), paper()->currentLayerIndex(), i, true))
      return false;
    window_->invalidateView();
  }
  pressed_ = i;
  doChange();
  return true;
}

void CMaskList::drawItemImage(TMemoryGraphic& g, const TRect& r, int32_t /*state*/, int32_t i) {
  const CMaskData* m = paper() && paper()->masks() ? paper()->masks()->getMask(i) : nullptr;
  // A mask without an allocated thumbnail draws no image at all.
  if (!m || !m->thumbnail || !m->thumbnail->IsAllocated()) return;
  compositeCentred(g, r, *m->thumbnail);
}

bool CMaskList::deleteItem(int32_t i, bool redrawIt) {
  if (!canDeleteKeepOne(i)) return false;
  if (!CMaskOps(*paper()).deleteMask(window_->flow(), paper()->currentLayerIndex(), i, true)) return false;
  edited(redrawIt);
  return true;
}

bool CMaskList::moveItemTo(int32_t to, int32_t from, bool redrawIt) {
  if (!isValidIndex(from)) return false;
  if (!isValidIndex(to) && to != getCount()) to = getCount();
  if (!canMoveItem(to, from)) return false;
  // Moving up uses to - 1 for the same reason as a single layer.
  if (!CMaskOps(*paper()).moveMask(window_->flow(), paper()->currentLayerIndex(), from, to > from ? to - 1 : to, true))
    return false;
  pressed_ = paper()->masks()->current();
  edited(redrawIt);
  return true;
}

bool CMaskList::copyInto(CItemList* target, int32_t index, bool redrawIt, int32_t sourceIndex) {
  if (target != this || !canCopyFrom(index, this, sourceIndex)) return false;
  if (!isValidIndex(index)) index = getCount();
  if (!CMaskOps(*paper()).duplicateMask(window_->flow(), paper()->currentLayerIndex(), sourceIndex, true)) return false;
  if (index != sourceIndex + 1) moveItemTo(index, sourceIndex + 1, false);
  edited(redrawIt);
  return true;
}

bool CMaskList::mergeInto(int32_t index, int32_t mode) {
  // The mode must be one that maskMergeModeOf gives. The clicked mask at index is merged into the
  // current one, so merging the current mask into itself is refused.
  if (!canEdit() || !isValidIndex(index) || mode < 0 || mode > 3) return false;
  int32_t current = paper()->masks()->current();
  if (index == current) return false;
  if (!CMaskOps(*paper()).mergeMask(window_->flow(), paper()->currentLayerIndex(), current, index, mode, true))
    return false;
  edited(false);
  return true;
}

int32_t CMaskList::press(int32_t x, int32_t y, uint32_t modifiers) {
  int32_t mode = maskMergeModeOf(modifiers);
  int32_t i = itemAtPos(x, y);
  // A modifier press merges only on the body of an editable row other than the current mask. It
  // answers kPartToggle without calling the base mouseDown, so the press neither selects nor
  // starts a drag.
  if (mode >= 0 && canEdit() && isValidIndex(i) && i != paper()->masks()->current() &&
      hitTestPart(x, y) == kPartItem) {
    // A refused merge leaves the masks as they were; the press is taken either way.
    (void)mergeInto(i, mode);
    return kPartToggle;
  }
  return mouseDown(x, y, modifiers);
}

}  // namespace pg
