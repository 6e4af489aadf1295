/*
 * Builds by hand the form both curve editors share: a fixed 630 x 450 frameless dialog whose group
 * box holds the shadowed plot panel, a hidden tip label inside the plot, nine x and nine y scale
 * labels, the axis and detail labels, and three buttons. Positions are written in dialog
 * coordinates and shifted into the group box. OK and cancel end the dialog; btnInit gets no
 * handler here. SetTexts fills a scale, and placeTip moves the tip, keeping it inside the plot's
 * width.
 */
#include "params/CurveDialogFrame.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "params/CurvePlot.h"

namespace {
// The plot rectangle in dialog coordinates; the panel, the scale labels and the axis names are all
// placed from it.
constexpr int kPlotLeft = 45, kPlotTop = 30, kPlotWidth = 544, kPlotHeight = 286;

QLabel* MakeLabel(const QString& name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}
QPushButton* MakeButton(const QString& name, QWidget* parent, QRect at) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setGeometry(at);
  // In a QDialog, an autoDefault button becomes the default when it has focus and takes the Enter
  // key; turning it off stops that.
  b->setAutoDefault(false);
  return b;
}
}  // namespace

CurveDialogFrame::CurveDialogFrame(QWidget* owner, const QString& tipName) : QDialog(owner) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(630, 450);
  ControlsScene = new QWidget(this);
  ControlsScene->setObjectName(QStringLiteral("ControlsScene"));
  ControlsScene->setGeometry(0, 0, 630, 450);
  GroupBox1 = new QGroupBox(ControlsScene);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(4, 4, 622, 442);
  QWidget* g = GroupBox1;
  // Children of the group box are placed in dialog coordinates.
  auto at = [&](int x, int y) { return QPoint(x - g->x(), y - g->y()); };

  Panel2 = new QFrame(g);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(QRect(at(kPlotLeft, kPlotTop), QSize(kPlotWidth, kPlotHeight)));
  auto* shadow = new QGraphicsDropShadowEffect(Panel2);
  shadow->setBlurRadius(8);
  shadow->setOffset(2, 2);
  Panel2->setGraphicsEffect(shadow);
  PlotGrid1 = new CurvePlot(Panel2);
  PlotGrid1->setObjectName(QStringLiteral("PlotGrid1"));
  PlotGrid1->setGeometry(0, 0, kPlotWidth, kPlotHeight);
  PlotGrid1->setCursor(Qt::CrossCursor);
  // As a child of the plot, the tip is placed in plot coordinates, the same ones placeTip
  // receives.
  Tip = MakeLabel(tipName, PlotGrid1);
  QFont tipFont = Tip->font();
  tipFont.setPixelSize(14);
  Tip->setFont(tipFont);
  // The tip lies over the plot, so without this it would take the mouse events the plot reports to
  // the editors.
  Tip->setAttribute(Qt::WA_TransparentForMouseEvents);
  Tip->hide();

  // Scale texts: index i of the curve lies at x = 16 + 64 i / 8 steps, the
  // values at y = 271 - 32 k from the bottom.
  for (int i = 0; i < 9; ++i) {
    QLabel* x = MakeLabel(QStringLiteral("xLabel%1").arg(i + 1), g);
    x->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Each label is 60 wide and centered under its scale point: for i = 0 the center is at 45 + 16
    // = 61, so the left edge is 31 in the dialog and 27 in the group box.
    x->setGeometry(QRect(at(kPlotLeft + 16 + 64 * i - 30, kPlotTop + kPlotHeight + 4), QSize(60, 16)));
    xLabel[static_cast<size_t>(i)] = x;
    QLabel* y = MakeLabel(QStringLiteral("yLabel%1").arg(i + 1), g);
    y->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Right-aligned in the 41 px left of the plot; the centers run from y = 45 for i = 0 to 301
    // for i = 8.
    y->setGeometry(QRect(at(0, kPlotTop + 15 + 32 * i - 8), QSize(kPlotLeft - 4, 16)));
    yLabel[static_cast<size_t>(i)] = y;
  }
  Label1 = MakeLabel(QStringLiteral("Label1"), g);
  Label1->setText(QStringLiteral("X"));
  Label1->setGeometry(QRect(at(kPlotLeft + kPlotWidth + 6, kPlotTop + 263), QSize(20, 16)));
  Label2 = MakeLabel(QStringLiteral("Label2"), g);
  Label2->setText(QStringLiteral("Y"));
  Label2->setGeometry(QRect(at(kPlotLeft + 10, kPlotTop - 20), QSize(20, 16)));
  Label3 = MakeLabel(QStringLiteral("Label3"), g);
  Label3->setGeometry(QRect(at(45, 375), QSize(541, 60)));
  Label3->setWordWrap(true);
  Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  btnInit = MakeButton(QStringLiteral("btnInit"), g, QRect(at(296, 338), QSize(84, 26)));
  btnOk = MakeButton(QStringLiteral("btnOk"), g, QRect(at(400, 338), QSize(84, 26)));
  btnCancel = MakeButton(QStringLiteral("btnCancel"), g, QRect(at(500, 338), QSize(84, 26)));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CurveDialogFrame::SetTexts(std::array<QLabel*, 9>& labels, const QStringList& texts) {
  // A list shorter than nine clears the remaining labels, and texts past nine are ignored.
  for (int i = 0; i < 9; ++i)
    labels[static_cast<size_t>(i)]->setText(i < texts.size() ? texts[i] : QString());
}

void CurveDialogFrame::placeTip(const QString& text, QPointF pos) {
  Tip->setText(text);
  Tip->adjustSize();
  // Near the right edge the tip stands left of the mouse; a text wider than
  // that room (the percent tip) is kept inside the plot.
  QPoint at = pos.toPoint();
  // With the plot 544 wide and the tip 80 wide, x stays within 0..464. The max(0, …) keeps the
  // upper bound valid when the tip is wider than the plot, since std::clamp needs lo <= hi. y is
  // not clamped.
  at.setX(std::clamp(at.x(), 0, std::max(0, PlotGrid1->width() - Tip->width())));
  Tip->move(at);
}
