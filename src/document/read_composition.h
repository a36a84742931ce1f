#pragma once
// CReadComposition: an opened document's composite composed band by band
// while the file's layer tiles are unpacked. Each band is composed by the
// thread that unpacked the last block meeting it, over tiles still in that
// core's cache, instead of every layer being read back from memory once the
// whole file is in. The document keeps which bands were made
// (SComposedAtRead), and the window's composition of the opened document
// (CDocCompose::composeOpened) composes only the others: the same pixels as
// one whole composition afterwards. Where the only layer may be the picture
// itself (CDocCompose::opaqueLayerIsComposite), each band's tiles are only
// checked the same way instead, and the window's composition then takes the
// layer as the picture without reading it again.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/rect.h"
#include "document/paper_compose.h"

namespace pg {

class CBlockImage;
class CLayerMngr;
class TPaper;

// What an open composed of the composite, and from what.
struct SComposedAtRead {
  SComposeSettings settings;
  const CLayerMngr* layers = nullptr;  // the list composed, the document's since the open
  int32_t layerCount = 0;
  SSize size;
  std::vector<uint8_t> bands;  // per kComposeBandRows rows: 1 where composed
  // Nothing composed: the only layer may be the picture (a large one,
  // Normal over the paper), and the read found every tile of it opaque or
  // uniform and wholly see-through.
  bool layerIsPicture = false;
};

// Calls run(first, end) for each run of consecutive bands whose mark is
// `marked` (bands [first, end)).
template <class Run>
void forEachBandRun(const std::vector<uint8_t>& bands, bool marked, Run run) {
  for (size_t k = 0; k < bands.size();) {
    if ((bands[k] != 0) != marked) {
      ++k;
      continue;
    }
    size_t end = k;
    while (end < bands.size() && (bands[end] != 0) == marked) ++end;
    run(k, end);
    k = end;
  }
}

class CReadComposition {
 public:
  // For doc, sized here to width x height (the file's), whose background
  // settings are already the file's, from layers (the list the read stages,
  // the document's once the read ends). Composes nothing (wanted() false)
  // where the document keeps no composite or shows a grid, or without the
  // memory; where it may find its only layer the picture itself (a whole
  // composition then keeps no composite rows: a large layer opaque but for
  // see-through uniform tiles), checks the bands instead of composing them.
  CReadComposition(TPaper& doc, const CLayerMngr& layers, int32_t width, int32_t height);
  [[nodiscard]] bool wanted() const { return wanted_; }

  static constexpr int32_t bandRows() { return kComposeBandRows; }
  int32_t height() const { return size_.H; }
  // The images of the layers that take part, each with the document row of
  // its image row 0.
  struct SImage {
    const CBlockImage* image;
    int64_t top;
  };
  [[nodiscard]] std::vector<SImage> images() const;

  // Before the unpacking, on the reader's thread: the bands the unpacking
  // will call composeBand for (1 a band), their rows made the composite's
  // own. False (nothing to compose) when none is.
  [[nodiscard]] bool prepare(const std::vector<uint8_t>& bands);
  // Band k composed (or checked); on any thread, each band once, after
  // every block of the layers that meets it is unpacked.
  void composeBand(int32_t k);
  // After the unpacking, on the reader's thread: where every block unpacked,
  // the composed bands' flat rows shared and the record handed to the
  // document; else the document composes as if nothing was (its rows are
  // composed again whole).
  void finish(bool unpacked);

 private:
  // Hands the document what the read made: the layer checked as the
  // picture, or the bands composed.
  void keepRecord(bool layerIsPicture);
  TPaper& doc_;
  const CLayerMngr& layers_;
  SComposeSettings settings_;
  SSize size_;
  std::vector<uint8_t> bands_;
  bool wanted_ = false;
  bool checking_ = false;  // the bands are checked, not composed
  bool failed_ = false;  // a band could not be composed, or failed its check (guarded by m_)
  std::mutex m_;
};

}  // namespace pg
