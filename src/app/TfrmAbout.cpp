#include "app/TfrmAbout.h"

#include <QDebug>
#include <QEvent>
#include <QEventLoop>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/Prompts.h"

namespace {
// A band painted over the scrolling credits: a vertical gradient or a fill.
class Band : public QWidget {
 public:
  Band(QWidget* parent, QLinearGradient gradient) : QWidget(parent), gradient_(gradient) {}

 protected:
  // The gradient's stops are reset to this widget's height at each paint, so it spans the band
  // vertically whatever its size.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g = gradient_;
    g.setStart(0, 0);
    g.setFinalStop(0, height());
    p.fillRect(rect(), g);
  }

 private:
  QLinearGradient gradient_;
};

// Runs an animation to its end while events keep being served.
void runAndWait(QAbstractAnimation* animation) {
  QEventLoop loop;
  QObject::connect(animation, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
  animation->start();
  // If the animation already ended inside start(), finished was emitted before the loop ran, and
  // exec would never return.
  if (animation->state() == QAbstractAnimation::Running) loop.exec();
}
}  // namespace

TfrmAbout::TfrmAbout(QWidget* owner, Prompts& prompts)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), prompts_(prompts) {
  setObjectName("frmAbout");
  setFixedSize(318, 457);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  LogoImage = new QLabel(this);
  LogoImage->setObjectName("LogoImage");
  LogoImage->setGeometry(0, 0, 221, 216);
  LogoImage->setScaledContents(true);

  FirstLayout = new QWidget(this);
  FirstLayout->setObjectName("FirstLayout");
  FirstLayout->setGeometry(27, 139, 267, 247);
  Text2 = new QLabel(FirstLayout);
  Text2->setObjectName("Text2");
  Text2->setGeometry(32, 20, 195, 184);
  Text2->setTextFormat(Qt::PlainText);
  Text2->setWordWrap(true);
  Text2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Text2->setCursor(Qt::PointingHandCursor);
  QFont f2 = Text2->font();
  f2.setPointSize(11);
  Text2->setFont(f2);
  Text2->installEventFilter(this);

  AniLayout = new QWidget(this);
  AniLayout->setObjectName("AniLayout");
  // 1000 pixels tall so the whole credits column fits. Slide ends when its bottom edge reaches the
  // top of the dialog.
  AniLayout->setGeometry(38, 225, 242, 1000);
  AniLayout->hide();
  auto* column = new QVBoxLayout(AniLayout);
  column->setContentsMargins(20, 0, 20, 0);
  column->setSpacing(0);
  Text3 = new QLabel(AniLayout);
  Text3->setObjectName("Text3");
  Text3->setTextFormat(Qt::PlainText);
  Text3->setFixedHeight(25);
  Text3->setAlignment(Qt::AlignCenter);
  QFont f3 = Text3->font();
  f3.setBold(true);
  Text3->setFont(f3);
  Text3->setCursor(Qt::PointingHandCursor);
  Text3->installEventFilter(this);
  Text1 = new QLabel(QStringLiteral("Credits"), AniLayout);
  Text1->setObjectName("Text1");
  Text1->setTextFormat(Qt::PlainText);
  Text1->setFixedHeight(32);
  Text1->setAlignment(Qt::AlignCenter);
  QFont f1("Serif", 14);
  f1.setBold(true);
  f1.setItalic(true);
  Text1->setFont(f1);
  textList = new QLabel(AniLayout);
  textList->setObjectName("textList");
  textList->setTextFormat(Qt::PlainText);
  textList->setWordWrap(true);
  textList->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont fl("Serif", 13);
  fl.setItalic(true);
  textList->setFont(fl);
  column->addWidget(Text3);
  column->addSpacing(120);
  column->addWidget(Text1);
  column->addWidget(textList, 1);

  QLinearGradient fade;
  // Transparent at the top and solid white from 0.49 down, so credits rising from under the grey
  // strip fade in.
  fade.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF, 0));
  fade.setColorAt(0.49, QColor(0xFF, 0xFF, 0xFF));
  fade.setColorAt(1.0, QColor(0xFF, 0xFF, 0xFF));
  fadeBand_ = new Band(this, fade);
  // The fade band sits at y 361 (457-50-46), directly above the grey strip at y 407. It lets mouse
  // events through to the credits below.
  fadeBand_->setGeometry(0, 457 - 50 - 46, 318, 46);
  fadeBand_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QLinearGradient grey;
  grey.setColorAt(0.0, QColor(0xDE, 0xDE, 0xDE));
  grey.setColorAt(1.0, QColor(0xDE, 0xDE, 0xDE));
  bottomBand_ = new Band(this, grey);
  bottomBand_->setGeometry(0, 457 - 50, 318, 50);

  Button1 = new QPushButton(QStringLiteral("Credits"), bottomBand_);
  Button1->setObjectName("Button1");
  Button1->setGeometry(14, 13, 100, 26);
  Button2 = new QPushButton(QStringLiteral("Close"), bottomBand_);
  Button2->setObjectName("Button2");
  Button2->setGeometry(198, 13, 100, 26);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

  CreditsTimer = new QTimer(this);
  CreditsTimer->setObjectName("CreditsTimer");
  CreditsTimer->setInterval(1000);
  connect(CreditsTimer, &QTimer::timeout, this, [this] { CreditsTimerTimer(); });

  Slide = new QVariantAnimation(this);
  Slide->setObjectName("Slide");
  Slide->setDuration(60000);
  // A loop count of -1 repeats forever. Start and end values are set only when CreditsTimerTimer
  // starts it.
  Slide->setLoopCount(-1);
  connect(Slide, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& y) { AniLayout->move(AniLayout->x(), y.toInt()); });

  FormCreate();
}

