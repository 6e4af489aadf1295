// The data recorder page: loading a recorder file into the two grids, and
// the samples the device sends.
#include "tools/RecorderPage.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>

#include "app/Clock.h"
#include "app/Prompts.h"
#include "app/RegularFile.h"
#include "app/WindowWidgets.h"
#include "tools/PageWidgets.h"
#include "tools/Recorder.h"

namespace {
// Reuses the item already in the cell, so refilling a loaded grid changes texts without making new
// items.
void setCell(QTableWidget* grid, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid->item(row, column))
    item->setText(text);
  else
    grid->setItem(row, column, new QTableWidgetItem(text));
}

// Lets AddRecorderSamples write into StringGrid1. Its interface takes the column before the row,
// the reverse of QTableWidget's order. Each added sample pumps the clock and repaints the plot
// when there is one.
class TableGrid : public RecorderGrid {
 public:
  TableGrid(QTableWidget* t, QWidget* plot, Clock& clock) : t_(t), plot_(plot), clock_(clock) {}
  int rowCount() const override { return t_->rowCount(); }
  void setRowCount(int rows) override { t_->setRowCount(rows); }
  QString cell(int column, int row) const override {
    const QTableWidgetItem* item = t_->item(row, column);
    return item ? item->text() : QString();
  }
  void setCell(int column, int row, const QString& text) override {
    // Always a new item; QTableWidget deletes the item the cell held before.
    t_->setItem(row, column, new QTableWidgetItem(text));
  }
  void sampleAdded() override {
    clock_.pump();
    if (plot_) plot_->update();
  }

 private:
  QTableWidget* t_;
  QWidget* plot_;
  Clock& clock_;
};
}  // namespace

// folder_ is where the open dialog starts. texts_ gives the window language's text for a key, with
// its Chinese and English defaults.
RecorderPage::RecorderPage(QWidget* parent, Prompts& prompts, QString folder, PairText texts)
    : QWidget(parent), prompts_(prompts), folder_(std::move(folder)), texts_(std::move(texts)) {
  setObjectName(QStringLiteral("tabLayout9"));
  hide();
  Build();
  Wire();
}

void RecorderPage::Build() {
  using page_widgets::button;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 8);
  TabControl1 = new QTabWidget(this);
  TabControl1->setObjectName("TabControl1");
  TabItem1 = new QWidget;
  TabItem1->setObjectName("TabItem1");
  TabItem2 = new QWidget;
  TabItem2->setObjectName("TabItem2");
  // The grid starts with 100 rows; loading a file sets the row count to the file's count.
  StringGrid1 = new QTableWidget(100, 4, TabItem1);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setHorizontalHeaderLabels(
      {QString(), QString::fromUtf8("转速"), QString::fromUtf8("电压"), QString::fromUtf8("电流")});
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  (new QVBoxLayout(TabItem1))->addWidget(StringGrid1);
  PlotGrid1 = new PlotGrid(TabItem2);
  PlotGrid1->setObjectName("PlotGrid1");
  (new QVBoxLayout(TabItem2))->addWidget(PlotGrid1);
  TabControl1->addTab(TabItem1, QString::fromUtf8("表格"));
  TabControl1->addTab(TabItem2, QString::fromUtf8("图表"));
  TabControl1->setCurrentWidget(TabItem2);
  column->addWidget(TabControl1, 1);
  StringGrid2 = new QTableWidget(4, 4, this);
  StringGrid2->setObjectName("StringGrid2");
  StringGrid2->setHorizontalHeaderLabels(
      {QString(), QString::fromUtf8("平均值"), QString::fromUtf8("最大值"), QString::fromUtf8("最小值")});
  StringGrid2->setVerticalHeaderLabels(
      {QString(), QString::fromUtf8("转速"), QString::fromUtf8("电压"), QString::fromUtf8("电流")});
  // Column 0 is hidden and the vertical header names the rows, so the nine statistics fill rows
  // 1..3, columns 1..3.
  StringGrid2->setColumnHidden(0, true);
  StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  column->addWidget(StringGrid2);
  auto* buttons = new QHBoxLayout;
  btnLoad = button("btnLoad", this);
  btnLoad->setText(QString::fromUtf8("载入"));
  btnStart = button("btnStart", this);
  btnStart->setText(QString::fromUtf8("开始"));
  btnSave = button("btnSave", this);
  btnSave->setText(QString::fromUtf8("保存"));
  btnPrint = button("btnPrint", this);
  btnPrint->setText(QString::fromUtf8("打印"));
  for (QPushButton* b : {btnStart, btnSave, btnPrint}) b->setEnabled(false);
  for (QPushButton* b : {btnLoad, btnStart, btnSave, btnPrint}) buttons->addWidget(b);
  buttons->addStretch(1);
  column->addLayout(buttons);
}

