// The settings block shown in the item widgets and collected back from them.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "device/Identification.h"
#include "params/BlockMapping.h"
#include "params/ItemControls.h"
#include "params/Profile.h"

namespace {

// Selecting from program code always raises the change event, also when the
// selection stays where it was (the handlers rely on it).
void SelectRaising(TfrmInterface& w, QComboBox* combo, int index) {
  // An index outside the entries, including -1 for no selection, changes nothing and raises
  // nothing; when the index is already current, setCurrentIndex would emit no signal, so
  // itemChange is called directly.
  if (index < 0 || index >= combo->count()) return;
  if (combo->currentIndex() == index)
    w.itemChange(combo);
  else
    combo->setCurrentIndex(index);
}

// Tooltip of a widget that keeps the device's value it cannot show.
QString KeptTip(const TfrmInterface& w, const QString& deviceValue) {
  // Without a language file, or with no entry for the key, the built-in English text is used; %1
  // becomes the device's value.
  QString text = w.LangIni ? w.LangIni->readString("common", w.LangKey("kept_value"), QString()) : QString();
  if (text.isEmpty())
    text = QStringLiteral(
        "The device holds %1, which cannot be shown here; it is written back unchanged until "
        "you change this setting.");
  return text.arg(deviceValue);
}

}  // namespace

// Takes the combo's present entry texts, lets SetupOptionEntries work out the entry list,
// selection and flags, and writes them back into the same combo; an item without a combo is
// skipped.
void TfrmInterface::SetupOptionCombo(int item, const ComboArgs& c) {
  QComboBox* combo = PageItems.combo(item);
  if (!combo) return;
  QStringList entries;
  for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
  const OptionSetup o = SetupOptionEntries(entries, c.def, c.supported, c.highest, c.current);
  {
    // Blocked while entries past the new count are removed and the rest renamed, so no
    // intermediate selection raises itemChange; the change event comes from SelectRaising below.
    const QSignalBlocker quiet(combo);
    while (combo->count() > o.entries.size()) combo->removeItem(combo->count() - 1);
    for (int i = 0; i < o.entries.size(); ++i) combo->setItemText(i, o.entries[i]);
  }
  // Only ever set here; ShowDeviceSettings clears the flag at its start and acts on it after every
  // item is shown.
  if (o.tooOld) SoftwareTooOld = true;
  SetItemWidgetEnabled(combo, o.enabled);
  SelectRaising(*this, combo, o.selected);
  // Marked after the selection, whose change would take the mark away.
  if (o.exact || o.selected < 0)
    ClearKept(combo);
  else
    MarkKept(combo, KeptTip(*this, QString::number(c.deviceByte)));
}

// Order matters: the plan is computed from the block first, then the mode selector and name, then
// each item's widgets, then the link rules on the filled widgets, and last either the too-old
// message or the first page.
void TfrmInterface::ShowDeviceSettings() {
  SoftwareTooOld = false;
  const DeviceFamily family = FamilyOf(Session.ControllerName, Session.HardwareVersion);
  const ShowPlan plan = PlanShowSettings(Session.SettingsBlock, sizeof(Session.SettingsBlock), family,
                                         Session.Layout, Session.ControllerName, Session.Profile);

  if (plan.mode) {
    if (QComboBox* mode = PageItems.modeCombo()) {
      // Rebuilt only when the count differs, with signals blocked and no selection left, so the
      // selection below is raised as a change; e.g. a modeCount of 3 gives Mode 1 to Mode 3.
      if (mode->count() != plan.mode->modeCount) {
        const QSignalBlocker quiet(mode);
        mode->clear();
        for (int k = 1; k <= plan.mode->modeCount; ++k) mode->addItem(QStringLiteral("Mode %1").arg(k));
        mode->setCurrentIndex(-1);
      }
      // A device mode at or past the entry count, e.g. 4 with four entries, cannot be selected:
      // SelectRaising then leaves the current index, and the selector is marked as keeping the
      // device's value.
      const bool shown = plan.mode->selected < mode->count();
      const QString keptTip = shown ? QString() : KeptTip(*this, QString::number(plan.mode->selected));
      // Remembered before the selection, whose change runs the selector's
      // handler: a read refused there has nothing to take back.
      RememberShownMode(mode, shown ? plan.mode->selected : mode->currentIndex(), keptTip);
      SelectRaising(*this, mode, plan.mode->selected);
      if (shown)
        ClearKept(mode);
      else
        MarkKept(mode, keptTip);
    }
    if (QLineEdit* name = PageItems.nameBox()) {
      name->setText(plan.mode->name);
      if (plan.mode->nameExact)
        ClearKept(name);
      else
        MarkKept(name, KeptTip(*this, QString::fromLatin1(plan.mode->nameBytes.toHex(' ').toUpper())));
    }
  }
  if (plan.tooOld) SoftwareTooOld = true;

  for (const ItemShow& s : plan.items) {
    if (s.combo) SetupOptionCombo(s.index, *s.combo);
    QWidget* value = PageItems.value(s.index);
    if (s.spin) {
      if (auto* spin = qobject_cast<QDoubleSpinBox*>(value)) {
        // The range is set before the value, so the value is clamped against the device's limits
        // and not against the previous ones.
        spin->setRange(s.spin->min, s.spin->max);
        spin->setValue(s.spin->value);
        // A value outside the device's own limits is clamped by the box.
        if (std::abs(spin->value() - s.spin->value) < 1e-6)
          ClearKept(spin);
        else
          MarkKept(spin, KeptTip(*this, QString::number(s.spin->value)));
      }
    }
    if (s.curveHex) {
      if (auto* hex = qobject_cast<QLineEdit*>(value)) {
        hex->setText(*s.curveHex);
        hex->setCursorPosition(0);
      }
    }
    if (s.trackValue) {
      if (auto* bar = qobject_cast<TrackBar*>(value)) {
        bar->setDoubleValue(*s.trackValue);
        // Between two steps or outside the limits, the bar shows a neighbour.
        if (bar->doubleValue() == *s.trackValue)
          ClearKept(bar);
        else
          MarkKept(bar, KeptTip(*this, QString::number(*s.trackValue)));
      }
    }
  }

  // Runs only after every widget holds the device's values, so each rule sees the final
  // selections.
  ApplyLinkRules();

  // A too-old profile ends here: the navigation goes to its first entry, updating is disabled and
  // no first page is chosen.
  if (SoftwareTooOld) {
    ListBox1->setItemIndex(0);
    btnUpdate->setEnabled(false);
    QString text =
        LangIni ? LangIni->readString("common", LangKey("please_upgrade_soft"), QString()) : QString();
    if (text.isEmpty()) text = QStringLiteral("please_upgrade_soft");
    ReportMessage(text, 1);
    return;
  }
  ListBox1->setItemIndex(1);
  const FirstPage first = ChooseFirstPage(false, Session.DeviceMode == KindEntry::ESCSpeedController1,
                                          Session.ReadAttempts, Session.HardwareVersion,
                                          Session.ControllerName, IsModuleSettingsMode(Session.DeviceMode));
  // Any answer other than Parameters or Channel opens ListBoxItem8's page.
  switch (first) {
    case FirstPage::Parameters:
      ListBoxItemClick(ListBoxItem2);
      break;
    case FirstPage::Channel:
      ListBoxItemClick(ListBoxItem11);
      break;
    default:
      ListBoxItemClick(ListBoxItem8);
      break;
  }
}

