// The choice of the parameter database for the identified controller.
#include <QLabel>

#include "app/IniFile.h"
#include "app/TfrmInterface.h"
#include "device/ParamDatabase.h"

void TfrmInterface::SelectDatabase() {
  // Runs at the end of every language switch as well: nothing here may
  // reach the user, whatever the files hold.
  try {
    if (Session.ControllerName.isEmpty()) return;
    const QStringList paths = paramdb::ListDatabases(Env.dataDir);
    lVersion->clear();
    const paramdb::DatabaseChoice choice =
        paramdb::ChooseDatabase(paths, Session.ControllerName, Session.ControllerBytes());
    if (!choice.found) return;  // an earlier choice stays
    DatabaseFile = choice.path;
    if (!choice.hasVersion) return;
    const QString label =
        LangIni ? LangIni->readString(QStringLiteral("common"), LangKey(QStringLiteral("Version")), QString())
                : QString();
    lVersion->setText(label + QLatin1Char(' ') +
                      paramdb::DatabaseVersionShown(choice.version, DatabaseVersion, !ChineseChosen()));
  } catch (...) {
  }
}
