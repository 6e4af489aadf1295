/*
 * Builds the frameless wave-table dialog in two steps: the constructor lays out the fixed frame,
 * buttons and scale labels, and BuildTrackBars, called once the caller has filled Table, adds one
 * column per entry. Each slider move goes through TrackBarChange to the model, and showModel then
 * rewrites every column from the model, so the model decides what stays shown. Ok and Cancel end
 * the dialog with accept or reject.
 */
#include "params/TfrmAdjust.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// A label whose text reads upward (turned by 270 degrees).
class UpwardLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Moves the origin to the bottom-left corner and turns the axes by 270 degrees so the text runs
  // bottom to top; in the turned frame the widget's height is the line's length, which is why the
  // rectangle takes height and width swapped. QLabel's own painting is not called, so only this
  // turned text is drawn.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.translate(0, height());
    p.rotate(270);
    p.drawText(QRect(0, 0, height(), width()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

// Pixel width of every slider column; the strip is this times BarCount wide, so for example 40
// entries make 800 pixels, more than the 612-pixel scroll area shows, and the strip scrolls.
constexpr int kColumnWidth = 20;

}  // namespace

TfrmAdjust::TfrmAdjust(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TfrmAdjust"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(QString::fromUtf8("波表调节器"));
  setFixedSize(650, 380);
  ControlsScene = new QWidget(this);
  ControlsScene->setObjectName(QStringLiteral("ControlsScene"));
  ControlsScene->setGeometry(0, 0, 650, 380);
  Panel1 = new QFrame(ControlsScene);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 0, 650, 380);

  // Starts at x 32 to leave the left edge for the scale labels; the strip keeps its own fixed
  // size, so only horizontal scrolling happens.
  HorzListBox1 = new QScrollArea(Panel1);
  HorzListBox1->setObjectName(QStringLiteral("HorzListBox1"));
  HorzListBox1->setGeometry(32, 5, 612, 339);
  HorzListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  HorzListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  HorzListBox1->setFocusPolicy(Qt::NoFocus);
  HorzListBox1->setWidgetResizable(false);

  Label1 = new QLabel(QStringLiteral("255"), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(0, 50, 31, 16);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label2 = new QLabel(QStringLiteral("0"), Panel1);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(0, 315, 31, 16);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* l : {Label1, Label2}) {
    QFont f = l->font();
    f.setPointSize(7);
    l->setFont(f);
  }
  Label65 = new QLabel(Panel1);
  Label65->setObjectName(QStringLiteral("Label65"));
  Label65->setGeometry(30, 353, 120, 15);
  Label65->setAlignment(Qt::AlignCenter);
  CheckBox1 = new QCheckBox(QString::fromUtf8("两次点击之间线性生成"), Panel1);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(180, 351, 250, 20);
  btnOk = new QPushButton(Panel1);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setGeometry(440, 350, 80, 24);
  btnOk->setAutoDefault(false);
  btnCancel = new QPushButton(Panel1);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(528, 350, 80, 24);
  btnCancel->setAutoDefault(false);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(CheckBox1, &QCheckBox::clicked, this, &TfrmAdjust::CheckBox1Click);
}

// bars_ and values_ are cleared before the loop so index i in both vectors is entry i, which
// showModel and trackBar rely on.
void TfrmAdjust::BuildTrackBars() {
  // Cast to a whole number so the scale prints without a fraction, e.g. 255.0 as 255.
  Label1->setText(QString::number(static_cast<qint64>(Table.maximum())));
  Label2->setText(QString::number(static_cast<qint64>(Table.minimum())));
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  bars_.clear();
  values_.clear();
  for (int i = 0; i < Table.BarCount; ++i) {
    auto* column = new QWidget(strip);
    column->setFixedWidth(kColumnWidth);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 2, 0, 2);
    col->setSpacing(2);
    auto* value = new UpwardLabel(QString::fromLatin1(WaveTableModel::kUnsetLabel), column);
    value->setObjectName(QStringLiteral("lbl%1").arg(i));
    QFont vf = value->font();
    vf.setPixelSize(10);
    value->setFont(vf);
    value->setFixedSize(kColumnWidth, 40);
    auto* bar = new QSlider(Qt::Vertical, column);
    bar->setObjectName(QStringLiteral("Trackbar%1").arg(i));
    bar->setRange(static_cast<int>(Table.minimum()), static_cast<int>(Table.maximum()));
    bar->setTracking(true);
    // The arrow keys move the slider the user clicked or tabbed to; wheel
    // notches and keys step by the slider's frequency, a smaller step would
    // snap back to where it was.
    bar->setFocusPolicy(Qt::StrongFocus);
    // A frequency below 1, such as 0.5, truncates to 0; std::max raises it to a step of 1, and a
    // page step is ten steps.
    const int step = std::max(1, static_cast<int>(Table.frequency(i)));
    bar->setSingleStep(step);
    bar->setPageStep(10 * step);
    bar->setProperty("Tag", i);
    auto* number = new QLabel(QString::number(i + 1), column);
    number->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // Three-digit numbers take a smaller font to fit the column.
    QFont nf = number->font();
    nf.setPixelSize(i >= 99 ? 8 : 10);
    number->setFont(nf);
    col->addWidget(value, 0, Qt::AlignHCenter);
    col->addWidget(bar, 1, Qt::AlignHCenter);
    col->addWidget(number);
    row->addWidget(column);
    bars_.push_back(bar);
    values_.push_back(value);
    // i is captured by value so each slider reports its own column; press and release bracket a
    // drag in the model.
    connect(bar, &QSlider::valueChanged, this, [this, i](int v) { TrackBarChange(i, v); });
    connect(bar, &QSlider::sliderPressed, this, [this] { Table.beginDrag(); });
    connect(bar, &QSlider::sliderReleased, this, [this] { Table.endDrag(); });
  }
  // Sixteen pixels less than the scroll area's height leave room for the horizontal scroll bar.
  strip->setFixedSize(kColumnWidth * Table.BarCount, HorzListBox1->height() - 16);
  HorzListBox1->setWidget(strip);
  showModel();
}

void TfrmAdjust::TrackBarChange(int tag, int value) {
  Table.setValue(tag, value);
  // The slider shows the model's value also when the model kept or snapped it.
  showModel();
}

void TfrmAdjust::CheckBox1Click(bool checked) {
  Table.checkBoxClick(checked);
}

// Signals are blocked per slider so setValue does not raise valueChanged and re-enter
// TrackBarChange; values are truncated toward zero, e.g. 12.7 shows as 12 and -3.5 as -3.
void TfrmAdjust::showModel() {
  for (int i = 0; i < Table.BarCount; ++i) {
    QSlider* bar = bars_[static_cast<size_t>(i)];
    const QSignalBlocker quiet(bar);
    bar->setValue(static_cast<int>(std::trunc(Table.value(i))));
    bar->setToolTip(Table.hint(i));
    values_[static_cast<size_t>(i)]->setText(Table.valueLabel(i));
  }
  Label65->setText(Table.lastValueText());
  HorzListBox1->widget()->update();
}
