#pragma once
// A round status lamp. Its fill is state of its own (fill(), lit()), so the
// code that asks "is the connection lamp lit?" never reads pixels; the blink
// animation only changes what is painted.
#include <QColor>
#include <QWidget>

class QVariantAnimation;

class Lamp : public QWidget {
  Q_OBJECT

 public:
  static QColor darkColor() { return QColor(0x00, 0x4A, 0x00); }  // "#FF004A00"
  static QColor litColor() { return QColor(0x00, 0xAA, 0x00); }   // "#FF00AA00"

  // cycleMs: one blink cycle, dark -> lit -> dark.
  explicit Lamp(int cycleMs, QWidget* parent = nullptr);

  void setFill(const QColor& color);
  QColor fill() const { return fill_; }
  bool lit() const { return fill_ == litColor(); }

  // Enabling makes the lamp blink; disabling shows the fill last set again.
  void setAnimationEnabled(bool enabled);
  bool animationEnabled() const { return animating_; }

  // The colour painted at this moment (the animated one while blinking).
  QColor shownColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_ = darkColor();
  QColor animated_ = darkColor();
  bool animating_ = false;
  QVariantAnimation* animation_ = nullptr;
};
