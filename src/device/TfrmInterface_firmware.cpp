// The firmware page after an identification: the device identity, the
// versions the database offers for it, the lamps and the device buttons.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/Clock.h"
#include "app/Lamp.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "device/ParamDatabase.h"

namespace {

// A menu caption as shown in a text box: without its access-key marks.
QString CaptionText(const QAction* action) {
  QString text = action->text();
  text.replace(QLatin1String("&&"), QString(QChar(1)));
  text.remove(QLatin1Char('&'));
  text.replace(QChar(1), QLatin1Char('&'));
  return text;
}

}  // namespace

void TfrmInterface::ShowFirmwareText(const QString& prepared) {
  const QString text = paramdb::FirmwareBoxText(Session.ControllerName, Session.DisplayVersion, prepared);
  (IsMultiChannelMode(Session.DeviceMode) ? tbFirmware : eFirmware)->setText(text);
}

void TfrmInterface::ShowFirmwarePage(NavItem* item) {
  ListBox1->setItemIndex(Session.Profile.tabCount + 1);
  ListBoxItemClick(item);
}

void TfrmInterface::FillFirmwareList() {
  // Runs inside the connection poll: a failure here must not end the poll.
  try {
    Clock& clock = PollClockForUi();
    ASuffixVersions = QStringList();
    clock.pump();

    const bool lcd = Session.DeviceMode == KindEntry::LCDProgramCard1;
    const bool multi = IsMultiChannelMode(Session.DeviceMode);
    paramdb::Database db;
    if (!DatabaseFile.isEmpty() && !db.open(DatabaseFile)) return;
    paramdb::Statement rows(db, paramdb::kVersionListQuery);
    if (!rows.isValid()) {
      // No database chosen, or one without the tables: the identity only.
      if (Session.ControllerName.isEmpty() || Session.HardwareVersion.isEmpty() ||
          Session.FirmwareVersion.isEmpty())
        return;
      if (lcd) {
        eController->setText(CaptionText(LCDProgramCard1));
        eHardware->setText(paramdb::LcdHardwareBoxText(Session.ControllerName, Session.HardwareVersion));
      } else if (multi) {
        tbController->setText(Session.ControllerName);
        tbHardware->setText(Session.HardwareVersion);
      } else {
        eController->setText(Session.ControllerName);
        eHardware->setText(Session.HardwareVersion);
      }
      ShowFirmwareText(paramdb::ShownDeviceVersion(Session.FirmwareVersion));
      return;
    }
    rows.bindText(1, Session.HardwareBytes());
    rows.bindText(2, Session.ControllerBytes());
    QComboBox* combo = multi ? scbFirmware : cbFirmware;
    combo->clear();

    const paramdb::VersionList list =
        paramdb::ReadVersionList(paramdb::VersionListPath(DatabaseFile),
                                 Session.ControllerName + QLatin1Char(' ') + Session.HardwareVersion);
    QStringList offered;
    while (rows.step()) {
      clock.pump();
      offered << QString::fromUtf8(rows.columnText(1));
    }
    rows.finalize();
    const paramdb::FirmwareList result = paramdb::ComputeFirmwareList(offered, list, Session.FirmwareVersion);
    ASuffixVersions = result.aSuffixVersions;
    combo->addItems(result.entries);

    // The profile worker writes the page count (read for the page row and the
    // device buttons below): read it only once the load that the
    // identification started has handed over.
    WaitForProfile();

    if (lcd) {
      eController->setText(CaptionText(LCDProgramCard1));
      eHardware->setText(paramdb::LcdHardwareBoxText(Session.ControllerName, Session.HardwareVersion));
      ShowFirmwarePage(ListBoxItem8);
    } else if (multi) {
      tbController->setText(Session.ControllerName);
      tbHardware->setText(Session.HardwareVersion);
      ShowFirmwarePage(ListBoxItem8);
    } else if (IsModuleSettingsMode(Session.DeviceMode)) {
      ShowFirmwarePage(ListBoxItem11);
    } else {
      eController->setText(Session.ControllerName);
      eHardware->setText(Session.HardwareVersion);
      if (Session.DeviceMode == KindEntry::MotorChecker1) {
        MotorChecker1->trigger();  // as if the user chose it
        ShowFirmwarePage(ListBoxItem8);
      } else if (Session.DeviceMode == KindEntry::VORTELIN1) {
        ShowFirmwarePage(ListBoxItem8);
      }
    }
    ShowFirmwareText(result.firmwareText);

    Circle1->setFill(result.any ? Lamp::litColor() : Lamp::darkColor());
    Circle2->setFill(result.any && Session.SettingsValid ? Lamp::litColor() : Lamp::darkColor());
    const bool deviceButtons = result.any && Session.SettingsValid && Session.Profile.tabCount > 0;
    combo->setCurrentIndex(0);
    if (multi) {
      for (QWidget* box : std::initializer_list<QWidget*>{tbController, tbHardware, tbFirmware, scbFirmware})
        box->setEnabled(result.any);
      btnUpdate->setEnabled(deviceButtons);
      btnDefault->setEnabled(deviceButtons);
      scbFirmware->setEnabled(scbFirmware->count() > 0);
      btnUpgrade2->setEnabled(!Session.ControllerName.contains(QLatin1String("VORTELIN")) &&
                              scbFirmware->count() > 0);
    } else {
      for (QWidget* box : std::initializer_list<QWidget*>{eController, eHardware, eFirmware, cbFirmware})
        box->setEnabled(result.any);
      btnUpdate->setEnabled(deviceButtons);
      btnDefault->setEnabled(deviceButtons);
      cbFirmware->setEnabled(cbFirmware->count() > 0);
      btnUpgrade->setEnabled(cbFirmware->count() > 0);
    }
  } catch (...) {
  }
}
