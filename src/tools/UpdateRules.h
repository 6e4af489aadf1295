#pragma once
// What the update checks and the download dialog decide without a window or
// a network: reading a version file, comparing versions, the kind and name
// of a download and the address of the server files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace update {

// One element (Software or Database) of a version file. A child missing
// from the file stays unset, so the caller can keep its earlier value.
struct VersionEntry {
  std::optional<QString> version;
  std::optional<QString> readmeCn;
  std::optional<QString> readmeEn;
  std::optional<QString> url;
  // The SHA-256 of each download of Url, in hex, separated by "|" in the
  // order of the addresses: the signed version file binds every download
  // to the offer it belongs to.
  std::optional<QString> sha256;
};

struct VersionFile {
  std::optional<VersionEntry> software;
  std::optional<VersionEntry> database;
};

// Reads a version file from its bytes. Elements are found by exact name
// among the children of their parent; anything else is ignored. nullopt
// when the bytes are not well-formed XML.
std::optional<VersionFile> ParseVersionFile(const QByteArray& xml);

// Versions are compared as byte strings (so "V4.0.10" sorts before
// "V4.0.9"): <0 installed older, 0 equal, >0 installed newer.
int CompareVersions(const QString& installed, const QString& latest);

// The server's version file and the page probed for the history, under a
// server setting such as "http://host:port" (a trailing "/" is allowed).
// Empty when the setting is empty.
QString VersionFileUrl(const QString& server);
QString HistoryProbeUrl(const QString& site);

// The addresses of a "|" list, empty items dropped.
QStringList SplitAddresses(const QString& urlList);

// The digests of an offer, one per address of urlList, in lower-case hex;
// nullopt when they are missing, malformed or not one per address.
std::optional<QStringList> OfferDigests(const std::optional<QString>& sha256, const QString& urlList);

// The four characters from the last "." of an address (".zip", ".run",
// ...), exact case; empty without a dot.
QString AddressType(const QString& address);

// The part of an address after its last "/" or "\"; empty, "." and ".."
// (and so an address that names no file) are refused with nullopt.
std::optional<QString> AddressFileName(const QString& address);

// The set-up program type of this platform: a self-contained executable
// installer, started directly without a shell.
inline constexpr char kSetupType[] = ".run";
inline constexpr char kSetupFile[] = "_setup.run";
inline constexpr char kPackageType[] = ".zip";
// The installed versions, in the data folder and in a database update.
inline constexpr char kVersionFile[] = "version_control.xml";

// The window caption after a database installation: title, blank, program
// version, "      Database: " and the database version (English: the date
// rearranged to month-day-year), without the "(MM-DD-YY)" of start-up.
QString InstalledCaption(bool chinese, const QString& title, const QString& softwareVersion,
                         const QString& databaseVersion);

}  // namespace update
