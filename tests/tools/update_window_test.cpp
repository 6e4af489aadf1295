// The update checks and the download dialog end to end: the real window,
// a real HTTP server of the test's own on 127.0.0.1, files signed with a
// key pair made for the test, scripted dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "LocalHttpServer.h"
#include "UpdateFixtures.h"
#include "app/CloseForSignal.h"
#include "app/IniFile.h"
#include "app/TerminationSignals.h"
#include "sim/ParamDbBuilder.h"
#include "sim/PersonaWindow.h"
#include "tools/TfrmUpdate.h"
#include "tools/UpdateFlow.h"
#include "tools/UpdateHttp.h"
#include "tools/UpdateSignature.h"
#include "tools/UpdateStaging.h"

namespace {

constexpr char kVersionPath[] = "/Upload/software/version_control.xml";

// What one shown update dialog looked like when it opened.
struct Shown {
  QString title, label, notes;
  bool installVisible = false, installEnabled = false, databaseMode = false;
  QString urlList;
  int maximum = 0;
};

class UpdateWindowTest : public PersonaWindowTest<> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    // Loopback answers at once; a short time-out keeps the stall cases quick.
    update::UpdateHttp::SetTimeoutForTests(2000);
  }
  void TearDown() override {
    w.reset();
    update::UpdateHttp::SetTimeoutForTests(0);
  }

  // A window over the shipped lang.ini with the server set and the given
  // installed versions (nullptr: no version file).
  void open(const char* software = "V4.0.4", const char* database = "2024-05-20") {
    w.reset();
    ASSERT_TRUE(copyShippedLang());
    QFile::remove(dir.filePath("version_control.xml"));
    if (software) {
      ASSERT_TRUE(WriteFile(dir.filePath("version_control.xml"), VersionXml(software, database)));
    }
    openWindow({.freshLang = false});
    w->LangIni->writeString("common", "update_server", server.base());
  }
  QString text(const char* key) const {
    return w->LangIni->readString("common", w->LangKey(QLatin1String(key)), QString());
  }
  // Serves bytes and their signature.
  void publish(const QString& path, const QByteArray& bytes) {
    server.serve(path, bytes);
    server.serve(path + ".sig", signer.sign(bytes));
  }
  void publishVersions(const QByteArray& xml) { publish(kVersionPath, xml); }

  // Queues the answer to the next update dialog: records it, runs act
  // (e.g. the download) and returns result.
  void answerDialog(std::function<int(TfrmUpdate*)> act) {
    prompts.dialogs.push_back([this, act](QDialog* d) {
      auto* u = qobject_cast<TfrmUpdate*>(d);
      EXPECT_NE(u, nullptr);
      if (!u) return int(QDialog::Rejected);
      const UpdateFlow::View& view = w->Updates->view();
      shown.push_back({u->windowTitle(), u->Label1->text(), u->JvMemo1->toPlainText(),
                       !u->btnInstall->isHidden(), u->btnInstall->isEnabled(),
                       view.check == UpdateFlow::Check::Database, view.downloads,
                       u->ProgressBar1->maximum()});
      dialog = u;
      return act(u);
    });
  }
  static int CancelIt(TfrmUpdate* u) {
    u->btnCancel->click();
    return u->result();
  }
  // Download, then the close box when the dialog stayed open.
  int installIt(TfrmUpdate* u) {
    u->btnInstall->setEnabled(true);
    u->btnInstallClick();
    const UpdateFlow::Outcome& outcome = w->Updates->outcome();
    failure = outcome.failure;
    installButtonsAfter = u->btnInstall->isEnabled() || u->btnCancel->isEnabled();
    flags = {outcome.downloadTried, outcome.databaseInstalled, outcome.setupStarted, outcome.cancelled};
    return u->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
  }

  TestSigner signer;
  LocalHttpServer server;
  std::vector<Shown> shown;
  TfrmUpdate* dialog = nullptr;
  QString failure;
  bool installButtonsAfter = true;
  struct Flags {
    bool install = false, downloaded = false, started = false, cancelled = false;
  } flags;
};

QStringList Entries(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

// Waits, serving events, until pred holds or ms have passed.
bool WaitFor(const std::function<bool()>& pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return pred();
}

}  // namespace

TEST_F(UpdateWindowTest, InstalledVersionsComeFromTheLocalFile) {
  open("V4.0.4", "2019-05-21");
  EXPECT_EQ(w->Updates->installed().program, "V4.0.4");
  EXPECT_EQ(w->DatabaseVersion, "2019-05-21");
  EXPECT_EQ(prompts.count("message"), 0);
  // Missing: the start-up shows why and goes on with empty versions.
  open(nullptr);
  EXPECT_EQ(prompts.count("message"), 1);
  EXPECT_TRUE(prompts.last("message").text.contains("version_control.xml"));
  EXPECT_EQ(w->Updates->installed().program, "");
}

