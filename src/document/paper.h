#pragma once
// TPaper: the open document of one document window. It owns the layer list,
// the mask list, the undo manager, the recorder of the drawing process, the
// composite and the preview, and the state kept in classes of their own: the
// view (CViewState), the document gradient (CDocGradient) and the stroke in
// progress (CStrokeState). It is the entry point of every edit; every
// recorded edit goes through CDocEdit (paper_edit.h).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>


#include "brush/gradient.h"
#include "brush/plot_document.h"
#include "core/fixed_point.h"
#include "core/planes.h"
#include "core/rect.h"
#include "core/transform_codes.h"
#include "document/doc_gradient.h"
#include "document/doc_services.h"
#include "document/paper_color.h"
#include "document/stroke_state.h"
#include "document/undo_document.h"
#include "document/view_state.h"

namespace pg {

class CLayerData;
class CLayerMngr;
class CMaskMngr;
class CMaskData;
class TFlowImage;
class TStroke;
class TEventPacket;

class CStrokeMngr;
class CPenRender;
class CPenShapeObj;
class IPenDocument;
class CDocEdit;
struct SPlotState;
class IDocEventRecorder;
// Held by pointer or named in declarations only: their headers stay out of
// this one, which most of the program reads.
class CUndoData;
class CUndoMngrEx;
class CPaperAntsView;
class IViewSurface;
class TSelectMng;
struct SComposeSettings;

class TPaper final : public IUndoDocument, public IPlotDocument {
 public:
  // Builds an empty document (no size, no layers, recording) for a window
  // (may be null). A neighbour object that cannot be made stays null; the
  // failure is written to the debug output and isComplete() answers false.
  TPaper(IDocWindow* owner, DocServices services = {});
  ~TPaper() override;
  TPaper(const TPaper&) = delete;
  TPaper& operator=(const TPaper&) = delete;

  // ---- name, resolution, size and pictures ----
  // The document's name: its file path, or the name a new image was given.
  const std::string& name() const { return name_; }
  void setName(std::string docName) { name_ = std::move(docName); }
  // Dots per inch, as the document was set up or read.
  int32_t resolution() const { return resolution_; }
  void setResolution(int32_t dpi) { resolution_ = dpi; }
  // The document size in pixels; 0 until the document is set up or sized.
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // Stores the size, nothing else (fixtures that build the lists themselves);
  // setSize sizes the lists and the composite as well.
  void setSizeValue(int32_t w, int32_t h) {
    width_ = w;
    height_ = h;
  }
  // All layers composed at the document size.
  TTC& composite() { return composite_; }
  const TTC& composite() const { return composite_; }
  // The composite reduced four times; kept up only while allocated.
  TMTC& preview() { return preview_; }
  const TMTC& preview() const { return preview_; }

  // Called as handler(document, ready): true once set up, false when it goes.
  void setOnChange(std::function<void(TPaper&, bool)> handler) { onChange_ = std::move(handler); }

  // ---- owned objects ----
  // How the document is looked at: zoom, rotation, scroll, grid, view buffers.
  CViewState& view() { return view_; }
  const CViewState& view() const { return view_; }
  // The gradient that gradient fills and strokes paint with; which gradient
  // it takes its stops from is CGradientInUse's matter (gradient_in_use.h).
  CDocGradient& docGradient() { return gradient_; }
  const CDocGradient& docGradient() const { return gradient_; }
  CLayerMngr* layers() const { return layers_.get(); }
  CMaskMngr* masks() const { return masks_.get(); }
  CUndoMngrEx* undoMngr() const { return undoMngr_.get(); }
  IDocRecorder* events() const { return events_.get(); }
  // The version byte of the document's event stream: the version of a
  // recording while it replays (it may come from an older writer), ours
  // otherwise.
  uint8_t eventStreamVersion() const;
  // What the native writer keeps from one save for the next: a type of its
  // own, which it alone makes and reads, held here so that it lives and
  // goes with the document.
  std::shared_ptr<void>& savedBlocks() { return savedBlocks_; }
  const std::shared_ptr<void>& savedBlocks() const { return savedBlocks_; }
  // Every owned object was made.
  bool isComplete() const { return layers_ && masks_ && undoMngr_ && events_; }

