// The governor calculator page: the throttle scale of the highest head
// speed and the throttle for up to three required head speeds.
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "tools/GovernorCalc.h"

namespace {
QString tipText(const TfrmInterface& w, ThrottleTip tip) {
  if (tip == ThrottleTip::None) return QString();
  const bool high = tip == ThrottleTip::High;
  const QString def = high ? QStringLiteral("TH is too high") : QStringLiteral("TH is too low");
  if (!w.LangIni) return def;
  return w.LangIni->readString(QStringLiteral("common"),
                               w.LangKey(high ? QStringLiteral("ThHigh") : QStringLiteral("ThLow")), def);
}

// The number boxes select their text after a change, so the next digits
// typed replace it. A box changed from elsewhere (its maximum brought down)
// keeps no highlight: without the focus a selection only stands out.
void selectText(QSpinBox* box, int length) {
  if (!box->hasFocus()) return;
  if (auto* e = box->findChild<QLineEdit*>())
    e->setSelection(0, std::min(length, static_cast<int>(e->text().size())));
}

float chosenRatio(const TfrmInterface& w) {
  if (w.rbDJC->isChecked()) return GearRatioFromTeeth(w.nbZC->value(), w.nbDJC->value());
  return static_cast<float>(w.nbCB->value());
}

// The head speed beside the slider is set in a large font; a long one (a
// fraction, five digits) takes a smaller size rather than losing its end at
// the group's edge.
void setRightRpm(QLabel* label, const QString& text) {
  constexpr int kFullPointSize = 14, kFloorPointSize = 8;
  QFont font = label->font();
  font.setPointSize(kFullPointSize);
  while (font.pointSize() > kFloorPointSize && QFontMetrics(font).horizontalAdvance(text) > label->width())
    font.setPointSize(font.pointSize() - 1);
  label->setFont(font);
  label->setText(text);
}

// The scale computation after the trigger has chosen the ratio.
void computeScale(TfrmInterface& w, float ratio, NumberForm form) {
  w.GearRatio = ratio;
  w.MotorPoles = w.nbPoles->value();
  w.MaxHeadRpm = ComputeMaxHeadRpm(w.MaxErpmK, w.MotorPoles, w.GearRatio);
  const ScaleTexts t = ScaleLabels(w.MaxHeadRpm, w.tbPercent->value(), form);
  w.lblHighRPM->setText(t.high);
  w.lblLowRPM->setText(t.low);
  setRightRpm(w.lblRightRPM, t.right);
  for (QSpinBox* box : {w.nbRPM1, w.nbRPM2, w.nbRPM3}) box->setMaximum(w.MaxHeadRpm);
}

void updateRows(TfrmInterface& w) {
  for (int row = 0; row < 3; ++row) w.rpmChange(row);
}

// The scale's tip, placed against lblRightRPM.
void showScaleTip(TfrmInterface& w) {
  const ThrottleTip tip = TipFor(w.tbPercent->value());
  w.lblTips->setText(tipText(w, tip));
  if (tip != ThrottleTip::None) w.lblTips->move(w.lblTips->x(), TipY(tip, w.lblRightRPM->y()));
}

void setGearBoxes(TfrmInterface& w, bool teeth) {
  w.nbCB->setEnabled(!teeth);
  w.nbDJC->setEnabled(teeth);
  w.nbZC->setEnabled(teeth);
}
}  // namespace

void TfrmInterface::WireGovernorPage() {
  // The tip's position is that of its first line, 20 pixels off the head
  // speed label.
  lblTips->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A typed number counts when confirmed, not at every digit.
  for (QSpinBox* box : {nbPoles, nbDJC, nbZC, nbCB, nbRPM1, nbRPM2, nbRPM3}) box->setKeyboardTracking(false);
  connect(tbPercent, &QSlider::valueChanged, this, [this] { tbPercentChange(); });
  connect(nbPoles, &QSpinBox::valueChanged, this, [this] { nbPolesChange(); });
  connect(nbCB, &QSpinBox::valueChanged, this, [this] { nbCBChange(); });
  connect(nbDJC, &QSpinBox::valueChanged, this, [this] { nbDJCChange(); });
  connect(nbZC, &QSpinBox::valueChanged, this, [this] { nbZCChange(); });
  connect(rbDJC, &QRadioButton::toggled, this, [this] { rbDJCChange(); });
  connect(rbCB, &QRadioButton::toggled, this, [this] { rbCBChange(); });
  connect(nbRPM1, &QSpinBox::valueChanged, this, [this] { nbRPM1Change(); });
  connect(nbRPM2, &QSpinBox::valueChanged, this, [this] { nbRPM2Change(); });
  connect(nbRPM3, &QSpinBox::valueChanged, this, [this] { nbRPM3Change(); });
}

