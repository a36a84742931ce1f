#pragma once
// A recording that replays in a window for tests of what the user does
// meanwhile: strokes on two layers, a second mask, a long replayed filter
// that lets the user in between its bands; and what a replay must leave
// alone of the document it replays into.
#include <bit>
#include <string>
#include <vector>

#include "app/batch_fixture.h"
#include "canvas/draw_window.h"
#include "document/layer_ops.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "record/event_store.h"

namespace pg::test {

// Strokes on two layers, a second mask, a Gaussian blur over a layer tall
// enough that it lets the user in between its bands, and strokes after it;
// saved as "layers.ke4". The blur is the fifth event.
struct RecordedLayers : BatchFolder {
  RecordedLayers() {
    TPaper& doc = *work.x.doc;
    work.paint(ReplayFixture::line(8, 1000, 56, 1050, 30));
    EXPECT_TRUE(CLayerOps(doc).newLayerCmd(work.x.flow.get(), 0, true));
    work.paint(ReplayFixture::line(4, 900, 60, 1100, 20));
    std::vector<uint8_t> amount(SFltAmount::kSize, 0);
    writeLE32(amount.data(), std::bit_cast<uint32_t>(4.0f));
    EXPECT_EQ(runFilter(doc, *work.x.flow, doc.currentLayerIndex(), *filterByCommand("filterGaussianBlur"),
                        amount.data(), uint32_t(amount.size()), nullptr, true),
              FilterResult::Done);
    EXPECT_TRUE(CMaskOps(doc).newMask(*work.x.flow, doc.currentLayerIndex(), doc.masks()->count() - 1, true));
    for (int i = 0; i < 40; ++i) work.paint(ReplayFixture::line(4.0f + float(i % 30), 800 + 20 * i, 50, 1200 - 9 * i, 16));
    CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.composite().Width, doc.composite().Height}, false);
    CPaperEventDocument events(doc);
    EXPECT_TRUE(saveEventFile(path(), events, false).saved());
  }
  std::string path() const { return dir.file("layers.ke4"); }

  ReplayFixture work{64, 3200};
};

// What a replay must leave alone: the document's layers, masks, pixels and
// current items, its recording and its modified flag.
struct SReplayedState {
  std::string picture;
  uint32_t events = 0;
  bool modified = false;
  friend bool operator==(const SReplayedState&, const SReplayedState&) = default;
};

inline SReplayedState stateOf(TDrawWindow& w) {
  const CEventMngr* store = documentEventStore(w.paper());
  return {picture(w.paper()), store ? store->committedCount() : 0u, w.isModified()};
}

}  // namespace pg::test
