/*
 * Describes every control of the preferences dialog as one table row: its kind, page, caption
 * resources, range, default, the pair of accessors that read and write it in CAppProfile, the
 * effects a change has and the control that enables it. preferenceRows builds the table once, and
 * a row's index is its slot in SPreferenceValues' numbers and texts. load fills those slots from a
 * profile, clamped to each row's range, and the dialog reads and edits them by control name. store
 * writes them back and returns the effect bits of the rows whose stored value really changed.
 * enabled applies each row's dependency on another control's current value.
 */
#include "app/preference_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/app_profile.h"
#include "app/dialog_texts.h"

namespace pg {

namespace {

// Bits of the stored file-folder switches and of the fit-after-resize switches.
constexpr uint32_t kPriorityFilePath = 1, kOtherIoPath = 2;
// Bits of AutoSizeAdjust; each check box below reads and writes one of them.
constexpr uint32_t kAutoSize = 1, kAutoSizeOnlyEvent = 2, kAutoSizeOnlyZoomOut = 4;

// Sets or clears only the given bit: withBit(5, 4, false) is 1 and withBit(1, 2, true) is 3.
uint32_t withBit(uint32_t value, uint32_t bit, bool on) { return on ? value | bit : value & ~bit; }

using Get = double (*)(const CAppProfile&);
using Set = void (*)(CAppProfile&, double);
using GetText = std::string (*)(const CAppProfile&);
using SetText = void (*)(CAppProfile&, const std::string&);

// A row is enabled only while the control named by holds exactly when; an empty by means always
// enabled.
struct SEnable {
  std::string_view by;
  double when = 1;
};

// Check and radio rows get the range 0..1. Every other kind starts with lo == hi == 0, which
// clampTo takes as no range, until combo or number sets one.
SPreferenceRow row(std::string_view name, PrefControl kind, EPreferencePage page, uint32_t group, uint32_t caption,
                   double initial, Get get, Set set, uint32_t effect, SEnable enable = {}) {
  SPreferenceRow r{};
  r.control = name;
  r.kind = kind;
  r.page = page;
  r.group = group;
  r.caption = caption;
  r.lo = 0;
  r.hi = kind == PrefControl::Check || kind == PrefControl::Radio ? 1 : 0;
  r.initial = initial;
  r.init = PrefInit::Reset;
  r.get = get;
  r.set = set;
  r.enabledBy = enable.by;
  r.enabledWhen = enable.when;
  r.effect = effect;
  return r;
}

SPreferenceRow check(std::string_view name, EPreferencePage page, uint32_t group, uint32_t caption, bool initial,
                     Get get, Set set, uint32_t effect, SEnable enable = {}) {
  return row(name, PrefControl::Check, page, group, caption, initial ? 1 : 0, get, set, effect, enable);
}

// A combo's value is an item index, 0..count-1: the middle-button list with 11 items takes 0..10.
SPreferenceRow combo(std::string_view name, EPreferencePage page, uint32_t group, uint32_t caption, uint32_t items,
                     int32_t count, Get get, Set set, uint32_t effect) {
  SPreferenceRow r = row(name, PrefControl::Combo, page, group, caption, 0, get, set, effect);
  r.items = items;
  r.hi = count - 1;
  return r;
}

// One row serves both buttons of a pair: preferenceRowIndex finds it by either name, and items
// carries the second button's caption.
SPreferenceRow radio(std::string_view first, std::string_view second, EPreferencePage page, uint32_t group,
                     uint32_t caption, uint32_t secondCaption, Get get, Set set, uint32_t effect) {
  SPreferenceRow r = row(first, PrefControl::Radio, page, group, caption, 0, get, set, effect);
  r.second = second;
  r.items = secondCaption;
  return r;
}

SPreferenceRow number(std::string_view name, PrefControl kind, EPreferencePage page, uint32_t group, uint32_t caption,
                      double lo, double hi, double initial, Get get, Set set, uint32_t effect) {
  SPreferenceRow r = row(name, kind, page, group, caption, initial, get, set, effect);
  r.lo = lo;
  r.hi = hi;
  return r;
}

// A path row keeps its value as text through getText and setText; it has no numeric accessors, so
// load and store pass over its number.
SPreferenceRow path(std::string_view name, EPreferencePage page, uint32_t group, int32_t browse, GetText get,
                    SetText set, uint32_t effect, SEnable enable) {
  SPreferenceRow r = row(name, PrefControl::Path, page, group, 0, 0, nullptr, nullptr, effect, enable);
  r.getText = get;
  r.setText = set;
  r.browse = browse;
  return r;
}

// A control whose preference is not part of this program: it shows, keeps
// its value for the session and is disabled.
SPreferenceRow unbacked(SPreferenceRow r) {
  // Keep makes initialize skip the row, so its value survives a reset to defaults; with no
  // accessors, load and store never touch the profile for it.
  r.init = PrefInit::Keep;
  r.effect = kEffectNone;
  return r;
}

// The preferences read as 0/1 and written from a non-zero test.
#define PG_BOOL(field) [](const CAppProfile& p) { return p.field ? 1.0 : 0.0; }, [](CAppProfile& p, double v) { p.field = v != 0; }
// Inverted both ways: a stored false shows as a ticked box, and a ticked box stores false.
#define PG_NOT(field) [](const CAppProfile& p) { return p.field ? 0.0 : 1.0; }, [](CAppProfile& p, double v) { p.field = v == 0; }
// Truncates toward zero when written, so 8.7 stores 8.
#define PG_INT(field) [](const CAppProfile& p) { return double(p.field); }, [](CAppProfile& p, double v) { p.field = int32_t(v); }
// Reads one bit, and writes through withBit so the other bits of the same field stay as they were.
#define PG_BIT(field, bit) \
  [](const CAppProfile& p) { return (p.field & (bit)) != 0 ? 1.0 : 0.0; }, \
  [](CAppProfile& p, double v) { p.field = withBit(p.field, (bit), v != 0); }
#define PG_TEXT(field) [](const CAppProfile& p) { return p.field; }, [](CAppProfile& p, const std::string& v) { p.field = v; }

// The order of push_back is the order of the rows, and so the index of every value. A row's
// enabling control is looked up by name, so it may come after the rows it enables.
std::vector<SPreferenceRow> makeRows() {
  constexpr uint32_t canvas = kEffectCanvas, tools = kEffectTools;
  std::vector<SPreferenceRow> r;
  // ---- page 1: tools
  r.push_back(combo("CmbShortCut", kPageTool, kResPrefPageTool, kResPrefShortcut, kResPrefShortcutItems, 2,
                    PG_INT(ShortcutMode), canvas));
  r.push_back(combo("CmbMButtonProc", kPageTool, kResPrefPageTool, kResPrefMiddle, kResPrefMiddleItems, 11,
                    PG_INT(mouseMBtnFunc), canvas));
  // Undo depth 0..1000, default 8.
  r.push_back(number("EdtUndo", PrefControl::Number, kPageTool, kResPrefPageTool, kResPrefUndo, 0, 1000, 8,
                     PG_INT(undoMax), kEffectUndo));
  r.push_back(check("ChkRightButton", kPageTool, kResPrefPageTool, kResPrefRightButton, true, PG_BOOL(useRBtnColPicker),
                    canvas));
  r.push_back(check("ChkUseGrabCtrl", kPageTool, kResPrefPageTool, kResPrefGrabCtrl, true, PG_BOOL(UseGrabCtrl), tools));
  // The box asks for Shift to switch within a group: the inverse of the stored switch.
  r.push_back(check("ChkToolFindNext", kPageTool, kResPrefPageTool, kResPrefFindNext, false, PG_NOT(ToolFindNext), tools));
  r.push_back(check("ChkDrawToolAutoSave", kPageTool, kResPrefPalette, kResPrefAutoSave, false, PG_BOOL(DrawToolAutoSave),
                    tools));
  r.push_back(check("ChkGrabToolDblClk", kPageTool, kResPrefPalette, kResPrefGrabDbl, true, PG_BOOL(RotGrabDblClk), tools));
  r.push_back(check("ChkZoomToolDblClk", kPageTool, kResPrefPalette, kResPrefZoomDbl, true, PG_BOOL(RotZoomDblClk), tools));
  r.push_back(check("ChkExColor", kPageTool, kResPrefPalette, kResPrefExColor, false, PG_BOOL(CellExchange), tools));
  r.push_back(check("ChkAutoFreeHand", kPageTool, kResPrefPalette, kResPrefFreeHand, false, PG_BOOL(AutoFreeHand), tools));
  r.push_back(check("ChkVerticalPopup", kPageTool, kResPrefPalette, kResPrefVertPopup, true, PG_BOOL(UseVertSlider),
                    tools));
  // ---- page 2: cursors and grid
  r.push_back(radio("RadDrawCursorS", "RadDrawCursorP", kPageCursorGrid, kResPrefDrawCursor, kResPrefCursorStd,
                    kResPrefCursorFine,
                    [](const CAppProfile& p) { return p.DrawToolCursor == 1 ? 1.0 : 0.0; },
                    [](CAppProfile& p, double v) { p.DrawToolCursor = v != 0 ? 1 : 0; }, canvas | tools));
  // The cursor file can be edited only while the draw-cursor pair, found by its first name, reads
  // 0, that is while the stored DrawToolCursor is not 1.
  r.push_back(path("EdtCursorPath", kPageCursorGrid, kResPrefDrawCursor, -1, PG_TEXT(CursorFile), tools,
                   {"RadDrawCursorS", 0}));
  r.push_back(check("ChkBrushGhost", kPageCursorGrid, kResPrefDrawCursor, kResPrefGhost, false, PG_BOOL(BrushGhost), canvas));
  // Enabled only while ChkBrushGhost is ticked.
  r.push_back(check("ChkGhostCenter", kPageCursorGrid, kResPrefDrawCursor, kResPrefGhostCentre, true,
                    PG_BOOL(ShowGhostCenter), canvas, {"ChkBrushGhost", 1}));
  // As with the draw cursor, any stored value but 1 reads as 0 and is stored back as 0, so a
  // stored 2 becomes 0 at the next store and reports canvas | tools.
  r.push_back(radio("RadOtherCursorT", "RadOtherCursorE", kPageCursorGrid, kResPrefOtherCursor, kResPrefOtherStd,
                    kResPrefOtherFine,
                    [](const CAppProfile& p) { return p.OtherToolCursor == 1 ? 1.0 : 0.0; },
                    [](CAppProfile& p, double v) { p.OtherToolCursor = v != 0 ? 1 : 0; }, canvas | tools));
  // Grid cells 2..10000 wide and high, default 32.
  r.push_back(number("NumGridX", PrefControl::Number, kPageCursorGrid, kResPrefGrid, kResPrefGridWidth, 2, 10000, 32,
                     PG_INT(gridW), kEffectGrid));
  r.push_back(number("NumGridY", PrefControl::Number, kPageCursorGrid, kResPrefGrid, kResPrefGridHeight, 2, 10000, 32,
                     PG_INT(gridH), kEffectGrid));
  // The grid colour is one stored value: the colour in the low three bytes
  // (red in the low byte) and the opacity 0..255 in the top byte.
  r.push_back(number(
      "BoxGridColor", PrefControl::Colour, kPageCursorGrid, kResPrefGrid, kResPrefGridColour, 0, 0xFFFFFF, 0,
      [](const CAppProfile& p) {
        // Swaps red and blue so the control gets red in the high byte and drops the opacity byte:
        // a stored 0x80332211 reads as 0x112233.
        const uint32_t c = p.GridColor;
        return double(((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu));
      },
      [](CAppProfile& p, double v) {
        // Undoes the swap and keeps the stored opacity byte: 0x112233 over 0x80xxxxxx stores
        // 0x80332211.
        const uint32_t rgb = uint32_t(v) & 0xFFFFFFu;
        p.GridColor = (p.GridColor & 0xFF000000u) | ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
      },
      kEffectGrid));
  // The default of 128 of 255 is about 50.2 percent.
  r.push_back(number(
      "NumGridOpaque", PrefControl::Percent, kPageCursorGrid, kResPrefGrid, kResPrefGridOpacity, 0, 100,
      128 * 100.0 / 255.0,
      [](const CAppProfile& p) {
        // A zero top byte reads as 50 percent, not 0. Written back, 50 gives 127.5 + 0.5 = 128, so
        // the stored opacity becomes 128 at the next store.
        const uint32_t alpha = p.GridColor >> 24;
        return alpha == 0 ? 50.0 : alpha * 100.0 / 255.0;
      },
      [](CAppProfile& p, double v) {
        // Rounds to the nearest step by adding 0.5 before truncating: 100 gives 255 and 0 gives 0.
        const double a = std::clamp(v, 0.0, 100.0) * 255.0 / 100.0 + 0.5;
        p.GridColor = (static_cast<uint32_t>(a) << 24) | (p.GridColor & 0xFFFFFFu);
      },
      kEffectGrid));
  // ---- page 3: documents
  r.push_back(check("ChkDispScrollBar", kPageDocument, kResPrefDocs, kResPrefScrollBar, false, PG_BOOL(showScrollBar),
                    canvas | kEffectLayout));
  r.push_back(check("ChkDispFullPath", kPageDocument, kResPrefDocs, kResPrefFullPath, false, PG_BOOL(titleFullpath),
                    kEffectTitle));
  r.push_back(check("ChkUseAutoScroll", kPageDocument, kResPrefDocs, kResPrefAutoScroll, false, PG_BOOL(useAutoScroll),
                    canvas));
  r.push_back(check("ChkForceDisp", kPageDocument, kResPrefDocs, kResPrefForceDisp, false, PG_BOOL(ForceDispParam), tools));
  // The three auto-size boxes share AutoSizeAdjust. The two that narrow it are enabled only while
  // ChkAutoSize is ticked, and each writes only its own bit.
  r.push_back(check("ChkAutoSize", kPageDocument, kResPrefDocs, kResPrefAutoSize, true, PG_BIT(AutoSizeAdjust, kAutoSize),
                    canvas | kEffectOnUse));
  r.push_back(check("ChkAutoSizeOnlyZoomOut", kPageDocument, kResPrefDocs, kResPrefAutoSizeOut, true,
                    PG_BIT(AutoSizeAdjust, kAutoSizeOnlyZoomOut), canvas | kEffectOnUse, {"ChkAutoSize", 1}));
  r.push_back(check("ChkAutoSizeOnlyEvent", kPageDocument, kResPrefDocs, kResPrefAutoSizeEvent, true,
                    PG_BIT(AutoSizeAdjust, kAutoSizeOnlyEvent), canvas | kEffectOnUse, {"ChkAutoSize", 1}));
  r.push_back(unbacked(check("ChkPlayAntiOff", kPageDocument, kResPrefDocs, kResPrefPlayAntiOff, false, nullptr, nullptr,
                             kEffectNone)));
  // The box asks for a confirmation: the inverse of the stored silent switch.
  r.push_back(check("ChkSaveConfirm", kPageDocument, kResPrefSave, kResPrefSaveConfirm, true, PG_NOT(silentFileIO),
                    kEffectOnUse));
  r.push_back(unbacked(combo("CmbPSD", kPageDocument, kResPrefSave, kResPrefPsdVersion, kResPrefPsdVersionItems, 3,
                             nullptr, nullptr, kEffectNone)));
  // Both file-folder boxes write separate bits of FileIODir.
  r.push_back(check("ChkImageIOOtherPath", kPageDocument, kResPrefSave, kResPrefOtherPath, false,
                    PG_BIT(FileIODir, kOtherIoPath), kEffectOnUse));
  r.push_back(check("ChkPriorityFilePath", kPageDocument, kResPrefSave, kResPrefFilePath, true,
                    PG_BIT(FileIODir, kPriorityFilePath), kEffectOnUse));
  // ---- page 4: start-up files (kinds 3 to 6 of the file dialogs)
  const SEnable notLast{"ChkUseLastFile", 0};
  // The four start-up files can be edited only while ChkUseLastFile is unticked.
  r.push_back(path("EdtPMT", kPageStartFiles, kResPrefBrushFile, 3, PG_TEXT(brushFile), kEffectNextStart, notLast));
  r.push_back(path("EdtPSH", kPageStartFiles, kResPrefNibFile, 4, PG_TEXT(nibFile), kEffectNextStart, notLast));
  r.push_back(path("EdtOPL", kPageStartFiles, kResPrefSwatchFile, 5, PG_TEXT(palFile), kEffectNextStart, notLast));
  r.push_back(path("EdtOGS", kPageStartFiles, kResPrefGradFile, 6, PG_TEXT(gradFile2), kEffectNextStart, notLast));
  r.push_back(unbacked(path("EdtOTS", kPageStartFiles, kResPrefToneFile, 0, nullptr, nullptr, kEffectNone, {})));
  r.push_back(check("ChkUseLastFile", kPageStartFiles, 0, kResPrefUseLast, true, PG_BOOL(UseLastFile), kEffectOnUse));
  r.push_back(combo("CmbSaveAsQuit", kPageStartFiles, 0, kResPrefSaveAsQuit, kResPrefSaveAsQuitItems, 3,
                    PG_INT(PresetSaveAsQuit), kEffectOnUse));
  return r;
}

#undef PG_BOOL
#undef PG_NOT
#undef PG_INT
#undef PG_BIT
#undef PG_TEXT

// A NaN or infinite value becomes lo, and then only a row with lo < hi is clamped. A NaN on a
// check box gives 0, 2000 undo steps give 1000, and path rows pass through as they are.
double clampTo(const SPreferenceRow& r, double v) {
  if (!std::isfinite(v)) v = r.lo;
  return r.lo < r.hi ? std::clamp(v, r.lo, r.hi) : v;
}

// Given out by reference for unknown names, so it needs static storage.
const std::string kNoText;

}  // namespace

// Built once on first use as a function-local static; the span stays valid for the rest of the
// program.
std::span<const SPreferenceRow> preferenceRows() {
  static const std::vector<SPreferenceRow> rows = makeRows();
  return rows;
}

// Linear search that matches a row's own name or a radio pair's second name; -1 when nothing
// matches.
int32_t preferenceRowIndex(std::string_view control) {
  std::span<const SPreferenceRow> rows = preferenceRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].control == control || (!rows[i].second.empty() && rows[i].second == control)) return int32_t(i);
  return -1;
}