void TfrmAbout::FormCreate() {
  textList->setText(QString());
}

void TfrmAbout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // The top 84 pixels are solid blue to just past half, then fade into transparent white.
  QLinearGradient top(0, 0, 0, 84);
  top.setColorAt(0.0, QColor(0x68, 0xBF, 0xF8));
  top.setColorAt(0.51, QColor(0x68, 0xBF, 0xF8));
  top.setColorAt(1.0, QColor(0xFF, 0xFF, 0xFF, 0));
  p.fillRect(QRect(0, 0, width(), 84), top);
}

void TfrmAbout::Button1Click() {
  // runAndWait serves events, and one of them may delete the dialog. self turns null then, and the
  // code after each wait returns instead of touching freed widgets.
  QPointer<TfrmAbout> self(this);
  auto* shrink = new QVariantAnimation(this);
  shrink->setDuration(200);
  shrink->setStartValue(LogoImage->size());
  shrink->setEndValue(LogoImage->size() / 2);
  connect(shrink, &QVariantAnimation::valueChanged, LogoImage,
          [this](const QVariant& v) { LogoImage->resize(v.toSize()); });
  // The 200 ms shrink to half size runs alongside the fade-out without being waited for, and
  // deletes itself when it stops.
  shrink->start(QAbstractAnimation::DeleteWhenStopped);

  auto* firstOpacity = new QGraphicsOpacityEffect(FirstLayout);
  firstOpacity->setOpacity(1.0);
  FirstLayout->setGraphicsEffect(firstOpacity);
  // With no start value, the animation starts from the effect's current opacity, 1.0.
  QPropertyAnimation fadeOut(firstOpacity, "opacity");
  fadeOut.setDuration(400);
  fadeOut.setEndValue(0.0);
  runAndWait(&fadeOut);
  if (!self) return;

  FirstLayout->hide();
  auto* aniOpacity = new QGraphicsOpacityEffect(AniLayout);
  aniOpacity->setOpacity(0.0);
  AniLayout->setGraphicsEffect(aniOpacity);
  AniLayout->show();
  // Raised in this order so the fade band and the grey strip with the buttons stay above the
  // credits.
  AniLayout->raise();
  fadeBand_->raise();
  bottomBand_->raise();
  QPropertyAnimation fadeIn(aniOpacity, "opacity");
  fadeIn.setDuration(600);
  fadeIn.setEndValue(1.0);
  runAndWait(&fadeIn);
  if (!self) return;
  // The opacity effect is no longer needed and would slow the scrolling.
  AniLayout->setGraphicsEffect(nullptr);
  CreditsTimer->start();
}

void TfrmAbout::CreditsTimerTimer() {
  // Stopped at once, so the timer acts as a single one-second delay.
  CreditsTimer->stop();
  Slide->setStartValue(AniLayout->y());
  // Example: from y 225 to -1000 is 1225 pixels over 60 s, about 20 pixels a second. Each loop
  // jumps back to y 225.
  Slide->setEndValue(-AniLayout->height());
  Slide->start();
}

void TfrmAbout::Button2Click() {
  close();
}

bool TfrmAbout::IsOpenableLink(const QString& text) {
  return text.startsWith(QLatin1String("http://"));
}

void TfrmAbout::openIfLink(const QString& text) {
  // Returns when the text is no link or the desktop opened it, so only a failed open goes on.
  if (!IsOpenableLink(text) || prompts_.openDocument(QUrl(text))) return;
  qWarning().noquote() << "no browser opened" << text;
  // The box closed meanwhile (a termination signal closes it): the log has it.
  if (isVisible())
    prompts_.message(this, windowTitle(), NoBrowserText + QLatin1Char(' ') + text, Prompts::Icon::Warning);
}

void TfrmAbout::Text2Click() {
  openIfLink(Text2->text());
}
void TfrmAbout::Text3Click() {
  openIfLink(Text3->text());
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == Text2) Text2Click();
    if (watched == Text3) Text3Click();
  } else if (watched == Text3 && event->type() == QEvent::Enter) {
    // Setting a new effect deletes any effect the label had, and the Leave branch removes it the
    // same way, so glows never pile up.
    auto* glow = new QGraphicsDropShadowEffect(Text3);
    glow->setColor(QColor(0xFF, 0x00, 0x00));
    glow->setOffset(0, 0);
    glow->setBlurRadius(12);
    Text3->setGraphicsEffect(glow);
  } else if (watched == Text3 && event->type() == QEvent::Leave) {
    Text3->setGraphicsEffect(nullptr);
  }
  // The click and hover handling above never consumes the event. The base class filter decides
  // what happens to it.
  return QDialog::eventFilter(watched, event);
}
