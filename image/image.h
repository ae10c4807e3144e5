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

#include "image/command_record.h"
#include "image/image_layout.h"
#include "image/little_endian.h"

namespace t16 {

struct ConfigImage {
  std::array<std::uint8_t, layout::CONFIG_IMAGE_SIZE> bytes{};

  std::uint8_t U8(std::size_t offset) const { return bytes[offset]; }
  std::uint16_t U16(std::size_t offset) const { return LoadU16(&bytes[offset]); }
  std::uint32_t U32(std::size_t offset) const { return LoadU32(&bytes[offset]); }
  void SetU8(std::size_t offset, std::uint8_t value) { bytes[offset] = value; }
  void SetU16(std::size_t offset, std::uint16_t value) { StoreU16(&bytes[offset], value); }
  void SetU32(std::size_t offset, std::uint32_t value) { StoreU32(&bytes[offset], value); }

  // A text field: the bytes as they stood in the source (Windows-1251), the
  // rest zero; a text exactly as long as its field has no terminator. A longer
  // text is cut to the field. Inline: every declared text is written through
  // it, and the fields' widths are constants at the call.
  void SetText(std::size_t offset, std::size_t width, std::string_view text) {
    std::memset(&bytes[offset], 0, width);
    std::memcpy(&bytes[offset], text.data(), text.size() < width ? text.size() : width);
  }
  std::string Text(std::size_t offset, std::size_t width) const;  // up to the first zero, at most width bytes

  // Record n of the command area (0..LAST_COMMAND_INDEX).
  CommandRecordView Command(std::size_t n) const { return CommandRecordView(&bytes[layout::CommandRecordOffset(n)]); }
  CommandRecordRef Command(std::size_t n) { return CommandRecordRef(&bytes[layout::CommandRecordOffset(n)]); }

  std::uint16_t StoredCrc() const { return U16(layout::CRC_OFFSET); }
  std::uint16_t ComputedCrc() const;
  bool HasValidCrc() const { return StoredCrc() == ComputedCrc(); }
};

// Fills the image with 0xFF and writes the empty value of every record.
void InitImage(ConfigImage& image);

// Stores the CRC of bytes 0..57341 at 57342 (low) and 57343 (high); returns it.
std::uint16_t SealImage(ConfigImage& image);

// The offset of the first byte in which two images differ, nullopt when
// they are alike: what a comparison with the panel, or a read-back after a
// write, reports.
std::optional<std::size_t> FirstDifference(const ConfigImage& a, const ConfigImage& b);
// The same for two images held as bare bytes (the link's buffers).
std::optional<std::size_t> FirstDifference(const std::uint8_t* a, const std::uint8_t* b);

}  // namespace t16
