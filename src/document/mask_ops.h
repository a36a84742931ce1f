#pragma once
// CMaskOps: the document's operations on its masks. The selection flags and
// their outline, the shape selections, the whole-mask operations (all, none,
// invert, offset, grow, shrink, crop) and the mask list (new, duplicate,
// delete, activate, rename, move, merge, mask from a layer). A light object
// made on the document where it is used: CMaskOps(doc).maskInvert(...).
// A negative mask index stands for the current mask; points of shapes are
// document coordinates.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/rect.h"

namespace pg {

class CAntPoints;
class CDocEdit;
class CFillMngr;
class CMaskData;
class IDocEventRecorder;
class TFlowImage;
class TPaper;
class TStroke;
struct SAntsClip;

class CMaskOps {
 public:
  explicit CMaskOps(TPaper& doc) : doc_(doc) {}

  // Both flags, the outline retraced over the document, the window
  // invalidated; records nothing.
  void setSelectionFlags(bool shown, bool enabled);
  // The outline is to be seen: shown, and the current mask has one.
  bool antsVisible() const;
  // The mask list's outline (its generation tells when it was retraced);
  // null without a mask list.
  const CAntPoints* antsOutline() const;
  // One frame of the outline, each dash pixel (window point, black or
  // white) handed to the sink, only while antsVisible(); false when nothing
  // was drawn.
  [[nodiscard]] bool drawAnts(const SAntsClip& clip, const std::function<void(int32_t, int32_t, bool)>& sink);
  // Advances the outline's phase; false when no outline is seen.
  bool stepAnts();
  // Answer the flag's new value.
  [[nodiscard]] bool showWalkAnts(bool value, bool record);
  [[nodiscard]] bool enableMask(bool value, bool record);
  [[nodiscard]] bool maskFigureRect(TFlowImage& flow, int32_t layerIndex, TPointF p1, TPointF p2, int32_t mode,
                                    TStroke& stroke, bool record);
  [[nodiscard]] bool maskFigureEllipse(TFlowImage& flow, int32_t layerIndex, TPointF p1, TPointF p2, double angle,
                                       int32_t mode, TStroke& stroke, bool record);
  [[nodiscard]] bool maskFigurePolygon(TFlowImage& flow, int32_t layerIndex, int32_t count, const TPointF* points,
                                       int32_t mode, TStroke& stroke, bool record);
  [[nodiscard]] bool offsetMask(TPoint delta, bool record);
  [[nodiscard]] bool maskFillAll(TFlowImage& flow, int32_t layerIndex, bool record);
  [[nodiscard]] bool maskFillNone(TFlowImage& flow, int32_t layerIndex, bool record);
  [[nodiscard]] bool maskInvert(TFlowImage& flow, int32_t layerIndex, bool record);
  // Grows or shrinks the selection by one pixel; the second form widens
  // the image where the selection touches its edge.
  [[nodiscard]] bool inflateMaskInPlace(int32_t layerIndex, bool grow, int32_t maskIndex, bool record);
  [[nodiscard]] bool inflateMask(int32_t layerIndex, bool grow, int32_t maskIndex, bool record);
  [[nodiscard]] bool cropMask(TFlowImage& flow, int32_t layerIndex, int32_t maskIndex, bool record);
  // An index equal to the mask count appends a new empty mask first.
  [[nodiscard]] bool activateMask(TFlowImage& flow, int32_t layerIndex, int32_t index, bool record);
  [[nodiscard]] bool newMask(TFlowImage& flow, int32_t layerIndex, int32_t after, bool record);
  [[nodiscard]] bool duplicateMask(TFlowImage& flow, int32_t layerIndex, int32_t index, bool record);
  [[nodiscard]] bool deleteMask(TFlowImage& flow, int32_t layerIndex, int32_t index, bool record);
  [[nodiscard]] bool setMaskName(int32_t layerIndex, const std::string& newName, int32_t index, bool record);
  [[nodiscard]] bool moveMask(TFlowImage& flow, int32_t layerIndex, int32_t from, int32_t to, bool record);
  [[nodiscard]] bool mergeMask(TFlowImage& flow, int32_t layerIndex, int32_t target, int32_t source, int32_t mode,
                               bool record);
  // Source kind 0: the layer's density, 1: its alpha.
  [[nodiscard]] bool newMaskFromLayer(TFlowImage& flow, int32_t layerIndex, int32_t sourceKind, int32_t mergeMode,
                                      int32_t maskIndex, bool record);

  // The endings the other selection operations (the region tools, the
  // colour range, expand and contract) share with these.
  // The current selection was replaced by the mask manager (`old` is the
  // replaced object): the edit is done, the undo takes `old` (kind 56),
  // the selection is switched on and shown, the outline retraced and the
  // mask list refreshed. Answers whether the outline was traced (a display
  // matter that callers may leave).
  bool selectionReplaced(CDocEdit& edit, int32_t maskIndex, int32_t currentBefore, std::unique_ptr<CMaskData> old);
  // A mask command; the extended form carries two values (SCommandValues).
  [[nodiscard]] bool maskEvent(CDocEdit& edit, uint8_t subcode, int32_t argument, bool extended, uint32_t value,
                               uint32_t option);

 private:
  [[nodiscard]] bool changeSelectionFlag(bool which, bool value, bool record);
  [[nodiscard]] bool maskFigure(TFlowImage& flow, int32_t layerIndex, int32_t mode, TStroke& stroke, bool record,
                                const std::function<bool(CFillMngr*&, std::unique_ptr<CFillMngr>&)>& build,
                                const std::function<bool(IDocEventRecorder&)>& write);
  [[nodiscard]] bool inflateSelection(int32_t maskIndex, bool grow, bool growImage, bool record);
  [[nodiscard]] bool insertMaskEdit(TFlowImage& flow, int32_t layerIndex, int32_t source, bool duplicate,
                                    bool record);

  TPaper& doc_;
};

}  // namespace pg
