/*
 * Builds protocol frames byte by byte and takes received ones apart again. The builders share one
 * five-byte header, and data bytes and their CRC travel as pairs of 7-bit characters, so that bit
 * 7 marks nothing but a frame's start. A receiver first asks ExpectedFrameSize how many bytes to
 * collect, then hands a complete data frame to DecodeDataFrame. Nothing here keeps state between
 * calls.
 */
#include "link/frames.h"

#include <cstdint>

#include "image/crc16.h"

namespace t16 {

std::array<std::uint8_t, 4> AddressField(std::uint32_t address, std::uint8_t kind) {
  // The three top bits fit below the kind because kinds leave bits 0 to 2 clear. Address 0x8081FF
  // with kind 0x60 gives 0x7F, 0x01, 0x00, 0x67.
  const auto high = static_cast<std::uint8_t>(((address >> 23) & 1) << 2 | ((address >> 15) & 1) << 1 |
                                              ((address >> 7) & 1));
  return {static_cast<std::uint8_t>(address & 0x7F), static_cast<std::uint8_t>((address >> 8) & 0x7F),
          static_cast<std::uint8_t>((address >> 16) & 0x7F), static_cast<std::uint8_t>(kind | high)};
}

std::uint32_t FieldAddress(const std::uint8_t* field) {
  // The three bytes go in unmasked, so they must arrive with bit 7 clear.
  std::uint32_t address = field[0] | static_cast<std::uint32_t>(field[1]) << 8 | static_cast<std::uint32_t>(field[2]) << 16;
  if (field[3] & 1) address |= 0x80;
  if (field[3] & 2) address |= 0x8000;
  if (field[3] & 4) address |= 0x800000;
  return address;
}

// 0xA5 becomes 0x05, 0x4A.
void AppendBytePair(Bytes& out, std::uint8_t value) {
  out.push_back(value & 0x0F);
  out.push_back(static_cast<std::uint8_t>((value >> 4) | 0x40));
}

std::optional<std::uint8_t> DecodeBytePair(std::uint8_t first, std::uint8_t second) {
  // The two ranges do not overlap, so a swapped or shifted pair is rejected rather than misread.
  if (first > 0x0F || second < 0x40 || second > 0x4F) return std::nullopt;
  return static_cast<std::uint8_t>(first | (second & 0x0F) << 4);
}

namespace {

Bytes Header(std::uint32_t address, std::uint8_t kind) {
  const auto field = AddressField(address, kind);
  return {kFrameStart, field[0], field[1], field[2], field[3]};
}

}  // namespace

Bytes IdentifyRequest() { return {kFrameStart, 0x00, 0x00, 0x00, 0x00}; }

Bytes IdentifyAnswer(std::uint32_t address) { return Header(address, KIND_IDENTIFY); }

Bytes CommandFrame(std::uint32_t address, std::uint8_t command) {
  Bytes frame = Header(address, KIND_COMMAND);
  frame.push_back(command);
  return frame;
}

Bytes StatusAnswer(std::uint32_t address, std::uint8_t kind, std::uint8_t status) {
  Bytes frame = Header(address, kind);
  frame.push_back(status);
  return frame;
}

Bytes DataFrame(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  Bytes frame = Header(address, KIND_DATA);
  frame.reserve(2 * count + kDataFrameOverhead);
  // The length counts the CRC's two bytes and has 14 bits, so count may be at most 16381. For 516
  // data bytes it is 518, sent as 0x06, 0x04.
  const std::size_t length = count + 2;
  frame.push_back(static_cast<std::uint8_t>(length & 0x7F));
  frame.push_back(static_cast<std::uint8_t>((length >> 7) & 0x7F));
  for (std::size_t i = 0; i < count; ++i) AppendBytePair(frame, data[i]);
  const std::uint16_t crc = Crc16(data, count);
  AppendBytePair(frame, static_cast<std::uint8_t>(crc & 0xFF));
  AppendBytePair(frame, static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

std::size_t ExpectedFrameSize(const std::uint8_t* bytes, std::size_t count) {
  if (count < 5) return 0;
  switch (bytes[4] & kKindMask) {
    case KIND_IDENTIFY:
      return kIdentifyFrameSize;
    case KIND_COMMAND:
      return kCommandFrameSize;
    case KIND_DATA:
      // The length bytes are the sixth and seventh, so five bytes tell the kind but not yet the
      // size. Lengths 0x06, 0x04 give 2 * 518 + 7 = 1043.
      if (count < 7) return 0;
      return 2 * (bytes[5] + 128 * static_cast<std::size_t>(bytes[6])) + 7;
    default:
      return SIZE_MAX;
  }
}

DecodedData DecodeDataFrame(const std::uint8_t* frame, std::size_t size) {
  DecodedData decoded;
  // The size test comes first because it makes reading bytes 4 to 6 valid.
  if (size < kDataFrameOverhead || (frame[4] & kKindMask) != KIND_DATA || frame[5] >= 0x80 || frame[6] >= 0x80) {
    return decoded;
  }
  const std::size_t length = frame[5] + 128 * static_cast<std::size_t>(frame[6]);
  // The size must match exactly; trailing bytes make the frame malformed too.
  if (size != 2 * length + 7) return decoded;
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    const auto value = DecodeBytePair(frame[7 + 2 * i], frame[8 + 2 * i]);
    if (!value) return decoded;
    bytes[i] = *value;
  }
  // A length below 2 leaves no room for the CRC: it cannot hold.
  if (length < 2 || Crc16(bytes.data(), length) != 0) {
    decoded.check = FrameCheck::kBadCrc;
    return decoded;
  }
  // Drops the two CRC bytes, leaving only the data.
  bytes.resize(length - 2);
  decoded.check = FrameCheck::kOk;
  decoded.data = std::move(bytes);
  return decoded;
}

}  // namespace t16
