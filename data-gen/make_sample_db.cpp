// Writes the sample parameter database and its version list beside the
// executable, so the program finds a database for the sample devices.
#include <QCoreApplication>
#include <QTextStream>

#include "sim/ParamDbBuilder.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    QTextStream(stderr) << "usage: make_sample_db <output folder>\n";
    return 2;
  }
  QString error;
  if (SampleDatabase().write(args[1], QString::fromLatin1(kSamplePrefix), &error).isEmpty()) {
    QTextStream(stderr) << "make_sample_db: " << error << "\n";
    return 1;
  }
  return 0;
}
