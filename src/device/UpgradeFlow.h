#pragma once
// The decisions of the upgrade flows, free of widgets: which database text a
// chosen list entry stands for, and whether the version list lets the
// device go to it directly, through an interim version, or not at all.
#include <QString>
#include <QStringList>

class IniFile;

namespace upgradeflow {

// The database form of a chosen entry: its final "A" put back when the
// list showed it without one, and the " (Beta)" marker removed.
QString RequestedVersion(const QString& entry, const QStringList& aSuffixVersions);

struct Decision {
  enum Kind {
    NoBatches,   // the section lists no batch: conflict, the flow ends
    Conflict,    // no way to the requested version
    Direct,      // same batch: upgrade to the requested version
    AskInterim,  // another batch with an interim version: ask first
  } kind = Conflict;
  QString interim;  // AskInterim: the version to install first
};

// section: "<controller> <hardware>" of the version list file.
Decision Decide(const IniFile& list, const QString& section, const QString& firmwareVersion,
                const QString& requested);

// The texts of the flows (X: the device's version as shown, R: the
// requested version).
QString ConflictText(const QString& x, const QString& r);
QString InterimQuestion(const QString& x, const QString& r);
inline constexpr char kQuestionTitle[] = "Infomation";

// Errors of a transfer that the LCD program box may get over by a retry;
// database, package and identity errors never retry.
bool IsTransferError(const QString& error);

}  // namespace upgradeflow