  // ---- owner, services, notification ----
  void setOwner(IDocWindow* window) { owner_ = window; }
  IDocWindow* ownerWindow() const { return owner_; }
  const DocServices& services() const { return services_; }
  // The flow image the owning window keeps for this document.
  void setFlowImage(TFlowImage* flow) { flow_ = flow; }
  TFlowImage* flowImage() const { return flow_; }
  // Loads layer `index` into the flow image (TFlowImage::loadLayer); answers
  // whether pixels were copied, which a refresh may leave: a load that fails
  // leaves the flow invalid, so the next use loads again. A caller that
  // needs the layer loaded asks flow.holds(index).
  bool loadFlowImage(TFlowImage& flow, int32_t index, bool force);
  // loadFlowImage for a refresh after a change (force reloads): a flow whose
  // planes were never made stays so, to be made when painting needs it.
  void refreshFlowImage(TFlowImage& flow, int32_t index, bool force);
  void notifyChange(bool isReady);
  // Set up: a size, layers and the first recorded state.
  bool isReady() const { return ready_; }
  // The document has been set up (by a new image or a reader): it is ready
  // and onChange is told.
  void markReady() {
    ready_ = true;
    notifyChange(true);
  }
  void markModified(bool modified);
  // The window's edit gate; false without a window.
  [[nodiscard]] bool canEdit(const EditGateFlags& flags) const;
  // False while the document works in the older-format stroke mode.
  bool isStandardMode() const override { return !olderFormatMode_; }

  // ---- sizes and memory ----
  int32_t undoMax() const;
  // Steps of each side of the recorder's undo ring: max(8, undoMax + 34).
  int32_t eventStreamSize() const;
  int32_t currentLayerIndex() const;
  int32_t lastLayerIndex() const;
  int32_t layerCount() const;
  bool isValidLayer(int32_t index) const;
  // The widest and the tallest layer image; false without layers.
  [[nodiscard]] bool maxLayerSize(SSize& size) const;
  uint64_t undoMemorySize() const;
  // Composite width x height x 9 + layers + view and pattern buffers +
  // masks + undo.
  uint64_t memoryUsage(uint64_t& layerBytes, uint64_t& undoBytes) const;

  // ---- layer list basics (no event, no undo) ----
  int32_t insertLayer(int32_t index, int32_t w, int32_t h, bool visible, uint8_t opacity, int32_t kind);
  int32_t addLayerDefault(int32_t index, bool visible, uint8_t opacity, int32_t kind);
  [[nodiscard]] bool deleteLayerRaw(int32_t index);
  [[nodiscard]] bool copyLayerRaw(int32_t source, int32_t target);
  [[nodiscard]] bool makeLayerOpaque(int32_t index, int32_t kind);
  [[nodiscard]] bool opaqueNewLayerInOlderMode(int32_t index, int32_t kind);
  void repaintLayer(int32_t index);
  // Repaints a rectangle of the document (document coordinates), refreshes
  // the layer's thumbnail and, for a layer that is not current, the panel.
  void repaintRect(int32_t index, const TRect& rect);

  // ---- paper colour ----
  // The paper colour, recorded: event, undo (kind 17), then the value; the
  // picture is recomposed.
  [[nodiscard]] bool setPaperColor(PaperColor color, bool record);
  // Stores the paper colour, nothing else (readers of files use it).
  void setPaperColorValue(PaperColor color) { paperColor_ = color; }
  PaperColor paperColor() const { return paperColor_; }

  // ---- setup (paper_setup.cpp) ----
  // Names and sizes an empty document, makes its first layer (layer size in
  // the standard mode, else the document size) and records the new image.
  // Sizes are clamped to 1 .. 10,000. False when the first layer cannot be
  // made (the document then stays not ready).
  [[nodiscard]] bool setupDocument(const std::string& docName, TFlowImage* flow, bool transparent, bool canvasColourOff,
                     int32_t dpi, int32_t layerHeight, int32_t layerWidth, int32_t docHeight, int32_t docWidth);
  // setupDocument with the layer the size of the document.
  [[nodiscard]] bool newDocument(const std::string& docName, TFlowImage* flow, bool transparent, bool canvasColourOff,
                   int32_t dpi, int32_t docHeight, int32_t docWidth);
  // The document a version 1.1 recording sets up: the 32 selection slots of
  // its polygon fills for the size, then newDocument (opaque, canvas colour
  // shown).
  [[nodiscard]] bool newPacketDocument(const std::string& docName, TFlowImage* flow, int32_t dpi, int32_t docHeight,
                                       int32_t docWidth);
  // The document size (clamped to 1 .. 10,000): layer and mask lists, the
  // flow image (the given one, else the window's), the composite, the
  // window's layout.
  [[nodiscard]] bool setSize(TFlowImage* flow, int32_t w, int32_t h);
  [[nodiscard]] CLayerData* getLayer(int32_t index) const;
  [[nodiscard]] CLayerData* currentLayer() const;
  // The window caption: the name, or its file part unless the preferences
  // ask for the full path.
  std::string windowCaption() const;
  // The blend mode of the layer a stroke paints on; -1 for no such layer.
  int32_t strokeLayerBlendMode(int32_t strokeLayerIndex) const;
  [[nodiscard]] bool layerOffset(int32_t index, TPoint& offset) const;
  // Layer image point to document point (minus the layer's offset).
  [[nodiscard]] bool layerToPaperPoint(int32_t index, TPoint& point) const;

