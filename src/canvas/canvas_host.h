#pragma once
// What the document windows need of the window that hosts them all: the
// tool window's panels that follow the canvas, the status bar and message
// boxes, the text tool's window and the few commands a document window's
// keys run. The main window implements it, as it implements IDocWindow for
// the documents; tests fake it. Nothing here knows a widget.
#include <cstdint>

#include "core/rect.h"

namespace pg {

class TDrawWindow;

class ICanvasHost {
 public:
  virtual ~ICanvasHost() = default;
  // A colour changed (the tool window refreshes its swatches).
  virtual void colorsChanged() = 0;
  // The current tool changed.
  virtual void toolChanged() = 0;
  // A double click in a window: the tool window's view grabber, when it is
  // shown, goes back to 100 % (true then).
  virtual bool grabberDoubleClick() = 0;
  // The info panel: the pointer moved to an image point of a window.
  virtual void pointerInfo(TDrawWindow& window, TPoint imagePoint) = 0;
  // The info panel during a drag or shape: mode 2 an image point, 3 a vector
  // or a size, 4 an offset.
  virtual void toolInfo(int32_t mode, TPointF value) = 0;
  // Whether the text tool's window can be run (the text tools are available).
  virtual bool hasTextTool() const = 0;
  // The text tool's modal window at a document point (text-select: in select
  // mode); the text tools wait for it.
  virtual void runTextTool(TDrawWindow& window, TPoint docPoint, bool selectMode) = 0;
  // A text of the string table for the status bar's hint panel.
  virtual void showStatus(uint32_t resId) = 0;
  // A window entered or left the cursor-key move mode (the tool window's
  // button that ends it follows).
  virtual void keyMoveModeChanged(TDrawWindow& window) = 0;
  // A failure the user is told of in a message box (a string-table id).
  virtual void showMessage(uint32_t resId) = 0;
  // A command of the main window by its action name, for the few keys of a
  // document window that run one; false when it did not run.
  virtual bool runAction(const char* action) = 0;
};

}  // namespace pg