// installed x latest x menu/silent for the program check, and the faults of
// the version file itself.
TEST_F(UpdateWindowTest, VersionDecisionTable) {
  enum Expect { Nothing, Notice, Offer };
  enum Fault { Fine, Down, NotFound, BadSignature, Stall, NoSignature, Trickle };
  struct Row {
    const char* installed;
    const char* latest;
    Fault fault;
    bool silent;
    Expect expect;
  } rows[] = {
      {"V4.0.4", "V4.0.4", Fine, false, Notice},
      {"V4.0.4", "V4.0.4", Fine, true, Nothing},
      {"V4.0.4", "V4.0.5", Fine, false, Offer},
      {"V4.0.4", "V4.0.5", Fine, true, Offer},
      {"V4.0.9", "V4.0.10", Fine, false, Nothing},  // byte order: installed is "newer"
      {"V4.0.5", "V4.0.4", Fine, false, Nothing},
      {"V4.0.4", "V4.0.5", Down, false, Nothing},
      {"", "V4.0.5", Down, false, Nothing},  // both empty: not "already newest"
      {"V4.0.4", "V4.0.5", NotFound, false, Nothing},
      {"V4.0.4", "V4.0.5", BadSignature, false, Nothing},
      {"V4.0.4", "V4.0.5", NoSignature, false, Nothing},
      {"V4.0.4", "V4.0.5", Stall, false, Nothing},
      // Never silent for long, never done: the overall deadline ends it.
      {"V4.0.4", "V4.0.5", Trickle, false, Nothing},
  };
  update::UpdateHttp::SetDeadlinesForTests(1000, 1500);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.installed) + " / " + r.latest + " fault " + std::to_string(r.fault) +
                 (r.silent ? " silent" : " menu"));
    open(r.installed);
    prompts.calls.clear();
    shown.clear();
    server.requests.clear();
    publishVersions(VersionXml(r.latest, "2024-05-20", server.url("/setup.run"), {}, server.url("/notes.txt"),
                               Sha256Hex("#!/bin/sh\n")));
    server.serve("/notes.txt", "Fixes.\n修正。");
    server.serve("/setup.run", "#!/bin/sh\n");
    if (r.fault == NotFound) server.remove(kVersionPath);
    if (r.fault == BadSignature) server.serve(QString(kVersionPath) + ".sig", signer.sign("other bytes"));
    if (r.fault == NoSignature) server.remove(QString(kVersionPath) + ".sig");
    if (r.fault == Stall) server.route(kVersionPath).stall = true;
    if (r.fault == Trickle) {
      // Padded, so the whole file takes far longer than the deadline.
      server.route(kVersionPath).body.replace("</Versions>", QByteArray(4000, ' ') + "</Versions>");
      server.route(QString(kVersionPath) + ".sig").body = signer.sign(server.route(kVersionPath).body);
      server.route(kVersionPath).trickleBytes = 10;
      server.route(kVersionPath).trickleMs = 100;
    }
    if (r.fault == Down) server.stop();
    answerDialog(CancelIt);
    w->Update1Click(r.silent ? static_cast<QObject*>(w.get()) : w->Update1);

    ASSERT_EQ(shown.size(), r.expect == Nothing ? 0u : 1u);
    EXPECT_EQ(prompts.count("message"), 0);
    EXPECT_EQ(w->eMessage->toPlainText(), "");
    if (r.expect == Notice) {
      EXPECT_EQ(shown[0].label, text("UpdateAlready"));
      EXPECT_FALSE(shown[0].installVisible);
      EXPECT_EQ(shown[0].notes, "");
    }
    if (r.expect == Offer) {
      EXPECT_EQ(shown[0].title, text("UpdateTitle"));
      EXPECT_EQ(shown[0].label, text("UpdateNew"));
      EXPECT_EQ(shown[0].notes, QString::fromUtf8("Fixes.\n修正。"));
      EXPECT_TRUE(shown[0].installVisible);
      EXPECT_TRUE(shown[0].installEnabled);
      EXPECT_FALSE(shown[0].databaseMode);
      EXPECT_EQ(shown[0].maximum, 10);
    }
    if (r.fault == Down) {
      ASSERT_TRUE(server.start());
    }
  }
  update::UpdateHttp::SetDeadlinesForTests(0, 0);
}

// The database check: its own element, address and texts; results reported
// from the dialog's flags.
TEST_F(UpdateWindowTest, DatabaseCheckOffersOnlyItsOwnAddress) {
  open();
  // A newer database listed without an address: nothing offered, though
  // the program's element has one.
  publishVersions(VersionXml("V4.0.4", "2024-06-01", server.url("/setup.run"), {}, server.url("/db.txt")));
  w->DBUpdateClick(w->DBUpdate);
  EXPECT_EQ(shown.size(), 0u);
  EXPECT_EQ(w->Updates->latest(UpdateFlow::Check::Database).version, "2024-06-01");
  EXPECT_EQ(w->Updates->latest(UpdateFlow::Check::Database).downloads, "");

  // With two addresses: HEAD of each, the bar's maximum is their sum.
  publishVersions(VersionXml("V4.0.4", "2024-06-01", {}, server.url("/a.zip") + "|" + server.url("/b.zip"),
                             {}, {}, Sha256Hex(QByteArray(100, 'a')) + "|" + Sha256Hex(QByteArray(23, 'b'))));
  server.serve("/a.zip", QByteArray(100, 'a'));
  server.serve("/b.zip", QByteArray(23, 'b'));
  server.requests.clear();
  answerDialog([this](TfrmUpdate* u) {
    EXPECT_EQ(w->Updates->databaseDialog(), u);
    return CancelIt(u);
  });
  w->DBUpdateClick(w->DBUpdate);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].databaseMode);
  EXPECT_EQ(shown[0].label, text("DBUpdateNew"));
  EXPECT_EQ(shown[0].maximum, 123);
  EXPECT_TRUE(shown[0].installEnabled);
  EXPECT_EQ(server.count("HEAD /a.zip"), 1);
  EXPECT_EQ(server.count("HEAD /b.zip"), 1);
  EXPECT_EQ(w->Updates->databaseDialog(), nullptr);
  EXPECT_EQ(w->eMessage->toPlainText(), "");  // cancelled: nothing reported
  EXPECT_TRUE(w->Session.LinkOpen);

  // A size that cannot be read disables the download; the close box before
  // any download reports the failure.
  server.route("/b.zip").headWithoutLength = true;
  answerDialog([](TfrmUpdate*) { return int(QDialog::Rejected); });
  w->DBUpdateClick(w->DBUpdate);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[1].installEnabled);
  EXPECT_EQ(prompts.last("dialog").text, text("Upgrade_fail"));
  EXPECT_TRUE(w->eMessage->toPlainText().startsWith(text("Upgrade_fail")));

  // Installed equal: the notice, known to the flow as the database dialog while it shows.
  publishVersions(VersionXml("V4.0.4", "2024-05-20"));
  answerDialog([this](TfrmUpdate* u) {
    EXPECT_EQ(w->Updates->databaseDialog(), u);
    return CancelIt(u);
  });
  w->DBUpdateClick(w->DBUpdate);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].label, text("DBUpdateAlready"));
  EXPECT_EQ(w->Updates->databaseDialog(), nullptr);
}

