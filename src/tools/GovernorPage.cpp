// The governor calculator page: the throttle scale of the highest head
// speed and the throttle for up to three required head speeds.
#include "tools/GovernorPage.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <utility>

#include "tools/PageWidgets.h"

namespace {
// The number boxes select their text after a change, so the next digits
// typed replace it. A box changed from elsewhere (its maximum brought down)
// keeps no highlight: without the focus a selection only stands out.
void selectText(QSpinBox* box, int length) {
  if (!box->hasFocus()) return;
  // The box's own line edit holds the text. The length is capped at the text's size, so asking for
  // 6 characters of "4654" selects the four that are there.
  if (auto* e = box->findChild<QLineEdit*>())
    e->setSelection(0, std::min(length, static_cast<int>(e->text().size())));
}

// The head speed beside the slider is set in a large font; a long one (a
// fraction, five digits) takes a smaller size rather than losing its end at
// the group's edge.
void setRightRpm(QLabel* label, const QString& text) {
  // The size starts again at 14 on every call, so a short text that follows a long one gets the
  // full size back.
  constexpr int kFullPointSize = 14, kFloorPointSize = 8;
  QFont font = label->font();
  font.setPointSize(kFullPointSize);
  // Each pass measures the text at the current size against the label's present width and drops
  // one point. At 8 points the loop stops even if the text is still wider.
  while (font.pointSize() > kFloorPointSize && QFontMetrics(font).horizontalAdvance(text) > label->width())
    font.setPointSize(font.pointSize() - 1);
  label->setFont(font);
  label->setText(text);
}

}  // namespace

// Build must run before Wire, which connects the widgets Build creates. The object name is how
// lang.ini texts and tests find the page.
GovernorPage::GovernorPage(QWidget* parent, LangText langText)
    : QWidget(parent), langText_(std::move(langText)) {
  setObjectName(QStringLiteral("tabLayout11"));
  hide();
  Build();
  Wire();
}

void GovernorPage::Build() {
  using page_widgets::label;
  using page_widgets::number;
  GroupBox5 = new QGroupBox(this);
  GroupBox5->setObjectName("GroupBox5");
  GroupBox5->setGeometry(6, 8, 390, 500);
  QWidget* g = GroupBox5;
  tbPercent = new QSlider(Qt::Vertical, g);
  tbPercent->setObjectName("tbPercent");
  tbPercent->setGeometry(280, 45, 15, 400);
  // The range 40..100 matches the 40% and 100% end labels, and the start value 40 agrees with
  // lblPercent's first text "40%-->".
  tbPercent->setRange(40, 100);
  tbPercent->setSingleStep(1);
  tbPercent->setValue(40);
  tbPercent->setTracking(true);
  // place creates the named label and sizes it to its text; labels that start empty or must wrap
  // get a fixed size right after.
  auto place = [&](QLabel*& l, const char* name, int x, int y, const QString& text = QString()) {
    l = label(QLatin1String(name), g, text);
    l->move(x, y);
    l->adjustSize();
  };
  place(lblHighPercent, "lblHighPercent", 230, 35, "100%");
  place(lblLowPercent, "lblLowPercent", 230, 445, "40%");
  place(lblHighRPM, "lblHighRPM", 305, 35);
  place(lblLowRPM, "lblLowRPM", 305, 445);
  place(lblTips, "lblTips", 300, 217);
  lblHighRPM->resize(80, 18);
  lblLowRPM->resize(80, 18);
  lblTips->resize(85, 60);
  lblTips->setWordWrap(true);
  QFont big = g->font();
  big.setPointSize(14);
  // These two labels get a fixed geometry instead of place, because tbPercentChange moves them
  // with the slider and setRightRpm fits the head speed to lblRightRPM's 95-pixel width.
  lblPercent = label("lblPercent", g, "40%-->");
  lblPercent->setFont(big);
  lblPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblPercent->setGeometry(195, 424, 80, 24);
  lblRightRPM = label("lblRightRPM", g, "<-- 0");
  lblRightRPM->setFont(big);
  lblRightRPM->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblRightRPM->setGeometry(291, 424, 95, 24);
  place(lblTH, "lblTH", 205, 2);
  place(lblRPM, "lblRPM", 300, 2);
  lblTH->resize(72, 32);
  lblRPM->resize(86, 32);
  lblTH->setWordWrap(true);
  lblRPM->setWordWrap(true);
  lblTH->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  lblRPM->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  place(lblPoles, "lblPoles", 10, 60);
  lblPoles->resize(118, 18);
  nbPoles = number("nbPoles", g, 2, 50, 8);
  nbPoles->setGeometry(130, 57, 70, 24);
  gbSelect = new QGroupBox(g);
  gbSelect->setObjectName("gbSelect");
  gbSelect->setGeometry(10, 105, 200, 115);
  // Neither radio button starts checked, so ChosenRatio reads nbCB (10) until teeth are chosen.
  // The teeth boxes start disabled to match.
  rbDJC = new QRadioButton(gbSelect);
  rbDJC->setObjectName("rbDJC");
  rbDJC->setGeometry(8, 22, 110, 20);
  nbDJC = number("nbDJC", gbSelect, 1, 1000, 10);
  nbDJC->setGeometry(122, 20, 70, 24);
  nbDJC->setEnabled(false);
  place(lblZC, "lblZC", 26, 52);
  lblZC->setParent(gbSelect);
  lblZC->setGeometry(26, 46, 94, 32);
  lblZC->setWordWrap(true);
  nbZC = number("nbZC", gbSelect, 1, 1000, 110);
  nbZC->setGeometry(122, 50, 70, 24);
  nbZC->setEnabled(false);
  rbCB = new QRadioButton(gbSelect);
  rbCB->setObjectName("rbCB");
  rbCB->setGeometry(8, 84, 110, 20);
  nbCB = number("nbCB", gbSelect, 1, 100, 10);
  nbCB->setGeometry(122, 82, 70, 24);
  place(lblReRPM, "lblReRPM", 10, 226);
  place(lblReTH, "lblReTH", 112, 226);
  lblReRPM->resize(98, 32);
  lblReTH->resize(100, 32);
  for (QLabel* l : {lblReRPM, lblReTH}) {
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  }
  QSpinBox** rpms[] = {&nbRPM1, &nbRPM2, &nbRPM3};
  QLabel** rowLabels[] = {&lblRPM1, &lblRPM2, &lblRPM3};
  QLabel** results[] = {&lblRP1, &lblRP2, &lblRP3};
  QLabel** tips[] = {&lblRP1Tip, &lblRP2Tip, &lblRP3Tip};
  for (int i = 0; i < 3; ++i) {
    // Each row stands 58 pixels below the one before, at y 262, 320 and 378. Its required-speed
    // box allows 0..300000 until ComputeScale lowers the maximum.
    const int y = 262 + 58 * i;
    *rowLabels[i] = label(QStringLiteral("lblRPM%1").arg(i + 1), g, QStringLiteral("%1.").arg(i + 1));
    (*rowLabels[i])->setGeometry(10, y + 3, 16, 18);
    *rpms[i] = number(QStringLiteral("nbRPM%1").arg(i + 1), g, 0, 300000, 0);
    (*rpms[i])->setGeometry(28, y, 80, 24);
    *results[i] = label(QStringLiteral("lblRP%1").arg(i + 1), g, "-->0%");
    (*results[i])->setGeometry(114, y + 3, 90, 18);
    *tips[i] = label(QStringLiteral("lblRP%1Tip").arg(i + 1), g);
    (*tips[i])->setGeometry(28, y + 27, 185, 18);
  }
  place(lblIDLE, "lblIDLE", 230, 465, "IDLE");
}