// Snapshots only the first itemCount items; the rest stay value-initialized. The selector and name
// count only when both widgets exist.
void TfrmInterface::CollectDeviceSettings() {
  std::array<ItemWidgets, kMaxItems> items{};
  for (int i = 0; i < Session.Profile.itemCount; ++i) {
    ItemWidgets& w = items[static_cast<size_t>(i)];
    QComboBox* combo = PageItems.combo(i);
    if (combo) {
      w.hasCombo = true;
      w.selected = combo->currentIndex();
      w.entryCount = combo->count();
      // A kept or not-stored mark asks CollectSettings to leave the device's own bytes for this
      // item.
      w.keepIndex = IsKept(combo) || IsNotStored(combo);
    }
    QWidget* value = PageItems.value(i);
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(value)) {
      w.hasSpin = true;
      w.spinValue = spin->value();
      w.keepValue = IsKept(spin) || IsNotStored(spin);
    } else if (auto* bar = qobject_cast<TrackBar*>(value)) {
      w.hasTrack = true;
      w.trackValue = bar->doubleValue();
      w.keepValue = IsKept(bar) || IsNotStored(bar);
    } else if (auto* hex = qobject_cast<QLineEdit*>(value);
               hex && IsCurveMode(Session.Profile.items[i].mode)) {
      // A line edit counts as a curve box only for an item whose stored mode is a curve mode; for
      // curves only the not-stored mark keeps the device's bytes.
      w.hasCurveBox = true;
      w.curveHex = hex->text();
      w.keepCurve = IsNotStored(hex);
    }
  }
  ModeWidgets mode;
  QComboBox* cbMode = PageItems.modeCombo();
  QLineEdit* eName = PageItems.nameBox();
  if (cbMode && eName) {
    mode.present = true;
    mode.selected = cbMode->currentIndex();
    mode.name = eName->text();
    mode.keepSelected = IsKept(cbMode);
    mode.keepName = IsKept(eName);
  }
  CollectSettings(Session.SettingsBlock, sizeof(Session.SettingsBlock),
                  FamilyOf(Session.ControllerName, Session.HardwareVersion), Session.Layout, Session.Profile,
                  items, mode);
}

// The modes skipped below keep whatever state they have; every other item's combo follows enabled,
// its value box only in the two custom modes or, for curves, by the rule below.
void TfrmInterface::SetItemsEnabled(bool enabled) {
  for (const ItemWidgetRegistry::BuiltItem& it : PageItems.builtItems()) {
    const int m = it.mode;
    if (m == kModeTrack5 || m == kModeTrack6 || m == kModeHidden || m == kModeReadout) continue;
    QComboBox* combo = PageItems.combo(it.index);
    QWidget* value = PageItems.value(it.index);
    SetItemWidgetEnabled(combo, enabled);
    if (m == kModeCustomInt || m == kModeCustomTenths) SetItemWidgetEnabled(value, enabled);
    // A curve box is usable while its combo is on the last ("custom")
    // entry; the selection itself is the user's and is never changed here.
    if (IsCurveMode(m))
      SetItemWidgetEnabled(
          value, enabled && combo && combo->count() > 0 && combo->currentIndex() == combo->count() - 1);
  }
}
