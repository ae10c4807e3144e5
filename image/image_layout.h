// The fixed map of the panel's configuration image. Every offset and size of
// the image is named here and nowhere else.
#pragma once

#include <cstddef>

namespace t16::layout {

// This is 112 blocks of 512 bytes, the units in which the link transfers the image; the last byte
// is at 57343.
inline constexpr std::size_t CONFIG_IMAGE_SIZE = 57344;

inline constexpr std::size_t VERSION_MAJOR_OFFSET = 0;
inline constexpr std::size_t VERSION_MINOR_OFFSET = 1;
inline constexpr std::size_t CONFIG_NAME_OFFSET = 2;
inline constexpr std::size_t CONFIG_NAME_SIZE = 16;

inline constexpr std::size_t MESSAGE_COUNT = 16;
inline constexpr std::size_t MESSAGES_OFFSET = 18;
// The fields fill the record without a gap: texts in bytes 0 to 28, a reserved byte at 29, the
// number in 30 and 31, the sound at 32 and the type at 33.
inline constexpr std::size_t MESSAGE_RECORD_SIZE = 34;
inline constexpr std::size_t MESSAGE_TEXT1_OFFSET = 0;
inline constexpr std::size_t MESSAGE_TEXT1_SIZE = 16;
inline constexpr std::size_t MESSAGE_TEXT2_OFFSET = 16;
inline constexpr std::size_t MESSAGE_TEXT2_SIZE = 13;
inline constexpr std::size_t MESSAGE_RESERVED_OFFSET = 29;
inline constexpr std::size_t MESSAGE_NUMBER_OFFSET = 30;  // 16-bit
inline constexpr std::size_t MESSAGE_SOUND_OFFSET = 32;
inline constexpr std::size_t MESSAGE_TYPE_OFFSET = 33;
// A value for the byte at MESSAGE_TYPE_OFFSET, not an offset.
inline constexpr unsigned char MESSAGE_TYPE_NONE = 3;

inline constexpr std::size_t EVENT_COUNT = 4;
inline constexpr std::size_t EVENTS_OFFSET = 562;
inline constexpr std::size_t EVENT_RECORD_SIZE = 71;
// The second text lies first: bytes 0 to 10, with the first text in bytes 11 to 70. The size
// checks below would not notice the two being swapped.
inline constexpr std::size_t EVENT_TEXT2_OFFSET = 0;  // the declaration's second text
inline constexpr std::size_t EVENT_TEXT2_SIZE = 11;
inline constexpr std::size_t EVENT_TEXT1_OFFSET = 11;  // the declaration's first text
inline constexpr std::size_t EVENT_TEXT1_SIZE = 60;

inline constexpr std::size_t GLOBAL_TIMER_COUNT_OFFSET = 846;  // 16-bit
inline constexpr std::size_t GLOBAL_FLAG_COUNT_OFFSET = 848;   // 16-bit
inline constexpr std::size_t BEFORE_START_OFFSET = 850;        // 16-bit
inline constexpr std::size_t AFTER_START_OFFSET = 852;         // 16-bit

inline constexpr std::size_t RAY_FUNCTION_COUNT = 10;
inline constexpr std::size_t RAY_FUNCTIONS_OFFSET = 854;
// 22 name bytes, 40 parameter records of 75 bytes, two one-byte counts and a 16-bit start make
// 3026.
inline constexpr std::size_t RAY_FUNCTION_BLOCK_SIZE = 3026;
inline constexpr std::size_t RAY_TYPE_NAME_OFFSET = 0;
inline constexpr std::size_t RAY_TYPE_NAME_SIZE = 22;
inline constexpr std::size_t PARAMETERS_OFFSET = 22;
inline constexpr std::size_t PARAMETER_COUNT = 40;
inline constexpr std::size_t PARAMETER_RECORD_SIZE = 75;
inline constexpr std::size_t PARAMETER_TITLE_OFFSET = 0;
inline constexpr std::size_t PARAMETER_TITLE_SIZE = 14;
inline constexpr std::size_t PARAMETER_DESCRIPTION_OFFSET = 14;
inline constexpr std::size_t PARAMETER_DESCRIPTION_SIZE = 60;
inline constexpr std::size_t PARAMETER_TYPE_OFFSET = 74;
inline constexpr std::size_t LOCAL_TIMER_COUNT_OFFSET = 3022;
inline constexpr std::size_t LOCAL_FLAG_COUNT_OFFSET = 3023;
inline constexpr std::size_t RAY_START_OFFSET = 3024;  // 16-bit

inline constexpr std::size_t RESERVED1_OFFSET = 31114;  // 2 bytes, never written

inline constexpr std::size_t COMMANDS_OFFSET = 31116;  // cfgCommand
inline constexpr std::size_t COMMAND_RECORD_SIZE = 8;
inline constexpr std::size_t COMMAND_OPCODE_OFFSET = 0;  // 32-bit
inline constexpr std::size_t COMMAND_DATA_OFFSET = 4;    // bytes A B C D
inline constexpr std::size_t COMMAND_RECORD_COUNT = 3278;  // records 0..3277
// One less than COMMAND_RECORD_COUNT; the two are written separately, so they change together.
inline constexpr std::size_t LAST_COMMAND_INDEX = 3277;

inline constexpr std::size_t RESERVED2_OFFSET = 57340;  // 2 bytes, never written
inline constexpr std::size_t CRC_OFFSET = 57342;        // low byte, then high byte
// Covers bytes 0 to 57341: the reserved pair at 57340 counts towards the CRC, the CRC's own bytes
// do not.
inline constexpr std::size_t CRC_COVERED_SIZE = CRC_OFFSET;

// These sums tie the end of each table to the start of what follows, so a changed count or record
// size stops the build instead of silently shifting fields: 18 + 16 * 34 = 562.
static_assert(MESSAGES_OFFSET + MESSAGE_COUNT * MESSAGE_RECORD_SIZE == EVENTS_OFFSET);
static_assert(EVENTS_OFFSET + EVENT_COUNT * EVENT_RECORD_SIZE == GLOBAL_TIMER_COUNT_OFFSET);
static_assert(PARAMETERS_OFFSET + PARAMETER_COUNT * PARAMETER_RECORD_SIZE == LOCAL_TIMER_COUNT_OFFSET);
static_assert(RAY_FUNCTIONS_OFFSET + RAY_FUNCTION_COUNT * RAY_FUNCTION_BLOCK_SIZE == RESERVED1_OFFSET);
static_assert(COMMANDS_OFFSET + COMMAND_RECORD_COUNT * COMMAND_RECORD_SIZE == RESERVED2_OFFSET);
static_assert(CRC_OFFSET + 2 == CONFIG_IMAGE_SIZE);

// The index counts from 0 and is not range-checked: 15 gives 528, the last message, but 16 gives
// 562, which is already the first event.
constexpr std::size_t MessageRecordOffset(std::size_t k) { return MESSAGES_OFFSET + MESSAGE_RECORD_SIZE * k; }
constexpr std::size_t EventRecordOffset(std::size_t k) { return EVENTS_OFFSET + EVENT_RECORD_SIZE * k; }
constexpr std::size_t RayBlockOffset(std::size_t k) { return RAY_FUNCTIONS_OFFSET + RAY_FUNCTION_BLOCK_SIZE * k; }
// Ray 1, parameter 2 lies at 854 + 3026 + 22 + 150 = 4052.
constexpr std::size_t ParameterRecordOffset(std::size_t ray, std::size_t p) {
  return RayBlockOffset(ray) + PARAMETERS_OFFSET + PARAMETER_RECORD_SIZE * p;
}
// Record 3277 begins at 57332 and ends just before RESERVED2_OFFSET.
constexpr std::size_t CommandRecordOffset(std::size_t n) { return COMMANDS_OFFSET + COMMAND_RECORD_SIZE * n; }

}  // namespace t16::layout
