#pragma once
// The speed calculator page (tabLayout10): six input boxes, three battery
// columns and the results, recomputed as the boxes change. The arithmetic
// is SpeedCalc's; this page shows it and routes the boxes' keys.
#include <QChar>
#include <QSize>
#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class SpeedCalcPage : public QWidget {
  Q_OBJECT

 public:
  // area: the part of the page that stays clear of the help column.
  SpeedCalcPage(QWidget* parent, QSize area);

  // Box n (1..19), null outside.
  QWidget* CalcBox(int n) const;
  // Text of box n (1..19) and its setter; the combo boxes and the compound
  // boxes give their edit text.
  QString CalcBoxText(int n) const;
  void SetCalcBoxText(int n, const QString& text);

  // The input boxes take keys only through calcTextBoxKeyDown (key: 48-57
  // digits, 96-105 numeric pad, 8 Backspace; keyChar: the typed character).
  void UpdateSpeedCalc();
  void calcChange(QObject* sender);
  void calcTextBoxChange(QObject* sender);
  void calcTextBoxKeyDown(QObject* sender, int key, QChar keyChar);

  QGroupBox* GroupBox3 = nullptr;
  QLabel *calcLabel1 = nullptr, *calcLabel2 = nullptr, *calcLabel3 = nullptr, *calcLabel4 = nullptr,
         *calcLabel5 = nullptr, *calcLabel6 = nullptr, *calcLabel7 = nullptr, *calcLabel10 = nullptr,
         *calcLabel13 = nullptr, *calcLabel16 = nullptr;
  QLineEdit *calcTextBox1 = nullptr, *calcTextBox2 = nullptr, *calcTextBox3 = nullptr,
            *calcTextBox4 = nullptr, *calcTextBox5 = nullptr, *calcTextBox6 = nullptr;
  QComboBox *calcTextBox7 = nullptr, *calcTextBox8 = nullptr, *calcTextBox9 = nullptr;  // editable
  QLineEdit *calcTextBox10 = nullptr, *calcTextBox11 = nullptr, *calcTextBox12 = nullptr,
            *calcTextBox13 = nullptr, *calcTextBox14 = nullptr, *calcTextBox15 = nullptr;
  // The two compound boxes: the value part, and their caption labels.
  QLineEdit *calcTextBox16 = nullptr, *calcTextBox17 = nullptr;
  QLabel *calcTextBox16Caption = nullptr, *calcTextBox17Caption = nullptr;
  QLineEdit *calcTextBox18 = nullptr, *calcTextBox19 = nullptr;  // hidden

 private:
  void Build(QSize area);
  void Wire();
  bool IsInputBox(const QObject* o) const;
};
