#pragma once
// Unit Crc_functions: the two CRC-16 variants of the link. XMODEM guards the
// command and chunk frames, MODBUS the Modbus RTU requests passed through the
// channel module.
#include <cstddef>
#include <cstdint>

// Fills table with the MSB-first CRC-16 table of the polynomial.
void MakeCrc16Table(uint16_t polynomial, uint16_t table[256]);

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
uint16_t Crc16Xmodem(const uint8_t* data, size_t count);

// CRC-16/MODBUS: initial 0xFFFF, reflected polynomial 0xA001; the low byte
// of the result goes first on the wire.
uint16_t Crc16Modbus(const uint8_t* data, size_t count);
