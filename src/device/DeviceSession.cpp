#include "device/DeviceSession.h"

#include "device/ParamDatabase.h"

QByteArray DeviceSession::ControllerBytes() const {
  return paramdb::IdentityBytes(ControllerName, ControllerNameBytes);
}

QByteArray DeviceSession::HardwareBytes() const {
  return paramdb::IdentityBytes(HardwareVersion, HardwareVersionBytes);
}

Profile DeviceSession::CurrentProfile() const {
  Profile p;
  p.tabCount = TabCount;
  p.itemCount = ItemCount;
  p.addonIndex = AddonIndex;
  p.addonMode = AddonMode;
  p.siteEnabled = SiteEnabled;
  p.siteCValue = SiteCValue;
  p.siteEValue = SiteEValue;
  p.siteLink = SiteLink;
  p.siteCHelp = SiteCHelp;
  p.siteEHelp = SiteEHelp;
  for (int i = 0; i < kMaxTabs; ++i) p.tabs[static_cast<size_t>(i)] = TabDefs[i];
  for (int i = 0; i < kMaxItems; ++i) p.items[static_cast<size_t>(i)] = ItemDefs[i];
  return p;
}

void DeviceSession::StoreProfile(const Profile& p) {
  TabCount = p.tabCount;
  ItemCount = p.itemCount;
  AddonIndex = p.addonIndex;
  AddonMode = p.addonMode;
  SiteEnabled = p.siteEnabled;
  SiteCValue = p.siteCValue;
  SiteEValue = p.siteEValue;
  SiteLink = p.siteLink;
  SiteCHelp = p.siteCHelp;
  SiteEHelp = p.siteEHelp;
  for (int i = 0; i < kMaxTabs; ++i) TabDefs[i] = p.tabs[static_cast<size_t>(i)];
  for (int i = 0; i < kMaxItems; ++i) ItemDefs[i] = p.items[static_cast<size_t>(i)];
}
