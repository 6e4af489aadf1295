/*
 * Clamps placements read as text into the area's range; a negative area counts as zero.
 */
#include "app/Geometry.h"

#include <algorithm>

QRect GeometryWithin(int x, int y, int width, int height, const QSize& area) {
  const int w = std::max(area.width(), 0), h = std::max(area.height(), 0);
  return QRect(std::clamp(x, -w, w), std::clamp(y, -h, h), std::clamp(width, 0, w), std::clamp(height, 0, h));
}
