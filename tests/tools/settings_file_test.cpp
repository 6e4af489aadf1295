// The exported settings file: option rows, the whole file byte for byte,
// numbers under any locale, and the checks of an import.
#include <gtest/gtest.h>

#include <QLocale>

#include "app/IniFile.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "tools/SettingsFile.h"

TEST(SettingsFileRows, ColumnsCountUtf8BytesAndMarkTheChoice) {
  const QString cjk = QString::fromUtf8("锂电池");  // 9 bytes
  struct Row {
    QStringList entries;
    int selected, width, columns;
    QStringList rows;
  };
  const Row rows[] = {
      // The worked example: three to a row, padded to 10 bytes.
      {{"Low", "Mid", "High", "Soft", "Hard"}, 4, 10, 3, {"Low       Mid       High", "Soft      Hard(+)"}},
      {{"Low", "Mid", "High"}, 0, 10, 1, {"Low(+)", "Mid", "High"}},
      // Width 0 takes the default width rather than glueing cells together.
      {{"A", "B"}, -1, 0, 3, {"A                             B"}},
      // A cell as long as the width gets no blank; a longer one ends the row early.
      {{"ABCDEFGHIJ", "K", "L"}, -1, 10, 3, {"ABCDEFGHIJK         L"}},
      {{"ABCDEFGHIJKLMNOPQRSTU", "K", "L"}, -1, 10, 3, {"ABCDEFGHIJKLMNOPQRSTU", "K         L"}},
      // Chinese characters count three bytes each.
      {{cjk, "B", "C"}, 1, 10, 3, {cjk + " B(+)      C"}},
      // colnumber 0 or negative takes the default of three.
      {{"a", "b", "c", "d"}, -1, 2, 0, {"a b c", "d"}},
      {{"a", "b", "c", "d"}, -1, 2, -5, {"a b c", "d"}},
      {{}, -1, 10, 3, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entries.join('|').toStdString());
    EXPECT_EQ(OptionRows(r.entries, r.selected, r.width, r.columns), r.rows);
  }
}

TEST(SettingsFileNumbers, AlwaysAPointWhateverTheLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(SettingsNumber(12.5), "12.5");
  EXPECT_EQ(SettingsNumber(50), "50.0");
  EXPECT_EQ(SettingsNumber(-0.04), "0.0");
  EXPECT_EQ(ParseSettingsNumber("12.5"), 12.5);
  EXPECT_EQ(ParseSettingsNumber("12,5"), 12.5);  // written by the old program under a "," locale
  EXPECT_EQ(ParseSettingsNumber(" 3 "), 3.0);
  EXPECT_FALSE(ParseSettingsNumber("1,2,3"));
  EXPECT_FALSE(ParseSettingsNumber("abc"));
  EXPECT_FALSE(ParseSettingsNumber("inf"));
  QLocale::setDefault(before);
}

