/*
 * Builds and runs the preset pop-up over one item list. The constructor wraps the list in a list
 * view and fills a menu of item and set commands, an optional show-all switch, seven display
 * styles and four preview sizes; each time the menu opens, preparePresetPopupMenu sets their
 * captions, visibility and checks. The close and menu glyphs in the right column are hit-tested in
 * the mouse handlers against rectangles from presetPopupCloseGlyph and presetPopupMenuGlyph. For
 * gradients, enablePreview adds a band under the list whose controls read from commands_.gradAttrs
 * and write through gradAttrChange, with updating_ stopping the reload from echoing back as a
 * change. Size, style and preview size come from the preferences in popupOpened and go back into
 * them in doPopupClose.
 */
#include "toolwin/qt/preset_popup_form.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "brush/gradient_mngr.h"
#include "io/preset_pen_methods.h"
#include "io/preset_pen_shapes.h"
#include "toolwin/pen_method_list.h"
#include "toolwin/preset_lists.h"
#include "toolwin/swatch_list.h"
#include "toolwin/qt/brush_editor_form.h"
#include "toolwin/panel_menus.h"
#include "toolwin/preset_editor_rules.h"
#include "toolwin/qt/item_list_view.h"
#include "ui/appearance_manager.h"
#include "ui/qt/glyph_label.h"
#include "ui/qt/graphic_image.h"
#include "ui/qt/item_pickers.h"
#include "ui/qt/trackbar.h"
#include "ui/qt/preset_previews.h"
#include "ui/qt/res_text.h"

