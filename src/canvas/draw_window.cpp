// The document window: ownership, life, the edit gate, undo and redo, and the
// view (layout, zoom, scrolling, rotation and the back buffer).
#include "canvas/draw_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "brush/plot_callbacks.h"
#include "brush/plot_state.h"
#include "brush/stroke_settings.h"
#include "canvas/flow_compose.h"
#include "canvas/pen_tools.h"
#include "canvas/tool_handlers.h"
#include "core/plane_ops.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/doc_setup.h"
#include "document/flow_image.h"
#include "document/layer_mngr.h"
#include "document/layer_thumbnail.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "document/paper_stroke_util.h"
#include "document/stroke_modes.h"
#include "document/view_mapping.h"
#include "document/view_state.h"
#include "io/native_file_reader.h"
#include "platform/debug_output.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "record/legacy_event_packet.h"
#include "replay/replay_session.h"

namespace pg {

namespace {
// Milliseconds of the steady clock, as the main window times a replay.
uint32_t steadyClockMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

TDrawWindow::TDrawWindow(CCanvasShared& shared, IDrawWindowHost* host, DocServices services)
    : shared_(shared), host_(host), services_(std::move(services)), handlers_(&nullToolHandlers()) {
  // What the window was not given, the shared services give.
  const DocServices& common = shared_.docServices;
  if (services_.prefs == nullptr) services_.prefs = common.prefs;
  if (services_.toolWindow == nullptr) services_.toolWindow = common.toolWindow;
  if (services_.gradients == nullptr) services_.gradients = common.gradients;
  if (services_.view == nullptr) services_.view = common.view;
  if (!services_.makeRecorder) services_.makeRecorder = common.makeRecorder;
  // A document records from the moment it is made.
  if (!services_.makeRecorder) {
    services_.makeRecorder =
        eventStoreRecorderFactory(SRecorderTools{&shared_.toolStroke(), &shared_.toolTones(), shared_.penTools()});
  }
  marginX_ = marginY_ = std::max(0, shared_.prefs.viewMargin);
  paper_ = std::make_unique<TPaper>(this, services_);
  flow_ = std::make_unique<TFlowImage>(paper_.get());
  stroke_ = std::make_unique<TStroke>();
  attachDocument();
  makePenEngine();
  shared_.addWindow(this);
  selectToolHandlers(true);
}

TDrawWindow::~TDrawWindow() {
  // Whatever is still open ends before anything goes: a stroke is recorded
  // once and merged into its layer.
  finishOpenStroke();
  // A replay reads the document: it goes before it.
  replay_.reset();
  shared_.removeWindow(this);
  detachDocument();
  // The flow image reads its document: it goes first.
  flow_.reset();
  paper_.reset();
}

const CViewState& TDrawWindow::viewState() const { return paper_->view(); }
const TTC& TDrawWindow::composite() const { return paper_->composite(); }
CPictureReader TDrawWindow::picture() const { return CPictureReader(*paper_); }
float TDrawWindow::zoomValue() const { return paper_->view().zoomValue(); }
bool TDrawWindow::documentReady() const { return paper_->isReady(); }
SSize TDrawWindow::imageSize() const { return SSize{paper_->width(), paper_->height()}; }
CStrokeMngr* TDrawWindow::penEngine() const { return paper_->penEngine(); }
uint8_t TDrawWindow::strokeEngineMode() const { return paper_->strokeState().engineMode(); }
bool TDrawWindow::showCanvasColor() const { return paper_->showCanvasColor(); }
bool TDrawWindow::showBgPattern() const { return paper_->showBgPattern(); }

void TDrawWindow::attachDocument() {
  paper_->setOwner(this);
  paper_->setViewSurface(this);
  paper_->setFlowImage(flow_.get());
  CStrokeModes(*paper_).setToolTools(&shared_.toolTones(), nullptr);
  flow_->owner = paper_.get();
}

void TDrawWindow::detachDocument() {
  if (!paper_) return;
  paper_->setViewSurface(nullptr);
  paper_->setOwner(nullptr);
}

// ---- set-up ----------------------------------------------------------------------------

bool TDrawWindow::newDocument(const std::string& name, int32_t width, int32_t height, int32_t dpi, bool transparent,
                              FirstComposite first) {
  finishOpenStroke();
  if (first == FirstComposite::FromPicture) CDocCompose(*paper_).holdComposition(true);
  if (!CDocSetup(*paper_).newDocument(name, flow_.get(), transparent, false, dpi, height, width)) return false;
  logMarkSet_ = false;  // a new recording: the event log starts again
  makePenEngine();
  imageReady_ = true;
  modified_ = false;
  documentLayoutChanged(true);
  return true;
}

bool TDrawWindow::adoptDocument(std::unique_ptr<TPaper> doc, std::unique_ptr<TPaper>* previous) {
  if (!doc) return false;
  cancelPointer();
  finishOpenStroke();
  // A replay belongs to the document it replays into.
  replay_.reset();
  legacy_.reset();
  replaying_ = false;
  endPending_ = false;
  stopNowPending_ = false;
  logMarkSet_ = false;  // the event log starts again with this document
  detachDocument();
  flow_.reset();
  std::unique_ptr<TPaper> old = std::exchange(paper_, std::move(doc));
  if (old) old->setFlowImage(nullptr);
  if (previous != nullptr) *previous = std::move(old);
  flow_ = std::make_unique<TFlowImage>(paper_.get());
  attachDocument();
  makePenEngine();
  flow_->fitDocument(false);
  if (paper_->currentLayerIndex() >= 0) paper_->refreshFlowImage(*flow_, paper_->currentLayerIndex(), true);
  if (paper_->composite().size() != SSize{paper_->width(), paper_->height()} &&
      !paper_->composite().Resize(paper_->width(), paper_->height()))
    debugOutput("document window: the composite could not take the document size");
  // An opened document's read may have composed most of it already.
  CDocCompose(*paper_).composeOpened(true);
  imageReady_ = true;
  modified_ = false;
  documentLayoutChanged(true);
  return true;
}

FileResult TDrawWindow::openNativeDocument(const std::string& path, SNativeOpenReport* report) {
  auto doc = std::make_unique<TPaper>(nullptr, paper_->services());
  const FileResult rc = readNativeFile(path, *doc, NativeCompose::Later, report);
  if (rc != kRcOk) return rc;
  return adoptDocument(std::move(doc)) ? kRcOk : kRcOutOfMemory;
}

// ---- life ------------------------------------------------------------------------------------

void TDrawWindow::activate() {
  selectToolHandlers(true);
  updatePlotCallbacks(paper_->plotState(), shared_.toolStroke(), paper_.get());
  (void)selectPenEngine(shared_.penEngineLevel);  // refused while a stroke or replay runs
  // The recorder hears of it, and the pen engine takes the current settings.
  CStrokeModes(*paper_).activate(true);
  updateTitle();
  updateCursor(toolState_.pointerPos);
}

void TDrawWindow::deactivate() {
  cancelPointer();
  finishOpenStroke();
  CStrokeModes(*paper_).activate(false);
}

void TDrawWindow::focusLost() {
  deactivate();
  keys_ = SKeyState{};
}

bool TDrawWindow::closeQuery(ReplayOnNo onNo) {
  // Inside a replay step (a long packet lets the user in) the document is
  // in use: the packet stops at its next stop question, and the step's end
  // of the replay brings the close back.
  if (replaying_ && stepGuard_) {
    stopNowPending_ = true;
    closeStop_ = CloseStop::AfterStep;
    return false;
  }
  if (stepGuard_) return false;
  // A gesture under way (the button still down on a stroke, a shape, a drag
  // of the layer or of the selection) ends here as if the button came up, as
  // it does when the window loses the focus: the question, and the save its
  // Yes makes, see the document with the gesture finished and recorded, never
  // half made.
  if (!replaying_ && isPointerHeld()) cancelPointer();
  // A replay's work so far is work to save, though the window marks it
  // modified only as the replay ends (an open stroke is finished then).
  const bool work = modified_ || (replaying_ && (replayedEvents() > 0 || isStrokeOpen()));
  const bool ask = work && !shared_.renderMode && host_ != nullptr;
  int32_t answer = kAnswerNo;
  if (replaying_ && ask) {
    // The question comes over the replay, which waits under it: Cancel
    // leaves it as it was, running or paused.
    const bool wasPaused = isReplayPaused();
    setReplayPause(true);
    answer = host_->askSaveChanges(paper_->windowCaption());
    if (answer != kAnswerYes && answer != kAnswerNo) {
      setReplayPause(wasPaused);
      return false;
    }
    if (answer == kAnswerNo && onNo == ReplayOnNo::Pause) return true;
  }
  if (replaying_) {
    // Nothing replays on once the window closes, and no report of the
    // replay comes over what follows.
    closeStop_ = CloseStop::Now;
    stopReplayNow(steadyClockMs());
    if (stepGuard_) return false;
  } else if (ask) {
    if (!isIdle() || (toolState_.inputState & input::kTemporaryTool) != 0) return false;
    answer = host_->askSaveChanges(paper_->windowCaption());
    if (answer != kAnswerYes && answer != kAnswerNo) return false;
  }
  if (!isIdle() || (toolState_.inputState & input::kTemporaryTool) != 0) return false;
  // Yes closes only once the document is saved.
  if (ask && answer == kAnswerYes && !host_->saveForClose()) return false;
  finishOpenStroke();
  return true;
}

// ---- gates -------------------------------------------------------------------------------------

void TDrawWindow::makePenEngine() {
  CPenTools* tools = shared_.penTools();
  if (tools == nullptr || !paper_) return;
  // A document that cannot have the engine keeps painting with the walker.
  if (!CStrokeModes(*paper_).createPenEngine(shared_.toolStroke(), tools->render())) return;
  (void)selectPenEngine(shared_.penEngineLevel);  // refused during replay
}

bool TDrawWindow::selectPenEngine(int32_t level) {
  if (!paper_ || isStrokeOpen() || isReplaying() || !paper_->isStandardMode()) return false;
  return paper_->selectPenEngine(level);
}

bool TDrawWindow::isStrokeOpen() const {
  if (paper_->strokeState().isOpen()) return true;
  const IDocRecorder* rec = paper_->events();
  return rec != nullptr && rec->isStrokeOpen();
}

// The document has no background mode to exempt: every caller's answer is
// the same, so the first flag is read by nothing.
bool TDrawWindow::canEdit(bool /*ignoreBackgroundMode*/, bool allowDuringReplay, bool onlyWhenPaused) {
  if (shared_.renderMode) return false;
  if (!paper_->isStandardMode()) return false;
  if (isUserStrokeOpen()) return false;
  if (isBusy()) return false;
  if (shared_.modalRunning) return false;
  if (isReplaying() && (!allowDuringReplay || (onlyWhenPaused && !isReplayPaused()))) return false;
  commitPending();
  return true;
}

void TDrawWindow::endKeyMoveMode() {
  (void)endKeyMove(*this);  // false when no key move was running: nothing to end
  updateCursor(toolState_.pointerPos);
}

void TDrawWindow::commitPending() {
  // Every command completes before it returns: there is nothing pending to commit.
}

bool TDrawWindow::canUndo() {
  return canEdit(true, false, true) && paper_->canUndo(paper_->currentLayerIndex());
}

bool TDrawWindow::canRedo() {
  return canEdit(true, false, true) && paper_->canRedo(paper_->currentLayerIndex());
}

bool TDrawWindow::undo() {
  if (!canUndo()) return false;
  int32_t index = paper_->currentLayerIndex();
  TRect rect{};
  const bool ok = paper_->undo(*flow_, index, rect);
  if (ok) modified_ = true;
  return ok;
}

bool TDrawWindow::redo() {
  if (!canRedo()) return false;
  int32_t index = paper_->currentLayerIndex();
  TRect rect{};
  const bool ok = paper_->redo(*flow_, index, rect);
  if (ok) modified_ = true;
  return ok;
}

bool TDrawWindow::clearUndo() {
  if (isStrokeOpen() || isReplaying()) return false;
  if (host_ != nullptr && host_->askYesNo(resString(kResAskClearUndo)) == kAnswerYes) paper_->clearUndo();
  return true;
}

bool TDrawWindow::exchangeModified(bool modified) {
  const bool old = modified_;
  modified_ = modified;
  return old;
}

// ---- view ------------------------------------------------------------------------------------------

bool TDrawWindow::isRotated() const { return paper_->view().angleRad() != 0.0f; }

TPointF TDrawWindow::clientToImage(TPointF p) const {
  float x = clampWindowCoordinate(p.X), y = clampWindowCoordinate(p.Y);
  CViewMapping(*paper_).windowToPaperF(client_.W, client_.H, x, y);
  return {x, y};
}

TPoint TDrawWindow::clientToImageRounded(TPoint p) const {
  const TPointF f = clientToImage(pointToFloat(p));
  return {saturateToInt32(std::round(static_cast<double>(f.X))), saturateToInt32(std::round(static_cast<double>(f.Y)))};
}

TPointF TDrawWindow::imageToClient(TPointF p) const {
  CViewMapping(*paper_).paperToWindowF(p);
  return p;
}

void TDrawWindow::resize(SSize client) {
  client.W = std::max(client.W, 0);
  client.H = std::max(client.H, 0);
  if (client == client_ && backBuffer_.IsAllocated()) return;
  // The image point at the centre stays there, also across a moment without
  // a client: a window being maximised or restored may pass through one, and
  // a layout made for it would put the picture out of view when it is back.
  const bool hadClient = client_.W > 0 && client_.H > 0;
  if (hadClient && imageReady_)
    keptCentre_ = clientToImage({static_cast<float>(client_.W / 2), static_cast<float>(client_.H / 2)});
  client_ = client;
  // Each margin is at least half the client, so that any image point can
  // come to its middle: a picture smaller than a large window is centred in
  // it, not held at a margin's edge. The positions move with the margins;
  // the view stays.
  const int32_t mx = std::max(marginX_, client.W / 2 + 1), my = std::max(marginY_, client.H / 2 + 1);
  bars_.h.position = static_cast<int32_t>(std::min<int64_t>(int64_t{bars_.h.position} + mx - marginX_, INT32_MAX));
  bars_.v.position = static_cast<int32_t>(std::min<int64_t>(int64_t{bars_.v.position} + my - marginY_, INT32_MAX));
  marginX_ = mx;
  marginY_ = my;
  if (client.W > 0 && client.H > 0) {
    if (!backBuffer_.Resize(client.W, client.H)) debugOutput("document window: no back buffer for the new size");
  } else {
    backBuffer_.FreeData();
  }
  ants_.resize(client_);
  if (client.W > 0 && client.H > 0 && imageReady_ && keptCentre_) {
    showPointAt(*keptCentre_, {static_cast<float>(client_.W / 2), static_cast<float>(client_.H / 2)});
  } else {
    updateScrollLayout();
  }
  invalidateView();
}

void TDrawWindow::invalidateView() {
  fullPaintDue_ = true;
  if (host_ != nullptr) host_->updateAll();
}

bool TDrawWindow::paintPending() {
  if (!fullPaintDue_) return false;
  paintAll();
  return true;
}

void TDrawWindow::paintAll() {
  fullPaintDue_ = false;
  // The view may have moved under the outline.
  ants_.invalidate();
  if (!backBuffer_.IsAllocated()) return;
  const uint32_t workspace = 0xFF000000u | kWorkspaceColor;
  if (!imageReady_ || !paper_->composite().IsAllocated()) {
    fillPlane(backBuffer_, workspace);
    return;
  }
  composeHeld();
  viewPainter_.paintWindowRebuilt(*paper_, backBuffer_);
  fillMargins(TRect{0, 0, client_.W, client_.H});
}

bool TDrawWindow::antsTick() {
  const bool seen = imageReady_ && CMaskOps(*paper_).stepAnts();
  if (seen) ants_.invalidate();
  const TRect changed = imageReady_ ? ants_.refresh(*paper_) : TRect{};
  if (host_ != nullptr && changed.Right > changed.Left && changed.Bottom > changed.Top) host_->updateRect(changed);
  return seen;
}

const CAntsOverlay& TDrawWindow::antsFrame() {
  if (imageReady_) {
    const TRect changed = ants_.refresh(*paper_);
    // Dashes outside the rectangle being drawn are shown by a paint of their own.
    if (host_ != nullptr && changed.Right > changed.Left && changed.Bottom > changed.Top) host_->updateRect(changed);
  }
  return ants_;
}

void TDrawWindow::fillMargins(const TRect& area) {
  // A turned view is the document's own to the edges.
  if (isRotated() || !backBuffer_.IsAllocated()) return;
  const uint32_t workspace = 0xFF000000u | kWorkspaceColor;
  TRect a = area;
  if (!intersectRect(a, TRect{0, 0, client_.W, client_.H})) return;
  TRect image = imageWindowRect(paper_->view(), imageSize());
  if (!intersectRect(image, a)) {
    fillRect(backBuffer_, rectToXYWH(a), workspace);
    return;
  }
  fillRect(backBuffer_, SRectXYWH{a.Left, a.Top, a.Right - a.Left, image.Top - a.Top}, workspace);
  fillRect(backBuffer_, SRectXYWH{a.Left, image.Bottom, a.Right - a.Left, a.Bottom - image.Bottom}, workspace);
  fillRect(backBuffer_, SRectXYWH{a.Left, image.Top, image.Left - a.Left, image.Bottom - image.Top}, workspace);
  fillRect(backBuffer_, SRectXYWH{image.Right, image.Top, a.Right - image.Right, image.Bottom - image.Top}, workspace);
}

void TDrawWindow::presentRect(const TRect& rect) {
  fillMargins(rect);
  if (host_ != nullptr) host_->updateRect(rect);
}

void TDrawWindow::composeHeld() {
  if (paper_->heldComposition().on && paper_->strokeState().isOpen()) {
    // What the steps marked, shown with the stroke under way.
    CDocCompose(*paper_).composePendingWith([this](const TRect& r) { composeWithFlow(*paper_, *flow_, r); });
    return;
  }
  CDocCompose(*paper_).composePending();
}

void TDrawWindow::markHeldRect(const TRect& docRect) {
  CDocCompose compose(*paper_);
  const CLayerData* layer = paper_->strokeState().isOpen() ? paper_->getLayer(flow_->layerIndex) : nullptr;
  const CTileMarks& painted = paper_->strokeState().paintedTiles();
  if (layer == nullptr || !stroke_detail::marksFitLayer(painted, *layer)) {
    compose.composeRect(rectToXYWH(docRect), true);
    return;
  }
  // An open stroke changed its layer only on the tiles it marked: a segment
  // corner to corner has the whole canvas for its rectangle and a few tiles
  // of each row for its dabs.
  stroke_detail::forEachPaintedPiece(
      painted, *layer, stroke_detail::layerRectOf(rectToXYWH(docRect), *layer), [&](const SRectXYWH& piece) {
        compose.composePiece(SRectXYWH{piece.X - layer->offsetX, piece.Y - layer->offsetY, piece.Width, piece.Height},
                             true);
      });
}

void TDrawWindow::repaintImageRect(const TRect& docRect) {
  if (!imageReady_) return;
  if (paper_->heldComposition().on) {
    // A replay: the rectangle is composed, with the stroke under way, when
    // the window paints next; the steps between cost only their dabs.
    markHeldRect(docRect);
    invalidateView();
    return;
  }
  if (paper_->strokeState().isOpen()) composeWithFlow(*paper_, *flow_, docRect);
  // A full paint is due anyway: it shows the rectangle too.
  if (fullPaintDue_) return;
  (void)viewPainter_.paintWindowRect(*paper_, this, docRect);
}

void TDrawWindow::documentLayoutChanged(bool relayout) {
  // A picture of a new size (new, opened, resized, turned) is fitted to the
  // window when the preference asks, else centred at its zoom.
  if (relayout && imageReady_ && autoFitEnabled()) {
    zoomToFit(autoFitMayEnlarge());
  } else if (relayout && imageReady_) {
    relayoutAt({paper_->width() / 2.0f, paper_->height() / 2.0f});
  } else {
    updateScrollLayout();
    invalidateView();
  }
  updateTitle();
}

void TDrawWindow::setWaitCursor(bool on) {
  if (host_ != nullptr) host_->setWaitCursor(on);
}

void TDrawWindow::updateTitle() {
  const std::string caption = paper_->windowCaption();
  // The windows this one shared its old caption with are numbered again
  // among themselves (one left alone loses its number).
  const std::string before = std::exchange(titleCaption_, caption);
  if (before != caption) renumberTitles(before);
  // Other windows on documents of the same caption are numbered from 2 in
  // window order; this one then becomes number 1.
  int32_t number = 2;
  for (TDrawWindow* other : shared_.windows()) {
    if (other == this || !other->imageReady_ || other->paper_->windowCaption() != caption) continue;
    if (other->host_ != nullptr) other->host_->setCaption(caption + " (" + std::to_string(number) + ")");
    ++number;
  }
  if (host_ == nullptr) return;
  host_->setCaption(number > 2 ? caption + " (1)" : caption);
  host_->showZoomAndAngle(paper_->view().zoomValue() * 100.0f, paper_->view().angleDeg());
}

void TDrawWindow::renumberTitles(const std::string& caption) {
  if (caption.empty()) return;
  for (TDrawWindow* other : shared_.windows())
    if (other != this && other->imageReady_ && other->titleCaption_ == caption) {
      other->updateTitle();  // numbers the rest of its caption's windows
      return;
    }
}

void TDrawWindow::updateScrollLayout() {
  const float z = paper_->view().zoomValue();
  const SScrollAxis oldH = bars_.h, oldV = bars_.v;
  bars_.h = scrollAxisLayout(paper_->width(), z, marginX_, client_.W);
  bars_.v = scrollAxisLayout(paper_->height(), z, marginY_, client_.H);
  bars_.h.position = oldH.position;
  bars_.v.position = oldV.position;
  bars_.visible = scrollBarsWanted(shared_.prefs.showScrollBar, imageSize(), client_) && !isRotated();
  if (isRotated()) {
    if (host_ != nullptr) host_->applyScrollBars(bars_);
    afterViewChange();
    return;
  }
  applyScrollPosition(bars_.h.position, bars_.v.position);
}

void TDrawWindow::applyScrollPosition(int64_t x, int64_t y) {
  if (isRotated()) return;
  const float z = paper_->view().zoomValue();
  bars_.h.position = clampScrollPosition(bars_.h, x);
  bars_.v.position = clampScrollPosition(bars_.v, y);
  const SAxisPlacement px = axisPlacement(bars_.h.position, marginX_, z);
  const SAxisPlacement py = axisPlacement(bars_.v.position, marginY_, z);
  paper_->view().setScrollOrigin(px.origin, py.origin);
  paper_->view().setScrollOffset(px.offset, py.offset);
  paper_->view().setAngle(0.0f);
  const TPointF centre = clientToImage({static_cast<float>(client_.W / 2), static_cast<float>(client_.H / 2)});
  paper_->view().setCenter(centre.X, centre.Y);
  if (host_ != nullptr) host_->applyScrollBars(bars_);
  afterViewChange();
}

void TDrawWindow::afterViewChange() {
  visibleRect_ = visibleImageRect(CViewMapping(*paper_), imageSize(), client_);
  invalidateView();
}

void TDrawWindow::showPointAt(TPointF imagePoint, TPointF windowPoint) {
  const float z = paper_->view().zoomValue();
  if (isRotated()) {
    const float dx = (windowPoint.X - static_cast<float>(client_.W / 2)) / z;
    const float dy = (windowPoint.Y - static_cast<float>(client_.H / 2)) / z;
    paper_->view().setCenter(imagePoint.X - (paper_->view().cosA() * dx - paper_->view().sinA() * dy),
                          imagePoint.Y - (paper_->view().sinA() * dx + paper_->view().cosA() * dy));
    updateScrollLayout();
    return;
  }
  bars_.h = scrollAxisLayout(paper_->width(), z, marginX_, client_.W);
  bars_.v = scrollAxisLayout(paper_->height(), z, marginY_, client_.H);
  bars_.visible = scrollBarsWanted(shared_.prefs.showScrollBar, imageSize(), client_);
  applyScrollPosition(scrollPositionShowing(imagePoint.X, windowPoint.X, z, marginX_),
                      scrollPositionShowing(imagePoint.Y, windowPoint.Y, z, marginY_));
}

void TDrawWindow::relayoutAt(TPointF imagePoint) {
  imagePoint.X = std::clamp(imagePoint.X, 0.0f, static_cast<float>(paper_->width()));
  imagePoint.Y = std::clamp(imagePoint.Y, 0.0f, static_cast<float>(paper_->height()));
  showPointAt(imagePoint, {static_cast<float>(client_.W / 2), static_cast<float>(client_.H / 2)});
  updateTitle();
}

void TDrawWindow::zoomAt(TPoint windowPoint, bool in) {
  // A zoom tool in use (also as a temporary tool) may zoom; a running end
  // handler or the cursor-key move may not.
  if ((toolState_.inputState & (input::kKeyMoveMode | input::kEndRunning)) != 0) return;
  const TPointF w{clampWindowCoordinate(static_cast<float>(windowPoint.X)),
                  clampWindowCoordinate(static_cast<float>(windowPoint.Y))};
  const TPointF at = clientToImage(w);
  if (in) {
    if (!paper_->view().canZoomIn()) return;
    paper_->view().zoomIn();
  } else {
    if (!paper_->view().canZoomOut()) return;
    paper_->view().zoomOut();
  }
  showPointAt(at, w);
  updateTitle();
}

void TDrawWindow::zoomAtClientCentre(bool in) { zoomAt(TPoint{client_.W / 2, client_.H / 2}, in); }

bool TDrawWindow::autoFitEnabled() const {
  const int32_t a = shared_.prefs.autoSizeAdjust;
  return (a & 1) != 0 && ((a & 2) == 0 || replaying_);
}

bool TDrawWindow::autoFitMayEnlarge() const { return (shared_.prefs.autoSizeAdjust & 4) == 0; }

bool TDrawWindow::autoFitAfterResize() {
  if (!autoFitEnabled()) return false;
  zoomToFit(autoFitMayEnlarge());
  return true;
}

bool TDrawWindow::canFitWindow() const {
  if (!isIdle()) return false;
  const SRatio r = fitRatio(SSize{paper_->width(), paper_->height()}, client_, paper_->view().sinA(), paper_->view().cosA(), true);
  // The document keeps a ratio within its zoom range: compare what it would keep.
  const float fitted = std::clamp(ratioToFloat(r), CViewState::kMinZoom, CViewState::kMaxZoom);
  const float z = paper_->view().zoomValue();
  if (fitted != z) return true;
  // At the fitted zoom the fit still brings back a picture moved off the
  // middle of the window.
  const TPointF middle{paper_->width() / 2.0f, paper_->height() / 2.0f};
  if (isRotated()) {
    const TPointF c = paper_->view().center();
    return std::fabs(c.X - middle.X) >= 0.5f || std::fabs(c.Y - middle.Y) >= 0.5f;
  }
  return clampScrollPosition(bars_.h, scrollPositionShowing(middle.X, static_cast<float>(client_.W / 2), z, marginX_)) !=
             bars_.h.position ||
         clampScrollPosition(bars_.v, scrollPositionShowing(middle.Y, static_cast<float>(client_.H / 2), z, marginY_)) !=
             bars_.v.position;
}

void TDrawWindow::zoomToFit(bool allowEnlarge) {
  const SRatio r = fitRatio(SSize{paper_->width(), paper_->height()}, client_, paper_->view().sinA(), paper_->view().cosA(), allowEnlarge);
  setZoomCentred(r.Num, r.Den);
}

float TDrawWindow::setZoomRatio(int32_t num, int32_t den, TPointF imagePoint) {
  const float z = paper_->view().setZoom(num, den);
  relayoutAt(imagePoint);
  return z;
}

float TDrawWindow::setZoomCentred(int32_t num, int32_t den) {
  return setZoomRatio(num, den, {paper_->width() / 2.0f, paper_->height() / 2.0f});
}

void TDrawWindow::scrollBy(int32_t dx, int32_t dy) {
  if (isRotated()) {
    const float z = paper_->view().zoomValue();
    paper_->view().pan(static_cast<float>(dx) / z, static_cast<float>(dy) / z);
    afterViewChange();
  } else {
    applyScrollPosition(int64_t{bars_.h.position} - dx, int64_t{bars_.v.position} - dy);
  }
  toolState_.inputState |= input::kMoved;
}

void TDrawWindow::setScrollPositions(int32_t x, int32_t y) {
  if (x == bars_.h.position && y == bars_.v.position) return;
  applyScrollPosition(x, y);
}

void TDrawWindow::setViewRotation(bool firstMove, float degrees) {
  const SViewAngle a = normalizeViewAngle(degrees);
  if (a.degrees == 0.0f) {
    resetViewRotation();
    return;
  }
  if (firstMove && !isRotated()) {
    const TPointF centre = clientToImage({static_cast<float>(client_.W / 2), static_cast<float>(client_.H / 2)});
    paper_->view().setCenter(centre.X, centre.Y);
  }
  paper_->view().setAngle(a.degrees);
  updateScrollLayout();
  updateTitle();
}

void TDrawWindow::resetViewRotation() {
  const TPointF centre = paper_->view().center();
  paper_->view().setAngle(0.0f);
  showPointAt(centre, {static_cast<float>(client_.W / 2), static_cast<float>(client_.H / 2)});
  updateTitle();
}

}  // namespace pg
