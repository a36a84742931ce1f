#pragma once
// The document as undo sees it: what applying a record needs besides the
// lists. A header of its own so that the document's header names its base
// without reading the undo manager.
#include <memory>

#include "document/paper_color.h"

namespace pg {

class CLayerMngr;
class CMaskMngr;

// What applying a record needs of the document besides its lists. The
// document implements it; the calls record nothing.
class IUndoDocument {
 public:
  virtual ~IUndoDocument() = default;
  virtual CLayerMngr* undoLayers() = 0;
  virtual CMaskMngr* undoMasks() = 0;
  virtual PaperColor undoPaperColor() const = 0;
  virtual void undoSetPaperColor(PaperColor color) = 0;
  // Turns the whole image by 90 degrees (kind 49).
  [[nodiscard]] virtual bool undoRotateImage90(bool clockwise) = 0;
  // Exchanges the document's layer list with `list`; the document takes the
  // size of the list it receives (kinds 50 to 52).
  [[nodiscard]] virtual bool undoExchangeLayerList(std::unique_ptr<CLayerMngr>& list) = 0;
  // Exchanges the document's mask list with `list` (kind 51).
  [[nodiscard]] virtual bool undoExchangeMaskList(std::unique_ptr<CMaskMngr>& list) = 0;
  virtual bool undoSelectionEnabled() const = 0;
  virtual bool undoShowAnts() const = 0;
  virtual void undoSetSelectionFlags(bool enabled, bool showAnts) = 0;
};

}  // namespace pg