// An offer that does not name one digest per address could never install:
// it shows with its download off and says why; nothing is fetched for it.
TEST_F(UpdateWindowTest, OfferWithoutADigestPerAddressSaysWhyItIsNotDownloaded) {
  const QByteArray a(100, 'a'), b(23, 'b');
  struct Row {
    const char* what;
    bool database;
    QString sha;
    bool offered;
  } rows[] = {
      {"program, no digest", false, "", false},
      {"program, not a digest", false, "not-hex", false},
      {"database, no digests", true, "", false},
      {"database, one digest for two addresses", true, Sha256Hex(a), false},
      {"database, a digest per address", true, Sha256Hex(a) + "|" + Sha256Hex(b), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open();
    ASSERT_FALSE(text("update_nodigest").isEmpty());
    shown.clear();
    server.serve("/setup.run", a);
    server.serve("/a.zip", a);
    server.serve("/b.zip", b);
    if (r.database)
      publishVersions(VersionXml("V4.0.4", "2024-06-01", {},
                                 server.url("/a.zip") + "|" + server.url("/b.zip"), {}, {}, r.sha));
    else
      publishVersions(VersionXml("V4.0.5", "2024-05-20", server.url("/setup.run"), {}, {}, r.sha));
    bool enabledAfterPoll = false;
    answerDialog([&](TfrmUpdate* u) {
      // The poll's offer of another attempt turns on only what the offer allows.
      u->show();
      w->PollDevice();  // a poll that finds no device
      enabledAfterPoll = u->btnInstall->isEnabled();
      u->hide();
      return CancelIt(u);
    });
    if (r.database)
      w->DBUpdateClick(w->DBUpdate);
    else
      w->Update1Click(w->Update1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].installEnabled, r.offered);
    EXPECT_EQ(enabledAfterPoll, r.offered);
    EXPECT_EQ(shown[0].label.contains(text("update_nodigest")), !r.offered) << shown[0].label.toStdString();
    EXPECT_EQ(server.count("GET /setup.run") + server.count("GET /a.zip"), 0);
  }
}

// Without a server or a key nothing goes on the network; a menu click says
// why, the silent check at start-up says nothing.
TEST_F(UpdateWindowTest, NoServerOrNoKeyMeansNoNetwork) {
  open();
  publishVersions(VersionXml("V4.0.5", "2024-06-01", server.url("/setup.run")));
  w->LangIni->writeString("common", "update_server", "");
  w->Update1Click(w.get());
  w->DBUpdateClick(w.get());
  EXPECT_EQ(prompts.calls.size(), 0u);
  w->Update1Click(w->Update1);
  w->DBUpdateClick(w->DBUpdate);
  EXPECT_TRUE(server.requests.isEmpty());
  ASSERT_FALSE(text("update_noserver").isEmpty());
  ASSERT_EQ(prompts.calls.size(), 2u);
  for (const auto& call : prompts.calls) EXPECT_EQ(call.text, text("update_noserver"));
  EXPECT_EQ(w->eMessage->toPlainText(), "");

  // A build without a key: the menu check says why, the silent one not.
  w->LangIni->writeString("common", "update_server", server.base());
  const QByteArray none;
  update::SetUpdatePublicKey(&none);
  w->Update1Click(w.get());
  EXPECT_EQ(w->eMessage->toPlainText(), "");
  w->Update1Click(w->Update1);
  EXPECT_TRUE(w->eMessage->toPlainText().startsWith(text("update_nokey")));
  EXPECT_TRUE(server.requests.isEmpty());
  const QByteArray key = signer.publicKey();
  update::SetUpdatePublicKey(&key);
}

