// The settings operations of the window: read, write and factory default,
// with the write and default buttons that report their results.
#include <QAction>
#include <QPushButton>

#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/TfrmInterface.h"
#include "device/Identification.h"
#include "device/OperationGuard.h"
#include "device/SettingsOps.h"

SettingsOps TfrmInterface::MakeSettingsOps() {
  SettingsOpsUi ui;
  ui.connectionLit = [this] { return Circle1->lit(); };
  ui.setConnectionBlinking = [this](bool on) { Circle1->setAnimationEnabled(on); };
  ui.openProgress = [this](int maximum) { OpenProgress(maximum); };
  ui.closeProgress = [this] { FreeProgress(); };
  return SettingsOps(WindowLink(), Transfer(), ui);
}

QString TfrmInterface::ResultText(const char* key) const {
  const QString k = QString::fromLatin1(key);
  return LangIni->readString("common", LangKey(k), k);
}

QString TfrmInterface::ReadSettings() {
  return MakeSettingsOps().ReadSettings(Session.ControllerName, Session.HardwareVersion,
                                        Session.SettingsBlock);
}

QString TfrmInterface::WriteSettings() {
  return MakeSettingsOps().WriteSettings(
      Session.ControllerName, Session.HardwareVersion, [this] { CollectDeviceSettings(); },
      Session.SettingsBlock, Session.Layout.BlockWriteStart, Session.Layout.BlockWriteLength);
}

// The result is reported once the window is enabled again: a modal
// dialog owned by a disabled window would take no click.
namespace {
// An operation cut short by a reset of the device state never passes for a
// success, even when its last reply came in just before.
QString Outcome(const QString& error, const OperationGuard& op) {
  if (op.interrupted() && error.isEmpty()) return QStringLiteral("Error.");
  return error;
}
}  // namespace

void TfrmInterface::btnUpdateClick() {
  OperationGuard op(*this, OperationKind::Button);
  if (!op) return;
  const QString error = Outcome(WriteSettings(), op);
  op.enableWindow();
  ReportMessage(ResultText(error.isEmpty() ? "setting_succ" : "setting_fail"), 1);
  op.finish();
  if (!op.interrupted() && Circle1->lit()) btnUpdate->setEnabled(true);
}

void TfrmInterface::btnDefaultClick() {
  OperationGuard op(*this, OperationKind::Button);
  if (!op) return;
  QString error =
      MakeSettingsOps().FactoryDefault(DefaultReadProgressMax(Session.HardwareVersion), [this, &op] {
        const QString readError = Outcome(ReadSettings(), op);
        if (op.interrupted()) return readError;
        if (readError.isEmpty())
          ShowDeviceSettings();
        else
          SetItemsEnabled(false);
        return readError;
      });
  error = Outcome(error, op);
  op.enableWindow();
  ReportMessage(ResultText(error.isEmpty() ? "default_succ" : "default_fail"), 1);
  op.finish();
  if (!op.interrupted() && Circle1->lit()) btnDefault->setEnabled(true);
}
