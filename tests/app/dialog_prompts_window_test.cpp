// The program's real save dialog, driven as a user would: the name it
// hands back is the one that will be written, and replacing that file
// needs a yes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>

#include "app/DesktopOpener.h"
#include "app/DialogPrompts.h"

namespace {

// Answers the modal windows as they come up, one step each, in order.
class ModalScript {
 public:
  using Step = std::function<bool(QWidget* modal)>;  // false: not this window yet
  std::deque<Step> steps;

  explicit ModalScript(std::deque<Step> s) : steps(std::move(s)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(5);
  }

 private:
  void tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (steps.empty() || ++ticks_ > 2000) {
      // Out of script: close it rather than hang the test.
      QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
      return;
    }
    if (steps.front()(modal)) steps.pop_front();
  }
  QTimer timer_;
  int ticks_ = 0;
};

ModalScript::Step Type(const QString& name) {
  return [name](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return false;
    QLineEdit* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return false;
    edit->setText(name);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    return true;
  };
}

ModalScript::Step CancelDialog(QString* selected) {
  return [selected](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return false;
    *selected = dialog->selectedFiles().value(0);
    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    return true;
  };
}

ModalScript::Step Answer(bool yes, QString* question) {
  return [yes, question](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return false;
    *question = box->text();
    QMetaObject::invokeMethod(box->button(yes ? QMessageBox::Yes : QMessageBox::No), "click",
                              Qt::QueuedConnection);
    return true;
  };
}

}  // namespace

TEST(DialogPromptsSave, AsksAboutTheFileThatIsWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    QFile old(dir.filePath("backup.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  }
  const QString filter = QStringLiteral("TXT Config File (*.txt)");
  auto save = [&](std::deque<ModalScript::Step> steps) {
    ModalScript script(std::move(steps));
    const QString chosen = DefaultPrompts().saveFileName(nullptr, QString(), dir.path(), filter, "txt");
    EXPECT_TRUE(script.steps.empty());
    return chosen;
  };

  // "backup" is written as backup.txt, which exists: a no opens the dialog
  // again on that name, and a cancel there chooses nothing.
  QString question, reopenedOn;
  EXPECT_EQ(save({Type("backup"), Answer(false, &question), CancelDialog(&reopenedOn)}), QString());
  EXPECT_TRUE(question.contains("backup.txt")) << question.toStdString();
  EXPECT_EQ(reopenedOn, dir.filePath("backup.txt"));
  // A yes takes it.
  question.clear();
  EXPECT_EQ(save({Type("backup"), Answer(true, &question)}), dir.filePath("backup.txt"));
  EXPECT_TRUE(question.contains("backup.txt")) << question.toStdString();

  // A name that exists nowhere is taken without a question, completed as
  // the scripted prompts of the tests complete it.
  for (const char* typed : {"fresh", "fresh.v2", "fresh."}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(save({Type(typed)}), WithDefaultSuffix(dir.filePath(typed), "txt"));
  }
}

// The desktop's opener as the program runs it: one that finds no browser
// (xdg-open's status 3) or whose tool fails (4) opened nothing and is told
// apart from one that opened the page; the window is served while it runs,
// and one that is still running when the wait is over has started a
// browser in its place.
TEST(DialogPromptsOpen, AnOpenerThatFindsNoBrowserOpenedNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);
  const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
  const QString handed = dir.filePath("handed");
  const struct Row {
    const char* what;
    const char* script;  // what the fake xdg-open does after noting its argument
    int waitMs;
    DesktopOpen result;
    const char* why;  // part of the reason of a failure
  } rows[] = {
      {"opened", "exit 0", kDesktopOpenWaitMs, DesktopOpen::Opened, ""},
      {"no browser", "echo 'xdg-open: no method available' >&2; exit 3", kDesktopOpenWaitMs,
       DesktopOpen::Failed, "status 3: xdg-open: no method available"},
      {"the tool failed", "exit 4", kDesktopOpenWaitMs, DesktopOpen::Failed, "status 4"},
      {"failed after a while", "sleep 0.3; exit 3", kDesktopOpenWaitMs, DesktopOpen::Failed, "status 3"},
      {"a browser in its place", "sleep 3; exit 0", 200, DesktopOpen::Opened, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    {
      // A file of its own: a shell still running the last one reads on in it.
      QFile::remove(dir.filePath("xdg-open"));
      QFile opener(dir.filePath("xdg-open"));
      ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
      opener.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(handed) + "'\n" + r.script + "\n");
      opener.close();
      ASSERT_TRUE(
          opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QFile::remove(handed);
    // Events are served during the wait.
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    const QUrl page = QUrl::fromLocalFile(dir.filePath("history/index_en.html"));
    QString why;
    EXPECT_EQ(OpenOnDesktop(page, &why, r.waitMs), r.result);
    if (QByteArray(r.script).startsWith("sleep")) {
      EXPECT_TRUE(served);
    }
    EXPECT_TRUE(why.contains(r.why)) << why.toStdString();
    QFile argument(handed);
    ASSERT_TRUE(argument.open(QIODevice::ReadOnly));
    EXPECT_EQ(argument.readAll(), QFile::encodeName(dir.filePath("history/index_en.html")));
    // And the program's prompts say whether it opened.
    if (r.waitMs == kDesktopOpenWaitMs) {
      EXPECT_EQ(DefaultPrompts().openDocument(page), r.result == DesktopOpen::Opened);
    }
  }
  // An address is handed over as it is.
  {
    QFile::remove(dir.filePath("xdg-open"));
    QFile opener(dir.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(handed) + "'\n");
    opener.close();
    ASSERT_TRUE(
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }
  QString why;
  EXPECT_EQ(OpenOnDesktop(QUrl("http://example.invalid/history?id=162&x=a b"), &why), DesktopOpen::Opened);
  QFile argument(handed);
  ASSERT_TRUE(argument.open(QIODevice::ReadOnly));
  EXPECT_EQ(argument.readAll(), "http://example.invalid/history?id=162&x=a%20b");
}