namespace pg {

namespace {

// The glyphs of the right column: a cross closes, a triangle opens the menu.
constexpr uint8_t kGlyphClose = dgCross;
constexpr uint8_t kGlyphMenu = dgTriangleDown;
constexpr int32_t kMinWidth = 227, kMinHeight = 101;
// The menu's show-all switch and its four preview sizes (hidden, small, medium, large).
constexpr uint32_t kResShowAllItems = 67620, kResPreviewHidden = 67621;

// TRect keeps right and bottom edges, QRect a width and height: {2, 3, 12, 13} becomes QRect(2, 3,
// 10, 10).
QRect qrect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// The gradient pop-up's band under the list: a row of attribute controls,
// then the preview. Left edges of the buttons in kGradAttrButtons order, the
// label's and the count edit's span.
constexpr std::array<int, 6> kBandButtonLeft = {2, 22, 42, 66, 147, 171};
// Each button is 20 wide at its left edge, so the first two cover 2..22 and 22..42; the label
// spans 90..108 (18 pixels) and the count edit 108..145 (37 pixels).
constexpr int kBandButtonWidth = 20, kBandRowHeight = 16, kBandRowTop = 2;
constexpr int kBandLabelLeft = 90, kBandEditLeft = 108, kBandEditRight = 145;
// The preview starts under the row; the band ends 2 pixels under the preview.
constexpr int kBandPreviewTop = 22;
// If presetPreviewHeight returned 30, the band would be 22 + 30 + 2 = 54 pixels. Size 0 still
// reserves the 24 pixels of row and margin.
int bandHeight(int32_t previewSize) { return kBandPreviewTop + presetPreviewHeight(previewSize) + 2; }

// A "short|long" hint: the short part is the tooltip, the long one the status tip.
void setHint(QWidget* w, uint32_t id) {
  // With no bar in the text the tooltip gets all of it and the status tip stays empty.
  const QString hint = resText(id);
  w->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
  w->setStatusTip(hint.section(QLatin1Char('|'), 1));
}

}  // namespace

TPresetPopupForm::TPresetPopupForm(QWidget* owner, PresetPopupKind kind, std::unique_ptr<CItemList> list,
                                   int32_t fallbackStyle, SPresetPopupCommands commands, SPresetPopupPrefs prefs)
    : TPopupBaseForm(owner), kind_(kind), list_(std::move(list)), commands_(std::move(commands)), prefs_(prefs) {
  setObjectName(QStringLiteral("PresetPopupForm"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(230, 152);
  setMouseTracking(true);
  view_ = new TItemListView(*list_, this);
  // A missing style preference is passed as -1, leaving presetPopupStyle to settle on the stored
  // style or fallbackStyle.
  list_->setDisplayStyle(presetPopupStyle(*list_, prefs_.style ? *prefs_.style : -1, fallbackStyle));

  PresetPopupMenu = new QMenu(this);
  PresetPopupMenu->setObjectName(QStringLiteral("PresetPopupMenu"));
  // The names follow PresetPopupItem's order, since runMenuItem casts the action's index straight
  // to that enum; the separator before index 4 parts the four item commands from the four set
  // commands.
  static const char* const kNames[kPresetPopupItemCount] = {"MenuItemAppend", "MenuItemDuplicate", "MenuItemDelete",
                                                           "MenuItemEdit",   "MenuSetRevert",     "MenuSetAppend",
                                                           "MenuSetSave",    "MenuSetOpen"};
  for (int i = 0; i < kPresetPopupItemCount; ++i) {
    if (i == 4) PresetPopupMenu->addSeparator();
    // Captions stay empty here; preparePresetPopupMenu fills them from presetPopupMenuState before
    // each showing.
    items_[i] = PresetPopupMenu->addAction(QString(), this, [this, i] { runMenuItem(PresetPopupItem(i)); });
    items_[i]->setObjectName(QString::fromLatin1(kNames[i]));
  }
  PresetPopupMenu->addSeparator();
  // Only brush lists get the show-all switch, so showAll_ stays null for every other kind and is
  // checked before use.
  if (auto* brushes = dynamic_cast<CPenMethodList*>(list_.get())) {
    showAll_ = PresetPopupMenu->addAction(resText(kResShowAllItems), this,
                                          [brushes] { brushes->setShowAll(!brushes->showAll()); });
    showAll_->setObjectName(QStringLiteral("MenuDispAll"));
    showAll_->setCheckable(true);
  }
  const auto display = editorDisplayItems();
  for (int k = 0; k < 7; ++k) {
    const int32_t style = display[size_t(k)].style;
    styles_[k] = PresetPopupMenu->addAction(resText(display[size_t(k)].captionId),
                                            this, [this, style] { list_->setDisplayStyle(style); });
    styles_[k]->setObjectName(QString::fromUtf8(display[size_t(k)].name.data(), int(display[size_t(k)].name.size())));
    styles_[k]->setCheckable(true);
  }
  PresetPopupMenu->addSeparator();
  // The four preview sizes use consecutive resource texts from kResPreviewHidden and stay hidden
  // until enablePreview shows them.
  for (int k = 0; k < 4; ++k) {
    previews_[k] = PresetPopupMenu->addAction(resText(kResPreviewHidden + uint32_t(k)), this, [this, k] { setPreviewSize(k); });
    previews_[k]->setCheckable(true);
    previews_[k]->setVisible(false);
  }
  connect(PresetPopupMenu, &QMenu::aboutToShow, this, [this] { preparePresetPopupMenu(); });
  layoutParts();
}

// Qt deletes child widgets in the base class destructor, which runs after list_ and repeatCount_
// are already destroyed; view_ and repeatEdit_ point at those members, so they are deleted here
// first.
TPresetPopupForm::~TPresetPopupForm() {
  delete view_;  // the view goes before the list it shows
  view_ = nullptr;
  // The edit leaves the count before the count goes.
  repeatCount_.onChange = nullptr;
  delete repeatEdit_;
  repeatEdit_ = nullptr;
}

// Both glyphs are laid out with the menu glyph's size; 11 by 11 stands in when no appearance
// manager exists.
SSize TPresetPopupForm::glyphSize() const {
  const TAppearanceManager* g = appearanceManager();
  if (g == nullptr) return SSize{11, 11};
  const TMemoryGraphic& img = g->glyph(kGlyphMenu, 0);
  return SSize{img.width(), img.height()};
}

// The list takes the width left after a column of glyph width plus 4 (230 wide with an 11-pixel
// glyph leaves 215) and the height above the band. The band sits at the bottom: its row at top + 2
// and the preview at top + 22.
void TPresetPopupForm::layoutParts() {
  const int32_t column = glyphSize().W + 4;
  const int32_t band = preview_ ? bandHeight(previewSize_) : 0;
  const int32_t listWidth = std::max(1, width() - column);
  if (view_) view_->setGeometry(0, 0, listWidth, std::max(1, height() - band));
  if (!preview_) return;
  const int32_t top = height() - band;
  // At preview size 0 the preview is hidden, but the band still keeps its row of controls.
  preview_->setVisible(previewSize_ > 0);
  preview_->setGeometry(0, top + kBandPreviewTop, listWidth, std::max(1, presetPreviewHeight(previewSize_)));
  for (size_t i = 0; i < attrButtons_.size(); ++i)
    if (attrButtons_[i])
      attrButtons_[i]->setGeometry(kBandButtonLeft[i], top + kBandRowTop, kBandButtonWidth, kBandRowHeight);
  if (repeatLabel_)
    repeatLabel_->setGeometry(kBandLabelLeft, top + kBandRowTop, kBandEditLeft - kBandLabelLeft, kBandRowHeight);
  if (repeatEdit_)
    repeatEdit_->setGeometry(kBandEditLeft, top + kBandRowTop, kBandEditRight - kBandEditLeft, kBandRowHeight);
}

void TPresetPopupForm::enablePreview(CGradMngr& set) {
  gradients_ = &set;
  preview_ = new TGradientPreview(this);
  if (prefs_.previewSize && *prefs_.previewSize >= 0 && *prefs_.previewSize <= 3) previewSize_ = *prefs_.previewSize;
  setMinimumHeight(kMinHeight + bandHeight(previewSize_));
  resize(width(), minimumHeight());
  for (QAction* a : previews_) a->setVisible(true);
  buildGradientBand();
  // Any OnChange handler already on the list keeps running first, then the band reloads, so
  // picking another gradient refreshes the controls.
  auto chained = list_->OnChange;
  list_->OnChange = [this, chained] {
    if (chained) chained();
    loadGradientControls();
  };
  loadGradientControls();
  layoutParts();
}

void TPresetPopupForm::buildGradientBand() {
  for (size_t i = 0; i < attrButtons_.size(); ++i) {
    const SGradAttrButton& b = kGradAttrButtons[i];
    auto* button = new TPgGlyphButton(this);
    button->setGlyphType(b.glyph);
    button->setGroupIndex(b.group);
    if (b.group != 1) button->setAllowAllUp(true);
    setHint(button, b.hint);
    button->OnClick = [this] { gradientControlsChanged(); };
    attrButtons_[i] = button;
  }
  repeatLabel_ = new TPgGlyphLabel(this);
  repeatLabel_->setGlyphType(tgGradRepeat);
  repeatLabel_->setReadOnly(true);
  setHint(repeatLabel_, kResGradRepeatLabel);
  (void)repeatCount_.setRange(1.0f, 1.0f, float(kMaxGradRepeatCount));  // a valid range
  repeatCount_.setValueDefault(1.0f);
  repeatCount_.setValueCenter(50.0f);
  repeatCount_.onChange = [this](TNumMngr&) { gradientControlsChanged(); };
  repeatEdit_ = new TNumLabelEditPopup(this);
  repeatEdit_->setFormatString(QStringLiteral("%1.0f"));
  repeatEdit_->setAssociate(&repeatCount_);
  setHint(repeatEdit_, kResGradRepeatLabel);
}

// updating_ is saved and restored rather than cleared, so a reload nested in another keeps the
// outer guard. While it is set, the button and count changes below return early in
// gradientControlsChanged.
void TPresetPopupForm::loadGradientControls() {
  if (!preview_) return;
  const bool was = updating_;
  updating_ = true;
  const SGradAttrView v = commands_.gradAttrs ? commands_.gradAttrs() : SGradAttrView{};
  // The first three buttons are the shapes: button i is down when repeat.Shape equals i, and a
  // Shape of 3 or more leaves all three up.
  for (size_t i = 0; i < 3; ++i) {
    attrButtons_[i]->setEnabled(v.hasGradient);
    attrButtons_[i]->setDown(static_cast<size_t>(v.repeat.Shape) == i);
  }
  attrButtons_[kGradButtonRoundTrip]->setEnabled(v.hasGradient);
  attrButtons_[kGradButtonRoundTrip]->setDown(v.repeat.Mirror != 0);
  attrButtons_[kGradButtonEndless]->setEnabled(v.hasGradient);
  attrButtons_[kGradButtonEndless]->setDown(v.repeat.Wrap != 0);
  attrButtons_[kGradButtonOwn]->setEnabled(v.ownEnabled);
  attrButtons_[kGradButtonOwn]->setDown(v.ownDown);
  repeatEdit_->setEnabled(v.hasGradient);
  repeatCount_.setValue(float(v.repeat.Count));
  // showGradient draws the preview with this copy instead of the gradient's own repeat.
  shownRepeat_ = v.repeat;
  updating_ = was;
  showGradient();
}

void TPresetPopupForm::gradientControlsChanged() {
  if (updating_ || !preview_) return;
  SGradAttrControls c;
  c.own = attrButtons_[kGradButtonOwn]->isDown();
  // Shape 3 means no shape button is down, matching what loadGradientControls shows for a Shape of
  // 3; if several are down the last one wins.
  c.shape = 3;
  for (size_t i = 0; i < 3; ++i)
    if (attrButtons_[i]->isDown()) c.shape = static_cast<int32_t>(i);
  c.roundTrip = attrButtons_[kGradButtonRoundTrip]->isDown();
  c.endless = attrButtons_[kGradButtonEndless]->isDown();
  c.count = repeatCount_.value();
  // Taken or not, the band shows what the gradient has now.
  if (commands_.gradAttrChange) (void)commands_.gradAttrChange(c);
  loadGradientControls();
  list_->redraw();
}

void TPresetPopupForm::showGradient() {
  if (!preview_ || !gradients_) return;
  const CGradObj* g = gradients_->currentItem();
  // Without the tool options' attributes the gradient's own repeat is shown.
  preview_->setGradient(g, g ? (commands_.gradAttrs ? shownRepeat_ : g->Repeat) : SGradRepeat{});
}

// With hypothetical heights of 40 for the old size and 0 for the new, a form 250 high with minimum
// 200 gets delta -40, target 210, minimum 160, and is resized to 210.
void TPresetPopupForm::setPreviewSize(int32_t size) {
  if (!preview_ || size < 0 || size > 3 || size == previewSize_) return;
  // The difference moves between the preview and the list; the form grows or
  // shrinks by it.
  const int32_t delta = presetPreviewHeight(size) - presetPreviewHeight(previewSize_);
  previewSize_ = size;
  // Raising the minimum can enlarge the form at once, so the target is taken from the height
  // before setMinimumHeight.
  const int32_t target = height() + delta;  // before the minimum moves the form
  setMinimumHeight(std::max(kMinHeight, minimumHeight() + delta));
  resize(width(), std::max(minimumHeight(), target));
  layoutParts();
  list_->redraw();
}

// Each item is enabled only when presetPopupMenuState allows it and the opener gave the command it
// needs; Duplicate needs none because it works on the list alone.
void TPresetPopupForm::preparePresetPopupMenu() {
  SPresetPopupContext c;
  c.kind = kind_;
  c.setFileExists = commands_.setFileExists && commands_.setFileExists();
  c.setModified = commands_.setModified && commands_.setModified();
  c.previewSupported = preview_ != nullptr;
  c.previewSize = previewSize_;
  if (auto* brushes = dynamic_cast<CPenMethodList*>(list_.get())) {
    c.showAllSupported = true;
    c.showAll = brushes->showAll();
  }
  const SPresetPopupMenuState s = presetPopupMenuState(*list_, c);
  // An item whose command the opener did not give stays disabled: no dead click.
  auto hasCommand = [this](PresetPopupItem item) {
    switch (item) {
      case PresetPopupItem::Append: return static_cast<bool>(commands_.newItem);
      case PresetPopupItem::Duplicate: return true;
      case PresetPopupItem::Delete: return static_cast<bool>(commands_.confirm);
      case PresetPopupItem::Edit: return static_cast<bool>(commands_.editItem);
      case PresetPopupItem::SetRevert: return static_cast<bool>(commands_.revert);
      case PresetPopupItem::SetAppend:
      case PresetPopupItem::SetOpen: return static_cast<bool>(commands_.open);
      case PresetPopupItem::SetSave: return static_cast<bool>(commands_.save);
    }
    return false;
  };
  for (int i = 0; i < kPresetPopupItemCount; ++i) {
    items_[i]->setText(QString::fromStdString(s.items[size_t(i)].caption));
    items_[i]->setEnabled(s.items[size_t(i)].enabled && hasCommand(static_cast<PresetPopupItem>(i)));
  }
  if (showAll_) {
    showAll_->setVisible(s.showAllVisible);
    showAll_->setChecked(s.showAllChecked);
  }
  for (int k = 0; k < 7; ++k) {
    styles_[k]->setVisible(s.styleVisible[size_t(k)]);
    styles_[k]->setChecked(s.styleChecked[size_t(k)]);
  }
  for (int k = 0; k < 4; ++k) {
    previews_[k]->setVisible(s.previewVisible);
    previews_[k]->setChecked(s.previewChecked[size_t(k)]);
  }
}

// a is the active index and n the count; Duplicate copies the active item to position n, the end
// of the list.
void TPresetPopupForm::runMenuItem(PresetPopupItem item) {
  const int32_t a = list_->getActiveIndex(), n = list_->getCount();
  switch (item) {
    case PresetPopupItem::Append:
      if (commands_.newItem) commands_.newItem(a);
      break;
    case PresetPopupItem::Duplicate: (void)list_->copyItem(n, a, true); break;  // a refused copy changes nothing
    case PresetPopupItem::Edit:
      if (commands_.editItem && list_->canEditItem(a)) commands_.editItem(a);
      break;
    case PresetPopupItem::Delete: {
      // An item that canDeleteKeepOne refuses is never asked about; without a confirm command
      // nothing is deleted.
      if (!list_->canDeleteKeepOne(a)) break;
      const std::string question = deleteQuestion(presetPopupWords(kind_).kind);
      // Checked by canDeleteKeepOne above.
      if (commands_.confirm && commands_.confirm(question)) (void)list_->deleteItem(a, true);
      break;
    }
    case PresetPopupItem::SetRevert:
      if (commands_.revert) commands_.revert();
      // After a revert or an open the set may hold other items, so the active index is selected
      // again against the new contents.
      list_->selectItem(list_->getActiveIndex(), true);
      break;
    case PresetPopupItem::SetAppend:
    case PresetPopupItem::SetOpen:
      if (commands_.open) commands_.open(item == PresetPopupItem::SetAppend);
      list_->selectItem(list_->getActiveIndex(), true);
      break;
    case PresetPopupItem::SetSave:
      if (commands_.save) commands_.save();
      break;
  }
  list_->redraw();
}

// The stored size is used only when both sides are positive, and each is raised to the minimum,
// which for gradients includes the band.
void TPresetPopupForm::popupOpened() {
  if (prefs_.width && prefs_.height && *prefs_.width > 0 && *prefs_.height > 0)
    resize(std::max(*prefs_.width, minimumWidth()), std::max(*prefs_.height, minimumHeight()));
  layoutParts();
}

void TPresetPopupForm::doPopupClose() {
  if (prefs_.style) *prefs_.style = list_->displayStyle();
  if (prefs_.width) *prefs_.width = width();
  if (prefs_.height) *prefs_.height = height();
  // Only the gradient form has a preview, so the other kinds leave a shared preview-size
  // preference alone.
  if (prefs_.previewSize && preview_) *prefs_.previewSize = previewSize_;
  TPopupBaseForm::doPopupClose();
}

void TPresetPopupForm::paintEvent(QPaintEvent* e) {
  TPopupBaseForm::paintEvent(e);
  const TAppearanceManager* g = appearanceManager();
  if (g == nullptr) return;
  QPainter p(this);
  const SSize s = glyphSize();
  const TRect closeRect = presetPopupCloseGlyph(width(), s), menuRect = presetPopupMenuGlyph(width(), s);
  // A glyph is drawn active while the pointer is over it, as mouseMoveEvent tracks.
  p.drawImage(closeRect.Left, closeRect.Top, graphicImageConst(g->glyph(kGlyphClose, hoverClose_ ? gsActive : gsNone)));
  p.drawImage(menuRect.Left, menuRect.Top, graphicImageConst(g->glyph(kGlyphMenu, hoverMenu_ ? gsActive : gsNone)));
}

void TPresetPopupForm::resizeEvent(QResizeEvent* e) {
  TPopupBaseForm::resizeEvent(e);
  layoutParts();
}

void TPresetPopupForm::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pt = e->position().toPoint();
  const SSize s = glyphSize();
  // close_ learns whether the press began on the close glyph; mouseReleaseEvent asks it again with
  // the release point.
  close_.press(qrect(presetPopupCloseGlyph(width(), s)).contains(pt));
  const QRect menuRect = qrect(presetPopupMenuGlyph(width(), s));
  if (menuRect.contains(pt)) {
    // The menu takes the pointer, so no move event would clear the hover; it is cleared before the
    // menu opens.
    hoverMenu_ = false;
    update();
    PresetPopupMenu->popup(mapToGlobal(menuRect.bottomLeft()));
  }
}

void TPresetPopupForm::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  const SSize s = glyphSize();
  const bool c = qrect(presetPopupCloseGlyph(width(), s)).contains(pt);
  const bool m = qrect(presetPopupMenuGlyph(width(), s)).contains(pt);
  if (c != hoverClose_ || m != hoverMenu_) {
    hoverClose_ = c;
    hoverMenu_ = m;
    update();
  }
}

void TPresetPopupForm::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The form closes with result 1 only when close_.release answers true for the release point.
  if (close_.release(qrect(presetPopupCloseGlyph(width(), glyphSize())).contains(e->position().toPoint()))) {
    setResult(1);
    closePopup();
  }
}

