// Settings export and import: the window's side. The file format and the
// checks of imported values live in SettingsFile.
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <map>
#include <optional>

#include "app/IniFile.h"
#include "app/Prompts.h"
#include "app/RegularFile.h"
#include "app/TfrmInterface.h"
#include "app/WindowTexts.h"
#include "device/HandlerScope.h"
#include "device/Identification.h"
#include "params/BlockMapping.h"
#include "params/ItemControls.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "tools/SettingsFile.h"

namespace {

const QString kCommon = QStringLiteral("common");

// The device's values of the items, as the block that was shown holds them:
// what a kept widget stands in for.
struct DeviceValues {
  std::map<int, int> entries;     // item -> the entry index the device's byte means
  std::map<int, double> numbers;  // item -> the spin box or track bar value
};

DeviceValues DeviceValuesOf(const TfrmInterface& w) {
  DeviceValues d;
  const ShowPlan plan = PlanShowSettings(w.Session.SettingsBlock, sizeof(w.Session.SettingsBlock),
                                         FamilyOf(w.Session.ControllerName, w.Session.HardwareVersion),
                                         w.Session.Layout, w.Session.ControllerName, w.Session.Profile);
  for (const ItemShow& s : plan.items) {
    if (s.combo) d.entries[s.index] = s.combo->current;
    if (s.spin) d.numbers[s.index] = s.spin->value;
    if (s.trackValue) d.numbers[s.index] = *s.trackValue;
  }
  return d;
}

// One item of the walk as its widgets stand; nullopt when they were not built.
std::optional<ExportedItem> SnapshotItem(const TfrmInterface& w, const PlannedItem& planned,
                                         const DeviceValues& device) {
  ExportedItem it;
  it.index = planned.index;
  it.mode = planned.mode;
  if (it.mode != kModeHidden && it.mode != kModeReadout) {
    const QLabel* label = w.PageItems.caption(planned.index);
    if (!label) return std::nullopt;
    it.caption = label->text();
  }
  if (HasOptionCombo(it.mode)) {
    const QComboBox* cb = w.PageItems.combo(planned.index);
    if (!cb) return std::nullopt;
    it.hasCombo = true;
    for (int k = 0; k < cb->count(); ++k) it.entries << cb->itemText(k);
    it.selected = cb->currentIndex();
    if (IsKept(cb))
      if (const auto v = device.entries.find(planned.index); v != device.entries.end())
        it.keptEntry = v->second;
  }
  QWidget* e = w.PageItems.value(planned.index);
  if (it.mode == kModeTrack5 || it.mode == kModeTrack6) {
    auto* bar = qobject_cast<TrackBar*>(e);
    if (!bar) return std::nullopt;
    it.hasNumber = true;
    it.minimum = bar->minimumValue();
    it.maximum = bar->maximumValue();
    it.value = bar->doubleValue();
  } else if (it.mode == kModeCustomInt || it.mode == kModeCustomTenths) {
    auto* spin = qobject_cast<QDoubleSpinBox*>(e);
    if (!spin) return std::nullopt;
    it.hasNumber = true;
    it.minimum = spin->minimum();
    it.maximum = spin->maximum();
    it.value = spin->value();
  } else if (IsCurveMode(it.mode)) {
    auto* hex = qobject_cast<QLineEdit*>(e);
    if (!hex) return std::nullopt;
    it.hasHex = true;
    it.hex = hex->text();
  }
  if (it.hasNumber && IsKept(e))
    if (const auto v = device.numbers.find(planned.index); v != device.numbers.end())
      it.keptNumber = v->second;
  return it;
}

}  // namespace

ExportSnapshot TfrmInterface::SnapshotItems() const {
  ExportSnapshot s;
  s.controller = Session.ControllerName;
  s.hardware = Session.HardwareVersion;
  s.firmware = Session.FirmwareVersion;
  s.siteEnabled = Session.Profile.siteEnabled;
  if (Session.Profile.siteEnabled) {
    if (const QComboBox* mode = PageItems.modeCombo()) s.modeText = mode->currentText();
    if (const QLineEdit* name = PageItems.nameBox()) s.name = name->text();
  }
  const DeviceValues device = DeviceValuesOf(*this);
  const PagePlan plan = PlanPages(Session.Profile, ChineseChosen());
  for (const PlannedPage& page : plan.pages)
    for (const PlannedItem& planned : page.items)
      if (auto it = SnapshotItem(*this, planned, device)) s.items.push_back(std::move(*it));
  return s;
}

void TfrmInterface::Export1Click() {
  // The file dialog waits: a device reset meanwhile leaves nothing to export.
  HandlerScope scope(*this);
  if (Session.Profile.tabCount < 1) return;
  const QString path = Prompter().saveFileName(
      this, QString(), QString(), QStringLiteral("TXT Config File (*.txt)"), QStringLiteral("txt"));
  if (path.isEmpty()) return;
  if (scope.interrupted() || Session.Profile.tabCount < 1) {
    qInfo("export: the device changed while the file was chosen; nothing saved");
    SayNothingWritten(path);
    return;
  }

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
  SaveOrSay("export:", path, bytes);
}

bool TfrmInterface::SaveOrSay(const char* what, const QString& path, const QByteArray& bytes) {
  SaveProblem problem;
  if (SaveFileAtomically(path, bytes, &problem)) return true;
  qWarning().noquote() << what << path << SaveProblemText(problem, PairTextOf(nullptr, false));
  Prompter().message(this, QCoreApplication::applicationName(),
                     SaveProblemText(problem, PairTextOf(LangIni.get(), ChineseChosen())),
                     Prompts::Icon::Critical);
  return false;
}

