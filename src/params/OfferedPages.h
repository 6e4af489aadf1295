#pragma once
// Which navigation items the window offers for the device kind and device,
// and the texts of the add-on read-outs. Plain values in, plain values out.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "device/DeviceKind.h"

struct NavigationState {
  KindEntry kind = KindEntry::ESCSpeedController1;  // the device kind or module mode chosen
  bool demo = false;                                // Demo1
  bool identified = false;                          // DeviceIdentified
  QString controller;
  int tabCount = 0;
};

struct OfferedPages {
  std::array<bool, 6> parameterPages{};  // ListBoxItem2 .. ListBoxItem7
  bool firmware = false;                 // ListBoxItem8
  bool recorder = false;                 // ListBoxItem9
  bool calculator = false;               // ListBoxItem10
  bool channel = false;                  // ListBoxItem11
  bool operator==(const OfferedPages&) const = default;
};

OfferedPages ChooseOfferedPages(const NavigationState& s);

// Units of one read-out box, already in the chosen language.
struct ReadoutUnits {
  QString unit, unit1, unit2;
};

// Texts of the four read-outs from the status block (or "0" each in the
// demonstration mode), for the read-outs whose box is present. Filling ends
// at the first present read-out whose characters are not a number: it and
// the later ones get no text and keep their earlier one.
std::array<std::optional<QString>, 4> AddonReadoutTexts(const uint8_t status[16], bool demo,
                                                        const std::array<ReadoutUnits, 4>& units,
                                                        const std::array<bool, 4>& present);