namespace {

// A mode selector with a Chinese name, an option item, a slider, a spin
// item with its custom box, a curve item and a hidden item.
ExportSnapshot GoldenSnapshot() {
  ExportSnapshot s;
  s.controller = "BOAT_ESC";
  s.hardware = "BT-200";
  s.firmware = "1.5";
  s.siteEnabled = true;
  s.modeText = "Race";
  s.name = QString::fromUtf8("周末赛");
  ExportedItem option;
  option.index = 0;
  option.mode = kModeOption;
  option.caption = "Battery type";
  option.hasCombo = true;
  option.entries = {"LiPo(*)", "NiMH", "LiFe"};
  option.selected = 1;
  ExportedItem slider;
  slider.index = 10;
  slider.mode = kModeTrack6;
  slider.caption = "Beep volume";
  slider.hasNumber = true;
  slider.minimum = 0;
  slider.maximum = 100;
  slider.value = 70;
  ExportedItem spin;
  spin.index = 2;
  spin.mode = kModeCustomTenths;
  spin.caption = "Cutoff voltage";
  spin.hasCombo = true;
  spin.entries = {"Off", "3.0V", "3.2V", "3.4V", "Custom"};
  spin.selected = 4;
  spin.hasNumber = true;
  spin.minimum = 2.8;
  spin.maximum = 3.8;
  spin.value = 3.3;
  ExportedItem curve;
  curve.index = 5;
  curve.mode = kModeCurve64;
  curve.caption = "Pump curve";
  curve.hasCombo = true;
  curve.entries = {"Off", "Low", "Custom"};
  curve.selected = 2;
  curve.hasHex = true;
  curve.hex = QString("04").repeated(64);
  ExportedItem hidden;
  hidden.index = 7;
  hidden.mode = kModeHidden;
  s.items = {option, slider, hidden, spin, curve};
  return s;
}

// The whole import against one snapshot, from the pieces the window plans
// item by item with.
struct ImportPlan {
  bool matches = false;  // the file has the device's section with key "1"
  ImportedName name;
  std::vector<ImportedItem> items;  // in walk order
  QStringList refused;              // the refused items as "n.[caption]"
};

ImportPlan PlanSettingsImport(const QByteArray& bytes, const QString& section, const ExportSnapshot& current,
                              int (*curveBytes)(int mode)) {
  ImportPlan plan;
  IniFile file;
  file.loadFromBytes(bytes);
  if (!ImportMatches(file, section)) return plan;
  plan.matches = true;
  if (current.siteEnabled) plan.name = PlanNameImport(file, bytes, section, current.name);
  for (const ExportedItem& it : current.items) {
    if (it.mode == kModeHidden || it.mode == kModeReadout) continue;
    const ImportedItem in = PlanItemImport(file, section, it, curveBytes);
    if (in.refused) plan.refused << ItemLabel(it);
    plan.items.push_back(in);
  }
  return plan;
}

}  // namespace

TEST(SettingsFileExport, GoldenFile) {
  ExportTexts t;
  t.mode = QString::fromUtf8("模式：");
  const QByteArray expected = QByteArray(
                                  "------------ESC Info------------\r\n"
                                  "Controller: BOAT_ESC\r\n"
                                  "Hardware version: BT-200\r\n"
                                  "Firmware version: 1.5\r\n"
                                  "\r\n"
                                  "------------Setting------------\r\n"
                                  "[\xE6\xA8\xA1\xE5\xBC\x8F\xEF\xBC\x9A]\r\n"
                                  "Race\r\n"
                                  "\r\n"
                                  "[Name: ]\r\n"
                                  "\xE5\x91\xA8\xE6\x9C\xAB\xE8\xB5\x9B\r\n"
                                  "\r\n"
                                  "1.[Battery type]\r\n"
                                  "LiPo(*)   NiMH(+)   LiFe\r\n"
                                  "\r\n"
                                  "11.[Beep volume]\r\n"
                                  "Min:0.0\r\n"
                                  "Max:100.0\r\n"
                                  "Val:70.0\r\n"
                                  "\r\n"
                                  "\r\n"
                                  "3.[Cutoff voltage]\r\n"
                                  "Off       3.0V      3.2V\r\n"
                                  "3.4V      Custom(+)\r\n"
                                  "Min:2.8\r\n"
                                  "Max:3.8\r\n"
                                  "Val:3.3\r\n"
                                  "\r\n"
                                  "6.[Pump curve]\r\n"
                                  "Off       Low       Custom(+)\r\n"
                                  "\r\n"
                                  "[BOAT_ESC BT-200 1.5]\r\n"
                                  "name=\xE5\x91\xA8\xE6\x9C\xAB\xE8\xB5\x9B\r\n"
                                  "1=2\r\n"
                                  "11=70.0\r\n"
                                  "3=5\r\n"
                                  "3t=3.3\r\n"
                                  "6=3\r\n"
                                  "6t=") +
                              QByteArray("04").repeated(64) + "\r\n";
  EXPECT_EQ(BuildSettingsFile(GoldenSnapshot(), t, 10, 3), expected);
}

TEST(SettingsFileExport, WithoutModeSelectorTheItemsFollowTheHeading) {
  ExportSnapshot s = GoldenSnapshot();
  s.siteEnabled = false;
  s.items.resize(1);
  s.items[0].selected = -1;
  const QList<QByteArray> lines = BuildSettingsFile(s, ExportTexts(), 30, 3).split('\n');
  EXPECT_EQ(lines[6], "\r");  // line 7: the empty line before the first block
  EXPECT_EQ(lines[7], "1.[Battery type]\r");
  EXPECT_TRUE(lines.contains("1=0\r"));  // nothing selected
  for (const QByteArray& l : lines) EXPECT_FALSE(l.startsWith("name=")) << l.constData();
}

