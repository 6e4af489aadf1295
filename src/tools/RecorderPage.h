#pragma once
// The data recorder page (tabLayout9): the table and chart of a recording,
// loaded from a recorder file or received from the device, and the
// statistics beside them. The file reading is Recorder's.
#include <QString>
#include <QWidget>
#include <cstdint>

#include "app/WindowTexts.h"
#include "device/BlockTransfer.h"

class Clock;
class PlotGrid;
class Prompts;
class QPushButton;
class QTabWidget;
class QTableWidget;

class RecorderPage : public QWidget {
  Q_OBJECT

 public:
  // Files are picked through prompts, starting in folder; texts gives the
  // words of the language chosen now.
  RecorderPage(QWidget* parent, Prompts& prompts, QString folder, PairText texts);

  void btnLoadClick();
  void btnPrintClick();
  // Samples the device sent (12-byte records), added to the table and the
  // statistics; clock pumps events between samples.
  void AddSamples(const uint8_t* data, int count, Clock& clock);

  // Statistics of the samples received from the device.
  RecorderStats Stats;

  QTabWidget* TabControl1 = nullptr;
  QWidget *TabItem1 = nullptr, *TabItem2 = nullptr;
  QTableWidget *StringGrid1 = nullptr, *StringGrid2 = nullptr;
  PlotGrid* PlotGrid1 = nullptr;
  QPushButton *btnLoad = nullptr, *btnStart = nullptr, *btnSave = nullptr, *btnPrint = nullptr;

 private:
  void Build();
  void Wire();

  Prompts& prompts_;
  QString folder_;
  PairText texts_;
};
