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
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>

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
