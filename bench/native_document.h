#pragma once
// The document the native-file benchmarks save and open: 4000 x 3000, 20
// layers, each with painted areas (committed tiles of soft gradients with
// some noise) and untouched ones (uniform tiles), plus a mask and a
// recording of about 1 MB. The same every time it is made.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/block_image.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "io/native_header.h"
#include "io/thumbnail_document.h"
#include "record/event_store.h"
#include "record/packet_catalogue.h"

namespace pg::bench {

// Dates a file written for a run an hour back, as one saved earlier: the
// open of a file written within the last seconds also hashes its bytes
// (app/known_file.h), which the figures of an ordinary open do not hold.
inline void dateBack(const std::string& path) {
  const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) std::abort();
}

inline constexpr int32_t kNativeDocWidth = 4000;
inline constexpr int32_t kNativeDocHeight = 3000;
inline constexpr int kNativeDocLayers = 20;
inline constexpr uint32_t kNativeDocFlags = kNativeLayers | kNativeMasks | kNativeThumbnail | kNativeEvents;

inline DocServices nativeDocServices() {
  DocServices services;
  services.makeRecorder = eventStoreRecorderFactory();
  return services;
}

inline std::unique_ptr<TPaper> newNativeDocPaper() { return std::make_unique<TPaper>(nullptr, nativeDocServices()); }

// Each layer paints about half of its tiles: a band that moves with the
// layer's index (every tile when opaque). Other sizes and layer counts are
// made the same way (the mask's rectangle needs at least 2500 x 1900).
inline std::unique_ptr<TPaper> makeNativeDocument(int32_t width = kNativeDocWidth, int32_t height = kNativeDocHeight,
                                                  int layerCount = kNativeDocLayers, bool opaque = false) {
  auto doc = newNativeDocPaper();
  if (!doc->setSize(nullptr, width, height)) std::abort();  // fails only without memory
  std::mt19937 rng(7);
  for (int n = 0; n < layerCount; ++n) {
    CLayerMngr& layers = *doc->layers();
    CLayerData& l = *layers.getLayer(layers.addLayer(width, height, 3, false, 255, true));
    l.name = "layer " + std::to_string(n);
    CBlockVMTC& img = *l.image;
    for (int32_t i = 0; i < img.tileCount(); ++i) {
      STileRec& t = img.tileRef(i);
      const int32_t column = i % img.columns();
      if (!opaque && (column + n * 7) % img.columns() > img.columns() / 2) continue;
      benchmark::DoNotOptimize(img.commitTile(t));
      uint32_t* p = img.tilePixels(t);
      for (int32_t k = 0; k < 1024; ++k)
        p[k] = 0xFF000000u | uint32_t((k >> 5) * 4 + n) << 16 | uint32_t((k & 31) * 8) << 8 | (rng() & 0x0F);
    }
  }
  auto mask = CMaskData::createSized(1, width, height);
  benchmark::DoNotOptimize(mask->image->fillRect(SRectXYWH{500, 400, 2000, 1500}, 255));
  doc->masks()->insertMask(1, std::move(mask));
  // A recording of about 1 MB: layer commands, each with its data.
  CEventMngr& store = *documentEventStore(*doc);
  const std::vector<uint8_t> data(4000, 0x5A);
  for (int i = 0; i < 250; ++i) {
    const uint8_t body[4] = {uint8_t(i), 0, 0, 0};
    if (!store.writeDataPacket(5, uint32_t(data.size()), data.data()) ||
        !store.writePacket(kPktLayer, 1, 0, nullptr, 4, body))
      std::abort();
  }
  CDocCompose(*doc).redraw(false);
  return doc;
}

}  // namespace pg::bench
