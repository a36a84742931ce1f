// The pen's coverage turned into colour piece by piece: a stroke's rectangle
// is as large as its extent, while a thin line covers a sliver of it. The
// layer is copied over the whole rectangle as before, but only the pieces
// where the working channel holds something are plotted: a pixel of
// coverage 0 is left as it is by every plot, so the pixels are the plain
// form's (kept below as the reference) in every case. The stroke's own
// repaint goes further and keeps to the tiles its dabs touched: on the
// others the channel is clear and the flow image still holds the layer
// (it held it when the stroke began, and only dabs write to it), so the
// copy there would change nothing either.
#include <algorithm>

#include "brush/dab_plane.h"
#include "core/block_image.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper_stroke_util.h"

namespace pg::stroke_detail {

namespace reference {

void coverageToColor(const SPlotter& plot, TFlowImage& flow, const CLayerData& layer, const SRectXYWH& rect,
                     uint32_t colour, uint32_t opacity255, const CGradation* gradient) {
  flow.ensureLoaded(xywhToRect(rect));
  layer.image->copyToPlaneRect(flow.pixels, TPoint{rect.X, rect.Y}, false, 255, rect);
  if (gradient != nullptr)
    plotGradientMask(plot, flow.pixels, flow.coverage, *gradient, opacity255, rect, TPoint{rect.X, rect.Y});
  else
    plotMask(plot, flow.pixels, flow.coverage, TPoint{rect.X, rect.Y}, opacity255, colour, rect);
}

}  // namespace reference

namespace {

// The pieces are the layer's tiles: a line's coverage keeps most of them clear.
constexpr int32_t kPiece = CBlockVMTC::kEdge;

// Every byte of the channel over the piece is 0.
bool channelPieceClear(const TChannel& channel, const SRectXYWH& piece) {
  for (int32_t y = piece.Y; y < piece.Y + piece.Height; ++y) {
    const uint8_t* row = channel.pixelAt(piece.X, y);
    uint8_t any = 0;
    for (int32_t i = 0; i < piece.Width; ++i) any |= row[i];
    if (any != 0) return false;
  }
  return true;
}

}  // namespace

void coverageToColor(const SPlotter& plot, TFlowImage& flow, const CLayerData& layer, const SRectXYWH& rect,
                     uint32_t colour, uint32_t opacity255, const CGradation* gradient) {
  const int64_t right = int64_t{rect.X} + rect.Width, bottom = int64_t{rect.Y} + rect.Height;
  const bool inside = rect.X >= 0 && rect.Y >= 0 && rect.Width > 0 && rect.Height > 0 &&
                      flow.pixels.IsAllocated() && flow.coverage.IsAllocated() &&
                      right <= std::min(flow.pixels.Width, flow.coverage.Width) &&
                      bottom <= std::min(flow.pixels.Height, flow.coverage.Height);
  if (!inside) {
    reference::coverageToColor(plot, flow, layer, rect, colour, opacity255, gradient);
    return;
  }
  flow.ensureLoaded(xywhToRect(rect));
  layer.image->copyToPlaneRect(flow.pixels, TPoint{rect.X, rect.Y}, false, 255, rect);
  for (int32_t y = rect.Y; y < bottom;) {
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(bottom, int64_t{y / kPiece + 1} * kPiece));
    for (int32_t x = rect.X; x < right;) {
      const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(right, int64_t{x / kPiece + 1} * kPiece));
      const SRectXYWH piece{x, y, x1 - x, y1 - y};
      if (!channelPieceClear(flow.coverage, piece)) {
        if (gradient != nullptr)
          plotGradientMask(plot, flow.pixels, flow.coverage, *gradient, opacity255, piece, TPoint{x, y});
        else
          plotMask(plot, flow.pixels, flow.coverage, TPoint{x, y}, opacity255, colour, piece);
      }
      x = x1;
    }
    y = y1;
  }
}

void coverageToColorPainted(const SPlotter& plot, TFlowImage& flow, const CLayerData& layer,
                            const CTileMarks& marks, const SRectXYWH& rect, uint32_t colour, uint32_t opacity255,
                            const CGradation* gradient) {
  forEachPaintedPiece(marks, layer, rect, [&](const SRectXYWH& piece) {
    coverageToColor(plot, flow, layer, piece, colour, opacity255, gradient);
  });
}

}  // namespace pg::stroke_detail
