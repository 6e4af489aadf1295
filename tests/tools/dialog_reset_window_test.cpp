// Export, print and import when the device goes away while their dialogs
// are open: the dialogs pump events, so the adapter can be pulled and the
// device state reset before the handler goes on. Nothing may then be written
// or reported from the state that is gone, and the window stays whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <utility>

#include "app/HelpBrowser.h"
#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "sim/PersonaWindow.h"
#include "tools/TfrmInput.h"

namespace {

// Scripted answers that can run something while a file dialog is open, or
// while the desktop's opener is waited for.
class ResettingPrompts : public ScriptedPrompts {
 public:
  std::function<void()> duringFileDialog;
  std::function<void()> duringOpen;

  QString openFileName(QWidget* parent, const QString& title, const QString& dir,
                       const QString& filter) override {
    fire();
    return ScriptedPrompts::openFileName(parent, title, dir, filter);
  }
  QString saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter,
                       const QString& defaultSuffix) override {
    fire();
    return ScriptedPrompts::saveFileName(parent, title, dir, filter, defaultSuffix);
  }
  bool openDocument(const QUrl& url) override {
    if (auto act = std::exchange(duringOpen, nullptr)) act();
    return ScriptedPrompts::openDocument(url);
  }

 private:
  void fire() {
    if (auto act = std::exchange(duringFileDialog, nullptr)) act();
  }
};

class DialogResetTest : public PersonaWindowTest<> {
 protected:
  void open(PersonaKind kind) {
    w.reset();
    plugPersona(kind);
    hooked.defaultReplace = true;  // the older files the rows leave are theirs to replace
    ASSERT_NO_FATAL_FAILURE(
        openWindow({.prompts = &hooked, .language = &TfrmInterface::English1, .show = true}));
    ASSERT_NO_FATAL_FAILURE(identify());
    ASSERT_GE(w->Session.Profile.tabCount, 1);
  }
  // The adapter pulled and the removal handled, as the watcher would.
  void pullAdapter() {
    api.unplug(path);
    w->HidCtlDeviceRemove();
  }

  ResettingPrompts hooked;
};

}  // namespace

TEST_F(DialogResetTest, DeviceGoneDuringTheDialogWritesNothing) {
  enum Where { FileDialog, SetupSheet };
  struct Row {
    const char* what;
    PersonaKind kind;
    void (TfrmInterface::*handler)();
    Where where;
    const char* file;
  } rows[] = {
      {"export", PersonaKind::Standard, &TfrmInterface::Export1Click, FileDialog, "settings.txt"},
      {"print, file dialog", PersonaKind::Standard, &TfrmInterface::Print1Click, FileDialog, "print.pdf"},
      {"print, set-up sheet", PersonaKind::CarLarge, &TfrmInterface::Print1Click, SetupSheet, "print.pdf"},
      {"import", PersonaKind::Standard, &TfrmInterface::Import1Click, FileDialog, "import.txt"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open(r.kind);
    const QString file = dir.filePath(r.file);
    const bool importing = r.handler == &TfrmInterface::Import1Click;
    if (importing) {
      // A file that fits the device as it was.
      hooked.files = {file};
      w->Export1Click();
      ASSERT_TRUE(QFile::exists(file));
    }
    if (!importing) {
      QFile old(file);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("an older file");
    }
    const QByteArray fileBefore = [&] {
      QFile f(file);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    hooked.calls.clear();
    hooked.files = {file};
    if (r.where == FileDialog) {
      hooked.duringFileDialog = [this] { pullAdapter(); };
    } else {
      hooked.dialogs.push_back([this](QDialog* d) {
        auto* sheet = qobject_cast<TfrmInput*>(d);
        EXPECT_NE(sheet, nullptr);
        if (!sheet) return int(QDialog::Rejected);
        pullAdapter();
        sheet->btnOkClick();
        return int(QDialog::Accepted);
      });
    }

    (w.get()->*r.handler)();
    settle();  // the page rebuild the reset asked for

    EXPECT_TRUE(hooked.dialogs.empty());
    EXPECT_FALSE(w->Session.DeviceIdentified);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), fileBefore);
    // Nothing told from the state that is gone (no "does not fit" after an
    // import, no error after a print), and no sheet choices stored; what
    // was to be written or read says that it was not, and why.
    EXPECT_EQ(hooked.count("dialog"), r.where == SetupSheet ? 1 : 0);
    ASSERT_EQ(hooked.count("message"), 1);
    EXPECT_EQ(
        hooked.last("message").text,
        QString(importing
                    ? "The device was disconnected or changed meanwhile, so nothing was imported from:\n"
                    : "The device was disconnected or changed meanwhile, so nothing was written to:\n") +
            QDir::toNativeSeparators(file));
    EXPECT_FALSE(IniFile(dir.filePath("lang.ini")).hasKey("common", "export_track_index"));
    EXPECT_FALSE(w->RebuildPending);
    hooked.duringFileDialog = nullptr;
    hooked.dialogs.clear();
  }
}

