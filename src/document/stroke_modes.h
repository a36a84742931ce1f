#pragma once
// The document's stroke modes and the tools its strokes read: the tone set
// and pen renderer of the tool window or of a running replay, window
// activation, the pen engine, and the switch into and out of the older-format mode with its
// selection slots. A light object made where it is used on the document it
// works on: CStrokeModes(doc).setToolTools(&tones, &render).
#include <functional>

namespace pg {

class CPenRender;
class CPenShapeObj;
class CToneMngr;
class TPaper;
class TSelectMng;
class TStroke;

class CStrokeModes {
 public:
  explicit CStrokeModes(TPaper& doc) : doc_(doc) {}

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
  // The pen-method engine (mode 2): made over the given settings and dab
  // renderer (both the caller's, kept by pointer); the engine level becomes 2
  // (paper_stroke_engine.cpp).
  [[nodiscard]] bool createPenEngine(TStroke& stroke, CPenRender& renderer);
  void freePenEngine();
  void resetPenEngine();
  // Installing the older-format procedure frees the document undo manager;
  // leaving it makes a new one and installs the dab-table walker.
  void enterOlderFormatMode();
  [[nodiscard]] bool leaveOlderFormatMode();
  // The selection slots of a document set up by newPacketDocument; nullptr
  // once the older-format mode is left.
  TSelectMng* selectionSlots() const;
  // The selection slots at the document's size, made when there are none
  // (the version 1.1 player fills polygons through them); false when memory
  // is short.
  [[nodiscard]] bool sizeSelectionSlots();

 private:
  TPaper& doc_;
};

}  // namespace pg
