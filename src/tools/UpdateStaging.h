#pragma once
// Files of an update on their way into the data folder. Everything is first
// written to a staging folder inside the data folder (same file system, so
// a rename is atomic); database packages are unpacked there, entry by entry
// and under limits, every staged file is checked, and only then does the
// install switch over. The switch is one atomic step: a journal naming the
// staged files appears in the staging folder. Before it the data folder is
// untouched; after it every staged file is renamed over its installed one,
// and a start-up that finds a journal (the program was killed meanwhile)
// finishes those renames. So the data folder holds either the old set of
// files or the new one, never a mix that a start-up would read.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

namespace update {

struct ZipLimits {
  int maxEntries = 256;
  int64_t maxBytes = int64_t(512) << 20;  // unpacked, all entries together
};

// Names a package may install: "*_settings.db3", "*version_control.ini" and
// "version_control.xml", at the top of the archive.
bool AllowedPackageName(const QString& name);

// True when a staged database opens and holds the tables the program reads.
bool DatabaseLooksValid(const QString& path, QString* why);

// Finishes the install a killed program had switched over to and removes
// every staging folder no running program holds (a kill during a download
// or an unpack leaves one behind). Run at start-up, before the installed
// files are read.
void RecoverInterruptedInstalls(const QString& dataDir);

// Test seam: the install stops after this many of its steps, as if the
// process were killed there; -1 runs it whole.
void StopInstallAfterStepForTests(int steps);

class Staging {
 public:
  explicit Staging(const QString& dataDir);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  bool isValid() const { return dir_.isValid() && lockFd_ >= 0; }
  // A fresh path for a download (inside the staging folder).
  QString downloadPath(const QString& name) const;

  // Unpacks the allowed entries of a package into the staging folder; a
  // file an earlier package staged is replaced by this one's. An unsafe
  // entry (absolute name, "..", backslash, symbolic link or other special
  // kind), a name twice in the package, a damaged entry or going past the
  // limits refuses the whole package, and so does one that holds no file
  // an update installs. Returns "" or the reason.
  QString unpack(const QString& zipPath, const ZipLimits& limits = ZipLimits());
  // Checks every staged database and the staged version file, which must
  // be there, carry both versions the program reads, and name
  // offeredDatabaseVersion as the database version (when not empty).
  // Returns "" or the reason.
  QString check(const QString& offeredDatabaseVersion) const;
  // Switches the staged files into the data folder (see above). A failure
  // before the switch changes nothing; one during the renames puts the old
  // files back. Returns "" or the reason.
  QString commit();
  QStringList stagedNames() const { return staged_; }

 private:
  QString newDir() const;
  QString oldDir() const;
  void abandon();
  QString dataDir_;
  QTemporaryDir dir_;
  int lockFd_ = -1;
  QStringList staged_;
};

}  // namespace update
