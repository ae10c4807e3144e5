// The frames of the panel's configuration protocol, for both ends of the
// line: the computer's link and the panel emulator build and parse them here.
// Every frame begins with 0x80 and no other byte has bit 7 set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace t16 {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFrameStart = 0x80;
inline constexpr std::uint8_t KIND_IDENTIFY = 0x00;
inline constexpr std::uint8_t KIND_COMMAND = 0x20;
inline constexpr std::uint8_t KIND_DATA = 0x60;
inline constexpr std::uint8_t kKindMask = 0xF8;

inline constexpr std::uint8_t CMD_ENTER_CONFIG = 0x7F;
inline constexpr std::uint8_t CMD_QUERY_MODE = 0x7E;
inline constexpr std::uint8_t CMD_LEAVE_CONFIG = 0x7D;
inline constexpr std::uint8_t CMD_QUERY_BUSY = 0x7C;
inline constexpr std::uint8_t CMD_FETCH = 0x7B;

inline constexpr std::uint8_t OP_ERASE = 0x40;
inline constexpr std::uint8_t OP_WRITE_BLOCK = 0x48;
inline constexpr std::uint8_t OP_READ_BLOCK = 0x08;

inline constexpr std::uint8_t ACCEPT_REFUSED = 0;
inline constexpr std::uint8_t ACCEPT_NOT_YET = 1;
inline constexpr std::uint8_t ACCEPT_REFUSED_2 = 2;
inline constexpr std::uint8_t ACCEPT_OK = 3;

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kBlockCount = 112;
inline constexpr std::size_t kIdentifyFrameSize = 5;
inline constexpr std::size_t kCommandFrameSize = 6;
inline constexpr std::size_t kDataFrameOverhead = 11;  // 2n + 11 bytes carry n data bytes

// The address the panel reports when it has none of its own; treated as no panel.
inline constexpr std::uint32_t kUnsetPanelAddress = 0x30C;

// Bytes 1 to 4 of a frame: the 24-bit address spread over 7-bit bytes, the
// address's bits 7, 15 and 23 with the frame kind in byte 4.
std::array<std::uint8_t, 4> AddressField(std::uint32_t address, std::uint8_t kind);
// The address of bytes 1 to 4 (kind bits ignored).
std::uint32_t FieldAddress(const std::uint8_t* field);

// An 8-bit value as two characters of four bits each: low nibble, then 0x40 | high nibble.
void AppendBytePair(Bytes& out, std::uint8_t value);
std::optional<std::uint8_t> DecodeBytePair(std::uint8_t first, std::uint8_t second);

Bytes IdentifyRequest();
Bytes IdentifyAnswer(std::uint32_t address);
Bytes CommandFrame(std::uint32_t address, std::uint8_t command);
// The command frame with one status byte in place of the command: the
// answers to the queries, the empty fetch answer (status 0) and, with the
// data kind, the acceptance answer to a data frame.
Bytes StatusAnswer(std::uint32_t address, std::uint8_t kind, std::uint8_t status);
// 0x80, the address field (kind 0x60), the length L = n + 2 in two 7-bit
// bytes, the n data bytes and their CRC (low byte first), all as byte pairs.
Bytes DataFrame(std::uint32_t address, const std::uint8_t* data, std::size_t count);

// The size of the frame that begins at bytes[0], once enough of it has come
// to tell (0: not yet; SIZE_MAX: not a frame the protocol knows).
std::size_t ExpectedFrameSize(const std::uint8_t* bytes, std::size_t count);

// What a received data frame turned out to be: whole with its n data bytes,
// malformed (too short, another kind, a length that does not fit, a pair
// that is no pair), or whole but failing its CRC.
enum class FrameCheck { kOk, kBadFrame, kBadCrc };
struct DecodedData {
  FrameCheck check = FrameCheck::kBadFrame;
  Bytes data;  // the n data bytes when kOk
};

// Decodes a data frame of size bytes; the CRC over the data and the CRC
// bytes comes to 0 in a good one.
DecodedData DecodeDataFrame(const std::uint8_t* frame, std::size_t size);

}  // namespace t16
