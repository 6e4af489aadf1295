// The language pass: options, pictures and every window text from lang.ini.
#include <QAction>
#include <QActionGroup>
#include <QDebug>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSet>

#include "app/EscApplication.h"
#include "app/Geometry.h"
#include "app/IniFile.h"
#include "app/NamedObjects.h"
#include "app/NavList.h"
#include "app/Navigation.h"
#include "app/TfrmInterface.h"
#include "app/VersionEntryAction.h"
#include "app/WindowTexts.h"
#include "device/ChannelPage.h"
#include "tools/GovernorPage.h"
#include "tools/SpeedCalcPage.h"

namespace {
const QString kCommon = QStringLiteral("common");

void setControlText(QObject* target, const QString& text) {
  if (auto* a = qobject_cast<QAction*>(target)) {
    a->setText(text);
  } else if (auto* m = qobject_cast<QMenu*>(target)) {
    m->setTitle(text);
  } else if (auto* l = qobject_cast<QLabel*>(target)) {
    l->setText(text);
  } else if (auto* b = qobject_cast<QAbstractButton*>(target)) {
    b->setText(text);
  } else if (auto* g = qobject_cast<QGroupBox*>(target)) {
    g->setTitle(text);
  }
}

// A missing picture changes nothing and says nothing; one that is refused
// or is no picture is logged, once per file, as the language pass runs again
// at every page rebuild.
QPixmap PictureOrLog(const QString& path, PictureRead&& read) {
  if (!read.problem.isEmpty()) {
    static QSet<QString> told;
    if (!told.contains(path)) {
      told.insert(path);
      qWarning().noquote() << QDir::toNativeSeparators(path) + QStringLiteral(": ") + read.problem;
    }
  }
  return PixmapOf(std::move(read));
}

QPixmap ReadPicture(const QString& path) {
  return PictureOrLog(path, ReadPictureFile(path));
}

// A menu caption without its access-key marks, for showing in a label.
QString withoutAccessKeys(QString text) {
  text.replace(QLatin1String("&&"), QString(QChar(1)));
  text.remove(QLatin1Char('&'));
  text.replace(QChar(1), QLatin1Char('&'));
  return text;
}
}  // namespace

QString TfrmInterface::LangKey(const QString& base) const {
  return (Chinese1 && Chinese1->isChecked() ? QStringLiteral("chs") : QStringLiteral("eng")) + base;
}

void TfrmInterface::LoadImageFile(QLabel* image, const QString& name) {
  if (!image || name.isEmpty()) return;
  const QString path = QDir(Env.dataDir).filePath(name);
  PictureRead ahead;
  const QPixmap picture =
      logoAhead_.take(path, &ahead) ? PictureOrLog(path, std::move(ahead)) : ReadPicture(path);
  if (picture.isNull()) return;
  image->setPixmap(picture);
  image->update();
}

void TfrmInterface::AppendDeviceEntries(const QStringList& sections) {
  const QString nameKey = QStringLiteral("name");
  const QString demoKey = QStringLiteral("demo");
  const QString namePrefix = QStringLiteral("VersionEntry");
  int tag = static_cast<int>(Version1->actions().size());
  for (const QString& section : sections) {
    if (section == kCommon) continue;
    ++tag;
    auto* entry =
        new VersionEntryAction(LangIni->readString(section, nameKey, section), tag, section, Version1);
    entry->setObjectName(namePrefix + QString::number(tag));
    entry->setStatusTip(section);
    entry->setCheckable(true);
    // A missing or unreadable demo value shows the entry rather than
    // ending the pass half-way.
    const QString demo =
        LangIni->hasKey(section, demoKey) ? LangIni->readString(section, demoKey, QString()) : QString();
    entry->setVisible(DemoEntryVisible(demo));
    VersionGroup->addAction(entry);
    Version1->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, entry] { VersionClick(entry); });
  }
}

void TfrmInterface::ApplyControlTexts(QObject* root) {
  if (!LangIni) return;
  const IniFile& ini = *LangIni;
  const bool chinese = Chinese1->isChecked();
  // The controls named in the text tables are looked up in one walk of the
  // root; the device entries are added only after this.
  const NamedObjects controls(root);
  for (const WindowLangText& t : ModuleMenuTexts())
    setControlText(controls.find(QLatin1String(t.control)),
                   ini.readString(kCommon, LangKey(QLatin1String(t.base)), QString::fromUtf8(t.def)));
  // Texts kept as a Chinese and an English key.
  const QString prefix = chinese ? QStringLiteral("chs") : QStringLiteral("eng");
  for (const WindowTextPair& t : WindowTextPairs()) {
    const QString def = QString::fromUtf8(chinese ? t.chinese : t.english);
    setControlText(controls.find(QLatin1String(t.control)),
                   ini.readString(kCommon, prefix + QLatin1String(t.base), def));
  }
  for (const WindowLangText& t : WindowLangTexts())
    setControlText(controls.find(QLatin1String(t.control)),
                   ini.readString(kCommon, LangKey(QLatin1String(t.base)), QString::fromUtf8(t.def)));
}