void TPresetPopupForm::wheelEvent(QWheelEvent* e) {
  // A wheel step the list does not use is ignored, so Qt passes it on to the parent.
  if (!list_->wheel(e->angleDelta().y())) e->ignore();
}

// ---- openers ---------------------------------------------------------------------

TPresetPopupForm* openPenMethodPopup(QWidget* owner, CPenMethodMngr& set, SPresetPopupCommands commands,
                                     SPresetPopupPrefs prefs) {
  // An empty pen method set gets no pop-up; the caller receives nullptr.
  if (set.count() == 0) return nullptr;
  auto* form = new TPresetPopupForm(owner, PresetPopupKind::PenMethod, editorPenMethodList(set),
                                    kListSmallRows, std::move(commands), prefs);
  form->setMinimumHeight(form->minimumHeight());
  // The brush pop-up opens 96 pixels above its minimum height: 197 with the minimum of 101.
  form->resize(form->width(), form->minimumHeight() + 96);
  return form;
}

TPresetPopupForm* openPenNibPopup(QWidget* owner, CPenShapeMngr& set, int32_t index, SPresetPopupCommands commands,
                                  SPresetPopupPrefs prefs) {
  auto list = editorPenNibList(set);
  if (list->isValidIndex(index)) list->selectItem(index, false);
  return new TPresetPopupForm(owner, PresetPopupKind::PenNib, std::move(list), kListIcons, std::move(commands), prefs);
}

