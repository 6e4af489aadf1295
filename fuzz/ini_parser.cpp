// Feeds arbitrary bytes to the lang.ini parser, then exercises lookups and
// writes. A reload of the object's text must give the same text again, and
// keys merged into the bytes as a save merges them must read back as the
// object holds them.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  IniFile ini;
  ini.loadFromBytes(bytes);

  const QStringList sections = ini.sections();
  for (const QString& section : sections) {
    (void)ini.sectionExists(section);
    (void)ini.readString(section, QStringLiteral("name"), QString());
    (void)ini.readInteger(section, QStringLiteral("item1_mode"), 0);
    (void)ini.readBool(section, QStringLiteral("demo"), true);
    (void)ini.hasKey(section, QString());
    // The undecoded lookup finds the entry the decoded one finds, so a
    // value's bytes can be checked where the file is not UTF-8.
    const std::optional<QByteArray> raw = IniFile::valueBytes(bytes, section, QStringLiteral("name"));
    if (raw.has_value() != ini.hasKey(section, QStringLiteral("name"))) std::abort();
    if (raw && FirstInvalidUtf8(*raw) < 0 && !raw->startsWith("\xEF\xBB\xBF") &&
        QString::fromUtf8(*raw) != ini.readString(section, QStringLiteral("name"), QString()))
      std::abort();
  }
  // Some keys taken from the input itself.
  const QString text = QString::fromUtf8(bytes);
  const QString probe = text.left(16);
  (void)ini.readString(probe, probe, QString());
  (void)ini.readInteger(QStringLiteral("common"), probe, 7);

  const QByteArray saved = ini.serialize();
  IniFile again;
  again.loadFromBytes(saved);
  if (again.serialize() != saved) std::abort();

  // The save's merge, on what a save would take (UTF-8 text): the keys read
  // back from the merged bytes as the object they were written to holds
  // them, and merging them again changes nothing.
  if (FirstInvalidUtf8(bytes) < 0) {
    const std::vector<IniEntry> entries = {
        {QStringLiteral("common"), QStringLiteral("cacl19"), text.mid(16, 8)},
        {QStringLiteral("common"), QStringLiteral("probe"), text.mid(24, 32)},
        {QStringLiteral("common"), QStringLiteral("lang"), QStringLiteral("0")},
    };
    IniFile object;
    object.loadFromBytes(bytes);
    for (const IniEntry& e : entries) object.writeString(e.section, e.key, e.value);
    const QByteArray merged = IniFile::withEntries(bytes, entries);
    IniFile reread;
    reread.loadFromBytes(merged);
    for (const IniEntry& e : entries)
      if (reread.readString(e.section, e.key, QStringLiteral("<none>")) !=
          object.readString(e.section, e.key, QStringLiteral("<none>")))
        std::abort();
    if (IniFile::withEntries(merged, entries) != merged) std::abort();
  }

  // Keys are the program's own names, so only values and section names come
  // from the input here; a key such as "[x" could not survive any ini format.
  ini.writeString(QStringLiteral("common"), QStringLiteral("probe"), text.mid(16, 32));
  ini.writeBool(probe, QStringLiteral("flag"), true);
  ini.writeInteger(QStringLiteral("common"), QStringLiteral("n"), static_cast<int>(size));
  IniFile written;
  written.loadFromBytes(ini.serialize());
  if (written.readInteger(QStringLiteral("common"), QStringLiteral("n"), -1) != static_cast<int>(size))
    std::abort();
  return 0;
}