void TfrmInterface::SayNothingWritten(const QString& path, bool importing) {
  // A close asked for meanwhile ends the run without a dialog; the log has it.
  if (ClosePending) return;
  const PairText texts = PairTextOf(LangIni.get(), ChineseChosen());
  const QString text =
      importing ? texts("device_changed_not_imported", "电调在此期间已断开或已改变，因此没有导入：",
                        "The device was disconnected or changed meanwhile, so nothing was imported from:")
                : texts("device_changed_not_written", "电调在此期间已断开或已改变，因此没有写入：",
                        "The device was disconnected or changed meanwhile, so nothing was written to:");
  Prompter().message(this, QCoreApplication::applicationName(), text + u'\n' + QDir::toNativeSeparators(path),
                     Prompts::Icon::Warning);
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
    SayNothingWritten(path, true);
    return;
  }
  // Not a file of another version: say what is wrong with it, in the
  // window's language; the log keeps the English words.
  const PairText texts = PairTextOf(LangIni.get(), ChineseChosen());
  auto refuse = [&](const QString& why, const QString& logged) {
    qWarning().noquote() << "import:" << path << logged;
    ReportMessage(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why), 1);
  };
  auto refuseFor = [&](const FileProblem& problem) {
    refuse(FileRefusalText(problem, texts), FileRefusalText(problem, PairTextOf(nullptr, false)));
  };
  QByteArray bytes;
  FileProblem problem;
  switch (ReadRegularFile(path, kPickedFileMaxBytes, &bytes, &problem)) {
    case FileOpen::Missing:
      // Moved or deleted since it was chosen.
      return refuse(texts("file_missing", "没有这个文件", "there is no such file"), problem.system);
    case FileOpen::Refused:
      return refuseFor(problem);
    case FileOpen::Opened:
      break;
  }
  if (const FileProblem content = TextFileProblem(bytes); content.reason != FileRefusal::None)
    return refuseFor(content);
  IniFile file;
  file.loadFromBytes(bytes);
  const QString section =
      SettingsSectionName(Session.ControllerName, Session.HardwareVersion, Session.FirmwareVersion);
  if (!ImportMatches(file, section)) {
    ReportMessage(LangIni->readString(kCommon, LangKey(QStringLiteral("importerror")),
                                      QStringLiteral("can't import differ version's setting")),
                  1);
    return;
  }
  // A value the file holds as the export writes it now is left alone, mark
  // and all: an unchanged kept value keeps the device's bytes. Any other
  // value is the user's choice and takes the mark away.
  QStringList refused;
  if (Session.Profile.siteEnabled)
    if (QLineEdit* box = PageItems.nameBox()) {
      const ImportedName in = PlanNameImport(file, bytes, section, box->text());
      if (in.refused) {
        qWarning().noquote() << "import:" << path << "the name is not UTF-8 text; the device's name stays";
        // As the file's readable part heads the name.
        refused << QLatin1Char('[') +
                       LangIni->readString(kCommon, LangKey(QStringLiteral("lName")),
                                           QStringLiteral("Name: ")) +
                       QLatin1Char(']');
      }
      if (std::optional<QString> name = in.name) {
        const DeviceFamily family = FamilyOf(Session.ControllerName, Session.HardwareVersion);
        const bool trim = family != DeviceFamily::FamilyStandard;
        const auto stored = EncodeModeName(*name, trim);
        const QString written = DecodeModeName(stored.data());
        if (family != DeviceFamily::FamilyAirplane &&
            (trim ? IniTrimmed(*name) : *name).toUtf8().size() > kModeNameBytes) {
          // The box shows what a write stores, not a name the device never gets.
          ReportMessage(texts("import_name_too_long", "导入的名称“%1”超过电调的 %2 字节，写入的是“%3”。",
                              "The imported name \"%1\" is longer than the device's %2 bytes; \"%3\" is "
                              "written.")
                            .arg(*name, QString::number(kModeNameBytes), written),
                        0);
          name = written;
        }
        box->setText(*name);
        ClearKept(box);
      }
    }
  const DeviceValues device = DeviceValuesOf(*this);
  const PagePlan pages = PlanPages(Session.Profile, ChineseChosen());
  for (const PlannedPage& page : pages.pages)
    for (const PlannedItem& planned : page.items) {
      // Each item as it stands now: the rule of an earlier item may have
      // changed it, and the file's value then overrides the rule.
      const std::optional<ExportedItem> now = SnapshotItem(*this, planned, device);
      if (!now || now->mode == kModeHidden || now->mode == kModeReadout) continue;
      const ImportedItem in = PlanItemImport(file, section, *now, &CurveBytes);
      if (in.refused) refused << ItemLabel(*now);
      if (in.selected)
        if (QComboBox* cb = PageItems.combo(in.index)) {
          cb->setCurrentIndex(*in.selected);
          ClearKept(cb);
        }
      // Looked up afresh: an item handler may have changed pages.
      QWidget* e = PageItems.value(in.index);
      if (in.number) {
        ClearKept(e);
        if (auto* bar = qobject_cast<TrackBar*>(e))
          bar->setDoubleValue(*in.number);
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(e))
          spin->setValue(*in.number);
      }
      if (in.hex)
        if (auto* hex = qobject_cast<QLineEdit*>(e)) hex->setText(*in.hex);
    }
  if (!refused.isEmpty()) {
    // The list on a line of its own: lang.ini trims the blank that would
    // follow the text's colon.
    ReportMessage(LangIni->readString(kCommon, LangKey(QStringLiteral("importrefused")),
                                      QStringLiteral("These settings did not fit and keep their values:")) +
                      QLatin1Char('\n') + refused.join(QStringLiteral(", ")),
                  1);
  }
}
