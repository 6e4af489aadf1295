#pragma once
// The form the two curve editors share: a borderless 630 x 450 dialog with
// the 544 x 286 plot at (45, 30) in its shadowed panel, nine scale labels
// under and left of the plot, the axis names, the detail text and the reset,
// OK and cancel buttons. OK closes with Accepted, cancel with Rejected.
#include <QDialog>
#include <array>

class CurvePlot;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

class CurveDialogFrame : public QDialog {
  Q_OBJECT

 public:
  explicit CurveDialogFrame(QWidget* owner, const QString& tipName);

  QWidget* ControlsScene = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QFrame* Panel2 = nullptr;
  CurvePlot* PlotGrid1 = nullptr;
  QLabel* Tip = nullptr;  // hidden until the mouse enters the plot
  std::array<QLabel*, 9> xLabel{};
  std::array<QLabel*, 9> yLabel{};
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* btnInit = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  // Sets the nine texts of a scale (left to right, top to bottom).
  static void SetTexts(std::array<QLabel*, 9>& labels, const QStringList& texts);

 protected:
  // Shows the tip text at its place in the plot.
  void placeTip(const QString& text, QPointF pos);
};
