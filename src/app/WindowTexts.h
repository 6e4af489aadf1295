#pragma once
// The window's own texts in lang.ini: which key gives which control its text
// and the built-in default. Controls are named by objectName; a control may
// be a label, button, group box, check box, radio button, menu or action.
#include <QString>
#include <functional>
#include <vector>

#include "app/RegularFile.h"

class IniFile;
struct IniProblem;
struct SaveProblem;
struct DataFolderProblem;

struct WindowTextPair {
  const char* base;  // key is "chs" or "eng" + base
  const char* control;
  const char* chinese;  // default of the Chinese pass
  const char* english;  // default of the English pass
};

struct WindowLangText {
  const char* base;  // key is LangKey(base)
  const char* control;
  const char* def;  // one default for both languages
};

const std::vector<WindowTextPair>& WindowTextPairs();
// The five channel-module menu captions (applied before the other texts).
const std::vector<WindowLangText>& ModuleMenuTexts();
const std::vector<WindowLangText>& WindowLangTexts();

// Defaults of the stored speed-calculator fields cacl1..cacl19 (index 0 = 1).
const char* CalcFieldDefault(int n);

// A text kept as a Chinese and an English key in lang.ini's [common] ("chs"
// or "eng" followed by base), in the language chosen now; the default of
// that language when the key is absent.
using PairText = std::function<QString(const char* base, const char* chinese, const char* english)>;
// The pairs of ini in one language; a null ini gives the built-in texts.
// The result refers to ini: use it while ini lives.
PairText PairTextOf(const IniFile* ini, bool chinese);

// Why a file was not read, in the words of text: "%1" and the like stand
// for the sizes of a file too large and for where a NUL byte is. The system's own error is worded as
// SystemErrorText words it.
QString FileRefusalText(const FileProblem& problem, const PairText& text);
// The system's error number code in the words of text where it is one the
// user meets with files (no such file, no space, too large, no permission,
// a read-only file system, ...); any other keeps the system's own words:
// system when given, else those the system has for code.
QString SystemErrorText(int code, const QString& system, const PairText& text);
// Why a file's bytes are not used as ini text (app/IniFile).
QString IniProblemText(const IniProblem& problem, const PairText& text);
// Why a save did not put a file in place (app/IniFile), the file named.
QString SaveProblemText(const SaveProblem& problem, const PairText& text);
// What went wrong while the data folder was prepared (app/DataFolder).
QString DataFolderProblemText(const DataFolderProblem& problem, const PairText& text);

// The file checks of app/RegularFile with the English words of the problem,
// for callers that only log it.
FileOpen CheckRegularFile(const QString& path, qint64 maxBytes, QString* error);
FileOpen OpenRegularFile(QFile& file, const QString& path, qint64 maxBytes, QString* error);
FileOpen ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error);

// A mode change whose read failed or could not start: the selector is back
// on the mode whose settings the fields hold.
QString ModeNotReadText(const PairText& text);
// A scan click while another operation talks to the device.
QString ScanRefusedText(const PairText& text);
