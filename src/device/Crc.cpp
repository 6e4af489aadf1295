#include "device/Crc.h"

#include <array>

void MakeCrc16Table(uint16_t polynomial, uint16_t table[256]) {
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ polynomial) : static_cast<uint16_t>(crc << 1);
    table[i] = crc;
  }
}

uint16_t Crc16Xmodem(const uint8_t* data, size_t count) {
  // Built once: the table depends on nothing but the polynomial.
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    MakeCrc16Table(0x1021, t.data());
    return t;
  }();
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}

namespace {
struct ModbusTables {
  std::array<uint8_t, 256> hi{};
  std::array<uint8_t, 256> lo{};
  ModbusTables() {
    // The classic split tables: entry i is the reflected CRC of one byte i,
    // stored as its two halves.
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i);
      for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
      lo[i] = static_cast<uint8_t>(crc & 0xFF);
      hi[i] = static_cast<uint8_t>(crc >> 8);
    }
  }
};
}  // namespace

uint16_t Crc16Modbus(const uint8_t* data, size_t count) {
  static const ModbusTables t;
  uint8_t lo = 0xFF, hi = 0xFF;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t index = lo ^ data[i];
    lo = hi ^ t.lo[index];
    hi = t.hi[index];
  }
  return static_cast<uint16_t>((hi << 8) | lo);
}
