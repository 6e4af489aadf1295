#pragma once
// Small widgets of the main window that Qt has no direct counterpart for.
#include <QFrame>
#include <QWidget>

// A container whose every child widget fills it: a page created with this
// as parent is laid over the whole area without a layout of its own.
class FillPanel : public QWidget {
  Q_OBJECT

 public:
  explicit FillPanel(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitChildren();
};

// The help panel: a framed box that can point with a callout on its left
// side at the control it explains.
class CalloutPanel : public QFrame {
  Q_OBJECT

 public:
  explicit CalloutPanel(QWidget* parent = nullptr);
  void setCallout(int offset, int length, int width = 10);
  int calloutLength() const { return length_; }
  int calloutOffset() const { return offset_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int offset_ = 0;
  int length_ = 0;
  int width_ = 10;
};

// The recorder's empty plot area: a grid with a mark line every `marks`
// pixels and thin lines every `frequency` pixels.
class PlotGrid : public QFrame {
  Q_OBJECT

 public:
  explicit PlotGrid(QWidget* parent = nullptr) : QFrame(parent) {}
  int marks = 25;
  int frequency = 10;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
