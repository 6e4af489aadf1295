#pragma once
// Positions and sizes read from lang.ini: any integer may stand there, but
// the layout code adds them up, so they are brought into the window's range
// first.
#include <QRect>
#include <QSize>

// x and y within [-area, area], width and height within [0, area]: every
// placement that can show a part of the control in the area stays as
// written, and no sum of two of them can overflow.
QRect GeometryWithin(int x, int y, int width, int height, const QSize& area);
