#pragma once
// CStrokeState: what the document keeps about the freehand stroke in
// progress and the way it paints. The engine level is the highest stroke
// family the document can paint with now (1 the dab walker, 2 the pen-method
// engine); the engine mode is the family it paints with. The
// open stroke counts its points from its begin; the walker keeps the major
// axis of its latest segment, and the tiles of the layer its dabs touched
// (what its end merges, copies for undo and clears), and what a version 1.1
// replay needs to give its open stroke up whole. The document owns one.
#include <cstddef>
#include <cstdint>

#include "core/tile_marks.h"

namespace pg {

class CStrokeState {
 public:
  uint8_t engineLevel() const { return engineLevel_; }
  uint8_t engineMode() const { return engineMode_; }
  void setEngineLevel(uint8_t level) { engineLevel_ = level; }
  // Painting with a family raises the level to it when it was lower.
  void setEngineMode(uint8_t mode) {
    if (mode > engineLevel_) engineLevel_ = mode;
    engineMode_ = mode;
  }

  // True from a stroke's begin to its end.
  bool isOpen() const { return open_; }
  // Points of the open stroke (0 at begin).
  int32_t pointCount() const { return pointCount_; }
  void open() {
    open_ = true;
    pointCount_ = 0;
    cut_ = false;
    giveUp_.armed = false;
  }
  void addPoint() { ++pointCount_; }
  void close() {
    open_ = false;
    cut_ = false;
    giveUp_.armed = false;
  }

  // A point the recording could not take (memory) cuts the open stroke
  // there: it takes no more points, and its end keeps those it has.
  bool isCut() const { return cut_; }
  void cut() { cut_ = true; }
  // The latest stroke was refused at its begin because memory ran short
  // (the user was told); cleared when the next begin is tried.
  bool refusedForMemory() const { return refusedForMemory_; }
  void setRefusedForMemory(bool refused) { refusedForMemory_ = refused; }

  // 1 when the latest segment's major axis is x, 0 when it is y.
  uint8_t stepAxis() const { return stepAxis_; }
  void setStepAxis(uint8_t axis) { stepAxis_ = axis; }

  // While set, the older-format walker asks whether to stop between its
  // dabs, and a yes sets *stopped and ends the segment there: a caller
  // that gives the stroke up whole (a version 1.1 line or stroke) installs it.
  void setWalkStop(bool* stopped) { walkStop_ = stopped; }
  bool* walkStop() const { return walkStop_; }
  // The dab pixels the walk covers between two questions; 0 (the default)
  // for the walker's own measure. Tests ask often on small pictures.
  void setWalkWorkPerQuestion(int64_t work) { walkWork_ = work; }
  int64_t walkWorkPerQuestion() const { return walkWork_; }

  // What a version 1.1 replay puts back to give its open stroke up whole
  // when a walk stop ends one of its segments inside: where the stroke's
  // begin record lies in the stream, and the tile marks found before it
  // began (those of earlier strokes' rims). Armed by the player once the
  // stroke has begun; a stroke that opens or closes disarms it.
  struct SGiveUp {
    bool armed = false;
    size_t beginAt = 0;
    CTileMarks found;
  };
  SGiveUp& giveUp() { return giveUp_; }
  const SGiveUp& giveUp() const { return giveUp_; }

  // The tiles of the layer image where the flow image may differ from the
  // layer or its working channel hold coverage: those the open stroke's
  // dabs touched, and those earlier strokes' dabs touched beyond the
  // rectangle their end merged (a dab may reach past it, and a later stroke
  // whose rectangle takes it in merges what it left). A stroke's end takes
  // the marks off the tiles wholly inside its rectangle. Laid anew over the
  // image when a stroke begins on a layer of another size; a grid that is
  // not valid (or not of the layer's size) counts every tile of the
  // stroke's rectangle as touched.
  CTileMarks& paintedTiles() { return painted_; }
  const CTileMarks& paintedTiles() const { return painted_; }

 private:
  uint8_t engineLevel_ = 1;
  uint8_t engineMode_ = 1;
  bool open_ = false;
  bool cut_ = false;
  bool refusedForMemory_ = false;
  int32_t pointCount_ = 0;
  uint8_t stepAxis_ = 0;
  bool* walkStop_ = nullptr;
  int64_t walkWork_ = 0;
  CTileMarks painted_;
  SGiveUp giveUp_;
};

}  // namespace pg