// A new database and version file arrive signed and are installed; the
// link toggles, the caption shows the new date and the next poll lists
// the new database's versions.
TEST_F(UpdateWindowTest, DatabaseUpdateEndToEnd) {
  ASSERT_FALSE(SampleDatabase().write(dir.path(), kSamplePrefix).isEmpty());
  plugPersona(PersonaKind::Standard);
  open();
  w->HidCtlDeviceArrival();
  w->Timer1Timer();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  ASSERT_EQ(Entries(w->cbFirmware), (QStringList{"1.6", "1.5"}));

  QTemporaryDir build;
  const QString newDb = ParamDbBuilder()
                            .dbVersion("2024-06-01")
                            .software("BOAT_ESC", "BT-200", "1.5")
                            .software("BOAT_ESC", "BT-200", "1.7")
                            .batch("BOAT_ESC", "BT-200", {{"1.5"}, {"1.7"}})
                            .write(build.path(), kSamplePrefix);
  const QByteArray dbBytes = ReadFile(newDb);
  const QByteArray listBytes = ReadFile(QDir(build.path()).filePath("sample_version_control.ini"));
  const QByteArray versions = VersionXml("V4.0.4", "2024-06-01");
  const QByteArray zip = MakeZip({{"sample_settings.db3", dbBytes},
                                  {"sample_version_control.ini", listBytes},
                                  {"version_control.xml", versions}});
  publish("/db/update.zip", zip);
  publishVersions(
      VersionXml("V4.0.4", "2024-06-01", {}, server.url("/db/update.zip"), {}, {}, Sha256Hex(zip)));

  bool linkDuring = true;
  answerDialog([&](TfrmUpdate* u) {
    const int result = installIt(u);
    linkDuring = w->Session.LinkOpen;
    return result;
  });
  w->DBUpdateClick(w->DBUpdate);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(flags.install && flags.downloaded);
  EXPECT_TRUE(linkDuring);  // the toggle comes after the dialog
  EXPECT_EQ(prompts.last("dialog").text, text("upgrade_succ"));
  EXPECT_TRUE(w->Session.LinkOpen);  // off and on again
  EXPECT_FALSE(w->Session.DeviceIdentified);
  EXPECT_EQ(w->DatabaseVersion, "2024-06-01");
  const QString title = w->LangIni->readString("common", "chsTitle", QString());
  EXPECT_EQ(w->windowTitle(), title + " V4.0.4      Database: 2024-06-01");

  const auto tree = SnapshotTree(dir.path());
  EXPECT_EQ(tree.value("sample_settings.db3"), dbBytes);
  EXPECT_EQ(tree.value("version_control.xml"), versions);
  for (const QString& name : tree.keys())
    EXPECT_FALSE(name.startsWith(".update-staging")) << name.toStdString();
  EXPECT_FALSE(tree.contains("_dbupdate.zip"));

  w->Timer1Timer();
  ASSERT_TRUE(w->Session.DeviceIdentified);
  EXPECT_EQ(Entries(w->cbFirmware), (QStringList{"1.7", "1.5"}));

  // English caption: the date rearranged, no "(MM-DD-YY)".
  w->English1->trigger();
  const QByteArray zip2 = MakeZip({{"version_control.xml", VersionXml("V4.0.4", "2024-06-02")}});
  publishVersions(
      VersionXml("V4.0.4", "2024-06-02", {}, server.url("/db/update2.zip"), {}, {}, Sha256Hex(zip2)));
  publish("/db/update2.zip", zip2);
  answerDialog([&](TfrmUpdate* u) { return installIt(u); });
  w->DBUpdateClick(w->DBUpdate);
  EXPECT_EQ(w->windowTitle(),
            w->LangIni->readString("common", "engTitle", QString()) + " V4.0.4      Database: 06-02-2024");
}

// With the key the build was configured with and nothing set at run time
// (CI builds the tests with the fixtures' key): the database is offered,
// downloaded, verified and installed.
TEST_F(UpdateWindowTest, DatabaseUpdateWithTheCompiledInKey) {
  update::SetUpdatePublicKey(nullptr);
  if (update::UpdatePublicKey() != BuildTestPublicKey())
    GTEST_SKIP() << "this build was configured without the test update key";
  open();
  QTemporaryDir build;
  const QByteArray db = ReadFile(
      ParamDbBuilder().dbVersion("2024-06-01").splash("BOAT_ESC").write(build.path(), kSamplePrefix));
  const QByteArray versions = VersionXml("V4.0.4", "2024-06-01");
  const QByteArray zip = MakeZip({{"sample_settings.db3", db}, {"version_control.xml", versions}});
  auto publishSigned = [this](const QString& path, const QByteArray& bytes) {
    server.serve(path, bytes);
    server.serve(path + ".sig", SignWithBuildTestKey(bytes));
  };
  publishSigned("/db/a.zip", zip);
  publishSigned(kVersionPath,
                VersionXml("V4.0.4", "2024-06-01", {}, server.url("/db/a.zip"), {}, {}, Sha256Hex(zip)));
  answerDialog([&](TfrmUpdate* u) { return installIt(u); });
  w->DBUpdateClick(w->DBUpdate);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(flags.downloaded);
  EXPECT_EQ(prompts.last("dialog").text, text("upgrade_succ"));
  EXPECT_EQ(w->DatabaseVersion, "2024-06-01");
  EXPECT_EQ(ReadFile(dir.filePath("sample_settings.db3")), db);
  EXPECT_EQ(ReadFile(dir.filePath("version_control.xml")), versions);
}

