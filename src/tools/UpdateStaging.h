#pragma once
// Files of an update on their way into the data folder. Everything is first
// written to a staging folder inside the data folder (same file system, so
// a rename is atomic); database packages are unpacked there, entry by entry
// and under limits, every staged database is opened and checked, and only
// then is each file renamed into place. A failure at any point puts back
// what was moved, so the installed files stay byte for byte as they were.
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

class Staging {
 public:
  explicit Staging(const QString& dataDir);
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  bool isValid() const { return dir_.isValid(); }
  QString dataDir() const { return dataDir_; }
  // A fresh path for a download (inside the staging folder).
  QString downloadPath(const QString& name) const;

  // Unpacks the allowed entries of a package into the staging folder. An
  // unsafe entry (absolute name, "..", backslash, symbolic link or other
  // special kind), a duplicate, a damaged entry or going past the limits
  // refuses the whole package. Returns "" or the reason.
  QString unpack(const QString& zipPath, const ZipLimits& limits = ZipLimits());
  // Stages one file as it is under name (an allowed name is expected).
  QString stageFile(const QString& path, const QString& name);
  // Checks every staged database and version file. Returns "" or the reason.
  QString check() const;
  // Renames every staged file into the data folder, putting everything
  // back when one rename fails. Returns "" or the reason.
  QString commit();
  QStringList stagedNames() const { return staged_; }

 private:
  QString newDir() const;
  QString oldDir() const;
  QString dataDir_;
  QTemporaryDir dir_;
  QStringList staged_;
};

}  // namespace update