TEST(SettingsFileImport, ValuesThatDoNotFitKeepTheItem) {
  const ExportSnapshot current = GoldenSnapshot();
  auto plan = [&](const QByteArray& section) {
    return PlanSettingsImport("junk before any section\r\n[Mode: ]\r\nRace\r\n" + section,
                              "BOAT_ESC BT-200 1.5", current, &CurveBytes);
  };
  const QByteArray good = "[BOAT_ESC BT-200 1.5]\r\nname=N\r\n1=3\r\n11=40.0\r\n3=2\r\n3t=3,1\r\n6=1\r\n6t=" +
                          QByteArray("0a").repeated(64) + "\r\n";
  ImportPlan p = plan(good);
  ASSERT_TRUE(p.matches);
  EXPECT_EQ(p.name.name, QString("N"));
  EXPECT_FALSE(p.name.refused);
  ASSERT_EQ(p.items.size(), 4u);  // the hidden item takes nothing
  EXPECT_EQ(p.items[0].selected, 2);
  EXPECT_EQ(p.items[1].number, 40.0);
  EXPECT_EQ(p.items[2].selected, 1);
  EXPECT_EQ(p.items[2].number, 3.1);
  EXPECT_EQ(p.items[3].hex, QString("0A").repeated(64));
  EXPECT_TRUE(p.refused.isEmpty());

  // Another firmware, or no entry "1": nothing at all.
  EXPECT_FALSE(plan("[BOAT_ESC BT-200 1.6]\r\n1=1\r\n").matches);
  EXPECT_FALSE(plan("[BOAT_ESC BT-200 1.5]\r\n2=1\r\n").matches);

  // Each value out of its item: that item alone keeps its state.
  const QByteArray bad = "[BOAT_ESC BT-200 1.5]\r\n1=4\r\n11=101\r\n3=0\r\n3t=9.9\r\n6=2\r\n6t=" +
                         QByteArray("0a").repeated(63) + "\r\n";
  p = plan(bad);
  ASSERT_TRUE(p.matches);
  EXPECT_FALSE(p.items[0].selected);
  EXPECT_FALSE(p.items[1].number);
  EXPECT_FALSE(p.items[2].selected);
  EXPECT_FALSE(p.items[2].number);
  EXPECT_EQ(p.items[3].selected, 1);
  EXPECT_FALSE(p.items[3].hex);
  EXPECT_EQ(p.refused,
            QStringList({"1.[Battery type]", "11.[Beep volume]", "3.[Cutoff voltage]", "6.[Pump curve]"}));
  EXPECT_FALSE(
      plan("[BOAT_ESC BT-200 1.5]\r\n1=1\r\n6=1\r\n6t=" + QByteArray("zz").repeated(64)).items[3].hex);
}