// An install stopped after each of its steps, as a kill would stop it,
// leaves after the next start-up either the old pair of database and
// version file or the new pair, and no staging folder.
TEST_F(UpdateWindowTest, InterruptedInstallLeavesTheOldOrTheNewPair) {
  QTemporaryDir build;
  const QByteArray newDb = ReadFile(
      ParamDbBuilder().dbVersion("2024-06-01").splash("BOAT_ESC").write(build.path(), kSamplePrefix));
  const QByteArray newXml = VersionXml("V4.0.4", "2024-06-01");
  const QByteArray zip = MakeZip({{"sample_settings.db3", newDb}, {"version_control.xml", newXml}});
  bool sawOld = false, sawNew = false, completed = false;
  for (int step = 0; step < 20 && !completed; ++step) {
    SCOPED_TRACE("stopped after step " + std::to_string(step));
    QFile::remove(dir.filePath("sample_settings.db3"));
    ASSERT_FALSE(SampleDatabase().write(dir.path(), kSamplePrefix).isEmpty());
    const QByteArray oldDb = ReadFile(dir.filePath("sample_settings.db3"));
    open();
    const QByteArray oldXml = ReadFile(dir.filePath("version_control.xml"));
    publish("/a.zip", zip);
    publishVersions(VersionXml("V4.0.4", "2024-06-01", {}, server.url("/a.zip"), {}, {}, Sha256Hex(zip)));
    flags = {};
    update::StopInstallAfterStepForTests(step);
    answerDialog([&](TfrmUpdate* u) { return installIt(u); });
    w->DBUpdateClick(w->DBUpdate);
    update::StopInstallAfterStepForTests(-1);
    completed = flags.downloaded;

    w.reset();  // a fresh start-up on the same folder
    w = std::make_unique<TfrmInterface>(env());
    w->Timer1->stop();
    const auto tree = SnapshotTree(dir.path());
    QStringList left;
    for (const QString& name : tree.keys())
      if (name.startsWith(".update-")) left << name;
    EXPECT_EQ(left.join(' ').toStdString(), "");
    const QByteArray db = tree.value("sample_settings.db3"), xml = tree.value("version_control.xml");
    const bool isOld = db == oldDb && xml == oldXml && w->DatabaseVersion == "2024-05-20";
    const bool isNew = db == newDb && xml == newXml && w->DatabaseVersion == "2024-06-01";
    EXPECT_TRUE(isOld || isNew);
    sawOld |= isOld;
    sawNew |= isNew;
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}

// A termination signal while the database offer is open, or while its
// download runs, ends the check without a message and without waiting for
// anybody; the window then closes as on its close box.
TEST_F(UpdateWindowTest, TerminationSignalEndsTheCheckQuietly) {
  struct Row {
    const char* what;
    bool downloading;
  } rows[] = {{"offer open", false}, {"download running", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open();
    const QByteArray zip = MakeZip({{"version_control.xml", VersionXml("V4.0.4", "2024-06-01")}});
    publish("/a.zip", zip);
    server.route("/a.zip").trickleBytes = 4;
    server.route("/a.zip").trickleMs = 100;
    publishVersions(VersionXml("V4.0.4", "2024-06-01", {}, server.url("/a.zip"), {}, {}, Sha256Hex(zip)));
    w->AutoUpdate = false;
    w->show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    prompts.calls.clear();
    answerDialog([&](TfrmUpdate* u) {
      if (r.downloading) QTimer::singleShot(0, u, [u] { u->btnInstallClick(); });
      QTimer::singleShot(r.downloading ? 300 : 0, w.get(), [this] { CloseForSignal(w.get()); });
      return u->exec();
    });
    // From an event loop, as a menu click runs it.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      w->DBUpdateClick(w->DBUpdate);
      loop.quit();
    });
    loop.exec();
    EXPECT_EQ(prompts.calls.size(), 1u);  // the offer, nothing after it
    EXPECT_EQ(w->eMessage->toPlainText(), "");
    EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }, 5000));
  }
}

