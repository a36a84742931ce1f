#pragma once
// Select > Colour range without the window system: the checks before the
// dialog, the dialog asked through IDocumentDialogs, and the picked colours
// applied to the document as its selection (recorded and undoable).
#include <cstdint>

namespace pg {

class IDocumentDialogs;
class TDrawWindow;

// The command on a window's layer: the edit gate; message 65071 when the
// layer lies outside the selection; the dialog over a preview of the layer;
// on OK the colours become the current mask (recorded). False when refused,
// cancelled or failed, and when the colours select nothing (the document is
// then left as it was, unmarked).
bool colorRangeSelectCmd(TDrawWindow& window, IDocumentDialogs& dialogs, int32_t layerIndex);

}  // namespace pg
