#pragma once
// Page and item records of a device profile, as read from a profile section
// of lang.ini. Plain values: the worker thread fills them, widgets read them.
#include <QString>
#include <array>

constexpr int kMaxTabs = 6;
constexpr int kMaxItems = 40;

struct TAB {
  QString cname;
  QString cdetail;
  QString ename;
  QString edetail;
  QString icon;
  QString group;
};

struct ITEM {
  QString chelp;
  QString cname;
  QString cvalue;
  QString ehelp;
  QString ename;
  QString evalue;
  QString min;
  QString max;
  QString link;
  QString locklink;
  QString minlink;
  QString maxlink;
  QString cunit;
  QString eunit;
  QString cunit1;
  QString eunit1;
  QString cunit2;
  QString eunit2;
  QString mincustom;
  QString maxcustom;
  QString cdetail;
  QString edetail;
  int mode = 0;
  int maxnode = 0;
};

constexpr int kMaxCurveNodes = 64;

// A whole profile section: the page icons, the counts, the mode selector
// texts and the page and item tables.
struct Profile {
  QString aboutIcon, firmwareIcon, dataIcon, calcIcon;
  int tabCount = 0;
  int itemCount = 0;
  int addonIndex = 0;
  int addonMode = 0;
  bool siteEnabled = false;
  QString siteCValue, siteEValue, siteLink, siteCHelp, siteEHelp;
  std::array<TAB, kMaxTabs> tabs{};
  std::array<ITEM, kMaxItems> items{};
};
