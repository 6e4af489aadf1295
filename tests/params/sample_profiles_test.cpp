// The shipped profiles: which section each device resolves to, and that
// together they cover what the page builder and the mapping support.
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include "app/IniFile.h"
#include "app/Utils.h"
#include "params/PagePlan.h"
#include "params/Profile.h"
#include "sim/ParamDbBuilder.h"

namespace {

IniFile ShippedIni() {
  return IniFile(QDir(QStringLiteral(ESCDESK_DATA_DIR)).filePath("lang.ini"));
}

struct Identity {
  const char* controller;
  const char* hardware;
  const char* firmware;
  const char* section;  // the section every key is read from
};

const Identity kIdentities[] = {
    {"AIRPLANE", "AP-H1", "1.02", "AIRPLANE AP"},  // hardware prefix before the name alone
    {"AIRPLANE_PID_V2", "AP-H2", "2.10", "AIRPLANE_PID_V2 AP-H2 2.1"},  // firmware prefix
    {"AIRPLANE_ESC", "AP-E1", "1.0", "AIRPLANE_ESC"},                   // the speed calculator's ESC
    {"CAR_ESC", "VQ45-SD-01", "3.1.0", "CAR_ESC VQ45-SD-01 3.1"},       // firmware prefix before hardware
    {"Calvoren_V4", "CV4-HW1", "4.2", "Calvoren_V4"},                   // controller name alone
    {"BOAT_ESC", "BT-200", "1.5", "BOAT_ESC BT-200 1."},                // two-character firmware prefix
    {"MOTOR_CHECKER", "MC-1", "1.0", "MOTOR_CHECKER MC"},               // two-character hardware prefix
};

TEST(SampleProfiles, EachDeviceResolvesToItsSection) {
  const IniFile ini = ShippedIni();
  for (const Identity& id : kIdentities) {
    const ProfileSections s = ChooseProfileSections(ini, "", id.controller, id.hardware, id.firmware);
    ASSERT_TRUE(s.chosen()) << id.controller;
    EXPECT_EQ(*s.chosen(), QString::fromUtf8(id.section)) << id.controller;
    Profile p;
    ReadProfile(ini, s, p);
    EXPECT_GT(p.tabCount, 0) << id.controller;
    EXPECT_GT(p.itemCount, 0) << id.controller;
  }
}

// An upgrade of a sample device in the sample database lands on the profile
// it had: a section named with the whole firmware version would leave the
// new version with a poorer one.
TEST(SampleProfiles, EverySampleUpgradeKeepsItsProfile) {
  const IniFile ini = ShippedIni();
  for (const SampleIdentity& id : SampleIdentities()) {
    SCOPED_TRACE(id.controller);
    const ProfileSections before = ChooseProfileSections(ini, "", id.controller, id.hardware, id.current);
    const ProfileSections after = ChooseProfileSections(ini, "", id.controller, id.hardware, id.newer);
    EXPECT_EQ(before.chosen() ? *before.chosen() : QString(), after.chosen() ? *after.chosen() : QString());
  }
}

TEST(SampleProfiles, CoverModesLinksReadoutsAndModeSelector) {
  const IniFile ini = ShippedIni();
  QSet<int> modes;
  QSet<QString> linkKinds;
  bool readouts = false, selector = false;
  for (const Identity& id : kIdentities) {
    Profile p;
    ReadProfile(ini, ChooseProfileSections(ini, "", id.controller, id.hardware, id.firmware), p);
    readouts = readouts || p.addonMode == 1;
    selector = selector || p.siteEnabled;
    for (bool chinese : {true, false}) {
      const PagePlan plan = PlanPages(p, chinese);
      // Every item of a shipped profile is placed: nothing was skipped.
      EXPECT_TRUE(plan.skipped.isEmpty()) << id.controller << " " << plan.skipped.join(' ').toStdString();
    }
    for (int i = 0; i < p.itemCount; ++i) {
      modes.insert(p.items[static_cast<size_t>(i)].mode);
      for (const QString& rule : ExpandValueList(p.items[static_cast<size_t>(i)].link)) {
        const QStringList f = SplitText(",", rule);
        ASSERT_EQ(f.size(), 4) << id.controller << " item " << i;
        linkKinds.insert(f[1]);
      }
    }
  }
  for (int m = 0; m <= 11; ++m) EXPECT_TRUE(modes.contains(m)) << "mode " << m;
  EXPECT_EQ(linkKinds, (QSet<QString>{"0", "1", "2"}));
  EXPECT_TRUE(readouts);
  EXPECT_TRUE(selector);
}

}  // namespace
