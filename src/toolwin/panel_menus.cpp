/*
 * Describes the panels' option, brush and swatch menus as constant item tables, and works out each
 * item's caption, enabled and checked state from a context. A caption is a string-table entry: its
 * table's base plus the item's index in the table. On the option menu, the caption is a format
 * filled with the kind and set words for brushes or gradients. panelMenuClick runs the item's
 * command on the context's list or preset set, after checking the state again. Afterwards, it
 * reselects the active item in every menu but the swatch menu.
 */
#include "toolwin/panel_menus.h"

#include <algorithm>
#include <array>

#include "platform/string_table.h"

namespace pg {

namespace {

using R = PanelMenuRole;

// The order of each table is fixed: an item's index picks its caption from the string table.
constexpr std::array kOptionItems = {
    SPanelMenuItem{"MenuOptItemNew", R::New},
    SPanelMenuItem{"MenuOptItemDuplicate", R::Duplicate},
    SPanelMenuItem{"MenuOptItemDelete", R::Delete},
    SPanelMenuItem{"MenuOptItemEdit", R::Edit},
    SPanelMenuItem{"", R::Separator},
    SPanelMenuItem{"MenuOptSetRevert", R::Revert},
    SPanelMenuItem{"MenuOptSetAppend", R::Append},
    SPanelMenuItem{"MenuOptSetSaveAs", R::SaveAs},
    SPanelMenuItem{"MenuOptSetOpen", R::Open},
    SPanelMenuItem{"", R::Separator},
    SPanelMenuItem{"MenuOptDblClick", R::DoubleClickEdits},
};

constexpr std::array kBrushItems = {
    SPanelMenuItem{"MenuBrushNew", R::New},
    SPanelMenuItem{"MenuBrushDuplicate", R::Duplicate},
    SPanelMenuItem{"MenuBrushDelete", R::Delete},
    SPanelMenuItem{"MenuBrushEdit", R::Edit},
    SPanelMenuItem{"", R::Separator},
    SPanelMenuItem{"MenuBrushDispText", R::Style, kListText},
    SPanelMenuItem{"MenuBrushDispIconS", R::Style, kListIconsSmall},
    SPanelMenuItem{"MenuBrushDispIconM", R::Style, kListIcons},
    SPanelMenuItem{"MenuBrushDispIconL", R::Style, kListIconsLarge},
    SPanelMenuItem{"MenuBrushDispListS", R::Style, kListSmall},
    SPanelMenuItem{"MenuBrushDispListM", R::Style, kList},
    SPanelMenuItem{"MenuBrushDispListL", R::Style, kListLarge},
    SPanelMenuItem{"", R::Separator},
    SPanelMenuItem{"MenuPMTRevert", R::Revert},
    SPanelMenuItem{"MenuPMTAppend", R::Append},
    SPanelMenuItem{"MenuPMTSaveAs", R::SaveAs},
    SPanelMenuItem{"MenuPMTOpen", R::Open},
};

constexpr std::array kSwatchItems = {
    SPanelMenuItem{"MenuSwatchAppend", R::New},
    SPanelMenuItem{"", R::Separator},
    SPanelMenuItem{"MenuSwatchDispText", R::Style, kListText},
    SPanelMenuItem{"MenuSwatchDispIconS", R::Style, kListIconsSmall},
    SPanelMenuItem{"MenuSwatchDispIconM", R::Style, kListIcons},
    SPanelMenuItem{"MenuSwatchDispIconL", R::Style, kListIconsLarge},
    SPanelMenuItem{"MenuSwatchDispListS", R::Style, kListSmall},
    SPanelMenuItem{"", R::Separator},
    SPanelMenuItem{"MenuOPLRevert", R::Revert},
    SPanelMenuItem{"MenuOPLAppend", R::Append},
    SPanelMenuItem{"MenuOPLSaveAs", R::SaveAs},
    SPanelMenuItem{"MenuOPLOpen", R::Open},
};

// The menus' texts: an item's caption is the text of its table's base plus
// its place in the table; then the item words and the delete question.
constexpr uint32_t kResOptionMenu = 68100, kResBrushMenu = 68120, kResSwatchMenu = 68140;
constexpr uint32_t kResBrushWord = 68160, kResBrushSetWord = 68161, kResGradientWord = 68162,
                   kResGradientSetWord = 68163, kResDeleteQuestion = 68164;

// The word for one item and for a set, chosen by whether the gradient tool is active.
std::string kindWord(const SPanelMenuContext& c) { return resString(c.gradientTool ? kResGradientWord : kResBrushWord); }
std::string setWord(const SPanelMenuContext& c) { return resString(c.gradientTool ? kResGradientSetWord : kResBrushSetWord); }

// The format's %s in turn replaced by the words (missing words: empty).
std::string fill(std::string_view format, std::initializer_list<std::string_view> words) {
  // Only "%s" is replaced, and a lone "%" is copied as it is. Example: "Delete %s%s" with
  // {"brush", "..."} gives "Delete brush...". A "%s" with no word left is dropped.
  std::string out;
  auto next = words.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next != words.end()) out += *next++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Declared ahead of its definition, since textOf needs it first.
std::span<const SPanelMenuItem> itemsOf(PanelMenu menu);

// The caption (or format) of an item: the text of its place in its table; an
// item outside the tables has none.
std::string textOf(PanelMenu menu, const SPanelMenuItem& item) {
  const std::span<const SPanelMenuItem> items = itemsOf(menu);
  const auto* first = items.data();
  // The item must be an element of the menu's own table, checked by address. A copy, or an item
  // from another menu, gets an empty caption.
  if (&item < first || &item >= first + items.size()) return {};
  const uint32_t base = menu == PanelMenu::Option ? kResOptionMenu : menu == PanelMenu::Brush ? kResBrushMenu : kResSwatchMenu;
  // Example: kBrushItems[5] takes the entry kResBrushMenu + 5.
  return resString(base + uint32_t(&item - first));
}

std::string captionOf(PanelMenu menu, const SPanelMenuItem& item, const SPanelMenuContext& c) {
  const std::string text = textOf(menu, item);
  // Only the option menu's texts are formats. The brush and swatch menus use their texts as they
  // stand.
  if (menu != PanelMenu::Option) return text;
  switch (item.role) {
    case R::New: case R::Delete: case R::Edit: return fill(text, {kindWord(c), "..."});
    case R::Duplicate: return fill(text, {kindWord(c)});
    case R::Revert: case R::Append: case R::SaveAs: case R::Open: return fill(text, {setWord(c), "..."});
    default: return text;
  }
}

}  // namespace

std::span<const SPanelMenuItem> panelMenuItems(PanelMenu menu) { return itemsOf(menu); }

namespace {

// Every enumerator returns above; the empty span covers a value outside the enumeration.
std::span<const SPanelMenuItem> itemsOf(PanelMenu menu) {
  switch (menu) {
    case PanelMenu::Option: return kOptionItems;
    case PanelMenu::Brush: return kBrushItems;
    case PanelMenu::Swatch: return kSwatchItems;
  }
  return {};
}

}  // namespace

std::string deleteQuestion(std::string_view itemWord) { return fill(resString(kResDeleteQuestion), {itemWord}); }

// Clamped to 0..50 lines; a negative count gives 0.
int32_t clampLogCapacity(int32_t lines) { return std::clamp(lines, 0, 50); }

SPanelMenuItemState panelMenuItemState(PanelMenu menu, const SPanelMenuItem& item, const SPanelMenuContext& c) {
  SPanelMenuItemState s;
  s.caption = captionOf(menu, item, c);
  const IPanelItemList* l = c.list;
  const IPresetSetCommands* set = c.set;
  // Separators are left disabled and unchecked.
  switch (item.role) {
    case R::New: s.enabled = l && l->canAddItem(); break;
    case R::Duplicate: s.enabled = l && l->canCopyActive(); break;
    case R::Delete: s.enabled = l && l->canDeleteActive(); break;
    case R::Edit: s.enabled = l && l->canEditActive(); break;
    // Revert needs a file path and unsaved changes. Append, Save as and Open need only a set.
    case R::Revert: s.enabled = set && set->hasPath() && set->isModified(); break;
    case R::Append: case R::SaveAs: case R::Open: s.enabled = set != nullptr; break;
    case R::DoubleClickEdits:
      s.enabled = true;
      s.checked = c.doubleClickEdits;
      break;
    case R::Style:
      s.enabled = l != nullptr;
      // Exactly one style item of a menu is checked, the one matching the list's style, and only
      // while a list exists.
      s.checked = l && l->displayStyle() == item.style;
      break;
    case R::Separator: break;
  }
  return s;
}

void panelMenuClick(PanelMenu menu, const SPanelMenuItem& item, const SPanelMenuContext& c) {
  // A click reaches only an item the menu showed enabled; the state is
  // checked again, since the list may have changed since the menu opened.
  if (!panelMenuItemState(menu, item, c).enabled) return;
  // Past the enabled check, the list exists for every role that uses it, and the set for every
  // role that uses it, so neither is tested again.
  IPanelItemList* l = c.list;
  IPresetSetCommands* set = c.set;
  switch (item.role) {
    case R::New: l->addItem(); break;
    case R::Duplicate: l->copyActiveToEnd(); break;
    case R::Delete: {
      // Outside the option menu, the question always uses the brush word, whatever the tool is.
      const std::string word = menu == PanelMenu::Option ? kindWord(c) : resString(kResBrushWord);
      // Without a confirm callback nothing is deleted, unlike the layer panel, where no callback
      // deletes without asking.
      if (c.confirm && c.confirm(deleteQuestion(word))) l->deleteActive();
      break;
    }
    case R::Edit: l->editActive(); break;
    case R::Revert: set->revert(); break;
    case R::Append: set->openAppend(); break;
    case R::SaveAs: set->saveAs(); break;
    case R::Open: set->openReplace(); break;
    case R::DoubleClickEdits:
      if (c.setDoubleClickEdits) c.setDoubleClickEdits(!c.doubleClickEdits);
      break;
    case R::Style: l->setDisplayStyle(item.style); break;
    // A separator does nothing, and nothing is reselected.
    case R::Separator: return;
  }
  // The option and brush-set lists reselect, so that their working brush
  // follows the list again; the swatch list does not: reselecting its
  // active swatch would make it the drawing colour again after every
  // command, a change of display style included.
  if (l && menu != PanelMenu::Swatch) l->reselectActive();
}

}  // namespace pg