// Rows marked Keep are left at the vectors' 0 and empty text, since initialize skips them.
SPreferenceValues::SPreferenceValues() {
  const size_t n = preferenceRows().size();
  numbers.resize(n);
  texts.resize(n);
  initialize();
}

// Starts from the defaults, so rows without a getter keep them; each number read is clamped, so an
// out-of-range stored value shows within range.
SPreferenceValues SPreferenceValues::load(const CAppProfile& p) {
  SPreferenceValues v;
  std::span<const SPreferenceRow> rows = preferenceRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].get) v.numbers[i] = clampTo(rows[i], rows[i].get(p));
    if (rows[i].getText) v.texts[i] = rows[i].getText(p);
  }
  return v;
}

// Compares each field as re-read after the write with its value before, so a write that leaves it
// equal adds no effect. Undo 8 set to 8.4 stores 8 again and reports nothing.
uint32_t SPreferenceValues::store(CAppProfile& p) const {
  uint32_t effects = 0;
  std::span<const SPreferenceRow> rows = preferenceRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const SPreferenceRow& r = rows[i];
    if (r.set) {
      const double before = r.get(p);
      r.set(p, clampTo(r, numbers[i]));
      if (r.get(p) != before) effects |= r.effect;
    }
    if (r.setText) {
      const std::string before = r.getText(p);
      r.setText(p, texts[i]);
      if (r.getText(p) != before) effects |= r.effect;
    }
  }
  return effects;
}

