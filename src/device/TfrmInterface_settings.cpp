// The settings operations of the window: read, write and factory default,
// with the write and default buttons that report their results.
#include <QAction>
#include <QPushButton>

#include "app/IniFile.h"
#include "app/Lamp.h"
#include "app/ScopeGuard.h"
#include "app/TfrmInterface.h"
#include "device/HandlerScope.h"
#include "device/Identification.h"
#include "device/SettingsOps.h"

namespace {

// Re-enables the window on every way out of a button's operation.
class EnableOnExit {
 public:
  explicit EnableOnExit(QWidget* w) : w_(w) { w_->setEnabled(false); }
  ~EnableOnExit() { w_->setEnabled(true); }
  EnableOnExit(const EnableOnExit&) = delete;
  EnableOnExit& operator=(const EnableOnExit&) = delete;

 private:
  QWidget* w_;
};

}  // namespace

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
      Session.SettingsBlock, Session.BlockWriteStart, Session.BlockWriteLength);
}

// The result is reported once the window is enabled again: a modal
// dialog owned by a disabled window would take no click.
namespace {
// An operation cut short by a reset of the device state never passes for a
// success, even when its last reply came in just before.
QString Outcome(const QString& error, const HandlerScope& scope) {
  if (scope.interrupted() && error.isEmpty()) return QStringLiteral("Error.");
  return error;
}
}  // namespace

void TfrmInterface::btnUpdateClick() {
  if ((Demo1 && Demo1->isChecked()) || Session.Busy || !Session.DeviceIdentified || HandlerDepth > 0 ||
      RebuildPending)
    return;
  HandlerScope scope(*this);
  FlagGuard busy(Session.Busy, true);
  QString error;
  {
    EnableOnExit enable(this);
    error = Outcome(WriteSettings(), scope);
  }
  ReportMessage(ResultText(error.isEmpty() ? "setting_succ" : "setting_fail"), 1);
  Session.Busy = false;
  if (!scope.interrupted() && Circle1->lit()) btnUpdate->setEnabled(true);
}

void TfrmInterface::btnDefaultClick() {
  if ((Demo1 && Demo1->isChecked()) || Session.Busy || !Session.DeviceIdentified || HandlerDepth > 0 ||
      RebuildPending)
    return;
  HandlerScope scope(*this);
  FlagGuard busy(Session.Busy, true);
  QString error;
  {
    EnableOnExit enable(this);
    error = MakeSettingsOps().FactoryDefault(DefaultReadProgressMax(Session.HardwareVersion), [this, &scope] {
      const QString readError = Outcome(ReadSettings(), scope);
      if (scope.interrupted()) return readError;
      if (readError.isEmpty())
        ShowDeviceSettings();
      else
        SetItemsEnabled(false);
      return readError;
    });
    error = Outcome(error, scope);
  }
  ReportMessage(ResultText(error.isEmpty() ? "default_succ" : "default_fail"), 1);
  Session.Busy = false;
  if (!scope.interrupted() && Circle1->lit()) btnDefault->setEnabled(true);
}
