/*
 * Draws the glyph sheet on a worker thread into sheet_. take joins that thread and copies the
 * result row by row. It draws in place instead when the thread never started, when the drawing
 * failed or stopped, or on a later take.
 */
#include "ui/glyph_sheet_ahead.h"

#include <cstring>
#include <system_error>

#include "ui/glyph_artwork.h"

namespace pg {

CGlyphSheetAhead::CGlyphSheetAhead() {
  try {
    thread_ = std::thread([this] { drawn_ = buildGlyphSheet(sheet_, &stop_); });
  } catch (const std::system_error&) {
    // No thread: take draws the sheet itself.
  }
}

CGlyphSheetAhead::~CGlyphSheetAhead() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

bool CGlyphSheetAhead::take(TMTC& sheet) {
  // Joining first makes the worker's writes to drawn_ and sheet_ visible here.
  if (thread_.joinable()) thread_.join();
  if (taken_ || !drawn_) {
    taken_ = true;
    return buildGlyphSheet(sheet);
  }
  taken_ = true;
  if (!sheet.Resize(sheet_.Width, sheet_.Height)) return false;
  for (int32_t y = 0; y < sheet_.Height; ++y)
    std::memcpy(sheet.pixelAt(0, y), sheet_.pixelAt(0, y), static_cast<size_t>(sheet_.Width) * sizeof(uint32_t));
  return true;
}

}  // namespace pg