  // ---- background display (changed through CDocCompose, doc_compose.h) ----
  // The background display: the paper colour under the picture, or (off)
  // the transparent display, checked or plain.
  bool showCanvasColor() const { return showCanvasColor_; }
  bool showBgPattern() const { return showBgPattern_; }
  // Stores both flags, nothing else (readers of files and pictures made for
  // export use it).
  void setBackgroundFlags(bool canvasColor, bool bgPattern) {
    showCanvasColor_ = canvasColor;
    showBgPattern_ = bgPattern;
  }

  // ---- the window surface (painted by CViewPainter, view_painter.h) ----
  void setViewSurface(IViewSurface* surface) { surface_ = surface; }
  IViewSurface* viewSurface() const { return surface_; }
  const CPaperAntsView& antsView() const { return *antsView_; }

  // ---- undo store entry points ----
  bool hasUndo() const { return undoMngr_ != nullptr; }
  bool undoAvailable() const;
  bool canUndo(int32_t layerIndex) const;
  bool canRedo(int32_t layerIndex) const;
  [[nodiscard]] bool storeUndo(int32_t layerIndex, int kind);
  [[nodiscard]] bool storeRectUndo(int32_t layerIndex, const SRectXYWH& rect, int kind);
  [[nodiscard]] bool storeLayerUndo(CLayerData& layer, int kind);
  [[nodiscard]] bool storeLayerRectUndo(CLayerData& layer, const SRectXYWH& rect, int kind);
  [[nodiscard]] bool storeAttrUndo(CLayerData* layer, int32_t value, int kind, int32_t second);
  // Hands a record to the undo manager; on true it owns the record (and the
  // objects it keeps) and `record` is empty, on false the caller keeps it.
  [[nodiscard]] bool pushUndo(std::unique_ptr<CUndoData>& record);
  // Empties both lists and drops the recorder's events beyond its position.
  void clearUndo();
  void clearRedo();
  // After the undo-count preference changed: resizes the recorder's ring
  // and sets both limits.
  [[nodiscard]] bool setUndoCount();

  // ---- undo and redo ----
  // Shorthands of the store entry points.
  [[nodiscard]] bool storeUndoKind1(int32_t layerIndex);
  [[nodiscard]] bool storeRectUndoXYWH(int32_t layerIndex, int32_t x, int32_t y, int32_t w, int32_t h);
  [[nodiscard]] bool storeRectUndoFrom(int32_t layerIndex, int32_t x, int32_t y, int32_t w, int32_t h, int kind) {
    return storeRectUndo(layerIndex, SRectXYWH{x, y, w, h}, kind);
  }
  [[nodiscard]] bool storeLayerUndoAt(int32_t layerIndex, int kind);
  // Empties every layer's own undo, then the document undo.
  void invalidateLayerUndo();

  [[nodiscard]] bool undo(TFlowImage& flow, int32_t& layerIndex, TRect& rect);
  // One step of a layer's own undo (the older-format mode).
  [[nodiscard]] bool undoLayer(TFlowImage& flow, int32_t layerIndex, TRect& rect);
  [[nodiscard]] bool redo(TFlowImage& flow, int32_t& layerIndex, TRect& rect);
  void refreshAfterUndo(TFlowImage& flow, int32_t layerIndex, bool relayout);

  // ---- strokes (paper_stroke.cpp) ----
  // begin, points, end of a freehand stroke into the flow image; `record` is
  // false during replay. paintWindow: show each touched rectangle at once.
  [[nodiscard]] bool beginStroke(TFlowImage& flow, TStroke& stroke, bool record, float x, float y, float pressure);
  // The same, the settings starting from the flow plane itself (the legacy
  // pen packets and replay).
  [[nodiscard]] bool beginStrokeEx(TFlowImage& flow, TStroke& stroke, bool record, float x, float y, float pressure);
  [[nodiscard]] bool continueStroke(TFlowImage& flow, TStroke& stroke, bool record, bool paintWindow, float x, float y,
                      float pressure);
  [[nodiscard]] bool endStroke(TFlowImage& flow, TStroke& stroke, bool record, SRectXYWH& strokeRect, bool paintWindow);
  // 1: the dab-table walker, 2: the pen engine (made by createPenEngine);
  // any other level, or one above the engine level, is refused.
  [[nodiscard]] bool selectPenEngine(int32_t level);
  // The pen-method engine (mode 2): made over the given settings and dab
  // renderer (both the caller's, kept by pointer); the engine level becomes 2.
  [[nodiscard]] bool createPenEngine(TStroke& stroke, CPenRender& renderer);
  void freePenEngine();
  CStrokeMngr* penEngine() const { return penEngine_.get(); }
  [[nodiscard]] bool beginEngineStroke(TFlowImage& flow, TStroke& stroke, bool record, float x, float y, float pressure);
  [[nodiscard]] bool continueEngineStroke(TFlowImage& flow, TStroke& stroke, bool record, bool paintWindow, float x, float y,
                            float pressure);
  [[nodiscard]] bool endEngineStroke(TFlowImage& flow, TStroke& stroke, bool record, SRectXYWH& strokeRect, bool paintWindow);
  TStrokeSink strokeSink() const { return strokeSink_; }
  // How this document's strokes write their pixels: its own, shared with no
  // other document (made on first use).
  SPlotState& plotState();
  // The open stroke, its point count, the engine level and mode.
  CStrokeState& strokeState() { return strokeState_; }
  const CStrokeState& strokeState() const { return strokeState_; }
  // The pending-run capacity of the seed fills; tests set a small one to
  // make a region too complex, or 0 for a queue that gets no memory.
  void setSeedFillCapacity(int32_t capacity) { seedFillCapacity_ = capacity; }