TPresetPopupForm* openSwatchPopup(QWidget* owner, TSwatchMngr& set, int32_t index, SPresetPopupCommands commands) {
  // The list shares the manager's collection; the options keep an item active and make a double
  // click edit it.
  auto list = std::make_unique<CSwatchList>();
  list->setOptions(kListKeepActive | kListDoubleClickEdit);
  list->share(set);
  if (list->isValidIndex(index)) list->selectItem(index, false);
  // Small icons always: the swatch pop-up keeps no style or size of its own.
  return new TPresetPopupForm(owner, PresetPopupKind::Swatch, std::move(list), kListSmallIcons, std::move(commands),
                              SPresetPopupPrefs{});
}

TPresetPopupForm* openGradientPopup(QWidget* owner, CGradMngr& set, SPresetPopupCommands commands, SPresetPopupPrefs prefs) {
  auto* form = new TPresetPopupForm(owner, PresetPopupKind::Gradient, editorGradientList(set),
                                    kListIcons, std::move(commands), prefs);
  form->enablePreview(set);
  return form;
}

// The list's dynamic type picks the kind; brushes, nibs and gradients also need a manager, while a
// swatch list always has one. A missing setup yields empty commands and preferences, leaving every
// command-backed menu item disabled.
TPresetPopupForm* openListPopup(QWidget* owner, CItemList& list,
                                const std::function<SPresetPopupSetup(PresetPopupKind)>& setup) {
  if (!list.canOpenPopup()) return nullptr;
  auto kindSetup = [&setup](PresetPopupKind kind) { return setup ? setup(kind) : SPresetPopupSetup{}; };
  if (auto* brushes = dynamic_cast<CPenMethodList*>(&list); brushes && brushes->manager()) {
    SPresetPopupSetup s = kindSetup(PresetPopupKind::PenMethod);
    return openPenMethodPopup(owner, *brushes->manager(), std::move(s.commands), s.prefs);
  }
  if (auto* nibs = dynamic_cast<CPenNibList*>(&list); nibs && nibs->manager()) {
    SPresetPopupSetup s = kindSetup(PresetPopupKind::PenNib);
    // Nibs open on the manager's current index, swatches on the list's active index.
    return openPenNibPopup(owner, *nibs->manager(), nibs->manager()->currentIndex(), std::move(s.commands), s.prefs);
  }
  if (auto* swatches = dynamic_cast<CSwatchList*>(&list)) {
    SPresetPopupSetup s = kindSetup(PresetPopupKind::Swatch);
    return openSwatchPopup(owner, swatches->manager(), swatches->getActiveIndex(), std::move(s.commands));
  }
  if (auto* gradients = dynamic_cast<CGradientList*>(&list); gradients && gradients->manager()) {
    SPresetPopupSetup s = kindSetup(PresetPopupKind::Gradient);
    return openGradientPopup(owner, *gradients->manager(), std::move(s.commands), s.prefs);
  }
  return nullptr;
}

}  // namespace pg