// No tip gives an empty text, which LanguageChanged takes as a label with nothing to translate.
// Without a lookup the English default is shown.
QString GovernorPage::TipText(ThrottleTip tip) const {
  if (tip == ThrottleTip::None) return QString();
  const bool high = tip == ThrottleTip::High;
  const QString def = high ? QStringLiteral("TH is too high") : QStringLiteral("TH is too low");
  if (!langText_) return def;
  return langText_(high ? QStringLiteral("ThHigh") : QStringLiteral("ThLow"), def);
}

// With teeth chosen, the ratio is main gear (nbZC) over motor gear (nbDJC): 110 and 10 at start
// give 11. Otherwise nbCB's value is the ratio itself.
float GovernorPage::ChosenRatio() const {
  if (rbDJC->isChecked()) return GearRatioFromTeeth(nbZC->value(), nbDJC->value());
  return static_cast<float>(nbCB->value());
}

// Stores the ratio, the pole count and the highest head speed in the fields that tbPercentChange
// and rpmChange read later. Then it writes the three scale labels for the slider's current value.
void GovernorPage::ComputeScale(float ratio, NumberForm form) {
  GearRatio = ratio;
  MotorPoles = nbPoles->value();
  MaxHeadRpm = ComputeMaxHeadRpm(MaxErpmK, MotorPoles, GearRatio);
  const ScaleTexts t = ScaleLabels(MaxHeadRpm, tbPercent->value(), form);
  lblHighRPM->setText(t.high);
  lblLowRPM->setText(t.low);
  setRightRpm(lblRightRPM, t.right);
  // A new maximum below a box's value pulls the value down, which emits valueChanged and reruns
  // that row.
  for (QSpinBox* box : {nbRPM1, nbRPM2, nbRPM3}) box->setMaximum(MaxHeadRpm);
}

void GovernorPage::UpdateRows() {
  for (int row = 0; row < 3; ++row) rpmChange(row);
}

