#pragma once
// The about box: a logo and a text; "Credits" shrinks the logo, fades the
// text out and the credits in, and after a second lets them scroll upward
// in a loop until the box is closed.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;
class QVariantAnimation;
class Prompts;

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  TfrmAbout(QWidget* owner, Prompts& prompts);

  QLabel* LogoImage;
  QWidget* FirstLayout;
  QLabel* Text2;
  QWidget* AniLayout;
  QLabel* Text3;
  QLabel* Text1;
  QLabel* textList;
  QPushButton* Button1;
  QPushButton* Button2;
  QTimer* CreditsTimer;
  QVariantAnimation* Slide;

  void FormCreate();
  void Button1Click();
  void CreditsTimerTimer();
  void Button2Click();
  void Text2Click();
  void Text3Click();

  // The texts a click hands to the browser: those that begin with http://.
  static bool IsOpenableLink(const QString& text);
  // Said before the link when no browser opens it.
  QString NoBrowserText = QStringLiteral("No web browser could open the page:");

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openIfLink(const QString& text);
  Prompts& prompts_;
  QWidget* fadeBand_ = nullptr;
  QWidget* bottomBand_ = nullptr;
};