  // ---- the selection ----
  // The operations on the selection and the masks are CMaskOps
  // (mask_ops.h), CSelectExtent (select_extent.h) and CColorRangeSelection
  // (color_range_selection.h); the region tools are CRegionTools
  // (region_tools.h); the fills, figures and cuts of a layer are CLayerFill
  // (layer_fill.h). The document answers what the selection is.
  // The current mask holds a selection image.
  bool hasSelection() const;
  // The selection limits edits (enabled), and its outline is shown.
  bool selectionEnabled() const { return selectionEnabled_; }
  bool antsShown() const { return showAnts_; }
  // A negative mask index stands for the current mask.
  int32_t maskIndexOr(int32_t index) const;
  // The pending-run capacity of the seed fills (setSeedFillCapacity).
  int32_t seedFillCapacity() const { return seedFillCapacity_; }

  // ---- transforms (paper_transform.cpp) ----
  // In-place commands by transform code (core/transform_codes.h): mirror,
  // flip, invert colours, half turn on one layer; the ...All codes the same
  // on every (or every visible) layer.
  [[nodiscard]] bool layerCommand(TFlowImage& flow, int32_t index, bool record, int code);
  [[nodiscard]] bool mirrorLayer(TFlowImage& flow, int32_t index, bool record) { return layerCommand(flow, index, record, kTransformMirror); }
  [[nodiscard]] bool flipLayer(TFlowImage& flow, int32_t index, bool record) { return layerCommand(flow, index, record, kTransformFlip); }
  [[nodiscard]] bool invertLayer(TFlowImage& flow, int32_t index, bool record) { return layerCommand(flow, index, record, kTransformInvert); }
  [[nodiscard]] bool halfTurnLayer(TFlowImage& flow, int32_t index, bool record) { return layerCommand(flow, index, record, kTransformRotate180); }
  // The command inside the selection's bounds, merged back through the
  // mask (the alpha too with blendAlpha); without an enabled selection the
  // whole layer.
  [[nodiscard]] bool layerFilterCommand(TFlowImage& flow, int32_t index, bool record, bool blendAlpha, int code,
                          int32_t maskIndex);
  [[nodiscard]] bool transformVisibleInPlace(TFlowImage& flow, int code, bool record);
  [[nodiscard]] bool transformAllInPlace(TFlowImage& flow, int code, bool record);
  // A quarter turn of one layer about the document's centre.
  [[nodiscard]] bool rotateLayer90(TFlowImage& flow, int32_t index, bool record, bool clockwise);
  // A turn of one layer by an angle in degrees about the document's centre
  // (bilinear); the new image covers the turned layer and the document.
  [[nodiscard]] bool rotateLayer(TFlowImage& flow, int32_t index, bool record, float degrees);
  // One layer's image resampled to w x h (1 .. 20,000), its offset scaled.
  [[nodiscard]] bool scaleLayer(TFlowImage& flow, int32_t index, bool record, int32_t w, int32_t h);
  // A quarter turn of the whole image: every layer, and the document's
  // width and height exchanged.
  [[nodiscard]] bool rotateImage90(TFlowImage& flow, bool clockwise, bool record);
  // The whole-image operations: the new layer list is built beside the old
  // one, which the undo keeps. Sizes are 1 .. 10,000; anchors 0..8 (a
  // 3 x 3 grid counted down each column); methods 1 (box) and 2.
  [[nodiscard]] bool resizeCanvas(TFlowImage& flow, int32_t w, int32_t h, int32_t anchor, bool record);
  [[nodiscard]] bool cropToRect(TFlowImage& flow, const TRect& rect, bool record);
  [[nodiscard]] bool scaleImage(TFlowImage& flow, int32_t w, int32_t h, int32_t method, bool record);
  // The layers rescaled to a new canvas as scaleImage does; the masks keep
  // their size and place.
  [[nodiscard]] bool zoomLayers(TFlowImage& flow, int32_t w, int32_t h, int32_t method, bool record);