// The slider's integer is compared as a double. The label moves only when a tip is shown and reads
// lblRightRPM's current y, so callers move that label first.
void GovernorPage::ShowScaleTip() {
  const ThrottleTip tip = TipFor(tbPercent->value());
  lblTips->setText(TipText(tip));
  if (tip != ThrottleTip::None) lblTips->move(lblTips->x(), TipY(tip, lblRightRPM->y()));
}

void GovernorPage::SetGearBoxes(bool teeth) {
  nbCB->setEnabled(!teeth);
  nbDJC->setEnabled(teeth);
  nbZC->setEnabled(teeth);
}

void GovernorPage::Wire() {
  // The tip's position is that of its first line, 20 pixels off the head
  // speed label.
  lblTips->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A typed number counts when confirmed, not at every digit.
  for (QSpinBox* box : {nbPoles, nbDJC, nbZC, nbCB, nbRPM1, nbRPM2, nbRPM3}) box->setKeyboardTracking(false);
  connect(tbPercent, &QSlider::valueChanged, this, [this] { tbPercentChange(); });
  // The scale's number boxes: how much of the text a change selects, and
  // how the scale's numbers are written after it (a gear box drops the
  // fraction).
  struct ScaleBox {
    QSpinBox* box;
    int selection;
    NumberForm form;
  };
  const ScaleBox scaleBoxes[] = {{nbPoles, 4, NumberForm::Plain},
                                 {nbCB, 3, NumberForm::Integer},
                                 {nbDJC, 4, NumberForm::Integer},
                                 {nbZC, 4, NumberForm::Integer}};
  for (const ScaleBox& b : scaleBoxes)
    connect(b.box, &QSpinBox::valueChanged, this, [this, b] {
      selectText(b.box, b.selection);
      Rescale(b.form);
    });
  // Only the boxes of the way the gear is given are open; choosing a way
  // rescales.
  connect(rbDJC, &QRadioButton::toggled, this, [this] {
    const bool chosen = rbDJC->isChecked();
    SetGearBoxes(chosen);
    if (chosen) Rescale(NumberForm::Integer);
  });
  connect(rbCB, &QRadioButton::toggled, this, [this] {
    const bool chosen = rbCB->isChecked();
    SetGearBoxes(!chosen);
    if (chosen) Rescale(NumberForm::Integer);
  });
  QSpinBox* const rows[] = {nbRPM1, nbRPM2, nbRPM3};
  for (int row = 0; row < 3; ++row)
    connect(rows[row], &QSpinBox::valueChanged, this, [this, box = rows[row], row] {
      selectText(box, 6);
      rpmChange(row);
    });
}

// Open uses the plain number form and does not call UpdateRows, so the rows change here only when
// the new maximum lowers a box's value.
void GovernorPage::Open(int maxErpmK) {
  MaxErpmK = maxErpmK;
  ComputeScale(ChosenRatio(), NumberForm::Plain);
  ShowScaleTip();
}

// lblRightRPM is moved before ShowScaleTip, because the tip's position is taken from that label's
// y.
void GovernorPage::tbPercentChange() {
  const int v = tbPercent->value();
  lblPercent->setText(PercentText(v));
  setRightRpm(lblRightRPM, RightRpmText(MaxHeadRpm, v));
  const int y = PercentLabelY(v);
  lblPercent->move(lblPercent->x(), y);
  lblRightRPM->move(lblRightRPM->x(), y);
  ShowScaleTip();
}

void GovernorPage::Rescale(NumberForm form) {
  ComputeScale(ChosenRatio(), form);
  UpdateRows();
}

void GovernorPage::rpmChange(int row) {
  QSpinBox* boxes[] = {nbRPM1, nbRPM2, nbRPM3};
  QLabel* labels[] = {lblRP1, lblRP2, lblRP3};
  QLabel* tips[] = {lblRP1Tip, lblRP2Tip, lblRP3Tip};
  // A row outside 0..2 falls back to the first row instead of indexing past the three-entry
  // arrays.
  const int i = row == 1 ? 1 : row == 2 ? 2 : 0;
  const RequiredRow r = RequiredRowResult(boxes[i]->value(), MaxHeadRpm);
  labels[i]->setText(r.label);
  tips[i]->setText(TipText(r.tip));
}

void GovernorPage::LanguageChanged() {
  // The tips otherwise keep the old language until their row changes.
  QSpinBox* boxes[] = {nbRPM1, nbRPM2, nbRPM3};
  QLabel* tips[] = {lblRP1Tip, lblRP2Tip, lblRP3Tip};
  for (int i = 0; i < 3; ++i) {
    // The tip kind is not stored, so it is worked out again from the current values. A label whose
    // text is empty showed no tip and stays empty.
    if (tips[i]->text().isEmpty()) continue;
    tips[i]->setText(TipText(RequiredRowResult(boxes[i]->value(), MaxHeadRpm).tip));
  }
  if (!lblTips->text().isEmpty()) lblTips->setText(TipText(TipFor(tbPercent->value())));
}
