// Settings export and import: the window's side. The file format and the
// checks of imported values live in SettingsFile.
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include "app/IniFile.h"
#include "app/Prompts.h"
#include "app/TfrmInterface.h"
#include "device/HandlerScope.h"
#include "params/ItemControls.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "tools/SettingsFile.h"

namespace {

const QString kCommon = QStringLiteral("common");

}  // namespace

ExportSnapshot TfrmInterface::SnapshotItems() const {
  ExportSnapshot s;
  s.controller = ControllerName;
  s.hardware = HardwareVersion;
  s.firmware = FirmwareVersion;
  s.siteEnabled = SiteEnabled;
  if (SiteEnabled) {
    if (const QComboBox* mode = PageItems.modeCombo()) s.modeText = mode->currentText();
    if (const QLineEdit* name = PageItems.nameBox()) s.name = name->text();
  }
  const PagePlan plan = PlanPages(CurrentProfile(), ChineseChosen());
  for (const PlannedPage& page : plan.pages)
    for (const PlannedItem& planned : page.items) {
      ExportedItem it;
      it.index = planned.index;
      it.mode = planned.mode;
      if (it.mode != kModeHidden && it.mode != kModeReadout) {
        // An item whose widgets were not built is passed over.
        const QLabel* label = PageItems.caption(planned.index);
        if (!label) continue;
        it.caption = label->text();
      }
      if (HasOptionCombo(it.mode)) {
        const QComboBox* cb = PageItems.combo(planned.index);
        if (!cb) continue;
        it.hasCombo = true;
        for (int k = 0; k < cb->count(); ++k) it.entries << cb->itemText(k);
        it.selected = cb->currentIndex();
      }
      QWidget* e = PageItems.value(planned.index);
      if (it.mode == kModeTrack5 || it.mode == kModeTrack6) {
        auto* bar = qobject_cast<TrackBar*>(e);
        if (!bar) continue;
        it.hasNumber = true;
        it.minimum = bar->minimumValue();
        it.maximum = bar->maximumValue();
        it.value = bar->doubleValue();
      } else if (it.mode == kModeCustomInt || it.mode == kModeCustomTenths) {
        auto* spin = qobject_cast<QDoubleSpinBox*>(e);
        if (!spin) continue;
        it.hasNumber = true;
        it.minimum = spin->minimum();
        it.maximum = spin->maximum();
        it.value = spin->value();
      } else if (IsCurveMode(it.mode)) {
        auto* hex = qobject_cast<QLineEdit*>(e);
        if (!hex) continue;
        it.hasHex = true;
        it.hex = hex->text();
      }
      s.items.push_back(it);
    }
  return s;
}

void TfrmInterface::Export1Click() {
  // The file dialog waits: a device reset meanwhile leaves nothing to export.
  HandlerScope scope(*this);
  if (TabCount < 1) return;
  QString path =
      Prompter().saveFileName(this, QString(), QString(), QStringLiteral("TXT Config File (*.txt)"));
  if (path.isEmpty()) return;
  if (scope.interrupted() || TabCount < 1) {
    qInfo("export: the device changed while the file was chosen; nothing saved");
    return;
  }
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".txt");

  int colWidth = LangIni->readInteger(kCommon, QStringLiteral("colwidth"), kDefaultColWidth);
  int colNumber = LangIni->readInteger(kCommon, QStringLiteral("colnumber"), kDefaultColNumber);
  ExportTexts t;
  auto text = [this](const char* key, const QString& def) {
    return LangIni->readString(kCommon, LangKey(QLatin1String(key)), def);
  };
  t.top = text("export_top", t.top);
  t.controller = text("export_controller", t.controller);
  t.hardware = text("export_hardware", t.hardware);
  t.firmware = text("export_firmware", t.firmware);
  t.bottom = text("export_bottom", t.bottom);
  t.mode = text("lMode", t.mode);
  t.name = text("lName", t.name);

  const QByteArray bytes = BuildSettingsFile(SnapshotItems(), t, colWidth, colNumber);
  QString error;
  if (!SaveFileAtomically(path, bytes, &error)) {
    qWarning().noquote() << "export:" << path << error;
    Prompter().message(this, QCoreApplication::applicationName(), error, Prompts::Icon::Critical);
  }
}

void TfrmInterface::Import1Click() {
  // The file dialog waits: values chosen for a device that was reset
  // meanwhile are not put on the pages of whatever came after it.
  HandlerScope scope(*this);
  const QString path =
      Prompter().openFileName(this, QString(), QString(), QStringLiteral("INI File (*.txt)"));
  if (path.isEmpty()) return;
  if (scope.interrupted()) {
    qInfo("import: the device changed while the file was chosen; nothing imported");
    return;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    // Not a file of another version: say what is wrong with it.
    qWarning().noquote() << "import:" << path << f.errorString();
    ReportMessage(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString()), 1);
    return;
  }
  IniFile file;
  file.loadFromBytes(f.readAll());
  const ExportSnapshot current = SnapshotItems();
  const ImportPlan plan = PlanSettingsImport(
      file, SettingsSectionName(ControllerName, HardwareVersion, FirmwareVersion), current, &CurveBytes);
  if (!plan.matches) {
    ReportMessage(LangIni->readString(kCommon, LangKey(QStringLiteral("importerror")),
                                      QStringLiteral("can't import differ version's setting")),
                  1);
    return;
  }
  // An imported value is the user's choice: a device value that a widget
  // kept because it could not show it gives way to it.
  if (plan.name)
    if (QLineEdit* name = PageItems.nameBox()) {
      name->setText(*plan.name);
      ClearKept(name);
    }
  for (const ImportedItem& in : plan.items) {
    // Widgets are looked up afresh: an item handler may have changed pages.
    if (in.selected)
      if (QComboBox* cb = PageItems.combo(in.index)) {
        cb->setCurrentIndex(*in.selected);
        ClearKept(cb);
      }
    QWidget* e = PageItems.value(in.index);
    if (in.number) ClearKept(e);
    if (in.number) {
      if (auto* bar = qobject_cast<TrackBar*>(e))
        bar->setDoubleValue(*in.number);
      else if (auto* spin = qobject_cast<QDoubleSpinBox*>(e))
        spin->setValue(*in.number);
    }
    if (in.hex)
      if (auto* hex = qobject_cast<QLineEdit*>(e)) hex->setText(*in.hex);
  }
  if (!plan.refused.isEmpty()) {
    ReportMessage(LangIni->readString(kCommon, LangKey(QStringLiteral("importrefused")),
                                      QStringLiteral("These settings did not fit and keep their values: ")) +
                      plan.refused.join(QStringLiteral(", ")),
                  1);
  }
}
