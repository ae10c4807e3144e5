// The configuration image: 57 344 bytes, little-endian, with the fixed map of
// image_layout.h. Plain data with typed accessors; no compiler state here, so
// the simulator and the serial link can use it on their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "image_layout.h"

namespace t16 {

struct ConfigImage {
  std::array<std::uint8_t, layout::CONFIG_IMAGE_SIZE> bytes{};

  std::uint8_t U8(std::size_t offset) const { return bytes[offset]; }
  std::uint16_t U16(std::size_t offset) const {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  }
  std::uint32_t U32(std::size_t offset) const {
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
  }
  void SetU8(std::size_t offset, std::uint8_t value) { bytes[offset] = value; }
  void SetU16(std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void SetU32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  // A text field: the bytes as they stood in the source (Windows-1251), the
  // rest zero; a text exactly as long as its field has no terminator. A longer
  // text is cut to the field. Inline: every declared text is written through
  // it, and the fields' widths are constants at the call.
  void SetText(std::size_t offset, std::size_t width, std::string_view text) {
    std::memset(&bytes[offset], 0, width);
    std::memcpy(&bytes[offset], text.data(), text.size() < width ? text.size() : width);
  }
  std::string Text(std::size_t offset, std::size_t width) const;  // up to the first zero, at most width bytes

  // Command records of the command area.
  std::uint32_t Opcode(std::size_t n) const { return U32(layout::CommandRecordOffset(n)); }
  void SetOpcode(std::size_t n, std::uint32_t opcode) { SetU32(layout::CommandRecordOffset(n), opcode); }
  std::uint8_t A(std::size_t n) const { return U8(DataOffset(n)); }
  std::uint8_t B(std::size_t n) const { return U8(DataOffset(n) + 1); }
  std::uint8_t C(std::size_t n) const { return U8(DataOffset(n) + 2); }
  std::uint8_t D(std::size_t n) const { return U8(DataOffset(n) + 3); }
  std::uint16_t W1(std::size_t n) const { return U16(DataOffset(n)); }
  std::uint16_t W2(std::size_t n) const { return U16(DataOffset(n) + 2); }
  std::uint32_t L(std::size_t n) const { return U32(DataOffset(n)); }
  void SetA(std::size_t n, std::uint8_t v) { SetU8(DataOffset(n), v); }
  void SetB(std::size_t n, std::uint8_t v) { SetU8(DataOffset(n) + 1, v); }
  void SetC(std::size_t n, std::uint8_t v) { SetU8(DataOffset(n) + 2, v); }
  void SetD(std::size_t n, std::uint8_t v) { SetU8(DataOffset(n) + 3, v); }
  void SetW1(std::size_t n, std::uint16_t v) { SetU16(DataOffset(n), v); }
  void SetW2(std::size_t n, std::uint16_t v) { SetU16(DataOffset(n) + 2, v); }
  void SetL(std::size_t n, std::uint32_t v) { SetU32(DataOffset(n), v); }

  std::uint16_t StoredCrc() const { return U16(layout::CRC_OFFSET); }
  std::uint16_t ComputedCrc() const;
  bool HasValidCrc() const { return StoredCrc() == ComputedCrc(); }

 private:
  static constexpr std::size_t DataOffset(std::size_t n) {
    return layout::CommandRecordOffset(n) + layout::COMMAND_DATA_OFFSET;
  }
};

// Fills the image with 0xFF and writes the empty value of every record.
void InitImage(ConfigImage& image);

// Stores the CRC of bytes 0..57341 at 57342 (low) and 57343 (high); returns it.
std::uint16_t SealImage(ConfigImage& image);

// The offset of the first byte in which two images differ, nullopt when
// they are alike: what a comparison with the panel, or a read-back after a
// write, reports.
std::optional<std::size_t> FirstDifference(const ConfigImage& a, const ConfigImage& b);

}  // namespace t16