void RecorderPage::Wire() {
  // Row 0 of both grids stays empty under the header that names the
  // columns; it is kept in the grids but not shown.
  StringGrid1->setRowHidden(0, true);
  StringGrid2->setRowHidden(0, true);
  // The height fits three visible rows (row 0 is hidden), plus the column header and the frame at
  // top and bottom, so all three statistics rows show at once.
  StringGrid2->setFixedHeight(3 * StringGrid2->verticalHeader()->defaultSectionSize() +
                              StringGrid2->horizontalHeader()->sizeHint().height() +
                              2 * StringGrid2->frameWidth());
  connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
  // Start, Save and Print stay disabled: the page offers loading only.
  connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
}

void RecorderPage::btnLoadClick() {
  const QString path =
      prompts_.openFileName(window(), QString(), folder_, QStringLiteral("INI File (*.txt)"));
  // An empty path means the dialog was cancelled, and nothing changes.
  if (path.isEmpty()) return;
  // Throws before the grids change when the file cannot be read; the
  // application object shows why, in the window's language.
  RecorderData data;
  try {
    data = LoadRecorderFile(path);
  } catch (const FileRefused& refused) {
    // The refusal's reason is put into the window's language and thrown again as runtime_error,
    // with the path in native separators.
    const QString why = FileRefusalText(refused.problem(), texts_);
    throw std::runtime_error(texts_("file_cannot_read", "无法读取文件“%1”：%2", "Cannot read file \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), why)
                                 .toStdString());
  }
  // Painting is off while up to 100000 rows are filled, so the grid draws once at the end.
  StringGrid1->setUpdatesEnabled(false);
  // The row count follows the file, dropping rows left from an earlier, longer load; row r shows
  // samples[r - 1].
  StringGrid1->setRowCount(data.rowCount);
  for (int r = 1; r < data.rowCount; ++r) {
    const QStringList cells = RecorderRowTexts(r, data.samples[static_cast<size_t>(r - 1)]);
    for (int c = 0; c < 4; ++c) setCell(StringGrid1, r, c, cells[c]);
  }
  StringGrid1->setUpdatesEnabled(true);
  // Statistic [q][k] goes to row q + 1, column k + 1, below the hidden row and right of the hidden
  // column.
  for (int q = 0; q < 3; ++q)
    for (int k = 0; k < 3; ++k) setCell(StringGrid2, q + 1, k + 1, data.stats[q][k]);
}

void RecorderPage::btnPrintClick() {}

// The adapter is made for this call around the given clock. Stats is the page's running state,
// kept between calls, and the summary's nine texts replace the statistics cells as new items.
void RecorderPage::AddSamples(const uint8_t* data, int count, Clock& clock) {
  TableGrid grid(StringGrid1, PlotGrid1, clock);
  const RecorderSummary summary = AddRecorderSamples(grid, Stats, data, count);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) StringGrid2->setItem(r + 1, c + 1, new QTableWidgetItem(summary.cells[r][c]));
}
