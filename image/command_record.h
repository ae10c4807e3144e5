// One 8-byte command record of the command area: a 32-bit opcode, then the
// data bytes A B C D, read also as W1 = A,B and W2 = C,D (little-endian) and
// as L = all four. The compiler writes records through CommandRecordRef; the
// simulator and t16c dump read them through CommandRecordView.
#pragma once

#include <cstdint>

#include "image/image_layout.h"
#include "image/little_endian.h"

namespace t16 {

class CommandRecordView {
 public:
  explicit constexpr CommandRecordView(const std::uint8_t* record) : record_(record) {}

  constexpr std::uint32_t Opcode() const { return LoadU32(record_ + layout::COMMAND_OPCODE_OFFSET); }
  constexpr std::uint8_t A() const { return record_[kData]; }
  constexpr std::uint8_t B() const { return record_[kData + 1]; }
  constexpr std::uint8_t C() const { return record_[kData + 2]; }
  constexpr std::uint8_t D() const { return record_[kData + 3]; }
  constexpr std::uint16_t W1() const { return LoadU16(record_ + kData); }
  constexpr std::uint16_t W2() const { return LoadU16(record_ + kData + 2); }
  constexpr std::uint32_t L() const { return LoadU32(record_ + kData); }

 protected:
  static constexpr std::size_t kData = layout::COMMAND_DATA_OFFSET;

 private:
  const std::uint8_t* record_;
};

class CommandRecordRef : public CommandRecordView {
 public:
  explicit constexpr CommandRecordRef(std::uint8_t* record) : CommandRecordView(record), record_(record) {}

  constexpr void SetOpcode(std::uint32_t opcode) { StoreU32(record_ + layout::COMMAND_OPCODE_OFFSET, opcode); }
  constexpr void SetA(std::uint8_t v) { record_[kData] = v; }
  constexpr void SetB(std::uint8_t v) { record_[kData + 1] = v; }
  constexpr void SetC(std::uint8_t v) { record_[kData + 2] = v; }
  constexpr void SetD(std::uint8_t v) { record_[kData + 3] = v; }
  constexpr void SetW1(std::uint16_t v) { StoreU16(record_ + kData, v); }
  constexpr void SetW2(std::uint16_t v) { StoreU16(record_ + kData + 2, v); }
  constexpr void SetL(std::uint32_t v) { StoreU32(record_ + kData, v); }

 private:
  std::uint8_t* record_;
};

}  // namespace t16
