// The curve items' editors on the main window: opened on the item's hex
// text, shown modally (or left unshown for a picture), and the edited curve
// written back as hex text after OK.
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include "app/HelpBrowser.h"
#include "app/IniFile.h"
#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "device/HandlerScope.h"
#include "params/CurveHandover.h"
#include "params/CurvePlot.h"
#include "params/Profile.h"
#include "params/TfrmAdjust.h"
#include "params/TfrmGraph.h"
#include "params/TfrmGraph2.h"

namespace {

constexpr int kWebAway = 800;
constexpr int kWebHome = 543;

}  // namespace

void TfrmInterface::OpenCurveEditor(QObject* sender) {
  auto* box = qobject_cast<QLineEdit*>(sender);
  if (!box) return;
  bool ok = false;
  const int tag = box->property("Tag").toInt(&ok);
  if (!ok || tag < 0 || tag >= kMaxItems) return;
  ITEM& item = Session.Profile.items[tag];
  const int mode = EffectiveMode(item.mode);
  if (!IsCurveMode(mode)) return;
  // The editor and its messages are modal waits: a reset meanwhile must not
  // delete the widget whose change opened it, and it makes the edit stale.
  HandlerScope scope(*this);

  const LinkedComboLookup combos = [this](int n) -> std::optional<LinkedCombo> {
    const QComboBox* cb = PageItems.combo(n);
    if (!cb) return std::nullopt;
    return LinkedCombo{cb->currentIndex(), cb->currentText()};
  };
  const QString text = box->text();
  auto prepared = PrepareCurveEditor(item, tag, text, ChineseChosen(), combos);
  if (const auto* refusal = std::get_if<CurveRefusal>(&prepared)) {
    const QString message =
        LangIni->readString(QStringLiteral("common"), LangKey(refusal->key), refusal->text);
    qWarning().noquote() << "curve editor of item" << tag << "not opened:" << refusal->text;
    // A picture for the print asks nobody; the print leaves the editor out.
    if (!CaptureMode) ReportMessage(message, 1);
    return;
  }
  CurveOpening opening = std::get<CurveOpening>(std::move(prepared));
  item.locklink = opening.locklink;
  item.minlink = opening.minlink;
  item.maxlink = opening.maxlink;

  auto common = [this](const char* key, const char* fallback) {
    return LangIni->readString(QStringLiteral("common"), LangKey(QLatin1String(key)),
                               QLatin1String(fallback));
  };
  // The edit goes back only into the box it came from, and only when that
  // box still holds the text the editor opened (a reset or a new read
  // while the editor was open makes the edit stale).
  QPointer<QLineEdit> target(box);
  auto writeBack = [&](const QString& hex) {
    if (scope.interrupted()) {
      qInfo() << "device state reset while the curve editor of item" << tag
              << "was open; the edit was dropped";
    } else if (target && PageItems.value(tag) == target && target->text() == text) {
      target->setText(hex);
      target->setCursorPosition(0);
    } else {
      qWarning() << "curve of item" << tag << "changed while its editor was open; the edit was dropped";
    }
  };

  if (mode == kModeRpmBars || mode == kModeBytes256Bars) {
    // The print takes no picture of the adjuster.
    if (CaptureMode) return;
    auto* adjust = new TfrmAdjust(this);
    adjust->setStyleSheet(ControlsScene->styleSheet());
    adjust->CheckBox1->setText(common("btn_liner", "liner on two click"));
    adjust->btnOk->setText(common("btn_Ok", "Ok"));
    adjust->btnCancel->setText(common("btn_Cancel", "Cancel"));
    LoadCurveEditor(adjust->Table, opening);
    adjust->BuildTrackBars();
    const QRect g = geometry();
    adjust->move(g.left() + g.width() - adjust->width() - 10, g.top() + (g.height() - adjust->height()) / 2);
    if (Prompter().execDialog(adjust) == QDialog::Accepted)
      writeBack(CurveEditorResult(adjust->Table, opening));
    delete adjust;
    return;
  }

  Panel6->hide();
  web->move(kWebAway, web->y());
  CurveDialogFrame* frame = nullptr;
  TfrmGraph* graph = nullptr;
  TfrmGraph2* graph2 = nullptr;
  if (mode == kModeCurve64) {
    graph2 = new TfrmGraph2(this);
    LoadCurveEditor(graph2->Curve, opening);
    frame = graph2;
    Graph2Form = graph2;
  } else {
    graph = new TfrmGraph(this);
    LoadCurveEditor(graph->Curve, opening);
    frame = graph;
    GraphForm = graph;
  }
  frame->setStyleSheet(ControlsScene->styleSheet());
  const QPoint client = ControlsScene->mapToGlobal(QPoint(0, 0));
  frame->move(client.x() + Panel1->width(), client.y());
  frame->btnInit->setText(common("btn_Init", "Init"));
  frame->btnOk->setText(common("btn_Ok", "Ok"));
  frame->btnCancel->setText(common("btn_Cancel", "Cancel"));
  frame->Label3->setText(opening.detail);
  CurveDialogFrame::SetTexts(frame->yLabel, opening.yLabels);
  CurveDialogFrame::SetTexts(frame->xLabel, opening.xLabels);
  if (graph2) graph2->FormShow();
  frame->PlotGrid1->update();

  // Left for the print to photograph and free.
  if (CaptureMode) return;

  const int result = Prompter().execDialog(frame);
  if (result == QDialog::Accepted)
    writeBack(graph ? CurveEditorResult(graph->Curve, opening) : CurveEditorResult(graph2->Curve, opening));
  GraphForm = nullptr;
  Graph2Form = nullptr;
  delete frame;
  Panel6->show();
  static_cast<HelpBrowser*>(web)->loadStartPage();
  web->move(kWebHome, web->y());
}

QImage TfrmInterface::RenderCurveEditor(int item) {
  auto* box = qobject_cast<QLineEdit*>(PageItems.value(item));
  if (!box) return {};
  const bool wasCapturing = CaptureMode;
  CaptureMode = true;
  itemClick(box);
  CaptureMode = wasCapturing;
  QWidget* form = GraphForm ? static_cast<QWidget*>(GraphForm) : static_cast<QWidget*>(Graph2Form);
  QImage picture;
  if (form) {
    picture = form->grab().toImage();
    delete form;
  }
  GraphForm = nullptr;
  Graph2Form = nullptr;
  Panel6->show();
  return picture;
}