void TfrmInterface::GovernorPageOpen() {
  MaxErpmK = Demo1->isChecked() ? kDemoMaxErpmK : MaxErpmKFromIdBlock(Session.IdBlock);
  computeScale(*this, chosenRatio(*this), NumberForm::Plain);
  showScaleTip(*this);
}

void TfrmInterface::tbPercentChange() {
  const int v = tbPercent->value();
  lblPercent->setText(PercentText(v));
  setRightRpm(lblRightRPM, RightRpmText(MaxHeadRpm, v));
  const int y = PercentLabelY(v);
  lblPercent->move(lblPercent->x(), y);
  lblRightRPM->move(lblRightRPM->x(), y);
  showScaleTip(*this);
}

void TfrmInterface::nbPolesChange() {
  selectText(nbPoles, 4);
  computeScale(*this, chosenRatio(*this), NumberForm::Plain);
  updateRows(*this);
}

void TfrmInterface::nbCBChange() {
  selectText(nbCB, 3);
  computeScale(*this, chosenRatio(*this), NumberForm::Integer);
  updateRows(*this);
}

void TfrmInterface::nbDJCChange() {
  selectText(nbDJC, 4);
  computeScale(*this, chosenRatio(*this), NumberForm::Integer);
  updateRows(*this);
}

void TfrmInterface::nbZCChange() {
  selectText(nbZC, 4);
  computeScale(*this, chosenRatio(*this), NumberForm::Integer);
  updateRows(*this);
}

void TfrmInterface::rbDJCChange() {
  const bool teeth = rbDJC->isChecked();
  setGearBoxes(*this, teeth);
  if (!teeth) return;
  computeScale(*this, GearRatioFromTeeth(nbZC->value(), nbDJC->value()), NumberForm::Integer);
  updateRows(*this);
}

void TfrmInterface::rbCBChange() {
  const bool ratio = rbCB->isChecked();
  setGearBoxes(*this, !ratio);
  if (!ratio) return;
  computeScale(*this, static_cast<float>(nbCB->value()), NumberForm::Integer);
  updateRows(*this);
}

void TfrmInterface::nbRPM1Change() {
  selectText(nbRPM1, 6);
  rpmChange(0);
}

void TfrmInterface::nbRPM2Change() {
  selectText(nbRPM2, 6);
  rpmChange(1);
}

void TfrmInterface::nbRPM3Change() {
  selectText(nbRPM3, 6);
  rpmChange(2);
}

void TfrmInterface::rpmChange(int row) {
  QSpinBox* boxes[] = {nbRPM1, nbRPM2, nbRPM3};
  QLabel* labels[] = {lblRP1, lblRP2, lblRP3};
  QLabel* tips[] = {lblRP1Tip, lblRP2Tip, lblRP3Tip};
  const int i = row == 1 ? 1 : row == 2 ? 2 : 0;
  const RequiredRow r = RequiredRowResult(boxes[i]->value(), MaxHeadRpm);
  labels[i]->setText(r.label);
  tips[i]->setText(tipText(*this, r.tip));
}

void TfrmInterface::GovernorLanguageChanged() {
  // The tips otherwise keep the old language until their row changes.
  QSpinBox* boxes[] = {nbRPM1, nbRPM2, nbRPM3};
  QLabel* tips[] = {lblRP1Tip, lblRP2Tip, lblRP3Tip};
  for (int i = 0; i < 3; ++i) {
    if (!boxes[i] || !tips[i] || tips[i]->text().isEmpty()) continue;
    tips[i]->setText(tipText(*this, RequiredRowResult(boxes[i]->value(), MaxHeadRpm).tip));
  }
  if (lblTips && tbPercent && !lblTips->text().isEmpty())
    lblTips->setText(tipText(*this, TipFor(tbPercent->value())));
}
