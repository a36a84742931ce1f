#pragma once
// Recordings of long packets made by the program's own window.
// A recording whose replay is long filters back to back: noise, then
// Gaussian blurs, recorded by the program's own window on a square document
// and saved with the picture. On a large picture each blur is a packet that
// lets the user in between its bands; on a small one, many of them keep a
// paced replay going. Called on the program's thread.
#include <bit>
#include <string>
#include <vector>

#include <QWidget>

#include "app/qt/main_form.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/little_endian.h"
#include "document/paper.h"
#include "document/paper_ops.h"
#include "document/region_tools.h"
#include "brush/stroke_settings.h"
#include "filters/blur_filters.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_table.h"

namespace pg::realwin {

// Saves the recorded window's document (when the recording went well) and
// closes the window without a question; whether both the recording and the
// save went.
inline bool savedAndClosed(TMainForm& form, TDrawWindowWidget& w, const std::string& path, bool recorded) {
  const bool ok = recorded && form.saveDrawWindow(w, QString::fromStdString(path));
  w.window().exchangeModified(false);
  QWidget* frame = w.parentWidget();
  frame->close();
  delete frame;
  return ok;
}

inline bool recordFilters(TMainForm& form, const std::string& path, int edge, int blurs) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("filters"), edge, edge, 72);
  if (w == nullptr) return false;
  TDrawWindow& window = w->window();
  // Noise at its dialog's opening values gives the blurs something to blur.
  SFilterOpenInfo info;
  info.width = info.areaWidth = window.paper().width();
  info.height = info.areaHeight = window.paper().height();
  const std::vector<uint8_t> noise = CFilterDialogModel(*filterDialogFor("filterNoise"), 0, 0x2468ACE1u, info).record();
  bool ok = runFilter(window.paper(), window.flow(), window.paper().currentLayerIndex(), *filterByCommand("filterNoise"),
                      noise.data(), uint32_t(noise.size()), nullptr, true) == FilterResult::Done;
  std::vector<uint8_t> amount(SFltAmount::kSize, 0);
  writeLE32(amount.data(), std::bit_cast<uint32_t>(12.0f));
  for (int i = 0; i < blurs && ok; ++i)
    ok = runFilter(window.paper(), window.flow(), window.paper().currentLayerIndex(),
                   *filterByCommand("filterGaussianBlur"), amount.data(), uint32_t(amount.size()), nullptr,
                   true) == FilterResult::Done;
  return savedAndClosed(form, *w, path, ok);
}

// Bucket fills over the whole of a square document of `edge` pixels, each in
// another colour, saved with the picture: on a large picture each fill lets
// the user in between its rows as it is replayed.
inline bool recordFills(TMainForm& form, const std::string& path, int edge, int fills) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("fills"), edge, edge, 72);
  if (w == nullptr) return false;
  TDrawWindow& window = w->window();
  TStroke stroke;
  const SRegionFillSettings settings;
  bool ok = true;
  for (int i = 0; i < fills && ok; ++i) {
    stroke.color = 0x102030u * uint32_t(1 + i % 7);
    ok = CRegionTools(window.paper()).bucketFillLayer(window.flow(), window.paper().currentLayerIndex(), {edge / 2, edge / 2},
                                                      false, false, stroke, settings, true);
  }
  return savedAndClosed(form, *w, path, ok);
}

}  // namespace pg::realwin
