// The data recorder page: loading a recorder file into the two grids.
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "tools/Recorder.h"

namespace {
void setCell(QTableWidget* grid, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid->item(row, column))
    item->setText(text);
  else
    grid->setItem(row, column, new QTableWidgetItem(text));
}
}  // namespace

void TfrmInterface::WireRecorderPage() {
  // Row 0 of both grids stays empty under the header that names the
  // columns; it is kept in the grids but not shown.
  StringGrid1->setRowHidden(0, true);
  StringGrid2->setRowHidden(0, true);
  StringGrid2->setFixedHeight(3 * StringGrid2->verticalHeader()->defaultSectionSize() +
                              StringGrid2->horizontalHeader()->sizeHint().height() +
                              2 * StringGrid2->frameWidth());
  connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
  // Start, Save and Print stay disabled: the page offers loading only.
  connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
}

void TfrmInterface::btnLoadClick() {
  const QString path =
      Prompter().openFileName(this, QString(), Env.dataDir, QStringLiteral("INI File (*.txt)"));
  if (path.isEmpty()) return;
  // Throws before the grids change when the file cannot be read.
  const RecorderData data = LoadRecorderFile(path);
  StringGrid1->setUpdatesEnabled(false);
  StringGrid1->setRowCount(data.rowCount);
  for (int r = 1; r < data.rowCount; ++r) {
    const QStringList cells = RecorderRowTexts(r, data.samples[static_cast<size_t>(r - 1)]);
    for (int c = 0; c < 4; ++c) setCell(StringGrid1, r, c, cells[c]);
  }
  StringGrid1->setUpdatesEnabled(true);
  for (int q = 0; q < 3; ++q)
    for (int k = 0; k < 3; ++k) setCell(StringGrid2, q + 1, k + 1, data.stats[q][k]);
}

void TfrmInterface::btnPrintClick() {}
