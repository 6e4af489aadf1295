// A device operation interrupted while it waits, through the real window
// against the simulated device: the adapter pulled, a read fault, another
// device kind, the language or the link switched, each in the middle of a
// mode re-read, the first read, a write and a factory default. Whatever
// happens, the window must stay whole and usable, report no success, and
// show pages that belong to what is left.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "device/Frames.h"
#include "sim/PersonaWindow.h"

using namespace frames;

namespace {

enum class Interrupter { Unplug, ReadFault, KindMenu, Language, LinkOff };
enum class Operation { ModeReread, FirstRead, Write, Default };

const char* Name(Interrupter i) {
  switch (i) {
    case Interrupter::Unplug:
      return "unplug";
    case Interrupter::ReadFault:
      return "read fault";
    case Interrupter::KindMenu:
      return "device-kind menu";
    case Interrupter::Language:
      return "language switch";
    case Interrupter::LinkOff:
      return "link switched off";
  }
  return "?";
}

const char* Name(Operation o) {
  switch (o) {
    case Operation::ModeReread:
      return "mode re-read";
    case Operation::FirstRead:
      return "first read";
    case Operation::Write:
      return "write";
    case Operation::Default:
      return "default";
  }
  return "?";
}

class InterruptionTest : public PersonaWindowTest<> {
 protected:
  void open(PersonaKind kind) {
    w.reset();
    plugPersona(kind);
    api.attachWatcher(&watcher);
    ASSERT_NO_FATAL_FAILURE(openWindow({.withWatcher = true}));
    arrive();
  }
  void tick() { w->Timer1Timer(); }

  // The interrupter runs inside the operation's next wait once the device
  // has begun the operation's block (chunk 1 of the command's stream); the
  // read fault is the device's own and hits the PC's read right there.
  void arm(Interrupter i, uint8_t code) {
    if (i == Interrupter::ReadFault) {
      // A write streams to the device: the fault hits the read of the
      // handshake that opens it.
      if (code == CmdWriteSettings)
        dev->addFault({SimFaultKind::ReadFault, CmdHandshake, -1});
      else
        dev->addFault({SimFaultKind::ReadFault, code, 1});
      return;
    }
    std::function<void()> act;
    switch (i) {
      case Interrupter::Unplug:
        act = [this, pulled = path] { api.unplug(pulled); };
        break;
      case Interrupter::KindMenu:
        act = [this] { w->LCDProgramCard1->trigger(); };
        break;
      case Interrupter::Language:
        act = [this] { (w->Chinese1->isChecked() ? w->English1 : w->Chinese1)->trigger(); };
        break;
      case Interrupter::LinkOff:
        // The window is disabled around the operation: the handler itself.
        act = [this] { w->btnConnectClick(); };
        break;
      case Interrupter::ReadFault:
        break;
    }
    dev->onArrival = [this, act] {
      fired = true;
      scoped.clock.after(0, act);
    };
    dev->addFault({SimFaultKind::Arrival, code, 1});
  }

  void run(Operation op, Interrupter i) {
    switch (op) {
      case Operation::ModeReread: {
        tick();
        ASSERT_TRUE(w->Session.DeviceIdentified);
        auto* mode = qobject_cast<QComboBox*>(w->findChild<QWidget*>("cbMode"));
        ASSERT_TRUE(mode);
        arm(i, CmdReadSettings);
        mode->setCurrentIndex(1);
        break;
      }
      case Operation::FirstRead:
        arm(i, CmdReadSettings);
        tick();
        break;
      case Operation::Write:
        tick();
        ASSERT_TRUE(w->Session.DeviceIdentified);
        arm(i, CmdWriteSettings);
        w->btnUpdateClick();
        break;
      case Operation::Default:
        tick();
        ASSERT_TRUE(w->Session.DeviceIdentified);
        arm(i, CmdReadSettings);  // the re-read of the restored block
        w->btnDefaultClick();
        break;
    }
  }

