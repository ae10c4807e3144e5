/*
 * Checks the CRC-16 used by Modbus against known results, its lookup table, and the zero residue
 * of a frame that carries its own CRC. Each call starts again from 0xFFFF, so earlier calls do not
 * affect a result.
 */
#include "image/crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace t16 {
namespace {

std::uint16_t CrcOf(std::string_view text) {
  return Crc16(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(Crc16, KnownValues) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint16_t crc;
  };
  const Case cases[] = {
      {"the standard check string 1..9", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x4B37},
      {"no bytes: the initial value", {}, 0xFFFF},
      {"a Modbus read request", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xCDC5},
      {"one zero byte", {0x00}, 0x40BF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc16(c.bytes.data(), c.bytes.size()), c.crc) << c.what;
  }
}

TEST(Crc16, TableStartsWithThePolynomialsEntries) {
  EXPECT_EQ(kCrc16Table[0], 0x0000);
  EXPECT_EQ(kCrc16Table[1], 0xC0C1);
  EXPECT_EQ(kCrc16Table[2], 0xC181);
  EXPECT_EQ(kCrc16Table[3], 0x0140);
  // This entry yields the one-zero-byte result above: 0xFF xor 0x00 selects index 255, and 0x4040
  // xor 0x00FF is 0x40BF.
  EXPECT_EQ(kCrc16Table[255], 0x4040);
}

// A receiver checks a frame by running the CRC over the frame and its CRC
// (low byte first): the residue of this CRC is zero.
TEST(Crc16, FrameWithItsCrcAppendedChecksToZero) {
  std::vector<std::uint8_t> frame = {0x80, 0x10, 0x22, 0xFF, 0x00, 0x7E};
  const std::uint16_t crc = Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  EXPECT_EQ(Crc16(frame.data(), frame.size()), 0x0000);
}

TEST(Crc16, EveryBytePositionCounts) {
  EXPECT_NE(CrcOf("12"), CrcOf("21"));
  // Lengths are given because a plain literal would end at its first NUL. The nonzero initial
  // value keeps the results apart; starting from 0, zero bytes would leave the CRC at 0.
  EXPECT_NE(CrcOf(std::string_view("\0", 1)), CrcOf(std::string_view("\0\0", 2)));
}

}  // namespace
}  // namespace t16
