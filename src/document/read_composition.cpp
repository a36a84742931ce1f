// An opened document's composite composed as its tiles are unpacked.
#include "document/read_composition.h"

#include <algorithm>
#include <new>

#include "core/blend_modes.h"
#include "core/blend_rows.h"
#include "core/block_image.h"
#include "core/shared_row_plane.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/picture_reader.h"

namespace pg {

namespace {

// Whether a whole composition could find the only layer the picture (see
// CDocCompose::opaqueLayerIsComposite): a Normal layer at full opacity over
// the paper, covering the document, large enough to be read from its tiles,
// and every tile placed uniform by the walk opaque or wholly see-through
// (the paper shows there). Its committed tiles
// are not read: a layer that may be the picture is left to the whole
// composition, which asks.
[[nodiscard]] bool mayBeThePicture(const CLayerMngr& layers, const SComposeSettings& s, SSize size) {
  if (layers.count() != 1 || !s.canvasColor || !s.standardMode || !mayReadPictureFromLayer(size)) return false;
  const CLayerData& layer = *layers.getLayer(0);
  if (!layer.hasImage() || !layer.visible || layer.opacity != 255 || layer.dissolve || layer.blendMode != lbmNormal ||
      layer.offsetX != 0 || layer.offsetY != 0 || layer.imageWidth() != size.W || layer.imageHeight() != size.H)
    return false;
  const CBlockVMTC& image = *layer.image;
  for (int32_t i = 0; i < image.tileCount(); ++i) {
    const STileRec& t = image.tileRef(i);
    if (!t.committed() && (t.uniform >> 24) != 0xFFu && (t.uniform >> 24) != 0) return false;
  }
  return true;
}

}  // namespace

CReadComposition::CReadComposition(TPaper& doc, const CLayerMngr& layers, int32_t width, int32_t height)
    : doc_(doc), layers_(layers), settings_(composeSettingsOf(doc)), size_{width, height} {
  if (!doc.keepsComposite() || doc.view().showGrid() || doc.heldComposition().on || layers.count() == 0 ||
      width < 1 || height < 1)
    return;
  if (mayBeThePicture(layers, settings_, size_)) {
    // Its committed tiles are checked as they are unpacked, in cache.
    checking_ = true;
    wanted_ = true;
    return;
  }
  wanted_ = doc.composite().Resize(width, height);
}

std::vector<CReadComposition::SImage> CReadComposition::images() const {
  std::vector<SImage> list;
  for (int32_t i = 0; i < layers_.count(); ++i) {
    const CLayerData& layer = *layers_.getLayer(i);
    // As composeLayers asks which layers take part.
    if (layer.visible && layer.opacity > 0 && layer.hasImage()) list.push_back({layer.image.get(), -int64_t{layer.offsetY}});
  }
  return list;
}

bool CReadComposition::prepare(const std::vector<uint8_t>& bands) {
  if (!wanted_ || std::find(bands.begin(), bands.end(), uint8_t{1}) == bands.end()) return false;
  if (checking_) {
    try {
      bands_ = bands;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  TSharedRowTTC& composite = doc_.composite();
  if (!composite.IsAllocated() || composite.size() != size_) return false;
  try {
    bands_ = bands;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The row kernels' level is decided on first use: here, before the
  // unpacking threads read it.
  (void)rowKernelsUseAvx2();
  // Every pixel of those bands is composed: their rows are had, on every
  // core, a run at a time, as a whole composition has them.
  const int32_t rows = bandRows();
  forEachBandRun(bands_, true, [&](size_t first, size_t end) {
    const int32_t y = int32_t(first) * rows;
    composite.ownRowsToOverwrite(y, std::min(size_.H, int32_t(end) * rows) - y);
  });
  return true;
}

void CReadComposition::composeBand(int32_t k) {
  const int32_t y = k * bandRows();
  if (k < 0 || size_t(k) >= bands_.size() || bands_[size_t(k)] == 0) return;
  bool composed = false;
  if (checking_) {
    // The layer's tiles of the band, none of them finished yet: a flat
    // see-through tile still committed fails the check, and the window's
    // composition then checks the finished tiles again.
    if (!opaqueOrClearTilesIn(*layers_.getLayer(0)->image, SRectXYWH{0, y, size_.W, std::min(bandRows(), size_.H - y)})) {
      std::lock_guard<std::mutex> lock(m_);
      failed_ = true;
    }
    return;
  }
  try {
    // The band is one of composeLayers' own: composed on this thread alone.
    composed =
        composeLayers(doc_.composite(), layers_, settings_, SRectXYWH{0, y, size_.W, std::min(bandRows(), size_.H - y)});
  } catch (...) {
  }
  if (!composed) {
    // The window's composition then makes the whole composite.
    std::lock_guard<std::mutex> lock(m_);
    failed_ = true;
  }
}

void CReadComposition::finish(bool unpacked) {
  if (!unpacked || failed_ || bands_.empty()) return;
  if (checking_) {
    // The tiles are checked: from here the image notes the tiles written
    // before the window takes the layer as the picture. Without memory for
    // that the window's composition checks the layer again.
    CBlockVMTC& image = *layers_.getLayer(0)->image;
    image.stopNotingWrites();
    if (!image.noteWrites()) return;
    keepRecord(true);
    return;
  }
  TSharedRowTTC& composite = doc_.composite();
  const int32_t rows = bandRows();
  for (size_t k = 0; k < bands_.size(); ++k)
    if (bands_[k] != 0) (void)composite.shareFlatRows(int32_t(k) * rows, rows);  // the count is not needed
  keepRecord(false);
}

void CReadComposition::keepRecord(bool layerIsPicture) {
  try {
    auto made = std::make_unique<SComposedAtRead>();
    made->settings = settings_;
    made->layers = &layers_;
    made->layerCount = layers_.count();
    made->size = size_;
    made->layerIsPicture = layerIsPicture;
    if (!layerIsPicture) made->bands = std::move(bands_);
    doc_.composedAtRead() = std::move(made);
  } catch (const std::bad_alloc&) {
    // Without the record the window's composition checks the layer again,
    // or composes the whole composite again.
  }
}

}  // namespace pg