// A kept item (the widget only stands in for the device's value): the file
// carries the device's value, and an import of that same value leaves the
// item alone, while any other value that fits replaces it.
TEST(SettingsFileImport, KeptValuesTravelAsTheDevicesValues) {
  ExportSnapshot s = GoldenSnapshot();
  s.items[0].keptEntry = 6;  // the device's byte has no entry; 0 stands in
  s.items[0].selected = 0;
  s.items[1].keptNumber = 150;   // beyond the bar's 100
  s.items[3].keptNumber = 12.5;  // beyond the box's 3.8
  const QByteArray file = BuildSettingsFile(s, ExportTexts(), 10, 3);
  EXPECT_TRUE(file.contains("\r\n1=7\r\n"));
  EXPECT_TRUE(file.contains("\r\n11=150.0\r\n"));
  EXPECT_TRUE(file.contains("\r\n3t=12.5\r\n"));
  EXPECT_TRUE(file.contains("\r\nVal:150.0\r\n"));
  EXPECT_TRUE(file.contains("\r\nLiPo(*)   NiMH      LiFe\r\n"));  // no entry is the device's

  IniFile ini;
  ini.loadFromBytes(file);
  const QString section = "BOAT_ESC BT-200 1.5";
  for (const ExportedItem& it : s.items) {
    SCOPED_TRACE(it.index);
    const ImportedItem in = PlanItemImport(ini, section, it, &CurveBytes);
    EXPECT_FALSE(in.selected || in.number || in.hex || in.refused);
  }
  EXPECT_FALSE(PlanNameImport(ini, file, section, s.name).name);

  IniFile edited;
  edited.loadFromBytes(file);
  edited.writeString(section, "1", "2");
  edited.writeString(section, "11", "40");
  edited.writeString(section, "name", "Other");
  EXPECT_EQ(PlanItemImport(edited, section, s.items[0], &CurveBytes).selected, 1);
  EXPECT_EQ(PlanItemImport(edited, section, s.items[1], &CurveBytes).number, 40.0);
  EXPECT_EQ(PlanNameImport(edited, edited.serialize(), section, s.name).name, QString("Other"));

  // A name on two lines (a device's name is any bytes) is written on one.
  ExportSnapshot twoLines = s;
  twoLines.name = "A\nB";
  const QByteArray withBreak = BuildSettingsFile(twoLines, ExportTexts(), 10, 3);
  EXPECT_TRUE(withBreak.contains("\r\nname=A B\r\n"));
  IniFile again;
  again.loadFromBytes(withBreak);
  EXPECT_FALSE(PlanNameImport(again, withBreak, section, twoLines.name).name);
}

// The name is free text that a write sends to the device: one that is not
// UTF-8 is refused, not taken with replacement characters. What decides is
// the bytes of the entry that the import reads, not the file's other lines.
TEST(SettingsFileImport, NameThatIsNoUtf8IsRefused) {
  const QByteArray head =
      "------------ESC Info------------\r\nController: \xD6\xDC\r\n[Name: ]\r\n\xD6\xDC\r\n";
  const struct {
    const char* what;
    QByteArray section;  // the device's section as the file holds it
    std::optional<QString> name;
    bool refused;
  } rows[] = {
      {"text", "[BOAT_ESC BT-200 1.5]\r\nname=Lake\r\n1=1\r\n", "Lake", false},
      {"GBK", "[BOAT_ESC BT-200 1.5]\r\nname=\xD6\xDC\xC4\xA9\xC8\xFC\r\n1=1\r\n", std::nullopt, true},
      {"lone continuation byte", "[BOAT_ESC BT-200 1.5]\r\nname=\x80Lake\r\n1=1\r\n", std::nullopt, true},
      {"surrogate", "[BOAT_ESC BT-200 1.5]\r\nname=\xED\xA0\x80\r\n1=1\r\n", std::nullopt, true},
      {"overlong", "[BOAT_ESC BT-200 1.5]\r\nname=\xC0\xAF\r\n1=1\r\n", std::nullopt, true},
      {"cut at the line end", "[BOAT_ESC BT-200 1.5]\r\nNAME = Lake\xE5\x91\r\n1=1\r\n", std::nullopt, true},
      // A replacement character the file holds as UTF-8 is text like any other.
      {"U+FFFD as text", "[BOAT_ESC BT-200 1.5]\r\nname=\xEF\xBF\xBD\r\n1=1\r\n", QString(QChar(0xFFFD)),
       false},
      // The first entry and the first section of that name count, as for every value.
      {"a later duplicate", "[BOAT_ESC BT-200 1.5]\r\nname=Lake\r\nname=\xD6\xDC\r\n1=1\r\n", "Lake", false},
      {"another device's section",
       "[BOAT_ESC BT-200 1.6]\r\nname=\xD6\xDC\r\n[BOAT_ESC BT-200 1.5]\r\nname=Lake\r\n1=1\r\n", "Lake",
       false},
      {"a second section of the name",
       "[BOAT_ESC BT-200 1.5]\r\nname=Lake\r\n1=1\r\n[boat_esc bt-200 1.5]\r\nname=\xD6\xDC\r\n", "Lake",
       false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const ImportPlan p =
        PlanSettingsImport(head + r.section, "BOAT_ESC BT-200 1.5", GoldenSnapshot(), &CurveBytes);
    ASSERT_TRUE(p.matches);
    EXPECT_EQ(p.name.name, r.name);
    EXPECT_EQ(p.name.refused, r.refused);
  }
}
