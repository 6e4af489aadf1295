#pragma once
// Which page a navigation item shows, and whether the help column goes with
// it: decided from the item's Tag, the controller name and the checked
// channel-module mode alone.
#include <QString>

// The checked channel-module entry (VORTELIN1..5), or none of them.
enum class ModuleMode { None = 0, Module1, Module2, Module3, Module4, Module5 };

struct NavDecision {
  int page = 0;              // n of tabLayoutn to show; 0 = no page
  bool helpVisible = false;  // Panel6
  bool speedCalc = false;    // the speed calculator must be recomputed
  bool governor = false;     // the governor page opened: its scale and help
};

NavDecision navigate(int tag, const QString& controller, ModuleMode checked);

// Whether a profile section's entry of the supported-devices menu shows:
// a number (0 hides), or True/False in any letter case. A missing or
// unreadable value shows the entry.
bool DemoEntryVisible(const QString& demo);

// The database version in the English caption: "2023-05-17" -> "05-17-2023".
QString EnglishDatabaseDate(const QString& databaseVersion);

// The window caption for the language: title, version, database version.
QString WindowCaption(bool chinese, const QString& title, const QString& softwareVersion,
                      const QString& databaseVersion);
