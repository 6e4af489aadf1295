#pragma once
// What the curve editor with 256 values does, without a widget: a curve of
// 256 values shown in percent, or an RPM curve of 64 values (the 64-value
// form is on whenever the last control point lies at index 63). Mouse
// positions come in as plot pixels (y growing downward); points, values and
// the tip text come out. The curve never falls from left to right.
#include <QPointF>
#include <QString>
#include <array>
#include <vector>

#include "params/CurveMath.h"

class CurveModel256 {
 public:
  static constexpr int kPlotHeight = 286;
  static constexpr int kPlotWidth = 544;

  CurveModel256();  // points 0 and 255, limit 16, scale 1

  bool Dragging = false;
  int SelectedPoint = 0;
  std::array<int, 256> CurveValues{};
  std::array<int, 64> CurvePoints{};
  int PointCount = 2;
  float XStep = 2.0f;
  float YScale = 1.0f;
  float YOffset = 0.0f;
  int PointLimit = 16;
  int LockIndex = 0;

  bool is64() const { return CurvePoints[static_cast<size_t>(PointCount - 1)] == 63; }
  int valueAtPoint(int k) const {
    return CurveValues[static_cast<size_t>(CurvePoints[static_cast<size_t>(k)])];
  }

  // Index and value under the mouse (clamped to the curve).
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

  // Tip text and its top-left corner in plot pixels, after the last mouse event.
  const QString& tipText() const { return tip_; }
  QPointF tipPos() const { return tipPos_; }

  // Loaded curves: segments between control points that the rounded
  // straight line does not reproduce keep their loaded values until an edit
  // touches one of their ends.
  void keepUnmatchedSegments();

  // Plot geometry.
  QPointF plotPoint(int index) const;
  // True when the mark of control point k is drawn in the lock colour.
  bool lockColoured(int k, bool rpmLabels) const;

 private:
  int nearPoint(int c, int v, bool forRemoval) const;
  // The value rules for point k with the mouse at (c, v); writes the target
  // index unless locked. Returns v after the rules.
  int applyValueRules(int k, int c, int v, int target);
  void setTip(int c, int v, bool afterPress);

  KeptSegments kept_;
  QString tip_;
  QPointF tipPos_;
};
