#pragma once
// CDocSetup: an empty document set up as a new image. A light object made
// where it is used, on the document it sets up:
// CDocSetup(doc).newDocument(name, &flow, false, false, 72, h, w).
#include <cstdint>
#include <string>

namespace pg {

class TFlowImage;
class TPaper;

class CDocSetup {
 public:
  explicit CDocSetup(TPaper& doc) : doc_(doc) {}

  // Names and sizes an empty document, makes its first layer (layer size in
  // the standard mode, else the document size) and records the new image.
  // Sizes are clamped to 1 .. 10,000. False when the first layer cannot be
  // made (the document then stays not ready).
  [[nodiscard]] bool setupDocument(const std::string& docName, TFlowImage* flow, bool transparent, bool canvasColourOff,
                                   int32_t dpi, int32_t layerHeight, int32_t layerWidth, int32_t docHeight,
                                   int32_t docWidth);
  // Drops every layer (and the flow image's hold on them) so that a new
  // image set up next replaces the one there instead of going beneath it.
  void dropImage(TFlowImage* flow);
  // setupDocument with the layer the size of the document.
  [[nodiscard]] bool newDocument(const std::string& docName, TFlowImage* flow, bool transparent, bool canvasColourOff,
                                 int32_t dpi, int32_t docHeight, int32_t docWidth);

 private:
  TPaper& doc_;
};

}  // namespace pg