// The adapter pulled while the desktop's opener is waited for, which finds
// no browser: the window stays whole, the pages are rebuilt for no device,
// and the page that did not open is still named.
TEST_F(DialogResetTest, DeviceGoneWhileTheOpenerIsWaitedForStillSaysWhatDidNotOpen) {
  const QUrl link(QStringLiteral("http://127.0.0.1:9/page.html"));
  const struct Row {
    const char* what;
    std::function<void(TfrmInterface&)> open;
    QString named;
  } rows[] = {
      {"revision history", [](TfrmInterface& w) { w.History1Click(); },
       QDir::toNativeSeparators(dir.filePath("history/index_en.html"))},
      {"a help link", [&](TfrmInterface& w) { emit static_cast<HelpBrowser*>(w.web)->externalLink(link); },
       link.toString()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    open(PersonaKind::Standard);
    hooked.calls.clear();
    hooked.externalOpens = false;
    hooked.duringOpen = [this] { pullAdapter(); };
    r.open(*w);
    settle();
    EXPECT_FALSE(w->Session.DeviceIdentified);
    EXPECT_FALSE(w->RebuildPending);
    ASSERT_EQ(hooked.count("dialog"), 1);
    EXPECT_TRUE(hooked.last("dialog").text.endsWith(r.named)) << hooked.last("dialog").text.toStdString();
  }
}

// An import file that cannot be opened says so, instead of calling it a file
// of another version, and changes nothing.
TEST_F(DialogResetTest, UnreadableImportFileIsReportedAsSuch) {
  open(PersonaKind::Standard);
  const QString file = dir.filePath("settings.txt");
  hooked.files = {file};
  w->Export1Click();
  ASSERT_TRUE(QFile::exists(file));
  struct Row {
    const char* what;
    std::function<QString()> make;
    const char* reason = nullptr;  // null: the system's reason
  } rows[] = {
      {"missing", [&] { return dir.filePath("gone.txt"); }, "there is no such file"},
      {"a folder", [&] { return dir.path(); }, "it is a folder, not a file"},
      {"no read permission",
       [&] {
         QFile::setPermissions(file, QFileDevice::WriteOwner);
         return file;
       }},
  };
  const QString mismatch = w->LangIni->readString("common", w->LangKey("importerror"), "?");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const QString path = r.make();
    {
      QFile probe(path);
      if (probe.open(QIODevice::ReadOnly)) continue;  // run with rights that read any file
    }
    hooked.calls.clear();
    w->eMessage->clear();
    hooked.files = {path};
    w->Import1Click();
    ASSERT_EQ(hooked.count("dialog"), 1);
    const QString shown = hooked.last("dialog").text;
    EXPECT_NE(shown, mismatch);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_TRUE(shown.contains(r.reason ? QString(r.reason) : f.errorString())) << shown.toStdString();
  }
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
