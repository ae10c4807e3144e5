/*
 * Gives an image its empty state, seals it and compares it with another. InitImage comes first,
 * since it overwrites the whole image; the contents follow, and SealImage goes last, because any
 * later change to the covered bytes makes the stored CRC stale. Comparison looks at raw bytes, the
 * CRC included.
 */
#include "image/image.h"

#include <algorithm>
#include <cstring>

#include "image/crc16.h"
#include "image/opcodes.h"

namespace t16 {

using namespace layout;

std::string ConfigImage::Text(std::size_t offset, std::size_t width) const {
  const auto* begin = reinterpret_cast<const char*>(&bytes[offset]);
  const auto* end = static_cast<const char*>(std::memchr(begin, 0, width));
  // A text that fills its field has no zero, so memchr finds none and width sets the end.
  return std::string(begin, end ? end : begin + width);
}

std::uint16_t ConfigImage::ComputedCrc() const { return Crc16(bytes.data(), CRC_COVERED_SIZE); }

namespace {

void Zero(ConfigImage& image, std::size_t offset, std::size_t size) { std::memset(&image.bytes[offset], 0, size); }

}  // namespace

void InitImage(ConfigImage& image) {
  // Must precede the field writes below; whatever they don't touch, such as the data bytes of
  // command 0, stays 0xFF.
  image.bytes.fill(0xFF);
  Zero(image, CONFIG_NAME_OFFSET, CONFIG_NAME_SIZE);
  for (std::size_t k = 0; k < MESSAGE_COUNT; ++k) {
    const std::size_t r = MessageRecordOffset(k);
    Zero(image, r + MESSAGE_TEXT1_OFFSET, MESSAGE_TEXT1_SIZE);
    Zero(image, r + MESSAGE_TEXT2_OFFSET, MESSAGE_TEXT2_SIZE);
    image.SetU16(r + MESSAGE_NUMBER_OFFSET, 0);
    image.SetU8(r + MESSAGE_SOUND_OFFSET, 0);
    image.SetU8(r + MESSAGE_TYPE_OFFSET, MESSAGE_TYPE_NONE);
  }
  for (std::size_t k = 0; k < EVENT_COUNT; ++k) {
    const std::size_t r = EventRecordOffset(k);
    Zero(image, r + EVENT_TEXT2_OFFSET, EVENT_TEXT2_SIZE);
    Zero(image, r + EVENT_TEXT1_OFFSET, EVENT_TEXT1_SIZE);
  }
  image.SetU16(BEFORE_START_OFFSET, 0);
  image.SetU16(AFTER_START_OFFSET, 0);
  for (std::size_t k = 0; k < RAY_FUNCTION_COUNT; ++k) {
    const std::size_t b = RayBlockOffset(k);
    Zero(image, b + RAY_TYPE_NAME_OFFSET, RAY_TYPE_NAME_SIZE);
    Zero(image, b + PARAMETERS_OFFSET, PARAMETER_COUNT * PARAMETER_RECORD_SIZE);
    image.SetU16(b + RAY_START_OFFSET, 0);
  }
  // With the end opcode in record 0, the command list starts out empty.
  image.Command(0).SetOpcode(EndOfCommandSet);
}

std::uint16_t SealImage(ConfigImage& image) {
  // The covered range stops before the CRC field, so sealing an unchanged image again gives the
  // same value.
  const std::uint16_t crc = image.ComputedCrc();
  image.SetU16(CRC_OFFSET, crc);
  return crc;
}

std::optional<std::size_t> FirstDifference(const std::uint8_t* a, const std::uint8_t* b) {
  // No lengths are passed: both buffers must hold CONFIG_IMAGE_SIZE bytes.
  const auto [inA, inB] = std::mismatch(a, a + CONFIG_IMAGE_SIZE, b);
  if (inA == a + CONFIG_IMAGE_SIZE) return std::nullopt;
  return static_cast<std::size_t>(inA - a);
}

std::optional<std::size_t> FirstDifference(const ConfigImage& a, const ConfigImage& b) {
  return FirstDifference(a.bytes.data(), b.bytes.data());
}

}  // namespace t16
