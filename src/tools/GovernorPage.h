#pragma once
// The governor calculator page (tabLayout11): the throttle scale of the
// highest head speed and the throttle for up to three required head speeds.
// The arithmetic is GovernorCalc's; this page shows it.
#include <QString>
#include <QWidget>
#include <functional>

#include "tools/GovernorCalc.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;
class QSpinBox;

class GovernorPage : public QWidget {
  Q_OBJECT

 public:
  // The text of a language key of lang.ini in the language chosen now
  // (base without its chs/eng prefix), def when it has none.
  using LangText = std::function<QString(const QString& base, const QString& def)>;
  GovernorPage(QWidget* parent, LangText langText);

  // The page has just been opened: the scale of the device's highest
  // electrical speed (thousands of rpm).
  void Open(int maxErpmK);
  // The page's tips in the language just chosen.
  void LanguageChanged();

  // The scale's state.
  int MaxErpmK = 0;
  int MotorPoles = 0;
  float GearRatio = 0;
  int MaxHeadRpm = 0;

  QGroupBox* GroupBox5 = nullptr;
  QSlider* tbPercent = nullptr;
  QLabel *lblHighPercent = nullptr, *lblLowPercent = nullptr, *lblPercent = nullptr, *lblRightRPM = nullptr,
         *lblHighRPM = nullptr, *lblLowRPM = nullptr, *lblTips = nullptr;
  QSpinBox* nbPoles = nullptr;
  QGroupBox* gbSelect = nullptr;
  QRadioButton *rbDJC = nullptr, *rbCB = nullptr;
  QSpinBox *nbDJC = nullptr, *nbZC = nullptr, *nbCB = nullptr;
  QSpinBox *nbRPM1 = nullptr, *nbRPM2 = nullptr, *nbRPM3 = nullptr;
  QLabel *lblRP1 = nullptr, *lblRP2 = nullptr, *lblRP3 = nullptr;
  QLabel *lblRP1Tip = nullptr, *lblRP2Tip = nullptr, *lblRP3Tip = nullptr;
  QLabel *lblPoles = nullptr, *lblZC = nullptr, *lblTH = nullptr, *lblRPM = nullptr, *lblReRPM = nullptr,
         *lblReTH = nullptr, *lblIDLE = nullptr, *lblRPM1 = nullptr, *lblRPM2 = nullptr, *lblRPM3 = nullptr;

 private:
  void Build();
  void Wire();
  void tbPercentChange();
  // An input of the scale changed: the scale again, its numbers in form,
  // and the rows against it.
  void Rescale(NumberForm form);
  // row 1 means the second row, 2 the third, anything else the first.
  void rpmChange(int row);
  QString TipText(ThrottleTip tip) const;
  float ChosenRatio() const;
  // The scale computation after the trigger has chosen the ratio.
  void ComputeScale(float ratio, NumberForm form);
  void UpdateRows();
  // The scale's tip, placed against lblRightRPM.
  void ShowScaleTip();
  void SetGearBoxes(bool teeth);

  LangText langText_;
};
