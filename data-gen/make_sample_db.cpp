// Writes the sample parameter database and its version list beside the
// executable, so the program finds a database for the sample devices and
// can upgrade them with real packages.
#include <QCoreApplication>
#include <QTextStream>

#include "sim/ParamDbBuilder.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    QTextStream(stderr) << "usage: make_sample_db <output folder> <lang.ini>\n";
    return 2;
  }
  // The packages are encrypted under the key settings the program reads.
  const std::optional<PackageKeyMaterial> keys = PackageKeyMaterial::FromLangIni(args[2]);
  if (!keys) {
    QTextStream(stderr) << "make_sample_db: no package key settings in " << args[2] << "\n";
    return 1;
  }
  QString error;
  if (SampleDatabase(keys).write(args[1], QString::fromLatin1(kSamplePrefix), &error).isEmpty()) {
    QTextStream(stderr) << "make_sample_db: " << error << "\n";
    return 1;
  }
  return 0;
}
