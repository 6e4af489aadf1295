#pragma once
// The window's own texts in lang.ini: which key gives which control its text
// and the built-in default. Controls are named by objectName; a control may
// be a label, button, group box, check box, radio button, menu or action.
#include <vector>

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