  int messagesWith(const char* key) const {
    const QString ok = w->LangIni->readString("common", w->LangKey(key), key);
    int n = 0;
    for (const auto& call : prompts.calls)
      if (call.text == ok) ++n;
    return n;
  }

  // Every item widget of the pages exists once, and only for a profile
  // that has pages.
  void expectPagesWhole() {
    for (int i = 0; i < 40; ++i) {
      for (const char* prefix : {"lItem", "cbItem", "eItem"}) {
        const QString name = QString::fromLatin1(prefix) + QString::number(i);
        const auto found = w->findChildren<QWidget*>(name);
        EXPECT_LE(found.size(), 1) << name.toStdString();
        if (w->Session.Profile.tabCount == 0) {
          EXPECT_TRUE(found.isEmpty()) << name.toStdString();
        }
      }
    }
    EXPECT_LE(w->findChildren<QComboBox*>("cbMode").size(), 1);
  }

  bool fired = false;
};

TEST_F(InterruptionTest, EveryInterrupterDuringEveryOperationLeavesTheWindowWhole) {
  const Interrupter interrupters[] = {Interrupter::Unplug, Interrupter::ReadFault, Interrupter::KindMenu,
                                      Interrupter::Language, Interrupter::LinkOff};
  const Operation operations[] = {Operation::ModeReread, Operation::FirstRead, Operation::Write,
                                  Operation::Default};
  // The large car block is the longest transfer; the standard block the
  // one whose mode selector lies in the written part.
  for (PersonaKind kind : {PersonaKind::CarLarge, PersonaKind::Standard}) {
    for (Operation op : operations) {
      for (Interrupter in : interrupters) {
        SCOPED_TRACE(std::string(PersonaName(kind)) + ": " + Name(in) + " during the " + Name(op));
        prompts.calls.clear();
        fired = false;
        ASSERT_NO_FATAL_FAILURE(open(kind));
        ASSERT_NO_FATAL_FAILURE(run(op, in));
        if (in != Interrupter::ReadFault) {
          EXPECT_TRUE(fired) << "the interrupter never ran";
        }
        // The handler has returned; what it held back runs now.
        EXPECT_EQ(w->HandlerDepth, 0);
        settle();

        EXPECT_FALSE(w->RebuildPending);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(w->Session.Busy);
        EXPECT_FALSE(w->Session.Connecting);
        EXPECT_FALSE(w->ModeSwitching);
        EXPECT_EQ(w->ProgressForm, nullptr);
        EXPECT_EQ(messagesWith("setting_succ"), 0);
        EXPECT_EQ(messagesWith("default_succ"), 0);
        expectPagesWhole();
        if (in == Interrupter::Unplug || in == Interrupter::ReadFault || in == Interrupter::KindMenu) {
          EXPECT_FALSE(w->Session.DeviceIdentified);
        }
        if (in == Interrupter::Unplug) {
          EXPECT_EQ(w->Session.Profile.tabCount, 0);
          EXPECT_EQ(w->ListBox1->indexOf(w->ListBoxItem2), -1);
          EXPECT_FALSE(w->btnUpdate->isEnabled());
        }

        // The window goes on: further ticks identify nothing after an
        // unplug, and find the device again after a read fault or a
        // language switch (the first read may need its second try).
        for (int t = 0; t < 3 && !w->Session.DeviceIdentified; ++t) {
          tick();
          settle();
        }
        EXPECT_TRUE(w->isEnabled());
        if (in == Interrupter::Unplug) {
          EXPECT_FALSE(w->Session.DeviceIdentified);
        }
        if (in == Interrupter::ReadFault || in == Interrupter::Language) {
          EXPECT_TRUE(w->Session.DeviceIdentified);
          expectPagesWhole();
          EXPECT_GT(w->Session.Profile.tabCount, 0);
          EXPECT_TRUE(w->findChild<QWidget*>("cbItem0"));
        }
      }
    }
  }
}

}  // namespace
