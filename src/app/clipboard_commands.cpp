#include "app/clipboard_commands.h"

#include <array>
#include <memory>

#include "app/document_files.h"
#include "core/block_image.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "io/clipboard_image.h"
#include "platform/clipboard.h"
#include "app/dialog_texts.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"

namespace pg {

namespace {

SClipOutcome failed(uint32_t textId) { return SClipOutcome{false, resString(textId)}; }

// Each command is a boundary: memory that runs out where no step caught it
// fails the command with the out-of-memory message.
template <typename Command>
SClipOutcome guarded(Command&& command) noexcept {
  try {
    return command();
  } catch (...) {
    try {
      return failed(kResNoMemory);
    } catch (...) {
      return SClipOutcome{false, {}};  // the caller's last boundary tells of it
    }
  }
}

// A copy the user stopped says nothing; any other that did not go is out of memory.
SClipOutcome stoppedOrFailed(bool stopped) { return stopped ? SClipOutcome{} : failed(kResNoMemory); }

SRectXYWH wholeOf(const TMTC& picture) { return SRectXYWH{0, 0, picture.Width, picture.Height}; }

}  // namespace

namespace {

SClipOutcome copyLayerToClipboardUnguarded(const TPaper& doc) {
  const CLayerData* layer = doc.currentLayer();
  if (layer == nullptr) return {};
  std::unique_ptr<TMTC> picture = layerRect(
      doc, doc.currentLayerIndex(), SRectXYWH{-layer->offsetX, -layer->offsetY, layer->imageWidth(), layer->imageHeight()});
  if (!picture) return failed(kResNoMemory);
  if (!clipboardEmpty(true)) return {};
  // Without the attributes a paste takes the picture as it is.
  (void)putClipLayerAttr(*layer);
  bool stopped = false;
  if (!putClipboardImage32(*picture, wholeOf(*picture), &stopped)) return stoppedOrFailed(stopped);
  return SClipOutcome{true, {}};
}

}  // namespace

SClipOutcome copyLayerToClipboard(const TPaper& doc) {
  return guarded([&] { return copyLayerToClipboardUnguarded(doc); });
}

namespace {

SClipOutcome copyImageToClipboardUnguarded(TPaper& doc) {
  if (doc.width() < 1 || doc.height() < 1 || !doc.composite().IsAllocated()) return failed(kResNoMemory);
  if (!clipboardEmpty(true)) return {};
  SRectXYWH box;
  const bool selected = selectionBox(doc, box);
  // A large copy is written from the composite beside the interface, which
  // keeps painting meanwhile: nothing left pending for a paint to compose
  // into the composite while it is read.
  CDocCompose(doc).composePending();
  // Put from the composite itself: the picture goes to the clipboard (or its
  // file) straight from the document's own plane.
  bool stopped = false;
  const bool put = withExportComposite(doc, [&](const TMTC& picture) {
    if (!selected) return putClipboardImage24(picture, wholeOf(picture), &stopped);
    (void)putClipBox(box);  // without the box a paste lands at the top left
    return putClipboardImage32(picture, box, &stopped);
  });
  if (!put) return stoppedOrFailed(stopped);
  return SClipOutcome{true, {}};
}

}  // namespace

SClipOutcome copyImageToClipboard(TPaper& doc) { return guarded([&] { return copyImageToClipboardUnguarded(doc); }); }

namespace {

SClipOutcome cutToClipboardUnguarded(TPaper& doc, TFlowImage& flow) {
  const CLayerData* layer = doc.currentLayer();
  SRectXYWH box;
  std::unique_ptr<TMTC> part = selectedLayerImage(doc, doc.currentLayerIndex(), box);
  if (layer == nullptr || !part || !clipboardEmpty(true)) return {};
  // The attributes and the box only refine a paste; the picture must be there.
  (void)putClipLayerAttr(*layer);
  (void)putClipBox(box);
  // A cut whose copy the user stopped leaves the layer as it was.
  bool stopped = false;
  if (!putClipboardImage32(*part, wholeOf(*part), &stopped)) return stoppedOrFailed(stopped);
  return SClipOutcome{CLayerFill(doc).cutSelection(flow, doc.currentLayerIndex(), true, -1), {}};
}

}  // namespace

SClipOutcome cutToClipboard(TPaper& doc, TFlowImage& flow) { return guarded([&] { return cutToClipboardUnguarded(doc, flow); }); }

namespace {

SClipOutcome pasteAsNewLayerUnguarded(TPaper& doc, TFlowImage& flow) {
  std::string refusal, notice;
  bool stopped = false;
  // In tiles the new layer takes as they are: the picture is held once.
  std::unique_ptr<CBlockVMTC> picture = getClipboardTiles(&refusal, &stopped, &notice);
  if (stopped) return {};  // the user stopped it: nothing to say
  if (!picture) return refusal.empty() ? failed(kResNoClipboardBitmap) : SClipOutcome{false, refusal};
  SClipLayerAttr attr;
  std::string name;
  const bool withAttr = getClipLayerAttr(attr, name);
  const std::array<uint8_t, SClipLayerAttr::kBytes> bytes = attr.bytes();
  const bool pasted =
      CLayerOps(doc).pasteLayerTiles(&flow, picture, withAttr ? name : std::string(), withAttr ? bytes.data() : nullptr, true);
  // A picture cut to the size a layer may have is not pasted without a word.
  return SClipOutcome{pasted, pasted ? notice : std::string()};
}

}  // namespace

SClipOutcome pasteAsNewLayer(TPaper& doc, TFlowImage& flow) { return guarded([&] { return pasteAsNewLayerUnguarded(doc, flow); }); }

}  // namespace pg