// Every way a database download can go wrong leaves the data folder as it
// was, reports the failure, and keeps the dialog open with its buttons off:
// hostile or broken packages, a package that is not the one offered
// (rollback), a download that installs nothing, and slow or oversized ones.
TEST_F(UpdateWindowTest, FailedDatabaseDownloadsChangeNothing) {
  ASSERT_FALSE(SampleDatabase().write(dir.path(), kSamplePrefix).isEmpty());
  const QByteArray goodDb = ReadFile(dir.filePath("sample_settings.db3"));
  const QByteArray goodZip = MakeZip({{"sample_settings.db3", goodDb + QByteArray()},
                                      {"version_control.xml", VersionXml("V4.0.4", "2024-06-01")}});
  // Last year's package, validly signed when it was published.
  QTemporaryDir lastYear;
  const QByteArray oldDb =
      ReadFile(ParamDbBuilder().dbVersion("2023-01-01").write(lastYear.path(), kSamplePrefix));
  const QByteArray oldZip =
      MakeZip({{"sample_settings.db3", oldDb}, {"version_control.xml", VersionXml("V4.0.4", "2023-01-01")}});
  const QByteArray second(2048, 'x');
  // Serves bytes signed under a path.
  auto put = [](LocalHttpServer& s, const TestSigner& k, const QString& path, const QByteArray& bytes) {
    s.serve(path, bytes);
    s.serve(path + ".sig", k.sign(bytes));
  };
  using Bodies = QList<QByteArray>;
  struct Row {
    const char* what;
    // Serves the files; returns the bytes the offer names by digest, one
    // per address (none: the offer names no digests).
    std::function<Bodies(LocalHttpServer&, const TestSigner&)> setup;
    QString urls;  // relative to the server
  } rows[] = {
      {"bad signature",
       [&](LocalHttpServer& s, const TestSigner& k) {
         s.serve("/a.zip", goodZip);
         s.serve("/a.zip.sig", k.sign(goodZip + "x"));
         return Bodies{goodZip};
       },
       "/a.zip"},
      {"zip slip",
       [&](LocalHttpServer& s, const TestSigner& k) {
         const QByteArray z = MakeZip({{"version_control.xml", "<x/>"}, {"../../evil_settings.db3", goodDb}});
         put(s, k, "/a.zip", z);
         return Bodies{z};
       },
       "/a.zip"},
      {"symbolic link",
       [&](LocalHttpServer& s, const TestSigner& k) {
         const QByteArray z = MakeZip({{"sample_settings.db3", "/etc/passwd", ZipEntry::Symlink}});
         put(s, k, "/a.zip", z);
         return Bodies{z};
       },
       "/a.zip"},
      {"corrupt second entry",
       [&](LocalHttpServer& s, const TestSigner& k) {
         const QByteArray z =
             CorruptEntry(MakeZip({{"version_control.xml", VersionXml("V4.0.4", "2024-06-01")},
                                   {"x_version_control.ini", second}}),
                          second);
         put(s, k, "/a.zip", z);
         return Bodies{z};
       },
       "/a.zip"},
      {"database that does not open",
       [&](LocalHttpServer& s, const TestSigner& k) {
         const QByteArray z = MakeZip({{"sample_settings.db3", "not a database"},
                                       {"version_control.xml", VersionXml("V4.0.4", "2024-06-01")}});
         put(s, k, "/a.zip", z);
         return Bodies{z};
       },
       "/a.zip"},
      {"second address truncated",
       [&](LocalHttpServer& s, const TestSigner& k) {
         put(s, k, "/a.zip", goodZip);
         put(s, k, "/b.zip", goodZip);
         s.route("/b.zip").truncateAt = 100;
         return Bodies{goodZip, goodZip};
       },
       "/a.zip|/b.zip"},
      {"second address stalls",
       [&](LocalHttpServer& s, const TestSigner& k) {
         put(s, k, "/a.zip", goodZip);
         s.serve("/b.zip", goodZip);
         s.route("/b.zip").stall = true;
         return Bodies{goodZip, goodZip};
       },
       "/a.zip|/b.zip"},
      {"second signature missing",
       [&](LocalHttpServer& s, const TestSigner& k) {
         put(s, k, "/a.zip", goodZip);
         s.serve("/b.zip", goodZip);
         return Bodies{goodZip, goodZip};
       },
       "/a.zip|/b.zip"},
      {"file name \"..\"",
       [&](LocalHttpServer& s, const TestSigner&) {
         s.serve("/..", goodZip);
         return Bodies{goodZip};
       },
       "/.."},
      // Rollback: a validly signed package that is not the one offered.
      {"last year's package at the offered address",
       [&](LocalHttpServer& s, const TestSigner& k) {
         put(s, k, "/a.zip", oldZip);
         return Bodies{goodZip};
       },
       "/a.zip"},
      {"offer without digests",
       [&](LocalHttpServer& s, const TestSigner& k) {
         put(s, k, "/a.zip", oldZip);
         return Bodies{};
       },
       "/a.zip"},
      {"package whose version file is not the offered version",
       [&](LocalHttpServer& s, const TestSigner& k) {
         put(s, k, "/a.zip", oldZip);
         return Bodies{oldZip};
       },
       "/a.zip"},
      {"version file without the Version elements",
       [&](LocalHttpServer& s, const TestSigner& k) {
         const QByteArray z =
             MakeZip({{"sample_settings.db3", goodDb},
                      {"version_control.xml", "<Versions><Database><Url>x</Url></Database></Versions>"}});
         put(s, k, "/a.zip", z);
         return Bodies{z};
       },
       "/a.zip"},
      // Nothing would be installed.
      {"not a package",
       [&](LocalHttpServer& s, const TestSigner& k) {
         put(s, k, "/lang.ini", "[common]\nhijacked=1\n");
         return Bodies{"[common]\nhijacked=1\n"};
       },
       "/lang.ini"},
      {"address in upper case",
       [&](LocalHttpServer& s, const TestSigner& k) {
         put(s, k, "/a.ZIP", goodZip);
         return Bodies{goodZip};
       },
       "/a.ZIP"},
      {"package of skipped names only",
       [&](LocalHttpServer& s, const TestSigner& k) {
         const QByteArray z = MakeZip({{"docs/readme.txt", "hello"}, {"lang.ini", "[common]\n"}});
         put(s, k, "/a.zip", z);
         return Bodies{z};
       },
       "/a.zip"},
      // Larger than its HEAD said: stopped at the announced size.
      {"body larger than announced",
       [&](LocalHttpServer& s, const TestSigner& k) {
         put(s, k, "/a.zip", goodZip);
         s.route("/a.zip").headLength = 100;
         return Bodies{goodZip};
       },
       "/a.zip"},
      // Sends a byte now and then, never silent for long: the deadline ends
      // it. Small, as the deadline grows with the size.
      {"package trickles",
       [&](LocalHttpServer& s, const TestSigner& k) {
         const QByteArray z = MakeZip({{"version_control.xml", VersionXml("V4.0.4", "2024-06-01")}});
         put(s, k, "/a.zip", z);
         s.route("/a.zip").trickleBytes = 8;
         s.route("/a.zip").trickleMs = 100;
         return Bodies{z};
       },
       "/a.zip"},
  };
  update::UpdateHttp::SetDeadlinesForTests(1000, 1500);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open();
    prompts.calls.clear();
    shown.clear();
    failure.clear();
    QString urls;
    for (const QString& u : r.urls.split('|')) urls += (urls.isEmpty() ? "" : "|") + server.url(u);
    const Bodies offered = r.setup(server, signer);
    QStringList digests;
    for (const QByteArray& b : offered) digests << Sha256Hex(b);
    publishVersions(VersionXml("V4.0.4", "2024-06-01", {}, urls, {}, {}, digests.join('|')));
    // A stalled body has no size: the button is forced on to try anyway.
    const auto before = SnapshotTree(dir.path());
    answerDialog([&](TfrmUpdate* u) { return installIt(u); });
    w->DBUpdateClick(w->DBUpdate);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(failure, "");
    EXPECT_FALSE(installButtonsAfter);
    EXPECT_FALSE(flags.downloaded);
    EXPECT_EQ(prompts.last("dialog").text, text("Upgrade_fail"));
    EXPECT_EQ(SnapshotTree(dir.path()), before);
    EXPECT_EQ(w->DatabaseVersion, "2024-05-20");
    // Switched off for the download and left off after a failure.
    EXPECT_FALSE(w->Session.LinkOpen);
    for (const QString& u : r.urls.split('|')) server.remove(u), server.remove(u + ".sig");
  }
  update::UpdateHttp::SetDeadlinesForTests(0, 0);
}

