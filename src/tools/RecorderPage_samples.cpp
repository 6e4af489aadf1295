// The recorder page fed by the device: its samples go into the table and
// the statistics as they arrive. (Kept apart from the file loading, whose
// sample record has the same name.)
#include <QTableWidget>

#include "app/Clock.h"
#include "app/WindowWidgets.h"
#include "device/BlockTransfer.h"
#include "tools/RecorderPage.h"

namespace {
// Adapts the page's QTableWidget to RecorderGrid so AddRecorderSamples can fill rows; after each
// sample sampleAdded pumps the clock's events and repaints the plot, if there is one.
class TableGrid : public RecorderGrid {
 public:
  TableGrid(QTableWidget* t, QWidget* plot, Clock& clock) : t_(t), plot_(plot), clock_(clock) {}
  int rowCount() const override { return t_->rowCount(); }
  void setRowCount(int rows) override { t_->setRowCount(rows); }
  QString cell(int column, int row) const override {
    // A cell that was never set has no item, so it reads as an empty string instead of
    // dereferencing null.
    const QTableWidgetItem* item = t_->item(row, column);
    return item ? item->text() : QString();
  }
  void setCell(int column, int row, const QString& text) override {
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

// The page's running statistics go into s and are written back after the call, so each call starts
// from what earlier calls left. The 3x3 summary lands in rows and columns 1-3 of StringGrid2,
// which is first grown to at least 4x4 so those cells exist; row 0 and column 0 are not written.
void RecorderPage::AddSamples(const uint8_t* data, int count, Clock& clock) {
  RecorderStats s{RpmAvg,     RpmMax,     RpmMin,     VoltageAvg, VoltageMax,
                  VoltageMin, CurrentAvg, CurrentMax, CurrentMin};
  TableGrid grid(StringGrid1, PlotGrid1, clock);
  const RecorderSummary summary = AddRecorderSamples(grid, s, data, count);
  RpmAvg = s.rpmAvg, RpmMax = s.rpmMax, RpmMin = s.rpmMin;
  VoltageAvg = s.voltageAvg, VoltageMax = s.voltageMax, VoltageMin = s.voltageMin;
  CurrentAvg = s.currentAvg, CurrentMax = s.currentMax, CurrentMin = s.currentMin;
  if (StringGrid2->rowCount() < 4) StringGrid2->setRowCount(4);
  if (StringGrid2->columnCount() < 4) StringGrid2->setColumnCount(4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) StringGrid2->setItem(r + 1, c + 1, new QTableWidgetItem(summary.cells[r][c]));
}
