#pragma once
// Small helpers shared by the profile tests: an ini from text, a profile
// built item by item.
#include <QByteArray>
#include <QString>

#include "app/IniFile.h"
#include "params/Profile.h"

inline IniFile IniFromText(const char* text) {
  IniFile ini;
  ini.loadFromBytes(QByteArray(text));
  return ini;
}

inline ITEM MakeItem(int mode, const QString& values, const QString& min = "0") {
  ITEM it;
  it.mode = mode;
  it.cvalue = values;
  it.evalue = values;
  it.min = min;
  it.max = "0";
  it.mincustom = "0";
  it.maxcustom = "0";
  return it;
}

// A one-page profile holding the items in order.
inline Profile MakeProfile(std::initializer_list<ITEM> items, bool site = false) {
  Profile p;
  p.tabCount = 1;
  QStringList group;
  for (const ITEM& it : items) {
    group << QString::number(p.itemCount);
    p.items[static_cast<size_t>(p.itemCount++)] = it;
  }
  p.tabs[0].group = group.join(',');
  p.addonIndex = p.itemCount;
  p.siteEnabled = site;
  p.siteEValue = p.siteCValue = "Race|Practice|Rain";
  return p;
}