TEST_F(UpdateWindowTest, ProgramUpdateStartsOnlyAVerifiedInstaller) {
  const QString marker = dir.filePath("installer-ran");
  const QByteArray installer = "#!/bin/sh\necho started > '" + QFile::encodeName(marker) + "'\n";
  // Last year's installer, validly signed when it was published.
  const QByteArray older = "#!/bin/sh\necho older > '" + QFile::encodeName(marker) + "'\n";
  struct Row {
    const char* what;
    bool goodSignature;
    bool olderServed;
    const char* reason;
  } rows[] = {{"bad signature", false, false, "signature"},
              {"older signed installer at the offered address", true, true, "not the file"},
              {"verified", true, false, ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open();
    shown.clear();
    failure.clear();
    publishVersions(
        VersionXml("V4.0.5", "2024-05-20", server.url("/pkg/setup.run"), {}, {}, Sha256Hex(installer)));
    const QByteArray served = r.olderServed ? older : installer;
    server.serve("/pkg/setup.run", served);
    server.serve("/pkg/setup.run.sig", signer.sign(r.goodSignature ? served : served + "#"));
    const bool started = *r.reason == 0;
    int closes = 0;
    struct CloseCounter : QObject {
      int* n;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) ++*n;
        return false;
      }
    } counter;
    counter.n = &closes;
    w->installEventFilter(&counter);
    answerDialog([&](TfrmUpdate* u) { return installIt(u); });
    w->Update1Click(w->Update1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(flags.started, started);
    EXPECT_EQ(closes, started ? 1 : 0);
    if (started) {
      EXPECT_EQ(failure, "");
      EXPECT_TRUE(WaitFor([&] { return QFile::exists(marker); }, 10000));
      EXPECT_EQ(ReadFile(dir.filePath("_setup.run")), installer);
    } else {
      EXPECT_TRUE(failure.contains(QLatin1String(r.reason))) << failure.toStdString();
      EXPECT_FALSE(installButtonsAfter);
      EXPECT_FALSE(QFile::exists(dir.filePath("_setup.run")));
      EXPECT_FALSE(QFile::exists(marker));
    }
    w->removeEventFilter(&counter);
  }
}

// The checks at the first activation: a cancelled offer lets the start-up
// go on to the database check and the adapter search; a started set-up
// program, or a termination signal during either offer, closes the window
// and ends the start-up there.
TEST_F(UpdateWindowTest, StartedSetupProgramEndsTheStartUp) {
  const QByteArray installer = "#!/bin/sh\nexit 0\n";
  enum Act { Cancel, Install, Signal };
  struct Row {
    const char* what;
    Act program, database;
    unsigned offers;
  } rows[] = {
      {"offer cancelled", Cancel, Cancel, 2},
      {"set-up started", Install, Cancel, 1},
      {"signal during the program offer", Signal, Cancel, 1},
      {"signal during the database offer", Cancel, Signal, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open();
    shown.clear();
    flags = {};
    const QByteArray zip = MakeZip({{"version_control.xml", VersionXml("V4.0.4", "2024-06-01")}});
    publishVersions(VersionXml("V4.0.5", "2024-06-01", server.url("/pkg/setup.run"), server.url("/db.zip"),
                               {}, Sha256Hex(installer), Sha256Hex(zip)));
    publish("/pkg/setup.run", installer);
    publish("/db.zip", zip);
    // Shown first without the checks, so the activations that showing posts
    // have run; then the first activation again, checks included.
    w->AutoUpdate = false;
    w->show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_NE(w->DeviceList, nullptr);
    w->DeviceList.reset();
    w->AutoUpdate = true;
    server.requests.clear();
    for (Act act : {r.program, r.database})
      answerDialog([&, act](TfrmUpdate* u) {
        if (act == Install) return installIt(u);
        if (act == Cancel) return CancelIt(u);
        QTimer::singleShot(0, w.get(), [this] { CloseForSignal(w.get()); });
        return u->exec();
      });
    // From the event loop, as the first activation runs.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      w->FormActivate();
      loop.quit();
    });
    loop.exec();
    const bool goesOn = r.program == Cancel && r.database == Cancel;
    EXPECT_EQ(flags.started, r.program == Install);
    EXPECT_EQ(shown.size(), r.offers);
    EXPECT_EQ(server.count(QString("GET ") + kVersionPath), int(r.offers));
    EXPECT_EQ(server.count("HEAD /db.zip"), r.offers > 1 ? 1 : 0);
    EXPECT_EQ(w->DeviceList != nullptr, goesOn);
    EXPECT_TRUE(WaitFor([&] { return w->isVisible() == goesOn; }, 5000));
    prompts.dialogs.clear();
  }
}

