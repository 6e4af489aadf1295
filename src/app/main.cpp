#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include "app/CloseForSignal.h"
#include "app/DataFolder.h"
#include "app/DialogPrompts.h"
#include "app/EscApplication.h"
#include "app/IniFile.h"
#include "app/TerminationSignals.h"
#include "app/TfrmInterface.h"
#include "app/WindowTexts.h"
#include "device/HidapiBackend.h"
#include "device/UdevWatcher.h"

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  EscApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("escdesk"));
  int result = 0;
  // A failure while the window is made or run is shown like one that escapes
  // an event handler, instead of aborting the process.
  EscApplication::deliverGuarded(
      [&] {
        // The shipped data beside the executable is copied afresh by every
        // build or install; what the program writes lives in the user's own
        // data folder.
        const DataFolderResult folder =
            PrepareDataFolder(QCoreApplication::applicationDirPath(),
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        for (const QString& line : folder.log) qInfo().noquote() << line;
        bool tell = false;
        for (const DataFolderProblem& p : folder.problems) {
          qWarning().noquote() << DataFolderProblemText(p, PairTextOf(nullptr, false));
          tell = tell || p.told();
        }
        if (tell) {
          // No window has settled the language yet: lang.ini's choice is it.
          const IniFile lang(QDir(folder.dataDir).filePath(QStringLiteral("lang.ini")));
          const bool chinese = lang.readBool(QStringLiteral("common"), QStringLiteral("lang"), true);
          // The box's own button speaks that language too.
          EscApplication::UseQtLanguage(chinese);
          QStringList told;
          for (const DataFolderProblem& p : folder.problems)
            if (p.told()) told << DataFolderProblemText(p, PairTextOf(&lang, chinese));
          DefaultPrompts().message(nullptr, QCoreApplication::applicationName(), told.join(u'\n'),
                                   Prompts::Icon::Warning);
        }
        HidapiBackend hid;
        // Where no udev monitor can be had (containers, no netlink), compare
        // the HID enumeration once a second instead.
        UdevWatcher udev;
        PollingWatcher polling(hid);
        WindowEnv env;
        env.dataDir = folder.dataDir;
        env.shippedDir = QCoreApplication::applicationDirPath();
        env.hid = &hid;
        env.watcher =
            udev.start() ? static_cast<DeviceWatcher*>(&udev) : static_cast<DeviceWatcher*>(&polling);
        TfrmInterface window(env);
        TerminationSignals terminations;
        QObject::connect(&terminations, &TerminationSignals::received, &window,
                         [&window](int signal) { CloseForSignal(&window, signal); });
        window.show();
        result = app.exec();
        return true;
      },
      DefaultPrompts());
  return result;
}
