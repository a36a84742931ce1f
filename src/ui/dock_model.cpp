/*
 * Keeps the docking state of the panels: registered views, the forms that hold them, and in each
 * form a vertical stack of panes, each holding tabbed views with one active tab. Views are named
 * by their index in views_; forms and panes are named by index too, but also carry ids from one
 * counter so that a target can be found again after an erase shifts indices. Moving a view
 * (endDock, floatView) first removes it, which through dropEmpty can erase an emptied pane and an
 * unpinned form, and then adds it again. Most state changes end in fitHeight, which derives each
 * form's width and height from its panes, while layout, trackLimits and the drop helpers turn that
 * state into pixel rectangles.
 */
#include "ui/dock_model.h"

#include <algorithm>
#include <cmath>

namespace pg {

namespace {

int32_t widthOf(const TRect& r) { return r.Right - r.Left; }
int32_t heightOf(const TRect& r) { return r.Bottom - r.Top; }

// Accepts 1 to 64 characters, each an ASCII letter, digit or underscore; registerView refuses any
// other name.
bool validName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// ---- views ----------------------------------------------------------------

int32_t CDockModel::registerView(const SDockView& view) {
  // Refuses, with -1, a full table, a malformed name or a name already taken, so names stay
  // unique. The sizes are then repaired: minimums become at least 1, a maxHeight of 0 means no
  // upper limit and one below the minimum is raised to it, and current and default sizes are
  // lifted to the minimums.
  if (viewCount() >= kDockMaxViews || !validName(view.name) || viewByName(view.name) >= 0) return -1;
  SDockView v = view;
  v.minWidth = std::max(1, v.minWidth);
  v.minHeight = std::max(1, v.minHeight);
  if (v.maxHeight != 0 && v.maxHeight < v.minHeight) v.maxHeight = v.minHeight;
  v.width = std::max(v.width, v.minWidth);
  v.height = std::max(v.height, v.minHeight);
  v.defaultWidth = std::max(v.defaultWidth, v.minWidth);
  v.defaultHeight = std::max(v.defaultHeight, v.minHeight);
  // A new view starts shown, unfolded and not active; active is set only by applyActive once the
  // view sits in a pane.
  v.shown = true;
  v.collapsed = false;
  v.active = false;
  views_.push_back(std::move(v));
  return viewCount() - 1;
}

int32_t CDockModel::viewByName(std::string_view name) const {
  for (int32_t i = 0; i < viewCount(); ++i)
    if (views_[i].name == name) return i;
  return -1;
}

// Searches every form and pane; a view sits in at most one pane because addView refuses a placed
// view. Callers read a negative form in the result as unplaced.
SDockPlace CDockModel::placeOf(int32_t view) const {
  for (int32_t f = 0; f < formCount(); ++f)
    for (int32_t p = 0; p < paneCount(f); ++p) {
      const auto& vs = forms_[f].panes[p].views;
      for (int32_t i = 0; i < static_cast<int32_t>(vs.size()); ++i)
        if (vs[i] == view) return {f, p, i};
    }
  return {};
}

// Only the active tab of its pane can be visible; the form's own visibility is not consulted here.
bool CDockModel::viewVisible(int32_t view) const {
  if (!validView(view)) return false;
  const SDockView& v = views_[view];
  return v.active && v.shown && !v.collapsed;
}

// The place is tested first, so an unplaced or out-of-range view never reaches the views_ lookups
// below. The checks run from the outside in: missing or hidden form, then folded pane, then a tab
// that is not active or not shown.
int32_t CDockModel::showState(int32_t view) const {
  const SDockPlace at = placeOf(view);
  if (at.form < 0 || !forms_[at.form].visible) return kDockStateNoForm;
  if (views_[view].collapsed) return kDockStateCollapsed;
  if (!viewVisible(view)) return kDockStateHidden;
  return kDockStateShown;
}

// Unlike viewVisible, this is true for a shown background tab, as long as its form is visible and
// the view is not folded.
bool CDockModel::viewOpen(int32_t view) const {
  const SDockPlace at = placeOf(view);
  if (at.form < 0 || !forms_[at.form].visible) return false;
  const SDockView& v = views_[view];
  return v.shown && !v.collapsed;
}

void CDockModel::setViewSize(int32_t view, int32_t width, int32_t height) {
  if (!validView(view)) return;
  SDockView& v = views_[view];
  // Sizes never drop under the minimums; only height has an upper limit, and only when maxHeight
  // is positive. With minHeight 50 and maxHeight 300, a request of 400 gives 300 and one of 10
  // gives 50.
  v.width = std::max(width, v.minWidth);
  v.height = std::max(height, v.minHeight);
  if (v.maxHeight > 0) v.height = std::min(v.height, v.maxHeight);
}

// ---- forms and panes --------------------------------------------------------

int32_t CDockModel::formIndexOfId(uint32_t id) const {
  // Ids survive the erasure of other forms while indices shift, so callers note an id before a
  // removal and look the index up afterwards.
  for (int32_t f = 0; f < formCount(); ++f)
    if (forms_[f].id == id) return f;
  return -1;
}

int32_t CDockModel::paneIndexOfId(int32_t form, uint32_t id) const {
  for (int32_t p = 0; p < paneCount(form); ++p)
    if (forms_[form].panes[p].id == id) return p;
  return -1;
}

// Counts the panes of every form, the pinned one included; kDockMaxPanes limits this total.
int32_t CDockModel::totalPanes() const {
  int32_t n = 0;
  for (const auto& f : forms_) n += static_cast<int32_t>(f.panes.size());
  return n;
}

// Only unpinned forms count against kDockMaxForms.
int32_t CDockModel::floatingFormCount() const {
  int32_t n = 0;
  for (const auto& f : forms_)
    if (!f.pinned) ++n;
  return n;
}

bool CDockModel::addPinnedForm(const TRect& bounds) {
  // At most one pinned form exists and it is kept at index 0; inserting it moves every other form
  // up by one index.
  if (!forms_.empty() && forms_[0].pinned) return false;
  SDockForm f;
  // Forms and panes draw ids from the same counter, so no form id equals a pane id.
  f.id = nextId_++;
  f.bounds = bounds;
  f.pinned = true;
  forms_.insert(forms_.begin(), std::move(f));
  return true;
}

int32_t CDockModel::newForm(const TRect& bounds) {
  // The form is appended with no panes, so its index is the last one; -1 once the floating limit
  // is reached.
  if (floatingFormCount() >= kDockMaxForms) return -1;
  SDockForm f;
  f.id = nextId_++;
  f.bounds = bounds;
  forms_.push_back(std::move(f));
  return formCount() - 1;
}

void CDockModel::setFormBounds(int32_t form, const TRect& bounds) {
  if (form >= 0 && form < formCount()) forms_[form].bounds = bounds;
}

void CDockModel::setFormVisible(int32_t form, bool visible) {
  if (form >= 0 && form < formCount()) forms_[form].visible = visible;
}

SDockPane* CDockModel::paneAt(int32_t form, int32_t pane) {
  if (form < 0 || form >= formCount() || pane < 0 || pane >= paneCount(form)) return nullptr;
  return &forms_[form].panes[pane];
}

// The form index is not checked and must be valid; -1 once the total pane limit is reached.
int32_t CDockModel::insertPane(int32_t form, int32_t at) {
  if (totalPanes() >= kDockMaxPanes) return -1;
  auto& panes = forms_[form].panes;
  // An out-of-range position appends the pane at the bottom.
  if (at < 0 || at > static_cast<int32_t>(panes.size())) at = static_cast<int32_t>(panes.size());
  SDockPane p;
  p.id = nextId_++;
  panes.insert(panes.begin() + at, std::move(p));
  return at;
}

// Marks exactly the view at activeIndex active and every other view of the pane inactive; with
// activeIndex -1 none is active.
void CDockModel::applyActive(SDockPane& p) {
  const int32_t n = static_cast<int32_t>(p.views.size());
  for (int32_t i = 0; i < n; ++i) views_[p.views[i]].active = (i == p.activeIndex);
}

bool CDockModel::addView(int32_t form, int32_t paneIndex, int32_t view) {
  if (!validView(view) || form < 0 || form >= formCount() || placeOf(view).form >= 0) return false;
  // An out-of-range pane index, such as -1, makes a new pane at the end of the form.
  if (paneIndex < 0 || paneIndex >= paneCount(form)) {
    paneIndex = insertPane(form, -1);
    if (paneIndex < 0) return false;
  }
  SDockPane& p = forms_[form].panes[paneIndex];
  p.views.push_back(view);
  // The new view becomes the active tab; setActiveIndex also unfolds the pane and refits the form.
  setActiveIndex(form, paneIndex, static_cast<int32_t>(p.views.size()) - 1);
  return true;
}

// Erases the pane if it is empty, then the form if it has no panes left and is not pinned; erasing
// a form shifts the index of every later form, and an erased form is not refitted.
void CDockModel::dropEmpty(int32_t form, int32_t pane) {
  auto& panes = forms_[form].panes;
  if (panes[pane].views.empty()) panes.erase(panes.begin() + pane);
  if (panes.empty() && !forms_[form].pinned) {
    forms_.erase(forms_.begin() + form);
    return;
  }
  fitHeight(form);
}

bool CDockModel::removeView(int32_t view) {
  const SDockPlace at = placeOf(view);
  if (at.form < 0) return false;
  SDockPane& p = forms_[at.form].panes[at.pane];
  p.views.erase(p.views.begin() + at.index);
  // The view keeps its shown flag but loses active and collapsed.
  SDockView& v = views_[view];
  v.active = false;
  v.collapsed = false;
  if (!p.views.empty()) {
    // The active index is clamped into the shortened list so it stays in range; an emptied pane
    // gets -1 and is then erased by dropEmpty.
    p.activeIndex = std::clamp(p.activeIndex, 0, static_cast<int32_t>(p.views.size()) - 1);
    applyActive(p);
  } else {
    p.activeIndex = -1;
  }
  dropEmpty(at.form, at.pane);
  return true;
}

void CDockModel::setActiveIndex(int32_t form, int32_t pane, int32_t index) {
  SDockPane* p = paneAt(form, pane);
  // An index outside the pane's views is ignored without any change.
  if (!p || index < 0 || index >= static_cast<int32_t>(p->views.size())) return;
  p->activeIndex = index;
  applyActive(*p);
  // Activating a tab opens a folded pane.
  for (int32_t v : p->views) views_[v].collapsed = false;
  fitHeight(form);
}

// Here hidden means the active view is folded; a pane without an active tab answers false.
bool CDockModel::activeHidden(int32_t form, int32_t pane) const {
  if (form < 0 || form >= formCount() || pane < 0 || pane >= paneCount(form)) return false;
  const SDockPane& p = forms_[form].panes[pane];
  if (p.activeIndex < 0) return false;
  return views_[p.views[p.activeIndex]].collapsed;
}

// Folds or unfolds every tab of the pane, then refits the form to the new pane height.
void CDockModel::setAllHidden(int32_t form, int32_t pane, bool collapsed) {
  SDockPane* p = paneAt(form, pane);
  if (!p) return;
  for (int32_t v : p->views) views_[v].collapsed = collapsed;
  fitHeight(form);
}

// Counts the shown flag only; active and folded state do not matter.
int32_t CDockModel::shownCount(int32_t form, int32_t pane) const {
  if (form < 0 || form >= formCount() || pane < 0 || pane >= paneCount(form)) return 0;
  int32_t n = 0;
  for (int32_t v : forms_[form].panes[pane].views)
    if (views_[v].shown) ++n;
  return n;
}

// Looks right of index first, then back to the left, skipping index itself. With shown flags true,
// false, (index 2), false it checks 3, then 1, then 0 and returns 0. The min lets an index past
// the end search from the last view.
int32_t CDockModel::nextShown(int32_t form, int32_t pane, int32_t index) const {
  if (form < 0 || form >= formCount() || pane < 0 || pane >= paneCount(form)) return -1;
  const auto& vs = forms_[form].panes[pane].views;
  const int32_t n = static_cast<int32_t>(vs.size());
  for (int32_t i = index + 1; i < n; ++i)
    if (views_[vs[i]].shown) return i;
  for (int32_t i = std::min(index, n) - 1; i >= 0; --i)
    if (views_[vs[i]].shown) return i;
  return -1;
}

void CDockModel::setShown(int32_t view, bool shown) {
  if (!validView(view)) return;
  // The flag is set even for a view that sits in no pane.
  views_[view].shown = shown;
  const SDockPlace at = placeOf(view);
  if (at.form < 0) return;
  SDockForm& f = forms_[at.form];
  SDockPane& p = f.panes[at.pane];
  // Showing a view makes it the active tab, unfolds its pane and makes its form visible.
  if (shown) {
    for (int32_t v : p.views) views_[v].collapsed = false;
    p.activeIndex = at.index;
    applyActive(p);
    f.visible = true;
    fitHeight(at.form);
    return;
  }
  // Hiding matters for the pane only when the view is its active tab: another shown tab takes over
  // if there is one; otherwise the pane folds when the form has other panes, and the whole form is
  // hidden when this is its only pane.
  if (p.activeIndex == at.index) {
    const int32_t next = nextShown(at.form, at.pane, at.index);
    if (next >= 0) {
      p.activeIndex = next;
      applyActive(p);
    } else if (f.panes.size() > 1) {
      for (int32_t v : p.views) views_[v].collapsed = true;
    } else {
      f.visible = false;
    }
  }
  // A pane never keeps an active view the user cannot bring back by its tab.
  const int32_t active = p.views[p.activeIndex];
  // This relies on a placed pane always having an active index in range. When no other tab was
  // shown, the hidden view is made shown again, and the fold or the hidden form takes the place of
  // hiding it.
  if (!views_[active].shown) views_[active].shown = true;
  fitHeight(at.form);
}

// True only when every pane's active view is folded; a form without panes, or any pane without an
// active tab, gives false.
bool CDockModel::allCollapsed(int32_t form) const {
  if (form < 0 || form >= formCount() || forms_[form].panes.empty()) return false;
  for (int32_t p = 0; p < paneCount(form); ++p)
    if (!activeHidden(form, p)) return false;
  return true;
}

// Folds or unfolds every view in every pane, not only the active tabs.
void CDockModel::setAllCollapsed(int32_t form, bool collapsed) {
  if (form < 0 || form >= formCount() || forms_[form].panes.empty()) return;
  for (auto& p : forms_[form].panes)
    for (int32_t v : p.views) views_[v].collapsed = collapsed;
  fitHeight(form);
}

// ---- layout ------------------------------------------------------------------

int32_t CDockModel::paneHeight(int32_t form, int32_t pane) const {
  const SDockPane& p = forms_[form].panes[pane];
  // The strip is always counted; the active view's height is added only when it is visible, so a
  // folded pane is just its strip.
  int32_t h = stripHeight(form, pane);
  if (p.activeIndex >= 0 && viewVisible(p.views[p.activeIndex])) h += views_[p.views[p.activeIndex]].height;
  return h;
}

int32_t CDockModel::fittedClientHeight(int32_t form) const {
  int32_t h = 0;
  for (int32_t p = 0; p < paneCount(form); ++p) h += paneHeight(form, p);
  return h;
}

// Stacks the panes downward from 0 in client coordinates; only the last pane stretches, and never
// below its view height, to fill clientHeight. With strips of 20, views of 100 and 80 and
// clientHeight 300, pane 0 gets top 0, viewTop 20, height 100, and pane 1 gets top 120, viewTop
// 140, height max(80, 160) = 160.
std::vector<SDockPaneLayout> CDockModel::layout(int32_t form, int32_t clientHeight) const {
  std::vector<SDockPaneLayout> out;
  int32_t y = 0;
  const int32_t n = paneCount(form);
  for (int32_t i = 0; i < n; ++i) {
    const SDockPane& p = forms_[form].panes[i];
    SDockPaneLayout l;
    l.top = y;
    l.stripHeight = stripHeight(form, i);
    y += l.stripHeight;
    l.viewTop = y;
    if (p.activeIndex >= 0 && viewVisible(p.views[p.activeIndex])) {
      l.viewHeight = views_[p.views[p.activeIndex]].height;
      if (i == n - 1) l.viewHeight = std::max(l.viewHeight, clientHeight - y);
      y += l.viewHeight;
    }
    out.push_back(l);
  }
  return out;
}

// Removes the border on every side and the caption at the top; boundsForClient is its inverse, so
// the client of boundsForClient(l, t, w, h) is w wide and h high.
TRect CDockModel::clientOf(const TRect& b) {
  return {b.Left + kDockBorder, b.Top + kDockBorder + kDockCaptionHeight, b.Right - kDockBorder,
          b.Bottom - kDockBorder};
}

TRect CDockModel::boundsForClient(int32_t left, int32_t top, int32_t clientWidth, int32_t clientHeight) {
  return {left, top, left + clientWidth + 2 * kDockBorder,
          top + clientHeight + 2 * kDockBorder + kDockCaptionHeight};
}

// Refits the form while keeping its left and top: the width is the current client width raised to
// the largest minimum width of any active view, every view of the form takes that width or its own
// larger minimum, and the height becomes the sum of the pane heights. A form without panes is left
// alone.
void CDockModel::fitHeight(int32_t form) {
  if (form < 0 || form >= formCount()) return;
  SDockForm& f = forms_[form];
  if (f.panes.empty()) return;
  const TRect c = clientOf(f.bounds);
  int32_t width = widthOf(c);
  for (int32_t p = 0; p < paneCount(form); ++p) {
    const SDockPane& pane = f.panes[p];
    if (pane.activeIndex >= 0) width = std::max(width, views_[pane.views[pane.activeIndex]].minWidth);
  }
  for (auto& p : f.panes)
    for (int32_t v : p.views) views_[v].width = std::max(width, views_[v].minWidth);
  f.bounds = boundsForClient(f.bounds.Left, f.bounds.Top, width, fittedClientHeight(form));
}

// Gives the frame sizes an interactive resize may reach, with a maxHeight of 0 meaning no upper
// bound. Panes above the last keep their heights and only the last pane's view absorbs a change,
// so the limits are those heights plus the last pane's strip and its view's limits.
void CDockModel::trackLimits(int32_t form, int32_t& minWidth, int32_t& minHeight, int32_t& maxHeight) const {
  const int32_t frameW = 2 * kDockBorder;
  const int32_t frameH = 2 * kDockBorder + kDockCaptionHeight;
  minWidth = frameW + 1;
  minHeight = frameH;
  maxHeight = 0;
  const int32_t n = paneCount(form);
  // A form without panes keeps the frame-only limits set above.
  if (n == 0) return;
  int32_t widest = 200;  // a pane's own minimum width
  int32_t others = 0;
  for (int32_t i = 0; i < n; ++i) {
    const SDockPane& p = forms_[form].panes[i];
    if (p.activeIndex >= 0 && viewVisible(p.views[p.activeIndex]))
      widest = std::max(widest, views_[p.views[p.activeIndex]].minWidth);
    if (i < n - 1) others += paneHeight(form, i);
  }
  minWidth = widest + frameW;
  const SDockPane& last = forms_[form].panes[n - 1];
  const int32_t strip = stripHeight(form, n - 1);
  const SDockView* av = last.activeIndex >= 0 ? &views_[last.views[last.activeIndex]] : nullptr;
  int32_t share = 0;
  // A folded last view contributes only its strip, an unfolded one its strip plus its minimum
  // height.
  if (av && av->shown) share = av->collapsed ? strip : strip + av->minHeight;
  minHeight = others + share + frameH;
  // When the last view is not visible its height cannot change, so the maximum equals the fixed
  // height; a visible view without maxHeight leaves the maximum at 0.
  if (!av || !viewVisible(last.views[last.activeIndex]))
    maxHeight = others + strip + frameH;
  else if (av->maxHeight > 0)
    maxHeight = others + strip + av->maxHeight + frameH;
}

// Takes the given bounds as they are rather than refitting. Every view gets the new client width,
// but not less than its own minimum, and the last pane's visible active view gets the leftover
// height: with a client 500 high, 200 used by the panes above and a strip of 20 it asks for 280,
// which setViewSize then clamps.
void CDockModel::resizeForm(int32_t form, const TRect& bounds) {
  if (form < 0 || form >= formCount()) return;
  SDockForm& f = forms_[form];
  f.bounds = bounds;
  const int32_t n = paneCount(form);
  if (n == 0) return;
  const TRect c = clientOf(bounds);
  for (auto& p : f.panes)
    for (int32_t v : p.views) views_[v].width = std::max(widthOf(c), views_[v].minWidth);
  const SDockPane& last = f.panes[n - 1];
  if (last.activeIndex >= 0 && viewVisible(last.views[last.activeIndex])) {
    int32_t above = 0;
    for (int32_t i = 0; i < n - 1; ++i) above += paneHeight(form, i);
    setViewSize(last.views[last.activeIndex], views_[last.views[last.activeIndex]].width,
                heightOf(c) - above - stripHeight(form, n - 1));
  }
}

// The grip of a pane lies on its top edge, so pane 0 has none. The drag resizes the nearest pane
// above whose active view is visible, skipping folded or empty ones, and the form then refits, so
// the panes below keep their heights.
bool CDockModel::dragGrip(int32_t form, int32_t pane, int32_t dy) {
  if (form < 0 || form >= formCount() || pane <= 0 || pane >= paneCount(form)) return false;
  for (int32_t i = pane - 1; i >= 0; --i) {
    const SDockPane& p = forms_[form].panes[i];
    if (p.activeIndex < 0) continue;
    const int32_t v = p.views[p.activeIndex];
    if (!viewVisible(v)) continue;
    setViewSize(v, views_[v].width, views_[v].height + dy);
    fitHeight(form);
    return true;
  }
  return false;
}

// ---- docking -------------------------------------------------------------------

int32_t CDockModel::findDropPosition(int32_t form, int32_t y) const {
  // Maps a client y to a drop position: 0..n-1 joins pane i as a tab, n..2n-1 inserts a new pane
  // before pane i, and -1 lies below all panes. In each pane the top grip band (two grip heights
  // after the first pane) means insert, the band up to one grip height above its bottom means
  // join, and the bottom band falls through to the next pane, where the small remaining y means
  // inserting before it.
  const int32_t n = paneCount(form);
  for (int32_t i = 0; i < n; ++i) {
    if (y < kDockGripHeight || (i > 0 && y < 2 * kDockGripHeight)) return i + n;
    const int32_t h = paneHeight(form, i);
    if (y < h - kDockGripHeight) return i;
    y -= h;
  }
  return -1;
}

// Returns the highlight for a position from findDropPosition, in client coordinates: the pane
// below its grip for a join, an 8-pixel bar around the pane's top edge for an insert, and a bar
// around the bottom of the last pane for anything else, -1 included.
TRect CDockModel::dropIndicator(int32_t form, int32_t position) const {
  const int32_t n = paneCount(form);
  const int32_t width = widthOf(clientOf(forms_[form].bounds));
  int32_t top = 0;
  std::vector<int32_t> tops;
  for (int32_t i = 0; i < n; ++i) {
    tops.push_back(top);
    top += paneHeight(form, i);
  }
  if (position >= 0 && position < n) {
    const int32_t t = tops[position] + (position > 0 ? kDockGripHeight : 0);
    return {0, t, width, tops[position] + paneHeight(form, position)};
  }
  if (position >= n && position < 2 * n) {
    const int32_t i = position - n;
    const int32_t t = tops[i] - (i > 0 ? 2 : 4);
    return {0, t, width, t + 8};
  }
  return {0, top - 4, width, top + 4};
}

DockDrop CDockModel::endDock(int32_t view, int32_t form, int32_t position) {
  const SDockPlace at = placeOf(view);
  // Refuses an unplaced view or an out-of-range form.
  if (at.form < 0 || form < 0 || form >= formCount()) return DockDrop::Refused;
  const int32_t n = paneCount(form);
  // Alone in its own form: dropping it there only opens it again.
  if (at.form == form && n == 1 && forms_[form].panes[0].views.size() == 1) {
    setAllHidden(form, 0, false);
    return DockDrop::Uncollapsed;
  }
  // A view alone in its pane frees that pane when removed, so moving it needs no new pane and the
  // pane limit is checked only otherwise.
  const bool alone = forms_[at.form].panes[at.pane].views.size() == 1;
  // Removing the view may erase its pane and form and shift indices, so the target is remembered
  // by id and looked up again afterwards.
  const uint32_t formId = forms_[form].id;
  if (position >= 0 && position < n) {
    // Dropping a view onto its own pane only unfolds that pane.
    if (at.form == form && at.pane == position) {
      setAllHidden(form, position, false);
      return DockDrop::Uncollapsed;
    }
    const uint32_t paneId = forms_[form].panes[position].id;
    (void)removeView(view);  // placed, checked above
    const int32_t f = formIndexOfId(formId);
    const int32_t p = paneIndexOfId(f, paneId);
    (void)addView(f, p, view);  // an existing pane always takes the view
    forms_[f].visible = true;
    return DockDrop::Moved;
  }
  if (!alone && totalPanes() >= kDockMaxPanes) return DockDrop::Refused;
  int32_t insertAt = position - n;
  // Any other position, -1 included, appends a new pane at the bottom.
  if (insertAt < 0 || insertAt >= n) insertAt = n;
  // When the view's own pane lies above the insertion point in the same form and will vanish,
  // later panes move up one: with 3 panes, the view alone in pane 0 and position 5, insertAt 2
  // becomes 1, which after the removal still lies before what was pane 2.
  if (alone && at.form == form && at.pane < insertAt) --insertAt;
  (void)removeView(view);  // placed, checked above
  const int32_t f = formIndexOfId(formId);
  const int32_t p = insertPane(f, insertAt);
  (void)addView(f, p, view);  // the form and its new pane were just found and made
  forms_[f].visible = true;
  return DockDrop::Moved;
}

// Sizes a form so that its client holds the view's width and, beneath a top strip, its height; the
// view index is not checked.
TRect CDockModel::floatBoundsFor(int32_t view, TPoint p) const {
  const SDockView& v = views_[view];
  return boundsForClient(p.X, p.Y, v.width, kDockTopStripHeight + v.height);
}

bool CDockModel::floatView(int32_t view, const TRect& bounds) {
  const SDockPlace at = placeOf(view);
  if (at.form >= 0) {
    const SDockForm& f = forms_[at.form];
    if (!f.pinned && f.panes.size() == 1 && f.panes[0].views.size() == 1) {
      // Already alone in a form of its own: the form simply moves.
      forms_[at.form].bounds = bounds;
      forms_[at.form].visible = true;
      setAllHidden(at.form, 0, false);
      return true;
    }
  }
  // An unplaced view has no pane to give up, so it counts as not alone and needs room for a new
  // pane.
  const bool alone = at.form >= 0 && forms_[at.form].panes[at.pane].views.size() == 1;
  // Both limits are checked before anything changes, so a refusal leaves the view where it was.
  if (floatingFormCount() >= kDockMaxForms) return false;
  if (!alone && totalPanes() >= kDockMaxPanes) return false;
  (void)removeView(view);  // false only for a view not placed yet, which has nothing to leave
  const int32_t f = newForm(bounds);
  (void)addView(f, -1, view);  // the form was just made: the counts were checked above
  return true;
}

// ---- hiding all ------------------------------------------------------------------

void CDockModel::hideAll() {
  for (auto& f : forms_) {
    // Remembers each form's visibility before hiding it. While already hidden, a form still hidden
    // keeps what the first call recorded, so hiding twice loses nothing; a form shown in between
    // is recorded as visible.
    if (!(hidden_ && !f.visible)) f.wasVisible = f.visible;
    f.visible = false;
  }
  hidden_ = true;
}

void CDockModel::showAll() {
  // Only forms recorded as visible are shown again; the others keep their current visibility.
  for (auto& f : forms_)
    if (f.wasVisible) f.visible = true;
  hidden_ = false;
}

// ---- arrangement -------------------------------------------------------------------

void CDockModel::clear() {
  // Removing each placed view lets dropEmpty erase emptied panes and unpinned forms; erase_if then
  // takes unpinned forms that had no panes. The pinned form stays, possibly empty, and every view
  // stays registered.
  for (int32_t v = 0; v < viewCount(); ++v) (void)removeView(v);  // unplaced views answer false
  std::erase_if(forms_, [](const SDockForm& f) { return !f.pinned; });
  hidden_ = false;
}

// Gives each unplaced view a form of its own, cascaded 24 pixels down and right per view from the
// area's top-left corner. It stops at the first form or pane that cannot be made, erasing a form
// that was made but received no pane.
void CDockModel::floatUnplaced(const TRect& area) {
  int32_t k = 0;
  for (int32_t v = 0; v < viewCount(); ++v) {
    if (placeOf(v).form >= 0) continue;
    const TRect b = floatBoundsFor(v, {area.Left + 24 * k, area.Top + 24 * k});
    ++k;
    const int32_t f = newForm(b);
    if (f < 0 || !addView(f, -1, v)) {
      if (f >= 0 && forms_[f].panes.empty()) forms_.erase(forms_.begin() + f);
      return;
    }
  }
}

// Rebuilds the arrangement from scratch: views return to their default sizes and are shown, the
// pinned form moves to the area's top-left keeping its size, and each group gets one form of its
// own.
void CDockModel::defaultArrangement(const TRect& area) {
  clear();
  for (auto& v : views_) {
    v.width = v.defaultWidth;
    v.height = v.defaultHeight;
    v.shown = true;
  }
  if (!forms_.empty() && forms_[0].pinned) {
    SDockForm& t = forms_[0];
    t.bounds = {area.Left, area.Top, area.Left + widthOf(t.bounds), area.Top + heightOf(t.bounds)};
    t.visible = true;
  }
  // Groups in the order their first view was registered.
  std::vector<int32_t> groups;
  std::vector<int32_t> singles;
  for (int32_t v = 0; v < viewCount(); ++v) {
    // A view with a negative defaultGroup forms a group alone, encoded as -1 - v so that it never
    // meets a real group number: view 0 gives -1, view 3 gives -4.
    const int32_t g = views_[v].defaultGroup;
    if (g < 0)
      groups.push_back(-1 - v);  // a view of its own
    else if (std::find(groups.begin(), groups.end(), g) == groups.end())
      groups.push_back(g);
  }
  // Down the right edge; a form that would pass the bottom starts a new
  // column to the left, so that no panel is placed off the area.
  int32_t y = area.Top;
  int32_t right = area.Right;
  int32_t columnLeft = area.Right;
  int32_t cornerX = area.Left;
  int32_t last = -1;
  std::vector<int32_t> column;  // the forms placed along the right edge
  for (int32_t g : groups) {
    std::vector<int32_t> members;
    for (int32_t v = 0; v < viewCount(); ++v)
      if ((g < 0 && v == -1 - g) || (g >= 0 && views_[v].defaultGroup == g)) members.push_back(v);
    const int32_t f = newForm(floatBoundsFor(members[0], {area.Left, y}));
    // Once the form limit is reached the remaining groups stay unplaced.
    if (f < 0) break;
    // The first addView finds no pane 0 and makes it; every later member joins that pane.
    for (int32_t v : members) (void)addView(f, 0, v);  // the form was just made and each member is placed nowhere yet
    setActiveIndex(f, 0, 0);
    SDockForm& form = forms_[f];
    // Placed by the size the form will really take: its panes' minimum may
    // exceed the size its first view asked for.
    int32_t minW = 0, minH = 0, maxH = 0;
    trackLimits(f, minW, minH, maxH);
    // Wide enough that the tabs of the pane stand side by side.
    std::vector<int32_t> tabs;
    for (int32_t v : members) tabs.push_back(views_[v].tabWidth);
    // Adds the frame to the tab strip width at which the tabs need no overlap pull.
    const int32_t tabsWidth = widthOf(boundsForClient(0, 0, dockTabsStripWidth(tabs), 1));
    const int32_t w = std::max({widthOf(form.bounds), minW, tabsWidth});
    const int32_t h = std::max(heightOf(form.bounds), minH);
    // Corner forms line up along the top edge from the left and take no part in the right-hand
    // columns.
    if (views_[members[0]].defaultAtCorner) {
      form.bounds = {cornerX, area.Top, cornerX + w, area.Top + h};
      cornerX += w;
      continue;
    }
    // The y > area.Top test keeps a form taller than the area at the head of the current column
    // instead of opening another one.
    if (y > area.Top && y + h > area.Bottom) {
      // The column ends: its last form reaches the bottom, as the last of all does.
      if (last >= 0 && forms_[last].bounds.Bottom < area.Bottom) {
        TRect b = forms_[last].bounds;
        b.Bottom = area.Bottom;
        resizeForm(last, b);
      }
      // columnLeft is the leftmost edge of all forms placed so far, so the new column starts clear
      // of them.
      right = columnLeft;
      y = area.Top;
    }
    form.bounds = {right - w, y, right, y + h};
    columnLeft = std::min(columnLeft, right - w);
    y = form.bounds.Bottom;
    last = f;
    column.push_back(f);
  }
  // The forms of one column share its widest width.
  for (int32_t f : column) {
    // Forms of one column share the same right edge; each takes the smallest left edge among them.
    int32_t left = forms_[f].bounds.Left;
    for (int32_t g : column)
      if (forms_[g].bounds.Right == forms_[f].bounds.Right) left = std::min(left, forms_[g].bounds.Left);
    forms_[f].bounds.Left = left;
  }
  // The last form of the final column is stretched to the area's bottom through resizeForm, so its
  // last pane's view takes the extra height.
  if (last >= 0 && forms_[last].bounds.Bottom < area.Bottom) {
    TRect b = forms_[last].bounds;
    b.Bottom = area.Bottom;
    resizeForm(last, b);
  }
}

// ---- tab layout -----------------------------------------------------------------------

int32_t dockTabsStripWidth(const std::vector<int32_t>& widths) {
  // layoutDockTabs pulls the tabs left once the row's end reaches the strip
  // width minus 30.
  int32_t x = 4;
  for (int32_t w : widths) x += w - 9;
  // Tabs start at 4 and overlap by 9; the extra 31 keeps the row's end one pixel short of the pull
  // limit. Widths 60 and 80 end at 126 and give 157, whose limit is 127.
  return x + 31;
}

std::vector<int32_t> layoutDockTabs(const std::vector<int32_t>& widths, const std::vector<bool>& shown,
                                    int32_t stripWidth) {
  // Returns each tab's left x, or -1 for a tab not shown; entries past the shorter of the two
  // lists are ignored.
  const int32_t n = static_cast<int32_t>(std::min(widths.size(), shown.size()));
  std::vector<int32_t> pos(n, -1);
  int32_t x = 4;
  for (int32_t i = 0; i < n; ++i) {
    if (!shown[i]) continue;
    pos[i] = x;
    x += widths[i] - 9;
  }
  const int32_t limit = stripWidth - 30;
  // Tabs after the first shift left by amounts growing with their rank among the shown tabs,
  // spread over n - 1 steps with n counting hidden tabs too. With four shown tabs overflowing by
  // 97, the second moves by nearbyint(32.33 + 0.5) = 33 and the third by 65; the first never
  // moves.
  if (x >= limit && n > 1) {
    const double overflow = x - limit;
    int32_t k = 0;
    for (int32_t i = 1; i < n; ++i) {
      if (!shown[i]) continue;
      ++k;
      pos[i] -= static_cast<int32_t>(std::nearbyint(k * overflow / (n - 1) + 0.5));
    }
  }
  return pos;
}

}  // namespace pg
