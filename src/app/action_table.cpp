/*
 * Builds the table of every command and the layout of the main menu bar at compile time, and
 * answers lookups on them. The action table is expanded from the same list as EAction, so row i
 * belongs to the command whose enum value is i. Its caption id is kResActionCaptionBase + i, so
 * the command at index 3 gets 66003. Menus name their commands as text. findAction and
 * actionByName turn such a name back into a row or an EAction by a linear search, and actionDef
 * goes the other way by indexing. Every table is constant, so the spans, references and pointers
 * handed out stay valid for the whole run.
 */
#include "app/action_table.h"

#include <algorithm>
#include <iterator>

namespace pg {
namespace {

// The table of every command, expanded from the one list.
constexpr SActionDef kActions[] = {
#define PG_ACTION_ROW(name, category, shortcut, hidden) \
  {#name, ActionCategory::category, kResActionCaptionBase + uint32_t(EAction::name), shortcut, hidden},
    PG_ACTION_LIST(PG_ACTION_ROW)
#undef PG_ACTION_ROW
};
// The table must hold exactly one row per command, because actionDef and actionByName treat a
// row's position as its EAction value; a row that shifted out of step would give every later
// command another's name, caption and shortcut.
static_assert(std::size(kActions) == kActionCount);

// Menu tables list their lines in display order, and separators are rows of their own with an
// empty action and title 0. An Action row carries the command's table name as plain text, not an
// EAction, so the compiler does not check it; findAction compares names exactly, case included,
// and gives nullptr for a name that is not in the table.
constexpr SMenuEntry kFileMenu[] = {
    {MenuEntryKind::Action, "ActFileNew", 0},
    {MenuEntryKind::Action, "ActFileNewFromCB", 0},
    {MenuEntryKind::Action, "ActFileOpen", 0},
    {MenuEntryKind::Action, "ActEventOpen", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActFileClose", 0},
    {MenuEntryKind::Action, "ActFileSave", 0},
    {MenuEntryKind::Action, "ActFileSaveAs", 0},
    {MenuEntryKind::Action, "ActEventSaveAs", 0},
    {MenuEntryKind::Action, "ActFileRevert", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActFileNewFromTwain32", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActLyrSaveAs", 0},
    {MenuEntryKind::Action, "ActFileSaveAuto", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActFilePrinterSetup", 0},
    {MenuEntryKind::Action, "ActFilePrintPreview", 0},
    {MenuEntryKind::Action, "ActFilePrint", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActEventUpload", 0},
    {MenuEntryKind::RecentFiles, {}, 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActFileExit", 0},
};

// Rows appear in the order listed, so moving a command means moving its row; the groups are split
// only by the separator rows.
constexpr SMenuEntry kEditMenu[] = {
    {MenuEntryKind::Action, "ActEditUndo", 0},
    {MenuEntryKind::Action, "ActEditRedo", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActEditCut", 0},
    {MenuEntryKind::Action, "ActEditCopyLayer", 0},
    {MenuEntryKind::Action, "ActEditCopyImage", 0},
    {MenuEntryKind::Action, "ActEditPasteNew", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActEditFill", 0},
    {MenuEntryKind::Action, "ActEditDelete", 0},
    {MenuEntryKind::Action, "ActEditDens2A", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActEditUndoClear", 0},
    {MenuEntryKind::Action, "ActEventRecStop", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActEditPresetFile", 0},
    {MenuEntryKind::Action, "ActEditOpt", 0},
};

// A flat menu with no sub-menus; each separator row splits the commands into the groups shown.
constexpr SMenuEntry kImageMenu[] = {
    {MenuEntryKind::Action, "ActImgFlipH", 0},
    {MenuEntryKind::Action, "ActImgFlipV", 0},
    {MenuEntryKind::Action, "ActImgInvert", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActImgRot90", 0},
    {MenuEntryKind::Action, "ActImgRot180", 0},
    {MenuEntryKind::Action, "ActImgRot270", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActImgSize", 0},
    {MenuEntryKind::Action, "ActImgReso", 0},
    {MenuEntryKind::Action, "ActImgDPI", 0},
    {MenuEntryKind::Action, "ActImgCanvasCol", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActImgTrim", 0},
};

// Sub-menus nest by pairing: the rows after a SubmenuBegin, up to the next SubmenuEnd, belong to
// the sub-menu titled by that begin row's titleId. This menu holds three such pairs, each closed
// before the next opens, and plain rows follow the last one.
constexpr SMenuEntry kLayerMenu[] = {
    {MenuEntryKind::Action, "ActLyrNew", 0},
    {MenuEntryKind::Action, "ActLyrDup", 0},
    {MenuEntryKind::Action, "ActLyrDel", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActLyrSelDup", 0},
    {MenuEntryKind::Action, "ActLyrSelNew", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::SubmenuBegin, {}, kResMenuLayerAlpha},
    {MenuEntryKind::Action, "ActLyrClearA", 0},
    {MenuEntryKind::Action, "ActLyrFillA", 0},
    {MenuEntryKind::Action, "ActLyrInvertA", 0},
    {MenuEntryKind::Action, "ActLyrSel2A", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActLyrProtectA", 0},
    {MenuEntryKind::SubmenuEnd, {}, 0},
    {MenuEntryKind::SubmenuBegin, {}, kResMenuLayerTransform},
    {MenuEntryKind::Action, "ActLyrRot90", 0},
    {MenuEntryKind::Action, "ActLyrRot270", 0},
    {MenuEntryKind::Action, "actLyrRot180", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "actLyrFlipLR", 0},
    {MenuEntryKind::Action, "actLyrFlipTB", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActLyrRot", 0},
    {MenuEntryKind::Action, "ActLyrScale", 0},
    {MenuEntryKind::SubmenuEnd, {}, 0},
    {MenuEntryKind::SubmenuBegin, {}, kResMenuLayerDisplay},
    {MenuEntryKind::Action, "ActViewCurLyr", 0},
    {MenuEntryKind::Action, "ActViewAllLyr", 0},
    {MenuEntryKind::Action, "ActViewNoLyr", 0},
    {MenuEntryKind::Action, "ActViewFlipLyr", 0},
    {MenuEntryKind::SubmenuEnd, {}, 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActLyrMergeD", 0},
    {MenuEntryKind::Action, "ActLyrMergeV", 0},
    {MenuEntryKind::Action, "ActLyrMergeV2", 0},
    {MenuEntryKind::Action, "ActLyrGroupI", 0},
    {MenuEntryKind::Action, "ActLyrGroupO", 0},
    {MenuEntryKind::Action, "ActLyrMergeG", 0},
    {MenuEntryKind::Action, "ActLyrGroupDel", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActLyrTrimOut", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActLyrOpt", 0},
};

// A flat menu: the selection commands come first, and the mask commands follow after the
// separators.
constexpr SMenuEntry kSelectMenu[] = {
    {MenuEntryKind::Action, "ActSelAll", 0},
    {MenuEntryKind::Action, "ActSelCancel", 0},
    {MenuEntryKind::Action, "ActSelInvert", 0},
    {MenuEntryKind::Action, "ActSelColorRange", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActSelEnable", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActSelExp1", 0},
    {MenuEntryKind::Action, "ActSelCol1", 0},
    {MenuEntryKind::Action, "ActSelExp", 0},
    {MenuEntryKind::Action, "ActSelCol2", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActMaskNew", 0},
    {MenuEntryKind::Action, "ActMaskNewFromLyrD", 0},
    {MenuEntryKind::Action, "ActMaskNewFromLyrA", 0},
    {MenuEntryKind::Action, "ActMaskDup", 0},
    {MenuEntryKind::Action, "ActMaskDel", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActMaskTrimOut", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActMaskOption", 0},
};

// Four sub-menus, each opened and closed in turn, come after the repeat command and before the
// plain filter rows that end the menu.
constexpr SMenuEntry kFilterMenu[] = {
    {MenuEntryKind::Action, "ActFilterRepeat", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::SubmenuBegin, {}, kResMenuFilterColour},
    {MenuEntryKind::Action, "actFilterLevels4", 0},
    {MenuEntryKind::Action, "actFilterGamma4", 0},
    {MenuEntryKind::Action, "actFilterContrast4", 0},
    {MenuEntryKind::Action, "actFilterHLS4", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "actFilterMono", 0},
    {MenuEntryKind::Action, "actFilterNega", 0},
    {MenuEntryKind::Action, "actFilterSolarization", 0},
    {MenuEntryKind::Action, "actFilterMonotone", 0},
    {MenuEntryKind::Action, "actFilterPoster4", 0},
    {MenuEntryKind::Action, "actFilterGradateMap", 0},
    {MenuEntryKind::SubmenuEnd, {}, 0},
    {MenuEntryKind::SubmenuBegin, {}, kResMenuFilterBlur},
    {MenuEntryKind::Action, "actFilterBlur", 0},
    {MenuEntryKind::Action, "actFilterBlurStrong", 0},
    {MenuEntryKind::Action, "actFilterBlurMove4", 0},
    {MenuEntryKind::Action, "actFilterBlurZoom", 0},
    {MenuEntryKind::Action, "actFilterGauss", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "actFilterSharp4", 0},
    {MenuEntryKind::Action, "actFilterSharpStrong4", 0},
    {MenuEntryKind::Action, "actFilterSharpCustom4", 0},
    {MenuEntryKind::SubmenuEnd, {}, 0},
    {MenuEntryKind::SubmenuBegin, {}, kResMenuFilterRender},
    {MenuEntryKind::Action, "actFilterCloud", 0},
    {MenuEntryKind::Action, "actFilterCloud2", 0},
    {MenuEntryKind::Action, "actFilterRock", 0},
    {MenuEntryKind::Action, "actFilterPlasma", 0},
    {MenuEntryKind::Action, "actFilterTile", 0},
    {MenuEntryKind::Action, "actFilterFloor", 0},
    {MenuEntryKind::Action, "actFilterLighting", 0},
    {MenuEntryKind::SubmenuEnd, {}, 0},
    {MenuEntryKind::SubmenuBegin, {}, kResMenuFilterDistort},
    {MenuEntryKind::Action, "actFilterTwist", 0},
    {MenuEntryKind::Action, "actFilterWave", 0},
    {MenuEntryKind::Action, "actFilterPolar", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "actFilterFlipLR", 0},
    {MenuEntryKind::Action, "actFilterFlipTB", 0},
    {MenuEntryKind::Action, "actFilterRot180", 0},
    {MenuEntryKind::Action, "actFilterRotate4", 0},
    {MenuEntryKind::Action, "actFilterZoom4", 0},
    {MenuEntryKind::SubmenuEnd, {}, 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "actFilterNoise4", 0},
    {MenuEntryKind::Action, "actFilterDifuse", 0},
    {MenuEntryKind::Action, "actFilterMosaic4", 0},
    {MenuEntryKind::Action, "actFilterMedian4", 0},
    {MenuEntryKind::Action, "actFilterEmboss4", 0},
    {MenuEntryKind::Action, "actFilterFindEdge", 0},
    {MenuEntryKind::Action, "actFilterHalftone", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "actFilterCustom55", 0},
};

// The replay speed sub-menu is the last thing in this menu, so its SubmenuEnd is the final row;
// its ten wait commands are listed in order, from 0 to 9.
constexpr SMenuEntry kViewMenu[] = {
    {MenuEntryKind::Action, "ActViewZoomI", 0},
    {MenuEntryKind::Action, "ActViewZoomO", 0},
    {MenuEntryKind::Action, "ActViewZoomCancel", 0},
    {MenuEntryKind::Action, "ActViewAtcualPixel", 0},
    {MenuEntryKind::Action, "ActViewSizeFit", 0},
    {MenuEntryKind::Action, "ActViewAA", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActViewRot0", 0},
    {MenuEntryKind::Action, "ActViewRot90", 0},
    {MenuEntryKind::Action, "ActViewRot180", 0},
    {MenuEntryKind::Action, "ActViewRot270", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActViewCanvasCol", 0},
    {MenuEntryKind::Action, "ActViewBGPat", 0},
    {MenuEntryKind::Action, "ActViewSel", 0},
    {MenuEntryKind::Action, "ActViewGrid", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "ActEventPause", 0},
    {MenuEntryKind::Action, "ActEventStep", 0},
    {MenuEntryKind::Action, "ActEventStop", 0},
    {MenuEntryKind::SubmenuBegin, {}, kResMenuReplaySpeed},
    {MenuEntryKind::Action, "ActEventWait0", 0},
    {MenuEntryKind::Action, "ActEventWait1", 0},
    {MenuEntryKind::Action, "ActEventWait2", 0},
    {MenuEntryKind::Action, "ActEventWait3", 0},
    {MenuEntryKind::Action, "ActEventWait4", 0},
    {MenuEntryKind::Action, "ActEventWait5", 0},
    {MenuEntryKind::Action, "ActEventWait6", 0},
    {MenuEntryKind::Action, "ActEventWait7", 0},
    {MenuEntryKind::Action, "ActEventWait8", 0},
    {MenuEntryKind::Action, "ActEventWait9", 0},
    {MenuEntryKind::SubmenuEnd, {}, 0},
};

// The document list is a place filled at run time and sits alone inside its own sub-menu, between
// a begin row and an end row.
constexpr SMenuEntry kWindowMenu[] = {
    {MenuEntryKind::Action, "actShowToolBox", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "actShowCtrlWindow", 0},
    {MenuEntryKind::Action, "actShowPreviewWindow", 0},
    {MenuEntryKind::Action, "ActShowInfomationView", 0},
    {MenuEntryKind::Action, "ActShowEventView", 0},
    {MenuEntryKind::Action, "actShowColorWindow", 0},
    {MenuEntryKind::Action, "actShowPalWindow", 0},
    {MenuEntryKind::Action, "actShowPenMtdList", 0},
    {MenuEntryKind::Action, "actShowLayerWindow", 0},
    {MenuEntryKind::Action, "actShowSelectWindow", 0},
    {MenuEntryKind::Action, "ActShowLoupeWindow", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "actWindowInitAllPos", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "WindowCascade1", 0},
    {MenuEntryKind::Action, "WindowTileHorizontal1", 0},
    {MenuEntryKind::Action, "WindowTileVertical1", 0},
    {MenuEntryKind::Action, "WindowArrange1", 0},
    {MenuEntryKind::Action, "WindowMinimizeAll1", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::SubmenuBegin, {}, kResMenuDocuments},
    {MenuEntryKind::DocumentList, {}, 0},
    {MenuEntryKind::SubmenuEnd, {}, 0},
};

// The shortest menu: two commands, a separator, then the about box.
constexpr SMenuEntry kHelpMenu[] = {
    {MenuEntryKind::Action, "actOpenHtmlHelp", 0},
    {MenuEntryKind::Action, "actWebHomePage", 0},
    {MenuEntryKind::Separator, {}, 0},
    {MenuEntryKind::Action, "actAboutBox", 0},
};

// The menus of the bar in table order. Each is titled by a kResMenu text id rather than an action
// caption, and each is paired with its entry table through a span.
constexpr SMenuDef kMenus[] = {
    {kResMenuFile, kFileMenu},
    {kResMenuEdit, kEditMenu},
    {kResMenuImage, kImageMenu},
    {kResMenuLayer, kLayerMenu},
    {kResMenuSelect, kSelectMenu},
    {kResMenuFilter, kFilterMenu},
    {kResMenuView, kViewMenu},
    {kResMenuWindow, kWindowMenu},
    {kResMenuHelp, kHelpMenu},
};

}  // namespace

// A view of the whole table in EAction order: the row at index i describes the command whose value
// is i.
std::span<const SActionDef> actionTable() { return kActions; }

// Linear search over every row, comparing whole names exactly. When two rows share a name, the
// first one wins. An empty or unknown name gives nullptr.
const SActionDef* findAction(std::string_view name) {
  auto it = std::find_if(std::begin(kActions), std::end(kActions), [&](const SActionDef& a) { return a.name == name; });
  return it == std::end(kActions) ? nullptr : &*it;
}

// Indexes the table with the enum value and does no check, so action must be one of the EAction
// enumerators; the static_assert keeps each of those within the table.
const SActionDef& actionDef(EAction action) { return kActions[static_cast<size_t>(action)]; }

// Searches the table by name, then turns the row it finds back into its command.
bool actionByName(std::string_view name, EAction& action) {
  const SActionDef* def = findAction(name);
  if (def == nullptr) return false;
  // The pointer distance from the start of the table is the row's index, and that index equals its
  // EAction value because both are expanded from the list in the same order. On false, action is
  // left untouched.
  action = static_cast<EAction>(def - std::begin(kActions));
  return true;
}

// A span of the static bar table; each entry's span points at its static menu table.
std::span<const SMenuDef> mainMenuLayout() { return kMenus; }

}  // namespace pg
