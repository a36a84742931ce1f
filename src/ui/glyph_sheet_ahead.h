#pragma once
// CGlyphSheetAhead: the glyph sheet drawn on a thread of its own while the
// program starts. The sheet needs no colour and no toolkit, and drawing its
// 87 glyphs is a good share of the start: begun before the application
// object is made, it is ready by the time the glyph manager tints it.
//
// Made once, taken once on the thread that made it. An object never taken
// asks the drawing to stop after the glyph it is on and waits for it.
#include <atomic>
#include <thread>

#include "core/planes.h"

namespace pg {

class CGlyphSheetAhead {
 public:
  // Starts the drawing; where no thread can be had, take draws it in place.
  CGlyphSheetAhead();
  ~CGlyphSheetAhead();
  CGlyphSheetAhead(const CGlyphSheetAhead&) = delete;
  CGlyphSheetAhead& operator=(const CGlyphSheetAhead&) = delete;

  // The sheet, as buildGlyphSheet draws it; waits for the drawing. False
  // when memory ran out. A second take draws the sheet again in place.
  [[nodiscard]] bool take(TMTC& sheet);

 private:
  TMTC sheet_;
  bool drawn_ = false;
  bool taken_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pg