  // ---- layer list (paper_layer_ops.cpp) ----
  // Makes the layer current and loads it into the flow (when given).
  [[nodiscard]] bool selectLayer(TFlowImage* flow, int32_t index);
  // selectLayer, then the layer and mask panels are refreshed.
  [[nodiscard]] bool setCurrentLayer(TFlowImage* flow, int32_t index);
  // Attributes; a value equal to the present one records nothing. The
  // opacity of a link group's base is kept for undo with the group length.
  [[nodiscard]] bool setLayerOpacity(int32_t index, int32_t opacity, bool record);
  // Blend modes 0..21.
  [[nodiscard]] bool setLayerBlendMode(int32_t index, int32_t mode, bool record);
  [[nodiscard]] bool setLayerVisible(int32_t index, bool visible, bool record);
  [[nodiscard]] bool setLayerEffect(int32_t index, bool dissolve, uint8_t amount, bool record);
  // index -1: the current layer; value below 0 toggles.
  [[nodiscard]] bool setProtectAlpha(int32_t index, int32_t value, bool record);
  [[nodiscard]] bool setLayerName(int32_t index, const std::string& newName, bool record);
  // A new layer at index, of w x h (clamped to 1 .. 10,000), cleared to its
  // mode's neutral colour; it joins a link group it is inserted into.
  [[nodiscard]] bool newLayerEx(TFlowImage* flow, int32_t index, bool visible, int32_t opacity, int32_t mode, int32_t h, int32_t w,
                  bool record);
  // The same, named and filled with a colour (0xAARRGGBB).
  [[nodiscard]] bool newLayer(TFlowImage* flow, int32_t index, bool visible, const std::string& name, uint32_t argb,
                int32_t opacity, int32_t mode, int32_t h, int32_t w, bool record);
  // Above the current layer, the document's size, opaque 255.
  [[nodiscard]] bool newLayerCmd(TFlowImage* flow, int32_t mode, bool record);
  [[nodiscard]] bool deleteLayer(TFlowImage* flow, int32_t index, bool record);
  // A base layer with linked layers above it goes with them (one undo
  // step); any other layer as deleteLayer.
  [[nodiscard]] bool deleteLayerGroup(TFlowImage* flow, int32_t base, bool record);
  [[nodiscard]] bool deleteLayerCmd(TFlowImage* flow, int32_t index, bool record);
  [[nodiscard]] bool duplicateLayer(TFlowImage* flow, int32_t index, bool record);
  [[nodiscard]] bool moveLayer(TFlowImage* flow, int32_t from, int32_t to, bool record);
  bool canMergeDown(int32_t index) const;
  [[nodiscard]] bool mergeDown(TFlowImage* flow, int32_t index, bool record);
  // A merge down through the link pair of the two modes (option 0..3).
  [[nodiscard]] bool mergeLinked(TFlowImage* flow, int32_t index, int32_t option, bool record);
  // Moves a link base and its count - 1 linked layers to `to`.
  [[nodiscard]] bool moveLayerGroup(TFlowImage* flow, int32_t from, int32_t to, int32_t count, bool record);
  // Two or more visible layers, the bottom one among them; an opaque merge
  // needs a bottom mode that can hold the result.
  bool canMergeVisible(bool transparent, bool option) const;
  // The visible layers composed into one that takes the bottom layer's
  // place; hidden layers stay.
  [[nodiscard]] bool mergeVisible(TFlowImage* flow, bool transparent, bool option, bool record);
  // A layer whose image exceeds the document keeps only the part over it.
  [[nodiscard]] bool cropLayer(TFlowImage* flow, int32_t index, bool record);
  // Moves the layer's content by delta on the document. When the moved
  // image still covers the document only the offset changes; otherwise the
  // layer is rebuilt, grown to cover it.
  [[nodiscard]] bool offsetLayer(TFlowImage* flow, int32_t index, TPoint delta, bool record);
  // The same together with the selection (the current mask) when it holds
  // an image; else offsetLayer.
  [[nodiscard]] bool offsetLayerGroup(TFlowImage* flow, int32_t index, TPoint delta, int32_t maskIndex, bool record);
  [[nodiscard]] std::unique_ptr<CLayerData> rebuiltForOffset(const CLayerData& layer, TPoint delta) const;
  // Bit 0: the moved image leaves part of the document's width uncovered;
  // bit 1: of its height.
  int32_t offsetClass(const CLayerData& layer, TPoint delta) const;
  // The image as a new layer on top (at least the document's size), named
  // as given or with the next default name. With the copied layer's 72-byte
  // attribute record (SLayerAttrRecord) the layer takes its blend mode,
  // opacity, offset, visibility, protect alpha and dissolve; the record is
  // part of the event, so a replay makes the same layer.
  [[nodiscard]] bool pasteLayerImage(TFlowImage* flow, const TMTC& image, const std::string& name, const uint8_t* attributes72,
                       bool record);
  // The image copied into the layer from its top-left corner.
  [[nodiscard]] bool pasteIntoLayer(TFlowImage* flow, int32_t index, const std::string& name, const uint8_t* attributes72,
                      const TMTC& image, bool record);
  // The visible layers of a link group (base and the count - 1 above it)
  // composed into one layer that takes the base's place, name, level and
  // mode; the group's layers stay with the undo.
  [[nodiscard]] bool mergeLinkGroup(TFlowImage* flow, int32_t base, int32_t count, bool record);
  // Takes a group of two or more layers (never every layer) out of the list.
  [[nodiscard]] bool removeLinkGroup(TFlowImage* flow, int32_t base, int32_t count, bool record);
  // Moves count layers from base by delta, each as offsetLayer would (every
  // rebuilt layer is made before any is put in place); the second form moves
  // the selection (the mask, current when negative) with them when it holds
  // an image.
  [[nodiscard]] bool offsetLinkGroup(TFlowImage* flow, int32_t base, TPoint delta, int32_t count, bool record);
  [[nodiscard]] bool offsetLinkGroupMask(TFlowImage* flow, int32_t base, TPoint delta, int32_t count, int32_t maskIndex,
                           bool record);
  // Links the layer (with its group) to the one below, or unlinks it.
  [[nodiscard]] bool linkLayer(TFlowImage* flow, int32_t index, bool indent, bool record);
  // The visibility of a base layer and the count - 1 layers above it.
  [[nodiscard]] bool setLayerGroupVisible(int32_t base, int32_t count, bool visible, bool record);
  [[nodiscard]] bool showOnlyLayer(int32_t index, bool record);
  [[nodiscard]] bool showAllLayers(int32_t index, bool show, bool record);
  [[nodiscard]] bool flipLayerVisibility(int32_t index, bool record);