// Resets only Reset rows: numbers go to the row's default and texts, the start-up paths among
// them, become empty.
void SPreferenceValues::initialize() {
  std::span<const SPreferenceRow> rows = preferenceRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].init == PrefInit::Keep) continue;
    numbers[i] = rows[i].initial;
    texts[i].clear();
  }
}

// An unknown name reads as 0.
double SPreferenceValues::number(std::string_view control) const {
  int32_t i = preferenceRowIndex(control);
  return i < 0 ? 0.0 : numbers[size_t(i)];
}

// Clamped at once, so the dialog reads back the value that store will write; an unknown name is
// ignored.
void SPreferenceValues::setNumber(std::string_view control, double value) {
  int32_t i = preferenceRowIndex(control);
  if (i >= 0) numbers[size_t(i)] = clampTo(preferenceRows()[size_t(i)], value);
}

const std::string& SPreferenceValues::text(std::string_view control) const {
  int32_t i = preferenceRowIndex(control);
  return i < 0 ? kNoText : texts[size_t(i)];
}

void SPreferenceValues::setText(std::string_view control, const std::string& value) {
  int32_t i = preferenceRowIndex(control);
  if (i >= 0) texts[size_t(i)] = value;
}

// Unknown rows and rows without a preference are disabled. Otherwise the enabling control's
// current number must equal enabledWhen exactly; an unknown enabling name reads 0.
bool SPreferenceValues::enabled(std::string_view control) const {
  int32_t i = preferenceRowIndex(control);
  if (i < 0) return false;
  const SPreferenceRow& r = preferenceRows()[size_t(i)];
  if (!r.hasPreference()) return false;
  return r.enabledBy.empty() || number(r.enabledBy) == r.enabledWhen;
}

// Indexes below kPageAvi show as themselves, and all others, negatives included, give -1.
int32_t preferencePageShown(int32_t listIndex) {
  return listIndex >= 0 && listIndex < kPageAvi ? listIndex : -1;
}

}  // namespace pg
