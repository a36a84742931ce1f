// The seed tools' document operations: bucket fill, magic eraser and the
// automatic selection, each with the range settings of the options.
#include "brush/stroke_settings.h"
#include "canvas/canvas_shared.h"
#include "canvas/tool_numbering.h"
#include "document/paper_ops.h"
#include "document/region_tools.h"

namespace pg {

// Clamps the limit to 0..255 (-5 becomes 0, 300 becomes 255) and sets the target to 1 for visible.
// Bucket fill and magic eraser make the same call, which differs only in its erase flag. The
// automatic selection turns the request's shift bits into modifier keys and a selection mode. Any
// other kind does nothing and answers false.
bool documentSeedFill(TPaper& doc, TFlowImage& flow, const SSeedFillRequest& request, const TStroke& stroke) {
  SRegionFillSettings settings;
  settings.limit = request.settings.limit < 0 ? 0 : request.settings.limit > 255 ? 255 : request.settings.limit;
  settings.target = request.settings.visible ? 1 : 0;
  const bool antiAlias = request.settings.antiAlias;
  const int32_t layer = request.layer;
  switch (request.kind) {
    case kSeedBucketFill:
    case kSeedMagicEraser:
      return CRegionTools(doc).bucketFillLayer(flow, layer, request.at, antiAlias, request.kind == kSeedMagicEraser,
                                               stroke, settings, true);
    case kSeedAutoSelect: {
      const SModifierKeys keys{(request.shift & kShiftBit) != 0, (request.shift & kCtrlBit) != 0,
                               (request.shift & kAltBit) != 0};
      const int32_t mode = CRegionTools(doc).selectModeFromKeys(keys, request.shortcutMode);
      return CRegionTools(doc).magicWandSelect(flow, layer, request.at, mode, antiAlias, settings, true);
    }
    default:
      return false;
  }
}

void CCanvasShared::useDocumentSeedFill() {
  // The tool stroke is fetched again at each fill, so a fill always uses the stroke's settings as
  // they stand then, not as they stood when this was bound.
  seedFill = [this](TPaper& doc, TFlowImage& flow, const SSeedFillRequest& request) {
    return documentSeedFill(doc, flow, request, toolStroke());
  };
}

}  // namespace pg
