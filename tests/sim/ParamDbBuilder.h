#pragma once
// Writes a parameter database ("<prefix>_settings.db3") and its version list
// file ("<prefix>_version_control.ini") for tests and the shipped sample
// data. Needs only Qt Core and SQLite, so the sample data generator builds it
// without the test helpers around it.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "sim/PackageBuilder.h"

class ParamDbBuilder {
 public:
  struct Entry {
    QString version;
    bool beta = false;
  };

  // The dbversion row; without a call the table stays empty.
  ParamDbBuilder& dbVersion(const QString& name);
  // A controller name in the splash table (added on demand by software()).
  ParamDbBuilder& splash(const QString& controller);
  // One package row for the controller and hardware version. Rows get
  // ascending keys in the order they are added. version defaults to
  // offered; package to placeholder bytes.
  ParamDbBuilder& software(const QString& controller, const QString& hardware, const QString& offered,
                           const QString& version = QString(), const QByteArray& package = QByteArray());
  // Appends a batch to the version list section "<controller> <hardware>".
  ParamDbBuilder& batch(const QString& controller, const QString& hardware,
                        const std::vector<Entry>& entries);
  // Extra lines for that section (e.g. "up1=..."), written as they are.
  ParamDbBuilder& listLine(const QString& controller, const QString& hardware, const QString& line);

  // Replaces both files in folder. Returns the database path, or an empty
  // text with *error set.
  QString write(const QString& folder, const QString& prefix, QString* error = nullptr) const;

  static QString databaseName(const QString& prefix) { return prefix + QStringLiteral("_settings.db3"); }
  static QString versionListName(const QString& prefix) {
    return prefix + QStringLiteral("_version_control.ini");
  }

 private:
  struct Software {
    int splashKey;
    QString hardware;
    QString offered;
    QString version;
    QByteArray package;
  };
  struct Section {
    QString name;
    std::vector<std::vector<Entry>> batches;
    std::vector<QString> lines;
  };
  int splashKey(const QString& controller);
  Section& section(const QString& controller, const QString& hardware);

  QString dbVersion_;
  bool hasDbVersion_ = false;
  std::vector<QString> splash_;  // key = index + 1
  std::vector<Software> software_;
  std::vector<Section> sections_;
};

// One sample identity of the shipped database: the version the device runs
// and a newer one of the same batch.
struct SampleIdentity {
  const char* controller;
  const char* hardware;
  const char* current;
  const char* newer;
};
const std::vector<SampleIdentity>& SampleIdentities();
// The two images of a sample identity's version, as its package holds them.
struct SampleImages {
  QByteArray image1, image2;
};
SampleImages SampleImagesOf(const QString& controller, const QString& version);
// The shipped sample database: every sample identity with both versions.
// With key material the rows hold real packages of SampleImagesOf (CR LF
// every 32 bytes, as hex files come); without, placeholder bytes.
ParamDbBuilder SampleDatabase(const std::optional<PackageKeyMaterial>& keys = std::nullopt);
inline constexpr char kSamplePrefix[] = "sample";
