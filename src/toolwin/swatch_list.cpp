/*
 * Shows the colours of a swatch collection as list items, through manager_, which points either at
 * the collection the list owns (own_) or at one it only shares. Colours travel as 24-bit RGB with
 * red in bits 16-23. Edits go to the collection first, then mark the list modified and select or
 * reveal the result. Drags between lists take the source's pressed index as the dragged swatch.
 */
#include "toolwin/swatch_list.h"

#include <algorithm>
#include <cstdio>

#include "ui/memory_graphic.h"

namespace pg {

// manager_ starts on an owned empty collection, so it is never null. Each display style gets its
// own icon size before small icons are chosen.
CSwatchList::CSwatchList() : own_(std::make_unique<TSwatchMngr>()), manager_(own_.get()) {
  setAllowedStyles(0x7F);
  setStyleImageSize(kListSmallIcons, {12, 12});
  setStyleImageSize(kListIcons, {16, 16});
  setStyleImageSize(kListLargeIcons, {24, 24});
  setStyleImageSize(kListSmallRows, {20, 20});
  setStyleImageSize(kListRows, {24, 24});
  setStyleImageSize(kListLargeRows, {24, 24});
  setStyleImageSize(kListText, {20, 20});
  setDisplayStyle(kListSmallIcons);
}

void CSwatchList::bind(std::unique_ptr<TSwatchMngr> manager) {
  if (!manager) return;
  own_ = std::move(manager);
  manager_ = own_.get();
  pressed_ = 0;
  // With kListKeepActive, the first swatch becomes active, or -1 when the new collection is empty.
  if (options() & kListKeepActive) active_ = isValidIndex(0) ? 0 : -1;
  ensureVisible();
}

void CSwatchList::share(TSwatchMngr& manager) {
  own_.reset();
  manager_ = &manager;
  pressed_ = 0;
  if (options() & kListKeepActive) active_ = isValidIndex(0) ? 0 : -1;
  ensureVisible();
}

// After share, own_ is null, so nothing is handed back. The list always keeps a fresh empty
// collection.
std::unique_ptr<TSwatchMngr> CSwatchList::unbind() {
  auto old = std::move(own_);
  own_ = std::make_unique<TSwatchMngr>();
  manager_ = own_.get();
  showUnbound();
  return old;
}

void CSwatchList::popupPicked() {
  // The pop-up keeps a selection of its own over the shared colours.
  const CItemList* popup = popupList();
  if (popup == nullptr || !isValidIndex(popup->getActiveIndex())) return;
  // A false from selectItem still announces the pick through doChange.
  if (!selectItem(popup->getActiveIndex(), true)) doChange();
  ensureVisible();
}

uint32_t CSwatchList::colorAt(int32_t i) const {
  const TSwatchItem* s = manager_->getItem(i);
  // The top byte is dropped, and an index without a swatch reads as 0.
  return s ? (s->Color & 0x00FFFFFFu) : 0;
}

void CSwatchList::setColorAt(int32_t i, uint32_t colour) {
  const TSwatchItem* s = manager_->getItem(i);
  if (!s) return;
  TSwatchItem changed = *s;
  // The stored top byte is kept. For example, stored 0xFF102030 with colour 0x00AABBCC gives
  // 0xFFAABBCC.
  changed.Color = (s->Color & 0xFF000000u) | (colour & 0x00FFFFFFu);
  // The changed copy goes in first: a copy that cannot be had leaves the old colour.
  if (manager_->insertItem(i + 1, changed) < 0) return;
  (void)manager_->deleteItem(i);  // i is valid: its item was read above
  setModified(true);
  doChange();
  redraw();
}

uint32_t CSwatchList::currentColor() const {
  // A set query wins over the active swatch.
  if (OnCurrentColor) return OnCurrentColor() & 0x00FFFFFFu;
  if (options() & kListKeepActive) return colorAt(getActiveIndex());
  return 0;
}

std::string CSwatchList::getItemName(int32_t i) const {
  if (!isValidIndex(i)) return {};
  uint32_t c = colorAt(i);
  char text[40];
  // Channels print with at least three digits: 0x0A14FF gives "R 010, G 020, B 255".
  std::snprintf(text, sizeof text, "R %3.3d, G %3.3d, B %3.3d", static_cast<int>((c >> 16) & 0xFF),
                static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF));
  return text;
}

void CSwatchList::drawItemImage(TMemoryGraphic& g, const TRect& r, int32_t /*state*/, int32_t i) {
  g.fillRect(r, 0xFF000000u | colorAt(i), copyChannel, copyChannel);
}

bool CSwatchList::insertColor(CSwatchList& target, int32_t index, uint32_t colour, bool redrawIt) {
  // addColor returns where the colour landed, or a negative value on failure. That index is the
  // one selected.
  int32_t at = target.manager_->addColor(index, colour & 0x00FFFFFFu);
  if (at < 0) return false;
  target.setModified(true);
  target.selectItem(at, redrawIt);
  return true;
}

bool CSwatchList::deleteItem(int32_t i, bool redrawIt) {
  return deleteAndReselect(i, redrawIt, true, [&] { return manager_->deleteItem(i); });
}

bool CSwatchList::copyInto(CItemList* target, int32_t index, bool redrawIt, int32_t sourceIndex) {
  auto* t = dynamic_cast<CSwatchList*>(target);
  if (!t || !isValidIndex(sourceIndex)) return false;
  // Only a swatch list can receive a copy, and the target turns the requested index into its
  // insertion index.
  return insertColor(*t, t->copyTargetIndex(index), colorAt(sourceIndex), redrawIt);
}

bool CSwatchList::duplicateClick(int32_t i, bool redrawIt) {
  // Any invalid index appends. pressed_ records where the new swatch was asked for.
  int32_t index = isValidIndex(i) ? i : getCount();
  pressed_ = index;
  int32_t at = manager_->addColor(index, currentColor());
  if (at < 0) return false;
  setModified(true);
  if (options() & kListKeepActive) setActiveIndex(at);
  if (redrawIt) makeVisible(at);
  return true;
}

bool CSwatchList::acceptsNewDrop(const CItemList* source) const {
  return source != nullptr && source->listKind() == listKind() && source->isValidIndex(source->pressedIndex()) &&
         source->canCopyFrom(source->getCount(), source, source->pressedIndex());
}

bool CSwatchList::newFromDrop(CItemList* source) {
  if (!acceptsNewDrop(source)) return false;
  return source->copyInto(this, getCount(), true, source->pressedIndex());
}

bool CSwatchList::acceptsDeleteDrop(const CItemList* source) const {
  // Only this list's own pressed swatch may be dropped, and only when canDeleteKeepOne allows it.
  return source == this && canDeleteKeepOne(pressed_);
}

bool CSwatchList::deleteFromDrop(CItemList* source) {
  if (!acceptsDeleteDrop(source)) return false;
  return deleteItem(pressed_, true);
}

}  // namespace pg