  // ---- stroke modes and tools (paper_stroke_modes.cpp) ----
  // The tool window's tone set and pen renderer, and those of a running
  // replay (any may be null; not owned).
  void setToolTools(const CToneMngr* tones, CPenRender* render);
  // nib: the nib a replayed pen-method stroke draws with, asked at each
  // stroke's first dab (it may answer null: no image nib).
  void setReplayTools(const CToneMngr* tones, CPenRender* render, std::function<CPenShapeObj*()> nib = {});
  // The replayed nib during replay, else null (the renderer keeps the nib
  // the tool window gave it).
  CPenShapeObj* replayPenShape() const;
  // During replay the recorder's renderer, else the tool window's.
  CPenRender* currentPenRender() const;
  // The window was activated or deactivated: the recorder is told, and an
  // activation outside replay brings the pen engine to the current settings.
  void activate(bool active);
  void resetPenEngine();
  // Installing the older-format procedure frees the document undo manager;
  // leaving it makes a new one and installs the dab-table walker.
  void enterOlderFormatMode();
  [[nodiscard]] bool leaveOlderFormatMode();
  // The selection slots of a document set up by newPacketDocument; nullptr
  // once the older-format mode is left.
  TSelectMng* selectionSlots() const { return selectMng_.get(); }
  // Plays the next record of a version 1.1 event stream (paper_legacy_player.cpp);
  // code is the record's code, refresh whether the view must be laid out
  // again. False when the record is cut short, the stream has ended (code
  // 0xFFFF), the record is one this player cannot perform, or it could not
  // be carried out (memory: what it would have written is as it was).
  [[nodiscard]] bool playPenPacket(TFlowImage& flow, TEventPacket& packet, uint16_t& code, bool& refresh, TStroke& stroke);
  // Plays a whole version 1.1 stream from its read position in the
  // older-format mode, as a replay of it does record by record, and leaves
  // that mode at its end. False when a record stops the replay before the
  // end code (the document keeps what was played).
  [[nodiscard]] bool playLegacyStream(TFlowImage& flow, TEventPacket& packet);
  // One straight segment of the open stroke from (x0, y0) to (x1, y1), both
  // ends at full pressure, through the stroke sink (paper_stroke.cpp).
  [[nodiscard]] bool drawStrokeSegment(TFlowImage& flow, TStroke& stroke, float x0, float y0, float x1, float y1);
  // The version 1.1 merge: when at least two layers are visible and all of
  // them share one blend mode, the visible layers are composed over the
  // mode's neutral colour into the lowest visible one (opacity 255), the
  // others leave the list; nothing is recorded or kept for undo. A merge the
  // layers do not allow changes nothing and answers true; false only when
  // the merged layer cannot be had (memory), the layers as they were.
  [[nodiscard]] bool mergeVisibleLegacy(TFlowImage& flow);
  // Document to layer pixel coordinates (plus the layer's offset).
  [[nodiscard]] bool paperToLayerRect(int32_t layerIndex, TRect& rect) const;
  [[nodiscard]] bool paperToLayerPointF(int32_t layerIndex, float& x, float& y) const;

