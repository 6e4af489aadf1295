/*
 * Pure helpers for the update checks: a version file is parsed into optional fields, so a caller
 * can tell an absent child from an empty one, and addresses, digests and server paths are derived
 * from plain strings. Nothing here touches the network or the disk.
 */
#include "tools/UpdateRules.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include "app/Navigation.h"

namespace update {

namespace {

// Reads the children of the current element: each child named in the
// handler gets its text, the rest is skipped whole.
template <typename F>
void ReadChildren(QXmlStreamReader& xml, F&& onChild) {
  while (xml.readNextStartElement()) onChild(xml);
}

// For each known child the first occurrence wins; later duplicates are read past and ignored.
VersionEntry ReadEntry(QXmlStreamReader& xml) {
  VersionEntry e;
  ReadChildren(xml, [&](QXmlStreamReader& r) {
    const auto name = r.name();
    std::optional<QString>* slot = nullptr;
    if (name == QLatin1String("Version"))
      slot = &e.version;
    else if (name == QLatin1String("ReadmeCn"))
      slot = &e.readmeCn;
    else if (name == QLatin1String("ReadmeEn"))
      slot = &e.readmeEn;
    else if (name == QLatin1String("Url"))
      slot = &e.url;
    else if (name == QLatin1String("Sha256"))
      slot = &e.sha256;
    if (!slot) {
      r.skipCurrentElement();
      return;
    }
    // The text of the element; nested elements would be an error here.
    const QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
    if (!slot->has_value()) *slot = text;
  });
  return e;
}

}  // namespace

// The root element's name is not checked; only its Software and Database children count, the first
// of each.
std::optional<VersionFile> ParseVersionFile(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  VersionFile file;
  // Empty bytes, or bytes with no element at all, give nullopt.
  if (!xml.readNextStartElement()) return std::nullopt;
  ReadChildren(xml, [&](QXmlStreamReader& r) {
    if (r.name() == QLatin1String("Software") && !file.software)
      file.software = ReadEntry(r);
    else if (r.name() == QLatin1String("Database") && !file.database)
      file.database = ReadEntry(r);
    else
      r.skipCurrentElement();
  });
  // Drain to the end, so a fault after the elements we read is still seen.
  while (!xml.atEnd()) xml.readNext();
  if (xml.hasError()) return std::nullopt;
  return file;
}

// Compared by UTF-8 bytes, so a prefix sorts first: "V4.0" against "V4.0.1" gives -1.
int CompareVersions(const QString& installed, const QString& latest) {
  const QByteArray a = installed.toUtf8(), b = latest.toUtf8();
  return a < b ? -1 : (b < a ? 1 : 0);
}

namespace {
QString ServerPath(const QString& server, const char* path) {
  QString base = server.trimmed();
  if (base.isEmpty()) return QString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QLatin1String(path);
}
}  // namespace

QString VersionFileUrl(const QString& server) {
  return ServerPath(server, "/Upload/software/version_control.xml");
}

QString HistoryProbeUrl(const QString& site) {
  return ServerPath(site, "/article.php?id=162");
}

QStringList SplitAddresses(const QString& urlList) {
  QStringList out;
  for (const QString& part : urlList.split(QLatin1Char('|'))) {
    const QString a = part.trimmed();
    if (!a.isEmpty()) out << a;
  }
  return out;
}

// Empty items are dropped on both sides before counting, so a digest list ending in "|" still
// matches one address; one malformed item rejects the whole list.
std::optional<QStringList> OfferDigests(const std::optional<QString>& sha256, const QString& urlList) {
  if (!sha256) return std::nullopt;
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  QStringList digests;
  for (const QString& part : sha256->split(QLatin1Char('|'))) {
    const QString d = part.trimmed();
    if (d.isEmpty()) continue;
    if (!hex.match(d).hasMatch()) return std::nullopt;
    digests << d.toLower();
  }
  if (digests.isEmpty() || digests.size() != SplitAddresses(urlList).size()) return std::nullopt;
  return digests;
}

QString AddressType(const QString& address) {
  const int dot = address.lastIndexOf(QLatin1Char('.'));
  // mid() stops at the string's end, so "a.gz" gives ".gz", and "a.tar.gz" gives ".gz" as well.
  return dot < 0 ? QString() : address.mid(dot, 4);
}

std::optional<QString> AddressFileName(const QString& address) {
  const int cut = std::max(address.lastIndexOf(QLatin1Char('/')), address.lastIndexOf(QLatin1Char('\\')));
  const QString name = address.mid(cut + 1);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
  return name;
}

QString InstalledCaption(bool chinese, const QString& title, const QString& softwareVersion,
                         const QString& databaseVersion) {
  // The Chinese caption shows the database version as it is; otherwise EnglishDatabaseDate's
  // rewriting of it is shown.
  return title + QLatin1Char(' ') + softwareVersion + QLatin1String("      Database: ") +
         (chinese ? databaseVersion : EnglishDatabaseDate(databaseVersion));
}

}  // namespace update
