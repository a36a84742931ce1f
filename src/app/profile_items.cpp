/*
 * Holds every preference item as a constant ItemSpec array and hands the arrays out as spans.
 * Small constexpr helpers build the entries, each fixing one kind's default and range, so each
 * entry only names its key, member pointer and the values that differ. An entry is spelt out in
 * full only where it needs an ItemRule, a TextDefault the helper lacks, or an owner other than
 * CAppProfile. The bounds are doubles, so one ItemSpec type covers int32_t, uint32_t, float, bool
 * and string fields. Section tables and record tables are kept apart, and each is reached through
 * its own accessor.
 */
#include "app/profile_items.h"

#include <array>
#include <limits>

#include "platform/settings_store.h"

namespace pg {

namespace {

using P = CAppProfile;
using Item = ItemSpec<P>;

// The integer limits as doubles: a double holds every int32_t and uint32_t value exactly, so a
// range built from them is the type's whole range with nothing rounded.
constexpr double kI32Min = std::numeric_limits<int32_t>::min();
constexpr double kI32Max = std::numeric_limits<int32_t>::max();
constexpr double kU32Max = std::numeric_limits<uint32_t>::max();
// Window positions on any arrangement of screens, and window extents.
constexpr double kPosMin = -100000, kPosMax = 100000;
// The upper bound for every window, list, floating-form and dock-view width or height in these
// tables.
constexpr double kExtentMax = 16384;

// A boolean's default becomes 1.0 for true and 0.0 for false, and its range is set to 0..1 even
// though booleans ignore it.
constexpr Item flag(std::string_view key, bool P::*f, bool def) { return {key, f, def ? 1.0 : 0.0, 0, 1}; }
constexpr Item num(std::string_view key, int32_t P::*f, double def, double lo, double hi) { return {key, f, def, lo, hi}; }
// Unsigned bit sets start at 0 and by default run to the full uint32_t range; callers narrow it,
// as AutoSizeAdjust does with 7 and the colours with 0xFFFFFF.
constexpr Item bits(std::string_view key, uint32_t P::*f, double def, double hi = kU32Max) { return {key, f, def, 0, hi}; }
constexpr Item real(std::string_view key, float P::*f, double def, double lo, double hi) { return {key, f, def, lo, hi}; }
// Texts carry no number, so def, lo and hi are all 0; only the TextDefault chooses what a missing
// value becomes, and that is Empty unless given.
constexpr Item text(std::string_view key, std::string P::*f, TextDefault def = TextDefault::Empty) {
  return {key, f, 0, 0, 0, def};
}
// Positions: -1 stands for "not set".
constexpr Item pos(std::string_view key, int32_t P::*f) { return {key, f, -1, kPosMin, kPosMax}; }
// Extents use -1 as both default and lower bound, so the "not set" value stays inside the range;
// any other value may run up to kExtentMax, and 20000, for example, lies outside it.
constexpr Item extent(std::string_view key, int32_t P::*f) { return {key, f, -1, -1, kExtentMax}; }
// Styles of lists: -1 leaves the list's own.
constexpr Item style(std::string_view key, int32_t P::*f) { return {key, f, -1, -1, 255}; }

// The first entry is written in full because only the full form can attach an ItemRule. Folder
// defaults come from the TextDefault system facts, while the file names default to empty.
const Item kFileIO[] = {
    {"appPath", &P::programFolder, 0, 0, 0, TextDefault::Empty, ItemRule::WriteOnly},
    text("loadPath", &P::loadPath, TextDefault::HomeFolder),
    text("savePath", &P::savePath, TextDefault::HomeFolder),
    text("eventPath", &P::eventPath, TextDefault::HomeFolder),
    text("palPath", &P::palPath, TextDefault::PresetFolder),
    text("palFile", &P::palFile),
    text("gradPath2", &P::gradPath2, TextDefault::PresetFolder),
    text("gradFile2", &P::gradFile2),
    text("penPath", &P::penPath, TextDefault::PresetFolder),
    text("nibFile", &P::nibFile),
    text("brushFile", &P::brushFile),
    bits("FileIODir", &P::FileIODir, 1),
    num("pictLoadExtIdx", &P::pictLoadExtIdx, 1, 1, 64),
    num("eventLoadExtIdx", &P::eventLoadExtIdx, 1, 1, 64),
    flag("silentFileIO", &P::silentFileIO, false),
    flag("jpegUseProgressive", &P::jpegUseProgressive, false),
    flag("jpegUseSmooth", &P::jpegUseSmooth, false),
    num("jpegValSmooth", &P::jpegValSmooth, 0, 0, 100),
    num("jpegQType", &P::jpegQType, 1, 0, 4),
    num("jpegQuality", &P::jpegQuality, 90, 0, 100),
    num("jpegQVHigh", &P::jpegQVHigh, 100, 0, 100),
    num("jpegQHigh", &P::jpegQHigh, 90, 0, 100),
    num("jpegQStd", &P::jpegQStd, 75, 0, 100),
    num("jpegQLow", &P::jpegQLow, 50, 0, 100),
};

// lastCP and lastLCID are written in full to attach the CodePage and Locale rules, and their range
// is all of int32_t, so no stored number falls outside it. gridW and gridH start at 2, so grid
// sizes 0 and 1 are out of range. The opacity reals run from 0 to 1 and default to fully opaque.
const Item kConfig[] = {
    // A missing version is 0 (a first run), so that the migration runs.
    num("appVerID", &P::appVerID, 0, 0, kI32Max),
    {"lastCP", &P::lastCP, 0, kI32Min, kI32Max, TextDefault::Empty, ItemRule::CodePage},
    {"lastLCID", &P::lastLCID, 0, kI32Min, kI32Max, TextDefault::Empty, ItemRule::Locale},
    num("gridW", &P::gridW, 32, 2, 10000),
    num("gridH", &P::gridH, 32, 2, 10000),
    bits("GridColor", &P::GridColor, 0x80000000u),
    num("undoMax", &P::undoMax, 8, 0, 1000),
    num("fillLimit", &P::fillLimit, 20, 0, 255),
    num("fillTarget", &P::fillTarget, 0, 0, 255),
    num("wandLimit", &P::wandLimit, 20, 0, 255),
    num("wandTarget", &P::wandTarget, 0, 0, 255),
    flag("fillAntiAlias", &P::fillAntiAlias, false),
    flag("wandAntiAlias", &P::wandAntiAlias, false),
    num("gradType", &P::gradType, 0, 0, 255),
    num("gradMap", &P::gradMap, 0, 0, 255),
    num("gradRep", &P::gradRep, 0, 0, 255),
    num("gradRepCnt", &P::gradRepCnt, 1, 1, 1000),
    flag("ignoreTablet", &P::ignoreTablet, false),
    num("eventWait", &P::eventWait, 0, 0, 10000),
    num("tabletType", &P::tabletType, 0, 0, 1),
    flag("useRBtnColPicker", &P::useRBtnColPicker, true),
    flag("useAutoScroll", &P::useAutoScroll, false),
    flag("rgbPalBarFixed", &P::rgbPalBarFixed, true),
    flag("useFilePreview", &P::useFilePreview, true),
    flag("showScrollBar", &P::showScrollBar, false),
    flag("titleFullpath", &P::titleFullpath, false),
    num("mouseMBtnFunc", &P::mouseMBtnFunc, 0, 0, 10),
    real("opaquePaint", &P::opaquePaint, 1.0, 0, 1),
    real("opaqueAreaFill", &P::opaqueAreaFill, 1.0, 0, 1),
    real("opaqueSeedFill", &P::opaqueSeedFill, 1.0, 0, 1),
    real("opaqueGradate", &P::opaqueGradate, 1.0, 0, 1),
    real("opaqueDraw", &P::opaqueDraw, 1.0, 0, 1),
    real("opaqueLine", &P::opaqueLine, 1.0, 0, 1),
    real("opaqueFont", &P::opaqueFont, 1.0, 0, 1),
    flag("DrawToolMode", &P::DrawToolMode, false),
    flag("AutoFreeHand", &P::AutoFreeHand, false),
    num("ShortcutMode", &P::ShortcutMode, 0, 0, 1),
    flag("UseLastFile", &P::UseLastFile, true),
    num("PresetSaveAsQuit", &P::PresetSaveAsQuit, 0, 0, 2),
    flag("DrawToolAutoSave", &P::DrawToolAutoSave, false),
    num("DrawToolCursor", &P::DrawToolCursor, 0, 0, 1),
    num("OtherToolCursor", &P::OtherToolCursor, 0, 0, 1),
    text("CursorFile", &P::CursorFile),
    flag("BrushGhost", &P::BrushGhost, false),
    flag("ShowGhostCenter", &P::ShowGhostCenter, true),
    flag("UseGrabCtrl", &P::UseGrabCtrl, true),
    flag("CellExchange", &P::CellExchange, false),
    bits("AutoSizeAdjust", &P::AutoSizeAdjust, 7, 7),
    flag("ForceDispParam", &P::ForceDispParam, false),
    flag("RotZoomDblClk", &P::RotZoomDblClk, true),
    flag("RotGrabDblClk", &P::RotGrabDblClk, true),
    flag("ToolFindNext", &P::ToolFindNext, true),
    flag("UseVertSlider", &P::UseVertSlider, true),
    bits("ToolSubMode", &P::ToolSubMode, 0),
};

// Colours are 0x00BBGGRR: the top byte holds nothing.
const Item kColor[] = {
    bits("fgCol", &P::fgCol, 0, 0xFFFFFF),
    bits("bgCol", &P::bgCol, 0xFFFFFF, 0xFFFFFF),
};

// mainWinW and mainWinH keep the extent range here, and their Screen rules narrow it against the
// screen at load. Under the ColorSampler layout above, the default 3 is kind 0 with space 3, and
// the top bound 0x10008 is kind 1 with space 8.
const Item kWindow[] = {
    pos("mainWinX", &P::mainWinX),
    pos("mainWinY", &P::mainWinY),
    {"mainWinW", &P::mainWinW, -1, -1, kExtentMax, TextDefault::Empty, ItemRule::ScreenWidth},
    {"mainWinH", &P::mainWinH, -1, -1, kExtentMax, TextDefault::Empty, ItemRule::ScreenHeight},
    flag("mainWinMax", &P::mainWinMax, true),
    flag("childWinMax", &P::childWinMax, false),
    text("DockLayout", &P::DockLayout),
    pos("fontDlgX", &P::fontDlgX),
    pos("fontDlgY", &P::fontDlgY),
    extent("fontDlgW", &P::fontDlgW),
    extent("fontDlgH", &P::fontDlgH),
    flag("ToolFormVisible", &P::ToolFormVisible, true),
    pos("ToolFormX", &P::ToolFormX),
    pos("ToolFormY", &P::ToolFormY),
    extent("ToolFormWidth", &P::ToolFormWidth),
    extent("ToolFormHeight", &P::ToolFormHeight),
    flag("PreviewCounterRotate", &P::PreviewCounterRotate, false),
    flag("OptionListDblClick", &P::OptionListDblClick, false),
    // (picker kind << 16) | colour space: kinds 0 and 1, spaces 0..8.
    num("ColorSampler", &P::ColorSampler, 3, 0, 0x10008),
    style("SwathListType", &P::SwathListType),
    style("BrushListType", &P::BrushListType),
    num("EventCapacity", &P::EventCapacity, -1, -1, 10000),
    style("LayerListType", &P::LayerListType),
    style("MaskListType", &P::MaskListType),
    extent("PopBrushListWidth", &P::PopBrushListWidth),
    extent("PopBrushListHeight", &P::PopBrushListHeight),
    extent("PopPenNibListWidth", &P::PopPenNibListWidth),
    extent("PopPenNibListHeight", &P::PopPenNibListHeight),
    extent("PopGradListWidth", &P::PopGradListWidth),
    extent("PopGradListHeight", &P::PopGradListHeight),
    extent("PopToneListWidth", &P::PopToneListWidth),
    extent("PopToneListHeight", &P::PopToneListHeight),
    style("PopBrushListType", &P::PopBrushListType),
    style("PopPenNibListType", &P::PopPenNibListType),
    style("PopGradListType", &P::PopGradListType),
    style("PopToneListType", &P::PopToneListType),
    style("PopGradPrevType", &P::PopGradPrevType),
    style("PopTonePrevType", &P::PopTonePrevType),
    style("EdtBrushListType", &P::EdtBrushListType),
    style("EdtPenNibListType", &P::EdtPenNibListType),
    style("EdtGradListType", &P::EdtGradListType),
    style("EdtToneListType", &P::EdtToneListType),
};

// charset defaults to -1 and accepts -1..255; CProfileTextSettings::load turns any negative
// charset into the text tool's own default. The last entry is written in full to attach the
// ToolText default.
const Item kFont[] = {
    text("face", &P::face),
    num("point", &P::point, 0, 0, 1000),
    num("charset", &P::charset, -1, -1, 255),
    num("spacing", &P::spacing, 0, -1000, 1000),
    num("leading", &P::leading, 0, -1000, 1000),
    flag("italic", &P::italic, false),
    flag("bold", &P::bold, false),
    flag("vertical", &P::vertical, false),
    flag("underline", &P::underline, false),
    flag("strikeout", &P::strikeout, false),
    flag("useFont", &P::useFont, true),
    flag("usePreview", &P::usePreview, true),
    // The text window's last text, lines and all, as long as a value may be.
    {"text", &P::fontText, 0, 0, double(kSettingsMaxValueBytes), TextDefault::ToolText},
};

// The record fields belong to SPaperPreset, so the CAppProfile helpers cannot build these entries.
// Each key gets the preset index appended when stored. dpi starts at 1, so a resolution of 0 is
// out of range, while width and height may be 0.
const ItemSpec<SPaperPreset> kPaper[] = {
    {"unit", &SPaperPreset::unit, 0, 0, 3},
    {"dpi", &SPaperPreset::resolution, 72, 1, 10000},
    {"w", &SPaperPreset::width, 640, 0, 100000},
    {"h", &SPaperPreset::height, 480, 0, 100000},
    {"transparent", &SPaperPreset::transparent, 0, 0, 1},
};

// The pane count is bounded once more by the room left for panes.
const ItemSpec<SFloatFormRec> kFloatForm[] = {
    {"PaneCount", &SFloatFormRec::PaneCount, 0, 0, kMaxFloatPanes},
    {"Visible", &SFloatFormRec::Visible, 1, 0, 1},
    {"X", &SFloatFormRec::X, 0, kPosMin, kPosMax},
    {"Y", &SFloatFormRec::Y, 0, kPosMin, kPosMax},
    {"Width", &SFloatFormRec::Width, 0, 0, kExtentMax},
    {"Height", &SFloatFormRec::Height, 0, 0, kExtentMax},
};

// Link fields use -1 for "none", so each runs from -1 to one below its count constant; a
// ParentForm equal to kMaxFloatForms is out of range. ViewCount, a count rather than an index,
// runs up to kDockViews itself.
const ItemSpec<SFloatPaneRec> kFloatPane[] = {
    {"ParentForm", &SFloatPaneRec::ParentForm, -1, -1, kMaxFloatForms - 1},
    {"PaneIndex", &SFloatPaneRec::PaneIndex, -1, -1, kMaxFloatPanes - 1},
    {"ViewCount", &SFloatPaneRec::ViewCount, 0, 0, kDockViews},
    {"ActiveView", &SFloatPaneRec::ActiveView, -1, -1, kDockViews - 1},
    {"Collapse", &SFloatPaneRec::Collapse, 0, 0, 1},
};

// These use the same -1 convention for links. Width and Height take -1 as "not set", unlike the
// floating forms, whose sizes start at 0.
const ItemSpec<SDockViewRec> kDockView[] = {
    {"ParentForm", &SDockViewRec::ParentForm, -1, -1, kMaxFloatForms - 1},
    {"ParentPane", &SDockViewRec::ParentPane, -1, -1, kMaxFloatPanes - 1},
    {"ViewIndex", &SDockViewRec::ViewIndex, -1, -1, kDockViews - 1},
    {"Visible", &SDockViewRec::Visible, 1, 0, 1},
    {"Width", &SDockViewRec::Width, -1, -1, kExtentMax},
    {"Height", &SDockViewRec::Height, -1, -1, kExtentMax},
};

}  // namespace

// Each case returns a whole array, which converts to a span of its full length.
std::span<const ItemSpec<CAppProfile>> profileItems(ProfileSection section) {
  switch (section) {
    case ProfileSection::FileIO: return kFileIO;
    case ProfileSection::Config: return kConfig;
    case ProfileSection::Color: return kColor;
    // Paper has no plain items: its values live only in the preset records that paperItems
    // describes.
    case ProfileSection::Paper: return {};
    case ProfileSection::Window: return kWindow;
    case ProfileSection::Font: return kFont;
  }
  // This is reached only by a value outside the enumerators, such as one cast from an out-of-range
  // integer; the empty span gives the caller nothing to walk.
  return {};
}

// Each accessor returns its full table. The arrays have static storage, so the spans stay valid
// for the whole run.
std::span<const ItemSpec<SPaperPreset>> paperItems() { return kPaper; }
std::span<const ItemSpec<SFloatFormRec>> floatFormItems() { return kFloatForm; }
std::span<const ItemSpec<SFloatPaneRec>> floatPaneItems() { return kFloatPane; }
std::span<const ItemSpec<SDockViewRec>> dockViewItems() { return kDockView; }

}  // namespace pg
