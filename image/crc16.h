// CRC-16/MODBUS: reflected polynomial 0xA001, initial 0xFFFF, no final XOR.
// Seals the configuration image and guards the data frames of the serial link.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace t16 {

extern const std::array<std::uint16_t, 256> kCrc16Table;

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t length);

}  // namespace t16
