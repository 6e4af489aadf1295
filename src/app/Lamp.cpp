/*
 * Paints a round lamp whose colour is its stored fill or, while blinking, the colour a looping
 * animation last set. Each animation step stores that colour and repaints, and the fill is never
 * changed by the blink.
 */
#include "app/Lamp.h"

#include <QPainter>
#include <QVariantAnimation>

Lamp::Lamp(int cycleMs, QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
  animation_->setDuration(cycleMs);
  animation_->setStartValue(darkColor());
  animation_->setKeyValueAt(0.5, litColor());
  animation_->setEndValue(darkColor());
  // -1 loops until setAnimationEnabled(false) stops it.
  animation_->setLoopCount(-1);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    animated_ = v.value<QColor>();
    update();
  });
  setMinimumSize(12, 12);
}

void Lamp::setFill(const QColor& color) {
  fill_ = color;
  update();
}

void Lamp::setAnimationEnabled(bool enabled) {
  if (enabled == animating_) return;
  animating_ = enabled;
  if (enabled) {
    // Starts at dark, matching the animation's start value.
    animated_ = darkColor();
    animation_->start();
  } else {
    animation_->stop();
  }
  update();
}

QColor Lamp::shownColor() const {
  return animating_ ? animated_ : fill_;
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The diameter is the smaller side less 2, centred in the widget. For example, 20x12 gives d=10
  // at x=5, y=1.
  const int d = qMin(width(), height()) - 2;
  const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
  p.setBrush(shownColor());
  p.drawEllipse(r);
}