  // ---- IPlotDocument (plot_document_impl.cpp) ----
  [[nodiscard]] const CBlockVCH* selectionImage(TPoint& maskOffset) const override;
  TPoint currentLayerOffset() const override;
  SSize currentLayerSize() const override;
  bool hasLayers() const override;
  bool currentLayerProtectsAlpha() const override;
  bool isReplaying() const override;
  // The tone set of a stroke or fill: during replay the recorder's, else
  // the tool window's (paper_stroke_modes.cpp).
  const CToneMngr* toneManager() const override;
  const CGradation* gradient() const override { return &gradient_.gradation(); }
  void setStrokeProc(TStrokeSink sink) override;

  // ---- messages ----
  void showExceptionMessage();
  void showOutOfMemoryMessage();
  void showWarning(std::string_view text) const;

 public:
  // What undo applies through (IUndoDocument); these record nothing. The
  // whole-image operations exchange the lists through them too.
  CLayerMngr* undoLayers() override { return layers_.get(); }
  CMaskMngr* undoMasks() override { return masks_.get(); }
  PaperColor undoPaperColor() const override { return paperColor_; }
  void undoSetPaperColor(PaperColor color) override;
  [[nodiscard]] bool undoRotateImage90(bool clockwise) override;
  [[nodiscard]] bool undoExchangeLayerList(std::unique_ptr<CLayerMngr>& list) override;
  [[nodiscard]] bool undoExchangeMaskList(std::unique_ptr<CMaskMngr>& list) override;
  bool undoSelectionEnabled() const override { return selectionEnabled_; }
  bool undoShowAnts() const override { return showAnts_; }
  void undoSetSelectionFlags(bool enabled, bool shown) override;

