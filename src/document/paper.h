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
#include <vector>

#include "brush/gradient.h"
#include "brush/plot_document.h"
#include "core/fixed_point.h"
#include "core/planes.h"
#include "core/rect.h"
#include "core/shared_row_plane.h"
#include "document/doc_gradient.h"
#include "document/doc_services.h"
#include "document/held_composition.h"
#include "document/paper_color.h"
#include "document/reduced_view_plane.h"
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
struct SComposedAtRead;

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
  void setSizeValue(int32_t w, int32_t h) { width_ = w; height_ = h; }
  // All layers composed at the document size. Its rows of one colour share
  // memory: whatever writes it owns the rows first (TSharedRowTTC::ownRows).
  TSharedRowTTC& composite() { return composite_; }
  const TSharedRowTTC& composite() const { return composite_; }
  // The picture is the only layer's pixels as they are, read from its tiles
  // (CPictureReader; CDocCompose decides): meanwhile the composite keeps its
  // size but none of its rows, and whatever reads the picture reads it
  // through CPictureReader.
  bool pictureInLayer() const { return pictureInLayer_; }
  // Either way the zoomed-out view's samples of the layer are let go: a
  // composite is read instead, or a picture newly taken is sampled anew.
  // Taken or given up, the picture is no longer waiting for its composite.
  void setPictureInLayer(bool on) {
    pictureInLayer_ = on;
    compositeAfterPaint_ = false;
    reducedView_.drop();
  }
  // The picture is read from its layer only until the window has painted
  // it once: an opened picture under layerPictureMinBytes shows at once,
  // and its composite is made whole right after that first paint
  // (CDocCompose::composeAfterFirstPaint), so every later paint and
  // reader is as for any such picture.
  bool compositeAfterPaint() const { return compositeAfterPaint_; }
  void setCompositeAfterPaint() { compositeAfterPaint_ = pictureInLayer_; }
  // The samples a zoomed-out view takes of the layer read as the picture,
  // kept while it is (CPictureReader makes it, CDocCompose keeps it up with
  // the layer's changes). A cache: reading the picture fills it.
  CReducedViewPlane& reducedView() const { return reducedView_; }
  // Whether the document keeps its composite (it does unless told not to):
  // a document whose picture is only written out once, at the end of a
  // batch render, makes it a band at a time (CDocCompose::composeInto)
  // instead of holding a plane of its size all along. Turning it on makes
  // the composite at the document size (to be composed); off frees it.
  bool keepsComposite() const { return keepsComposite_; }
  [[nodiscard]] bool keepComposite(bool on);
  // Brings the composite to the document size after a size change (frees it
  // when it is not kept); false, with a debug line, without the memory.
  bool fitComposite();
  // The composite reduced four times; kept up only while allocated.
  TMTC& preview() { return preview_; }
  const TMTC& preview() const { return preview_; }

  // Recomposition held back (held_composition.h).
  SHeldComposition& heldComposition() { return held_; }
  // The bands of the composite an open composed while the file was read
  // (read_composition.h), until the composition that follows the open takes
  // the record (CDocCompose::composeOpened); none otherwise, and none once
  // any change was composed.
  std::unique_ptr<SComposedAtRead>& composedAtRead() { return composedAtRead_; }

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
  // refreshFlowImage(flow, index, true) after the layer was put in place of
  // another: its tiles are copied into the flow as they are needed
  // (TFlowImage::loadLayerByTile), not all at once.
  void refreshFlowImageByTile(TFlowImage& flow, int32_t index);
  void notifyChange(bool isReady);
  // Set up: a size, layers and the first recorded state.
  bool isReady() const { return ready_; }
  // The document has been set up (by a new image or a reader): it is ready
  // and onChange is told.
  void markReady() { ready_ = true; notifyChange(true); }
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

  // ---- repainting (the layer list basics are CLayerOps, layer_ops.h) ----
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

  // ---- setup (paper_setup.cpp; a new image is CDocSetup, doc_setup.h) ----
  // The document a version 1.1 recording sets up: the 32 selection slots of
  // its polygon fills for the size, then CDocSetup::newDocument (opaque,
  // canvas colour shown).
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
  // A pixel record of the pieces of rect (layer coordinates, inside rect)
  // alone: the tiles they lie on. A document without an undo manager keeps
  // the layer's own record of the whole rectangle.
  [[nodiscard]] bool storeTilesUndo(int32_t layerIndex, const SRectXYWH& rect, const std::vector<SRectXYWH>& pieces,
                                    int kind);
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
  // A point: false without an open stroke, or when a walk stop the stroke
  // state holds ended its segment inside (nothing shown: the caller gives
  // the stroke up).
  [[nodiscard]] bool continueStroke(TFlowImage& flow, TStroke& stroke, bool record, bool paintWindow, float x, float y,
                      float pressure);
  [[nodiscard]] bool endStroke(TFlowImage& flow, TStroke& stroke, bool record, SRectXYWH& strokeRect, bool paintWindow);
  // 1: the dab-table walker, 2: the pen engine (CStrokeModes::createPenEngine);
  // any other level, or one above the engine level, is refused.
  [[nodiscard]] bool selectPenEngine(int32_t level);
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

  // ---- stroke modes and tools ----
  // The tool sets, activation and the older-format mode are CStrokeModes
  // (stroke_modes.h), which keeps them here.
  // One straight segment of the open stroke from (x0, y0) to (x1, y1), both
  // ends at full pressure, through the stroke sink (paper_stroke.cpp). False
  // without an open stroke, or when a walk stop the stroke state holds
  // (CStrokeState::setWalkStop) ended the segment inside.
  [[nodiscard]] bool drawStrokeSegment(TFlowImage& flow, TStroke& stroke, float x0, float y0, float x1, float y1);

  // ---- IPlotDocument (plot_document_impl.cpp) ----
  [[nodiscard]] const CBlockVCH* selectionImage(TPoint& maskOffset) const override;
  TPoint currentLayerOffset() const override;
  SSize currentLayerSize() const override;
  bool hasLayers() const override;
  bool currentLayerProtectsAlpha() const override;
  bool isReplaying() const override;
  // The tone set of a stroke or fill: during replay the recorder's, else
  // the tool window's (stroke_modes.cpp).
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
  friend class CStrokeModes;
  enum class Direction { Undo, Redo };
  [[nodiscard]] bool beginStrokeWith(TFlowImage& flow, TStroke& stroke, bool record, float x, float y, float pressure,
                       bool fromFlow);
  // A stroke that memory cannot carry at its begin (its flow image, or the
  // start of its recording) is refused whole: painted unrecorded, the picture
  // would no longer be what the recording replays to. Nothing has been
  // painted yet; the message is shown, and the stroke state says why.
  [[nodiscard]] bool refuseStrokeShortOfMemory();
  // A point the recording could not take (memory) cuts the open stroke
  // before it: the point is not painted, the message is shown once, and
  // the stroke takes no more points; its end keeps and records those it
  // has, as an ordinary end, whose room the recording already holds.
  [[nodiscard]] bool cutUnrecordedStroke();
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
  TSharedRowTTC composite_;
  bool keepsComposite_ = true;
  bool pictureInLayer_ = false;
  bool compositeAfterPaint_ = false;
  mutable CReducedViewPlane reducedView_;
  TMTC preview_;
  SHeldComposition held_;
  std::unique_ptr<SComposedAtRead> composedAtRead_;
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