void TfrmInterface::ApplyLanguage() {
  IniFile& ini = *LangIni;
  // The menus this build's lang.ini leaves out are hidden, not removed:
  // a later lang.ini may show them again.
  SoftwareVersion = ini.readString(kCommon, QStringLiteral("software_version"), QStringLiteral("V4.0.4"));
  ESCSpeedController1->setVisible(ini.readBool(kCommon, QStringLiteral("esc_option"), true));
  LCDProgramCard1->setVisible(ini.readBool(kCommon, QStringLiteral("lcd_option"), true));
  Version1->menuAction()->setVisible(ini.readBool(kCommon, QStringLiteral("demo_option"), true));
  MotorChecker1->setVisible(ini.readBool(kCommon, QStringLiteral("mc_option"), false));
  QAction* modules[] = {VORTELIN1, VORTELIN2, VORTELIN3, VORTELIN4, VORTELIN5};
  for (int i = 0; i < 5; ++i)
    modules[i]->setVisible(ini.readBool(kCommon, QStringLiteral("vortelin%1_option").arg(i + 1), false));

  // A language the user chose stays; lang.ini only sets the first one.
  if (!Chinese1->isChecked() && !English1->isChecked())
    (ini.readBool(kCommon, QStringLiteral("lang"), true) ? Chinese1 : English1)->setChecked(true);
  const bool chinese = Chinese1->isChecked();
  // Qt's own dialogs and buttons speak the same language.
  EscApplication::UseQtLanguage(chinese);

  ApplyControlTexts(this);

  // An icon that is not there keeps the built-in one.
  const QStringList sections = ini.sections();
  const QString icon = ini.readString(kCommon, QStringLiteral("icon"), QString());
  if (!icon.isEmpty()) {
    const QPixmap picture = ReadPicture(icon);
    if (!picture.isNull()) setWindowIcon(QIcon(picture));
  }

  // The logo is kept inside the scene whatever lang.ini gives.
  imgLogo->setGeometry(GeometryWithin(ini.readInteger(kCommon, QStringLiteral("aboutimage_x"), 16),
                                      ini.readInteger(kCommon, QStringLiteral("aboutimage_y"), 16),
                                      ini.readInteger(kCommon, QStringLiteral("aboutimage_w"), 589),
                                      ini.readInteger(kCommon, QStringLiteral("aboutimage_h"), 427),
                                      ControlsScene->size()));
  LoadImageFile(imgLogo, ini.readString(kCommon, QStringLiteral("aboutimage"), QString()));
  LoadImageFile(tabImage1, ini.readString(kCommon, QStringLiteral("abouticon"), QString()));
  LoadImageFile(tabImage8, ini.readString(kCommon, QStringLiteral("firmwareicon"), QString()));
  LoadImageFile(tabImage9, ini.readString(kCommon, QStringLiteral("dataicon"), QString()));
  LoadImageFile(tabImage10, ini.readString(kCommon, QStringLiteral("calcicon"), QString()));

  // The caption, kept as a Chinese and an English key.
  const QString title =
      ini.readString(kCommon, chinese ? QStringLiteral("chsTitle") : QStringLiteral("engTitle"),
                     chinese ? QString::fromUtf8("电调参数设置") : QStringLiteral("ESC Desk"));
  setWindowTitle(WindowCaption(chinese, title, SoftwareVersion, DatabaseVersion));

  // The channel module's colour and rotation options are shown only where
  // lang.ini offers them.
  const bool colours = ini.readBool(kCommon, QStringLiteral("vortelin5_1_option"), false);
  Channel->setColourShown(colours);
  const bool rotation = ini.readBool(kCommon, QStringLiteral("vortelin5_2_option"), false);
  Channel->setRotationShown(rotation);

  // Texts that depend on the window's state, not only on the language.
  btnConnect->setText(
      Session.LinkOpen
          ? ini.readString(kCommon, LangKey(QStringLiteral("DisConnect")), QStringLiteral("DisConnect"))
          : ini.readString(kCommon, LangKey(QStringLiteral("Connect")), QStringLiteral("Connect")));
  if (const QAction* kind = DeviceModeAction(Session.DeviceMode))
    Label1->setText(withoutAccessKeys(kind->text()));
  if (Session.DeviceMode == KindEntry::LCDProgramCard1 && !eController->text().isEmpty())
    eController->setText(withoutAccessKeys(LCDProgramCard1->text()));

  if (tabLayout11) tabLayout11->LanguageChanged();

  // A language switch must not add the device entries again or overwrite
  // what the user typed into the calculator.
  if (Version1->actions().size() < 3) {
    AppendDeviceEntries(sections);
    for (int n = 1; n <= 19; ++n) {
      calcFields_[n - 1] =
          ini.readString(kCommon, QStringLiteral("cacl%1").arg(n), QString::fromUtf8(CalcFieldDefault(n)));
      if (tabLayout10) tabLayout10->SetCalcBoxText(n, calcFields_[n - 1]);
    }
    calcFieldsRead_ = true;
    if (AutoUpdate) AutoUpdate = ini.readBool(kCommon, QStringLiteral("autoupdate"), true);
  }

  const QString styleImage = ini.readString(kCommon, QStringLiteral("styleimage"), QString());
  const QString stylePath = QDir(Env.dataDir).filePath(styleImage);
  if (!styleImage.isEmpty()) {
    const QPixmap picture = ReadPicture(stylePath);
    if (!picture.isNull()) ListBox1->setBackgroundImage(picture);
  }
  if (ini.readBool(kCommon, QStringLiteral("stylecolor"), false)) {
    QLabel* labels[] = {tabLabel1, tabLabel2, tabLabel3, tabLabel4, tabLabel5,
                        tabLabel6, tabLabel7, tabLabel8, tabLabel9, tabLabel10};
    for (QLabel* l : labels) {
      l->setProperty("StyleLookup", QStringLiteral("labelstyle2"));
      l->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    }
  }

  // The database version label is in the language just chosen.
  SelectDatabase();
}
