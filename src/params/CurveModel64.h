#pragma once
// What the curve editor with 64 values does, without a widget: a curve of
// 64 values that may rise and fall freely, shown in steps of 0.5k. Mouse
// positions come in as plot pixels; points, values and the tip text come
// out. Value 256 stands for the device byte ValueScale (32 or 64).
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "params/CurveMath.h"

class CurveModel64 {
 public:
  static constexpr int kPlotHeight = 286;

  CurveModel64();  // points 0 and 63, limit 16

  bool Dragging = false;
  int SelectedPoint = 0;
  std::array<int, 64> CurveValues{};
  std::array<int, 64> CurvePoints{};
  int PointCount = 2;
  int ValueScale = 64;
  float XStep = 8.0f;
  float YScale = 1.0f;
  float YOffset = 0.0f;
  int PointLimit = 16;

  int indexAt(double x) const;
  static int valueAt(double y);

  void leftPress(double x, double y);
  void rightPress(double x, double y);
  void move(double x, double y);
  void release() { Dragging = false; }
  void enter() { Dragging = false; }
  void leave() { Dragging = false; }
  void reset();
  void InterpolateCurve();

  // The preset list for the scale label at the top of the plot ("16k" gives
  // the 16k list and ValueScale 32, anything else the 32k list and 64).
  QStringList presetsFor(const QString& topLabel);
  // Preset entry index (-1: none) to a flat curve.
  void choosePreset(int index);

  const QString& tipText() const { return tip_; }
  QPointF tipPos() const { return tipPos_; }

  // See CurveModel256::keepUnmatchedSegments.
  void keepUnmatchedSegments();

  // Drawing follows the mouse mapping: index i lies where a press selects it.
  QPointF plotPoint(int index) const;

 private:
  void setTip(int c, int v);
  void flat(int value);

  KeptSegments kept_;
  QString tip_;
  QPointF tipPos_;
};
