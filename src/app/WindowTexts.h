#pragma once
// The window's own texts in lang.ini: which key gives which control its text
// and the built-in default. Controls are named by objectName; a control may
// be a label, button, group box, check box, radio button, menu or action.
#include <QString>
#include <functional>
#include <vector>

class IniFile;
struct FileProblem;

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
// for the sizes of a file too large and for where a NUL byte is. The system's own error is given in
// its words, which are the same in either language.
QString FileRefusalText(const FileProblem& problem, const PairText& text);

// A mode change whose read failed or could not start: the selector is back
// on the mode whose settings the fields hold.
QString ModeNotReadText(const PairText& text);
// A scan click while another operation talks to the device.
QString ScanRefusedText(const PairText& text);
