/*
 * Computes the checksum a byte at a time, using a table of 256 remainders derived from the
 * bit-by-bit rule.
 */
#include "image/crc16.h"

namespace t16 {
namespace {

constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      // For i = 0x80 seven shifts leave 1, and the eighth gives 0xA001.
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    table[i] = crc;
  }
  return table;
}

}  // namespace

const std::array<std::uint16_t, 256> kCrc16Table = MakeCrc16Table();

// An empty range returns the initial 0xFFFF.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t length) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t n = 0; n < length; ++n) {
    const std::uint8_t i = static_cast<std::uint8_t>((crc ^ bytes[n]) & 0xFF);
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc16Table[i]);
  }
  return crc;
}

}  // namespace t16
