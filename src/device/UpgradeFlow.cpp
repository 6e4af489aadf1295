/*
 * Turns a chosen firmware list entry and the version list file into an upgrade decision, and
 * supplies the fixed texts the flows show.
 */
#include "device/UpgradeFlow.h"

#include "app/IniFile.h"
#include "device/ParamDatabase.h"

namespace upgradeflow {

QString RequestedVersion(const QString& entry, const QStringList& aSuffixVersions) {
  QString r = entry;
  // The marker goes first, so that a beta entry the list showed without its
  // final "A" gets it back like any other and is found in its batch.
  const qsizetype p = r.indexOf(QLatin1String("(Beta)"));
  // This drops the marker together with the character before it, e.g. "1.2 (Beta)" (p is 4)
  // becomes "1.2". An entry that is all marker becomes empty.
  if (p >= 0) r = r.left(p > 0 ? p - 1 : 0);
  // A name still containing "Beta" or "BETA" outside the marker form never gets the suffix.
  // Otherwise "1.2" listed in aSuffixVersions in any case becomes "1.2A".
  if (!r.contains(QLatin1String("Beta")) && !r.contains(QLatin1String("BETA")) &&
      aSuffixVersions.contains(r, Qt::CaseInsensitive))
    r += QLatin1Char('A');
  return r;
}

Decision Decide(const IniFile& ini, const QString& section, const QString& firmwareVersion,
                const QString& requested) {
  Decision d;
  // A missing or non-positive batch count ends the flow before any version is looked up.
  if (ini.readInteger(section, QStringLiteral("batch"), 0) <= 0) {
    d.kind = Decision::NoBatches;
    return d;
  }
  const paramdb::VersionList list = paramdb::ReadVersionList(ini, section);
  const int device = paramdb::DeviceBatch(list, firmwareVersion);
  const int target = paramdb::DeviceBatch(list, requested);
  // A batch of 0 from DeviceBatch for either version is treated as no way to the target.
  if (device == 0 || target == 0) {
    d.kind = Decision::Conflict;
    return d;
  }
  if (target == device) {
    d.kind = Decision::Direct;
    return d;
  }
  // The key names the device's batch and the direction. For example, device batch 3 with target
  // batch 1 reads "down3", and target batch 5 reads "up3". An empty value means no interim
  // version, so the decision is Conflict.
  const QString key =
      (target < device ? QStringLiteral("down") : QStringLiteral("up")) + QString::number(device);
  d.interim = ini.readString(section, key, QString());
  d.kind = d.interim.isEmpty() ? Decision::Conflict : Decision::AskInterim;
  return d;
}

QString ConflictText(const QString& x, const QString& r) {
  return QStringLiteral("The current version (") + x +
         QStringLiteral(") can not be updated to the version (") + r + QStringLiteral(")!");
}

QString InterimQuestion(const QString& x, const QString& r) {
  return QStringLiteral("The current version (") + x +
         QStringLiteral(") can not be  updated to the version (") + r +
         QStringLiteral(") directly, do you want to update it to the interim version?");
}

// The comparison is exact and case-sensitive. Any other text, including an empty error, is not a
// transfer error.
bool IsTransferError(const QString& error) {
  return error == QLatin1String("Connect Error.") || error == QLatin1String("Return Error.") ||
         error == QLatin1String("Communicate Error.") || error == QLatin1String("Program Error.");
}

}  // namespace upgradeflow