// A download ends as a failure once its body passes the limit, before the
// signature is even looked at, and the file never holds more than that.
TEST_F(UpdateWindowTest, DownloadsStopAtTheirLimit) {
  constexpr qint64 kLimit = 64 * 1024;
  struct Row {
    const char* what;
    qint64 size;
    bool ok;
  } rows[] = {
      {"one byte under", kLimit - 1, true},
      {"exactly the limit", kLimit, true},
      {"one byte over", kLimit + 1, false},
      {"far over", 16 * kLimit, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const QByteArray body(r.size, 'z');
    server.serve("/big.zip", body);
    const QString target = dir.filePath("big.zip");
    qint64 reported = 0;
    update::UpdateHttp http;
    const update::HttpResult got =
        http.download(QUrl(server.url("/big.zip")), target, kLimit, [&](qint64 n) { reported = n; });
    EXPECT_EQ(got.ok, r.ok) << got.error.toStdString();
    EXPECT_LE(QFileInfo(target).size(), kLimit);
    EXPECT_LE(reported, kLimit);
    if (r.ok) {
      EXPECT_EQ(ReadFile(target), body);
    } else {
      EXPECT_TRUE(got.error.contains("larger")) << got.error.toStdString();
    }
    QFile::remove(target);
  }
}

// A server that sends a few bytes now and then is never silent: the
// transfer ends at its deadline, or at once when the program closes.
TEST_F(UpdateWindowTest, TricklingTransfersEndByDeadlineOrClose) {
  update::UpdateHttp::SetDeadlinesForTests(800, 1200);
  server.serve("/slow", QByteArray(4000, 's'));
  server.route("/slow").trickleBytes = 10;
  server.route("/slow").trickleMs = 100;
  struct Row {
    const char* what;
    bool download;
    bool closing;
    const char* error;
  } rows[] = {
      {"small transfer", false, false, "not done within 800 ms"},
      {"download", true, false, "not done within %1 ms"},
      {"small transfer while closing", false, true, "cancelled"},
      {"download while closing", true, true, "cancelled"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    update::UpdateHttp http;
    bool closing = false;
    http.setCancelWhen([&] { return closing; });
    if (r.closing) QTimer::singleShot(200, &http, [&] { closing = true; });
    const QUrl url(server.url("/slow"));
    const update::HttpResult got =
        r.download ? http.download(url, dir.filePath("slow"), 4000, nullptr) : http.get(url);
    EXPECT_FALSE(got.ok);
    // The download's deadline grows with its size.
    EXPECT_EQ(got.error.toStdString(),
              QString::fromUtf8(r.error).arg(update::UpdateHttp::DownloadDeadlineMs(4000)).toStdString());
  }
  update::UpdateHttp::SetDeadlinesForTests(0, 0);
}

// Clicks and menu checks that arrive while the network is waited on start
// nothing new.
TEST_F(UpdateWindowTest, NothingStartsTwice) {
  open();
  const QByteArray zip = MakeZip({{"version_control.xml", VersionXml("V4.0.4", "2024-06-01")}});
  publishVersions(VersionXml("V4.0.4", "2024-06-01", {}, server.url("/a.zip"), {}, {}, Sha256Hex(zip)));
  publish("/a.zip", zip);
  bool enabledDuring = true;
  answerDialog([&](TfrmUpdate* u) {
    // The poll's re-enable and a click arrive during the download.
    u->show();
    QTimer::singleShot(0, u, [&, u] {
      w->Updates->allowRetry();
      enabledDuring = u->btnInstall->isEnabled();
      u->btnInstallClick();
    });
    return installIt(u);
  });
  // And a menu check while the database check fetches its version file.
  QTimer::singleShot(0, w.get(), [this] { w->Update1Click(w->Update1); });
  w->DBUpdateClick(w->DBUpdate);
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(enabledDuring);
  EXPECT_EQ(server.count("GET /a.zip"), 1);
  EXPECT_EQ(server.count(QString("GET ") + kVersionPath), 1);
  EXPECT_EQ(shown.size(), 1u);

  // After a failed download the poll offers another attempt.
  server.route("/a.zip.sig").body = "bad";
  publishVersions(VersionXml("V4.0.4", "2024-06-02", {}, server.url("/a.zip"), {}, {}, Sha256Hex(zip)));
  answerDialog([&](TfrmUpdate* u) {
    u->show();
    installIt(u);
    EXPECT_FALSE(u->btnInstall->isEnabled());
    w->PollDevice();  // a poll that finds no device
    EXPECT_TRUE(u->btnInstall->isEnabled());
    u->hide();
    return int(QDialog::Rejected);
  });
  w->DBUpdateClick(w->DBUpdate);
}

TEST_F(UpdateWindowTest, HistoryOpensTheSitePageOrTheLocalOne) {
  struct Row {
    const char* what;
    bool english;
    bool siteUp;
    const char* page;  // engHistory / chsHistory
    QString opened;    // "" = nothing
    bool browser = true;
    bool siteSet = true;
  } rows[] = {
      {"up, English", true, true, "http://example.invalid/history-en", "http://example.invalid/history-en"},
      {"up, Chinese", false, true, "http://example.invalid/history-cn", "http://example.invalid/history-cn"},
      {"up, no page set", true, true, "", ""},
      {"down, English", true, false, "http://example.invalid/x", "local:history/index_en.html"},
      {"down, Chinese", false, false, "http://example.invalid/x", "local:history/index_cn.html"},
      {"no site set", true, false, "http://example.invalid/x", "local:history/index_en.html", true, false},
      // Nothing on the desktop opens it: said, not left silent.
      {"up, no browser", true, true, "http://example.invalid/history-en", "http://example.invalid/history-en",
       false},
      {"no site set, no browser", false, false, "", "local:history/index_cn.html", false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open();
    prompts.opened.clear();
    prompts.calls.clear();
    prompts.externalOpens = r.browser;
    (r.english ? w->English1 : w->Chinese1)->trigger();
    w->LangIni->writeString("common", "history_site", r.siteSet ? server.base() : QString());
    w->LangIni->writeString("common", r.english ? "engHistory" : "chsHistory", QString::fromUtf8(r.page));
    if (r.siteUp)
      server.serve("/article.php?id=162", "<html></html>");
    else
      server.remove("/article.php?id=162");  // answers 404
    w->History1Click();
    if (r.opened.isEmpty()) {
      EXPECT_TRUE(prompts.opened.empty());
      continue;
    }
    ASSERT_EQ(prompts.opened.size(), 1u);
    QString expect = r.opened;
    if (expect.startsWith("local:")) expect = QUrl::fromLocalFile(dir.filePath(expect.mid(6))).toString();
    EXPECT_EQ(prompts.opened[0].toString(), expect);
    if (r.browser) {
      EXPECT_EQ(prompts.calls.size(), 0u);
    } else {
      ASSERT_FALSE(text("history_no_browser").isEmpty());
      ASSERT_EQ(prompts.calls.size(), 1u);
      EXPECT_TRUE(prompts.calls[0].text.startsWith(text("history_no_browser")))
          << prompts.calls[0].text.toStdString();
      EXPECT_TRUE(prompts.calls[0].text.contains(r.opened.startsWith("local:") ? r.opened.mid(6) : r.opened));
    }
  }
  prompts.externalOpens = true;
  // The shipped local pages are there.
  EXPECT_TRUE(QFile::exists(QStringLiteral(ESCDESK_DATA_DIR "/history/index_en.html")));
  EXPECT_TRUE(QFile::exists(QStringLiteral(ESCDESK_DATA_DIR "/history/index_cn.html")));
}
