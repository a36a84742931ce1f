#pragma once
// What the document model needs of the tool window: the refresh calls of the
// layer and mask panels and the edge of the list thumbnails. The tool window
// implements this interface and the main window hands it to every document
// (DocServices::toolWindow); without one, the do-nothing default answers and
// the thumbnails use the default edge. The document hands it on to its layer
// and mask lists (setThumbSource), which fit their thumbnails to its edges;
// a list made apart from a document (a file read, a test) is given it by
// whoever makes it, or fits to the default edge.
#include <cstdint>

namespace pg {

class CToolWindowLink {
 public:
  static constexpr int32_t kDefaultThumbEdge = 48;

  virtual ~CToolWindowLink() = default;

  // Edge in pixels of the item image of the layer list and of the mask list;
  // thumbnails are fitted into a square of that edge.
  virtual int32_t layerThumbHeight() const { return kDefaultThumbEdge; }
  virtual int32_t maskThumbHeight() const { return kDefaultThumbEdge; }

  // Redraw the named panel or list from the attached document.
  virtual void updateLayerPanel() {}
  virtual void updateMaskPanel() {}
  virtual void refreshLayerList() {}
  virtual void refreshMaskList() {}
};

}  // namespace pg
