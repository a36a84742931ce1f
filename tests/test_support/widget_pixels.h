#pragma once
// What a widget paints on the screen, row by row, as 0xAARRGGBB pixels.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace pg::testing {

inline std::vector<uint32_t> shownPixels(QWidget& widget) {
  const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::vector<uint32_t> out;
  out.reserve(size_t(image.width()) * size_t(image.height()));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y));
  return out;
}

}  // namespace pg::testing
