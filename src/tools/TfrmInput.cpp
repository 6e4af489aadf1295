/*
 * Builds a fixed-size dialog whose boxes, radio buttons and two combos sit at fixed positions in
 * outlined frames on Panel1, with the OK and Cancel buttons below that panel. OK takes a picture
 * of Panel1 into SheetImage and accepts. Cancel first clears the text boxes, the note and the
 * radio choices, then takes the picture and rejects. The rotor and ESC combos are read-only except
 * while their chosen entry is "Other" or its Chinese form. FitTexts is meant to run after the
 * texts are set, since it measures them as they stand.
 */
#include "tools/TfrmInput.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace {

QFrame* Outline(const QString& name, QWidget* parent, int x, int y, int w, int h) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setGeometry(x, y, w, h);
  // The #name selector limits the border to this frame. QLabel derives from QFrame, so a bare
  // QFrame rule would also outline the labels inside it.
  f->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid #9aa4b0; border-radius: 2px; }").arg(name));
  return f;
}

QLabel* BoldLabel(const QString& name, QWidget* parent, int x, int y, int w, int h, const QString& text) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setGeometry(x, y, w, h);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  // Plain text format keeps a text such as one with angle brackets from being read as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  return l;
}

QLineEdit* Box(const QString& name, QWidget* parent, int x, int y, int w, int h) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setGeometry(x, y, w, h);
  return e;
}

// The built-in logo: the program's name on a plain ground.
QPixmap BuiltInLogo() {
  // The pixmap has Image1's size of 128 by 85, so the scaled contents show it at its own size.
  QPixmap p(128, 85);
  p.fill(QColor(0x20, 0x3a, 0x5c));
  QPainter painter(&p);
  painter.setPen(Qt::white);
  QFont f = painter.font();
  f.setBold(true);
  f.setPixelSize(22);
  painter.setFont(f);
  painter.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("escdesk"));
  return p;
}

// The smallest font a text of the sheet takes before it is elided (the
// style may give the sheet's texts a size in points or in pixels).
constexpr int kFloorPixelSize = 8;
constexpr qreal kFloorPointSize = 6;

// One step smaller; false at the floor.
bool Smaller(QFont& font) {
  // pixelSize() is -1 for a font sized in points, which selects the points branch. With the
  // dialog's 11 px font, three steps reach 8 px. In points, 6.3 becomes max(6, 5.8) = 6, and the
  // next call returns false.
  if (font.pixelSize() > 0) {
    if (font.pixelSize() <= kFloorPixelSize) return false;
    font.setPixelSize(font.pixelSize() - 1);
    return true;
  }
  if (font.pointSizeF() <= kFloorPointSize) return false;
  font.setPointSizeF(std::max(kFloorPointSize, font.pointSizeF() - 0.5));
  return true;
}

// A text of the sheet is never cut: like the parameter captions it takes a
// smaller font, down to a floor, until it fits the widget's width (less
// what the widget shows beside it), and only when even the floor is too
// wide is it elided, with the whole text in its tooltip.
template <typename Widget>
void FitText(Widget* widget, int besideText) {
  const QString text = widget->text();
  if (text.isEmpty()) return;
  QFont font = widget->font();
  // The 2 px kept free leaves a margin beside the text. For a 103 px label with nothing beside it,
  // the room is 101 px.
  const int room = widget->width() - besideText - 2;
  // The loop stops either when the text fits or when Smaller reports the floor.
  while (QFontMetrics(font).horizontalAdvance(text) > room && Smaller(font)) {
  }
  widget->setFont(font);
  const QFontMetrics metrics(font);
  if (metrics.horizontalAdvance(text) > room) {
    // After this, text() returns the elided form; the whole text remains only in the tooltip.
    widget->setText(metrics.elidedText(text, Qt::ElideRight, room));
    widget->setToolTip(text);
  }
}

}  // namespace

// The box starts 5 px after the label, and both are 23 px high. eDriver's 50 px label and 338 px
// box end at 50 + 5 + 338 = 393, the width it is given.
LabelledBox::LabelledBox(const QString& name, QWidget* parent, int labelWidth, int boxWidth)
    : QWidget(parent), label(new QLabel(this)), box(new QLineEdit(this)) {
  setObjectName(name);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(name + QStringLiteral("Label"));
  box->setObjectName(name + QStringLiteral("Box"));
  label->setGeometry(0, 0, labelWidth, 23);
  box->setGeometry(labelWidth + 5, 0, boxWidth, 23);
}