 private:
  [[nodiscard]] bool playLegacyStrokePoint(TFlowImage& flow, TEventPacket& packet, TStroke& stroke);
  [[nodiscard]] bool playLegacyRectFill(TFlowImage& flow, TEventPacket& packet, bool withColour);
  [[nodiscard]] bool playLegacyPolygonFill(TFlowImage& flow, TEventPacket& packet, bool withColour);
  [[nodiscard]] bool playLegacyLine(TFlowImage& flow, TEventPacket& packet, TStroke& stroke);
  enum class Direction { Undo, Redo };
  [[nodiscard]] bool beginStrokeWith(TFlowImage& flow, TStroke& stroke, bool record, float x, float y, float pressure,
                       bool fromFlow);
  [[nodiscard]] bool transformLayersInPlace(TFlowImage& flow, int code, bool visibleOnly, bool record);
  [[nodiscard]] std::unique_ptr<CLayerData> turnedLayer(const CLayerData& layer, bool clockwise, SSize docSize) const;
  [[nodiscard]] std::unique_ptr<CMaskData> turnedMask(const CMaskData& mask, bool clockwise, SSize docSize) const;
  // Builds every turned layer, then (when beforeChange agrees) puts them in
  // place and exchanges the document's width and height.
  [[nodiscard]] bool turnImage90(bool clockwise, const std::function<bool()>& beforeChange);
  [[nodiscard]] std::unique_ptr<CLayerMngr> buildLayerList(
      SSize docSize, const std::function<std::unique_ptr<CLayerData>(const CLayerData&)>& make) const;
  [[nodiscard]] bool replaceLayerList(CDocEdit& edit, int kind, std::unique_ptr<CLayerMngr> list,
                        std::unique_ptr<CMaskMngr> maskList, TPoint maskShift);
  [[nodiscard]] bool reframeInPlace(CDocEdit& edit, SSize newSize,
                      const std::function<std::unique_ptr<CLayerData>(const CLayerData&)>& make, TPoint maskShift);
  [[nodiscard]] bool rescaleImage(SSize newSize, int32_t method, bool withMasks, bool record);
  [[nodiscard]] bool reframeCanvas(SSize newSize, TPoint shift, int kind, const std::function<bool(IDocEventRecorder&)>& write,
                     bool record);
  [[nodiscard]] bool setLayerAttribute(int32_t index, int kind, int32_t value, bool record);
  [[nodiscard]] bool addNewLayer(TFlowImage* flow, int32_t index, bool visible, int32_t opacity, int32_t mode, SSize size,
                   bool record, const std::function<void(CLayerData&)>& finish,
                   const std::function<bool(IDocEventRecorder&)>& write);
  // Takes count layers from base out of the list into one undo record (never
  // every layer); then the layer below the run, or the one now at base, is
  // current.
  [[nodiscard]] bool removeLayerRun(TFlowImage* flow, int32_t base, int32_t count, bool selectBelow, bool record,
                      const std::function<bool(IDocEventRecorder&)>& write);
  // A new layer of `mode` (with the attributes of `like`) holding the visible
  // layers of a run composed over the document: as the picture composes them
  // (canvas) or as the transparent picture does, each with the opacity
  // opacityOf gives (0 leaves it out). Null when memory is short (told).
  [[nodiscard]] std::unique_ptr<CLayerData> composedLayer(int32_t first, int32_t count, const CLayerData& like, int32_t mode,
                                            bool canvas, const std::function<uint32_t(CLayerData&)>& opacityOf);
  // maskIndex -1: the group moves without a mask.
  [[nodiscard]] bool moveLinkGroupBy(TFlowImage* flow, int32_t base, TPoint delta, int32_t count, int32_t maskIndex, bool record);
  [[nodiscard]] bool mergeDownWith(TFlowImage* flow, int32_t index, uint32_t kind, bool record,
                     const std::function<bool(IDocEventRecorder&)>& write);
  // The layer at index replaced by `next` (kinds 34 and 36 keep the old one).
  [[nodiscard]] bool layerReplaced(CDocEdit& edit, int kind, TFlowImage* flow, int32_t index, std::unique_ptr<CLayerData> next);
  // The ending of new and duplicate: the record (kind 27 or 29), selection
  // of the new layer, recomposition.
  [[nodiscard]] bool layerInserted(CDocEdit& edit, int kind, TFlowImage* flow, int32_t at, int32_t currentBefore);
  // After the layer list changed: modified, the given layer current, the
  // picture recomposed and the layer panel refilled. Answers true.
  [[nodiscard]] bool layerListChanged(TFlowImage* flow, int32_t current);
  [[nodiscard]] bool changeVisibility(int32_t index, int kind, uint8_t subcode, uint16_t value, bool record,
                        const std::function<bool()>& change);
  [[nodiscard]] bool applyHistory(Direction dir, TFlowImage& flow, int32_t& layerIndex, TRect& rect);
  void refreshByFlags(TFlowImage& flow, int32_t layerIndex, uint32_t flags, TRect rect);

  IDocWindow* owner_ = nullptr;
  IViewSurface* surface_ = nullptr;
  CViewState view_;
  CDocGradient gradient_;
  std::unique_ptr<CPaperAntsView> antsView_;
  std::string name_;
  int32_t resolution_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  TTC composite_{true};
  TMTC preview_;
  DocServices services_;
  TFlowImage* flow_ = nullptr;
  bool olderFormatMode_ = false;
  bool ready_ = false;
  PaperColor paperColor_;
  bool showAnts_ = false;
  bool showCanvasColor_ = true;
  bool showBgPattern_ = false;
  bool selectionEnabled_ = false;
  // The selection slots of a version 1.1 recording (made on entering the
  // older-format mode, freed on leaving it).
  std::unique_ptr<TSelectMng> selectMng_;
  TStrokeSink strokeSink_ = TStrokeSink::DabTable;
  CStrokeState strokeState_;
  int32_t seedFillCapacity_;  // kSeedFillCapacity (seed_fill.h) until a test sets it
  // Shared pointers so that this header needs neither type whole.
  std::shared_ptr<CStrokeMngr> penEngine_;
  std::shared_ptr<IPenDocument> penDocument_;
  CPenRender* penRender_ = nullptr;
  std::shared_ptr<SPlotState> plot_;
  TStroke* penStroke_ = nullptr;  // the settings the engine was made over
  const CToneMngr* toolTones_ = nullptr;
  const CToneMngr* replayTones_ = nullptr;
  CPenRender* replayRender_ = nullptr;
  std::function<CPenShapeObj*()> replayNib_;
  std::unique_ptr<CLayerMngr> layers_;
  std::unique_ptr<CMaskMngr> masks_;
  std::unique_ptr<CUndoMngrEx> undoMngr_;
  std::unique_ptr<IDocRecorder> events_;
  std::shared_ptr<void> savedBlocks_;
  std::function<void(TPaper&, bool)> onChange_;
};

}  // namespace pg
