#pragma once
// The set-up sheet filled in before a PDF print: the circumstances of a run
// (driver, event, track, motor, battery, ...). The print prepares it, shows
// it modally, keeps its six list choices and puts the picture of its panel
// at the head of the page.
#include <QDialog>
#include <QImage>

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// A label with a text box beside it, as one widget.
class LabelledBox : public QWidget {
  Q_OBJECT

 public:
  LabelledBox(const QString& name, QWidget* parent, int labelWidth, int boxWidth);
  QLabel* label;
  QLineEdit* box;
};

class TfrmInput : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInput(QWidget* owner);

  QFrame* Panel1;
  QLabel* Image1;
  LabelledBox *eDriver, *eEvent, *eNation, *eDate, *eFinal, *eEndbell;
  QLabel *lChassis, *lTyres, *lTrack, *lTraction, *lSurface, *lType, *lMotor, *lRotor, *lBattery, *lEcs;
  QLineEdit *eChassis, *eTyres, *eMotor, *eBattery, *eVersion;
  QComboBox *eRotor, *eEcs;
  QLabel* lNote;
  QPlainTextEdit* eNote;
  QRadioButton* RadioButton[12];  // 1..11 used, as named
  QButtonGroup* Groups[4];        // track, traction, surface, type
  QPushButton *btnOk, *btnCancel;

  // The picture of Panel1 taken by OK or Cancel (null before).
  QImage SheetImage;
  void TakeSheetImage();

  // Fits the labels and radio texts the print put in: a smaller font where
  // a text is wider than its place, never a cut text.
  void FitTexts();

  void ComboTextBoxChange(QComboBox* sender);
  void btnOkClick();
  void btnCancelClick();
};