TfrmInput::TfrmInput(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmInput");
  setWindowTitle(QStringLiteral("frmInput"));
  setFixedSize(749, 287);
  QFont font = this->font();
  font.setPixelSize(11);
  setFont(font);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  // The panel ends at y 248 and the buttons sit at y 257, so the sheet picture never shows the
  // buttons.
  Panel1->setGeometry(0, 0, 749, 248);
  Panel1->setAutoFillBackground(true);

  QFrame* r0 = Outline("Rectangle0", Panel1, 6, 0, 138, 89);
  Image1 = new QLabel(r0);
  Image1->setObjectName("Image1");
  Image1->setGeometry(5, 2, 128, 85);
  Image1->setScaledContents(true);
  Image1->setPixmap(BuiltInLogo());

  QFrame* r1 = Outline("Rectangle1", Panel1, 146, 6, 598, 52);
  eDriver = new LabelledBox("eDriver", r1, 50, 338);
  eDriver->setGeometry(5, 2, 393, 25);
  eDriver->label->setText("Driver");
  eEvent = new LabelledBox("eEvent", r1, 50, 338);
  eEvent->setGeometry(5, 27, 393, 25);
  eEvent->label->setText("Event");
  eNation = new LabelledBox("eNation", r1, 66, 117);
  eNation->setGeometry(406, 2, 188, 25);
  eNation->label->setText("Nation");
  eDate = new LabelledBox("eDate", r1, 66, 117);
  eDate->setGeometry(406, 27, 188, 25);
  eDate->label->setText("Date");

  QFrame* r2 = Outline("Rectangle2", Panel1, 146, 60, 598, 29);
  lChassis = BoldLabel("lChassis", r2, 5, 3, 55, 24, "Chassis");
  eChassis = Box("eChassis", r2, 60, 3, 150, 23);
  eFinal = new LabelledBox("eFinal", r2, 100, 77);
  eFinal->setGeometry(217, 2, 182, 25);
  eFinal->label->setText("Final Drive Ratio");
  lTyres = BoldLabel("lTyres", r2, 406, 3, 71, 24, "Tyres Used");
  eTyres = Box("eTyres", r2, 477, 3, 117, 23);

  QFrame* r3 = Outline("Rectangle3", Panel1, 6, 91, 350, 99);
  lTrack = BoldLabel("lTrack", r3, 5, 2, 103, 22, "Track");
  lTraction = BoldLabel("lTraction", r3, 5, 26, 103, 22, "Traction");
  lSurface = BoldLabel("lSurface", r3, 5, 50, 103, 22, "Surface");
  lType = BoldLabel("lType", r3, 5, 74, 103, 22, "Type");
  // Index 0 is left unused so that the array index matches the number in each button's name. The
  // first entries of texts, rows and cols only fill that slot.
  RadioButton[0] = nullptr;
  const char* texts[] = {"",        "INDOOR",   "DOTDOOR", "LOW",       "MED",   "HIGH",
                         "ASPHALT", "CONCRETE", "CARPET",  "TECHNICAL", "MIXED", "FAST"};
  const int rows[] = {0, 2, 2, 26, 26, 26, 50, 50, 50, 74, 74, 74};
  const int cols[] = {0, 108, 188, 108, 188, 268, 108, 188, 268, 108, 188, 268};
  // One choice per group: a click on the checked button keeps it checked.
  // A group starts with none checked; only Cancel clears one again.
  for (auto*& g : Groups) {
    g = new QButtonGroup(this);
    g->setExclusive(true);
  }
  for (int n = 1; n <= 11; ++n) {
    auto* b = new QRadioButton(r3);
    b->setObjectName(QStringLiteral("RadioButton%1").arg(n));
    b->setGeometry(cols[n], rows[n], 80, 22);
    b->setText(QLatin1String(texts[n]));
    RadioButton[n] = b;
    // Buttons 1 and 2 go to group 0, 3 to 5 to group 1, 6 to 8 to group 2, and 9 to 11 to group 3.
    // For example, n = 7 gives group 2, the surface.
    Groups[n <= 2 ? 0 : n <= 5 ? 1 : n <= 8 ? 2 : 3]->addButton(b);
  }

  QFrame* r4 = Outline("Rectangle4", Panel1, 360, 91, 384, 99);
  lMotor = BoldLabel("lMotor", r4, 5, 2, 130, 22, "Motor");
  lRotor = BoldLabel("lRotor", r4, 5, 26, 130, 22, "Rotor");
  lBattery = BoldLabel("lBattery", r4, 5, 50, 130, 22, "Battery");
  lEcs = BoldLabel("lEcs", r4, 5, 74, 130, 22, "Esc/Software version");
  eMotor = Box("eMotor", r4, 108, 2, 140, 22);
  eEndbell = new LabelledBox("eEndbell", r4, 90, 36);
  eEndbell->setGeometry(249, 2, 131, 22);
  eEndbell->label->setText("Endbell Timing");
  eRotor = new QComboBox(r4);
  eRotor->setObjectName("eRotor");
  eRotor->setGeometry(108, 26, 272, 22);
  eRotor->setEditable(true);
  eRotor->lineEdit()->setReadOnly(true);
  // What is typed stays in the box; Enter presses OK, as in every other box.
  eRotor->setInsertPolicy(QComboBox::NoInsert);
  eBattery = Box("eBattery", r4, 108, 50, 272, 22);
  eEcs = new QComboBox(r4);
  eEcs->setObjectName("eEcs");
  eEcs->setGeometry(135, 74, 125, 22);
  eEcs->setEditable(true);
  // Both combos start read-only. ComboTextBoxChange lifts this only for the "Other" entry.
  eEcs->lineEdit()->setReadOnly(true);
  eEcs->setInsertPolicy(QComboBox::NoInsert);
  eVersion = Box("eVersion", r4, 263, 74, 117, 22);
  // currentIndexChanged fires for changes made in code as well as by the user, so the read-only
  // state follows an index set when the sheet is filled in.
  for (QComboBox* c : {eRotor, eEcs})
    connect(c, &QComboBox::currentIndexChanged, this, [this, c] { ComboTextBoxChange(c); });

  QFrame* r5 = Outline("Rectangle5", Panel1, 6, 192, 738, 50);
  lNote = BoldLabel("lNote", r5, 5, 3, 60, 44, "Note");
  eNote = new QPlainTextEdit(r5);
  eNote->setObjectName("eNote");
  eNote->setGeometry(70, 3, 664, 44);

  btnOk = new QPushButton(this);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(456, 257, 80, 22);
  btnOk->setText("Ok");
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(547, 257, 80, 22);
  btnCancel->setText("Cancel");
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmInput::TakeSheetImage() {
  // The grab renders Panel1 together with all its child widgets as they stand at this moment.
  SheetImage = Panel1->grab(QRect(0, 0, Panel1->width(), Panel1->height())).toImage();
}

void TfrmInput::ComboTextBoxChange(QComboBox* sender) {
  // The chosen entry decides, not what was typed over it.
  const QString t = sender->itemText(sender->currentIndex());
  // An index of -1 gives an empty item text, which keeps the edit read-only.
  sender->lineEdit()->setReadOnly(!(t == QLatin1String("Other") || t == QString::fromUtf8("其他")));
}

void TfrmInput::btnOkClick() {
  TakeSheetImage();
  // The picture is taken before accept closes the dialog, while the sheet still shows what was
  // entered.
  accept();
}

void TfrmInput::btnCancelClick() {
  for (LabelledBox* b : {eEvent, eDriver, eNation, eDate, eEndbell, eFinal}) b->box->clear();
  for (QLineEdit* e : {eVersion, eChassis, eTyres, eMotor, eBattery}) e->clear();
  eNote->clear();
  for (QButtonGroup* g : Groups) {
    g->setExclusive(false);  // an exclusive group keeps its checked button
    for (QAbstractButton* b : g->buttons()) b->setChecked(false);
    g->setExclusive(true);
  }
  // The picture is taken after the clearing, so it shows the emptied boxes and radio buttons; the
  // combos keep their text.
  TakeSheetImage();
  reject();
}

void TfrmInput::FitTexts() {
  for (LabelledBox* b : {eDriver, eEvent, eNation, eDate, eFinal, eEndbell}) FitText(b->label, 0);
  for (QLabel* l :
       {lChassis, lTyres, lTrack, lTraction, lSurface, lType, lMotor, lRotor, lBattery, lEcs, lNote})
    FitText(l, 0);
  for (int n = 1; n <= 11; ++n) {
    QRadioButton* b = RadioButton[n];
    // The indicator and its spacing take what the hint holds beyond the text.
    const int indicator = b->sizeHint().width() - QFontMetrics(b->font()).horizontalAdvance(b->text());
    FitText(b, std::max(0, indicator - 2));
  }
}
