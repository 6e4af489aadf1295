/*
 * Decides what the help column shows for one help text. Without ";;" it is the text itself.
 * Otherwise each name in the list is classed by its extension, has [E], [H] and [F] filled from
 * the device identity, and is checked to lie inside the help folder and to be a regular file. It
 * then becomes a picture, the page, or lines of text. Refusals go to problems in English, and
 * unreadable files are also named in the label in the shown language.
 */
#include "app/HelpContent.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include "app/RegularFile.h"
#include "app/Utils.h"

namespace {

QString extensionOf(const QString& name) {
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const int slash = name.lastIndexOf(QLatin1Char('/'));
  // A dot before the last slash belongs to a folder name, so "a.d/readme" has no extension, while
  // "x.png" gives ".png", dot included.
  return dot > slash ? name.mid(dot) : QString();
}

// Reads a text file as UTF-8 lines; false with a reason when it can't.
bool readLines(const QString& path, QStringList* lines, FileProblem* problem) {
  QByteArray bytes;
  if (ReadRegularFile(path, kPickedFileMaxBytes, &bytes, problem) != FileOpen::Opened) return false;
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decode(bytes);
  // A leading byte-order mark decodes to U+FEFF; dropping it keeps it out of the first line.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  // CR LF becomes LF so no line keeps a trailing CR; a lone CR stays inside its line.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  *lines = text.split(QLatin1Char('\n'));
  // The last line break ends the last line; it does not open an empty one.
  if (!lines->isEmpty() && lines->last().isEmpty()) lines->removeLast();
  return true;
}

}  // namespace

HelpFileKind HelpKindOf(const QString& name) {
  const QString ext = extensionOf(name);
  if (ext == QLatin1String(".htm") || ext == QLatin1String(".html")) return HelpFileKind::Page;
  if (ext == QLatin1String(".gif") || ext == QLatin1String(".png") || ext == QLatin1String(".jpg"))
    return HelpFileKind::Picture;
  // Extensions are compared with case, so "PIC.PNG" is read as text.
  return HelpFileKind::Text;
}

bool SafeIdentityText(const QString& text) {
  // These two alone would name the folder itself or its parent.
  if (text == QLatin1String(".") || text == QLatin1String("..")) return false;
  for (QChar c : text) {
    const ushort u = c.unicode();
    const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' ||
                    u == '.' || u == '_' || u == '-' || u == '+';
    if (!ok) return false;
  }
  return true;
}

bool PathInsideFolder(const QString& path, const QString& folder) {
  QString root = QFileInfo(folder).canonicalFilePath();
  // A folder that does not exist has no canonical path, so its cleaned absolute path is compared
  // instead.
  if (root.isEmpty()) root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QFileInfo info(path);
  // A link in the folder that points outside resolves to its target here and fails the test.
  QString target = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
  if (target.isEmpty()) return false;
  // The added slash keeps a sibling such as "help2" from matching "help", and the folder itself
  // never counts as inside.
  return target.startsWith(root + QLatin1Char('/'));
}

HelpContent PlanHelp(const QString& helpText, const QString& helpDir, const HelpIdentity& identity,
                     const PairText& texts) {
  HelpContent content;
  const PairText english = PairTextOf(nullptr, false);
  // Labels use texts when given, else the built-in English ones; problems are always logged in
  // English.
  const PairText& shown = texts ? texts : english;
  if (!helpText.contains(QLatin1String(";;"))) {
    content.text = helpText;
    return content;
  }
  const QStringList names = SplitText(QStringLiteral(";;"), helpText, 0);
  for (QString name : names) {
    if (name.isEmpty()) continue;
    const HelpFileKind kind = HelpKindOf(name);
    if (kind == HelpFileKind::Page &&
        (name.contains(QLatin1String("[E]")) || name.contains(QLatin1String("[H]")) ||
         name.contains(QLatin1String("[F]")))) {
      // The identity comes from the device: it names a file only when it is
      // a plain name, never a path.
      const bool usesE = name.contains(QLatin1String("[E]"));
      const bool usesH = name.contains(QLatin1String("[H]"));
      const bool usesF = name.contains(QLatin1String("[F]"));
      // Only the identity parts a name uses must be safe, so a page with [E] alone is not stopped
      // by an odd firmware text.
      if ((usesE && !SafeIdentityText(identity.controller)) ||
          (usesH && !SafeIdentityText(identity.hardware)) ||
          (usesF && !SafeIdentityText(identity.firmware))) {
        content.problems << QStringLiteral("help page %1: the device identity cannot name a file").arg(name);
        continue;
      }
      name.replace(QLatin1String("[E]"), identity.controller);
      name.replace(QLatin1String("[H]"), identity.hardware);
      name.replace(QLatin1String("[F]"), identity.firmware);
    }
    const QString path = helpDir + QLatin1Char('/') + name;
    // Absolute names, names with a backslash, and names whose resolved path leaves the folder,
    // such as "../x.txt", are refused before the file is looked at.
    if (QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')) || !PathInsideFolder(path, helpDir)) {
      content.problems << QStringLiteral("help file %1 lies outside the help folder").arg(name);
      continue;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
      // A missing file shows its full path in the label and is not added to problems.
      content.text += QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
      continue;
    }
    // A FIFO or device in the folder would hang the window once read.
    FileProblem refusal;
    if (CheckRegularFile(path, kPickedFileMaxBytes, &refusal) != FileOpen::Opened) {
      content.problems
          << QStringLiteral("help file %1 is not read: %2").arg(name, FileRefusalText(refusal, english));
      content.text += QStringLiteral("%1: %2\n").arg(name, FileRefusalText(refusal, shown));
      continue;
    }
    switch (kind) {
      case HelpFileKind::Picture:
        // Canonical paths are stored, so any links are already resolved.
        content.pictures << info.canonicalFilePath();
        break;
      case HelpFileKind::Page:
        // Each later page replaces the one before, so the last page in the list is shown.
        content.page = info.canonicalFilePath();
        break;
      case HelpFileKind::Text: {
        QStringList lines;
        FileProblem error;
        if (!readLines(path, &lines, &error)) {
          content.problems
              << QStringLiteral("help file %1 cannot be read: %2").arg(name, FileRefusalText(error, english));
          content.text += QStringLiteral("%1: %2\n").arg(name, FileRefusalText(error, shown));
          break;
        }
        // Each line gets its LF back, so the text always ends with a line break.
        for (const QString& line : lines) content.text += line + QLatin1Char('\n');
        break;
      }
    }
  }
  return content;
}
