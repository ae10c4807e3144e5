#include "image/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/codegen/command_writer.h"
#include "compiler/frontend/compiler_state.h"
#include "image/crc16.h"
#include "image/image_layout.h"
#include "image/opcodes.h"

namespace t16 {
namespace {

using namespace layout;

ConfigImage FreshImage() {
  ConfigImage image;
  image.bytes.fill(0xA5);  // whatever the last compilation left
  InitImage(image);
  return image;
}

// The bytes that the panel's firmware reads as "empty".
TEST(InitImage, NamedBytesHoldTheirEmptyValues) {
  const ConfigImage image = FreshImage();
  struct Span {
    std::size_t offset;
    std::size_t size;
    std::uint8_t value;
  };
  const Span spans[] = {
      {0, 2, 0xFF},          // version
      {2, 16, 0x00},         // configuration name
      {47, 1, 0xFF},         // reserved byte of message record 0
      {48, 3, 0x00},         // its number and terminal sound
      {51, 1, 3},            // its type: no message
      {561, 1, 3},           // type of message record 15
      {562, 284, 0x00},      // the four event records
      {846, 4, 0xFF},        // global timer and flag counts
      {850, 4, 0x00},        // Before and After starts
      {854 + 3022, 2, 0xFF}, // local counts of block 0
      {854 + 3024, 2, 0x00}, // start of block 0
      {28088, 3022, 0x00},   // block 9: name and parameter records
      {31110, 2, 0xFF},      // local counts of block 9
      {31112, 2, 0x00},      // start of block 9
      {31114, 2, 0xFF},      // reserved
      {31116, 4, 0x00},      // opcode of command record 0: end of list
      {31120, 4, 0xFF},      // its data
      {31124, 57344 - 31124, 0xFF},  // commands 1..3277, reserved, CRC
  };
  for (const Span& span : spans) {
    for (std::size_t i = span.offset; i < span.offset + span.size; ++i) {
      ASSERT_EQ(image.bytes[i], span.value) << "byte " << i;
    }
  }
}

// Counts every byte that differs from the fill: a stray write anywhere in the
// image, or a field left out, changes the count.
TEST(InitImage, WritesExactlyTheEmptyRecords) {
  const ConfigImage image = FreshImage();
  std::size_t notFill = 0;
  for (std::uint8_t b : image.bytes) notFill += b != 0xFF;
  const std::size_t perMessage = 16 + 13 + 2 + 1 + 1;  // texts, number, sound, type
  const std::size_t perBlock = 22 + 40 * 75 + 2;        // name, parameters, start
  EXPECT_EQ(notFill, 16 + 16 * perMessage + 4 * 71 + 2 + 2 + 10 * perBlock + 4);
}

TEST(ConfigImage, RecordAccessorsAreLittleEndian) {
  ConfigImage image = FreshImage();
  image.Command(5).SetOpcode(SetGlobalTimer);
  image.Command(5).SetW1(0x0102);
  image.Command(5).SetW2(0x0A0B);
  const std::size_t r = 31116 + 8 * 5;
  EXPECT_EQ(std::vector<std::uint8_t>(&image.bytes[r], &image.bytes[r + 8]),
            (std::vector<std::uint8_t>{68, 0, 0, 0, 0x02, 0x01, 0x0B, 0x0A}));
  EXPECT_EQ(image.Command(5).A(), 0x02);
  EXPECT_EQ(image.Command(5).B(), 0x01);
  EXPECT_EQ(image.Command(5).C(), 0x0B);
  EXPECT_EQ(image.Command(5).D(), 0x0A);
  EXPECT_EQ(image.Command(5).L(), 0x0A0B0102u);
  image.Command(6).SetL(999999);
  EXPECT_EQ(image.Command(6).W1(), 999999 & 0xFFFF);
  EXPECT_EQ(image.Command(6).W2(), 999999 >> 16);
}

TEST(ConfigImage, TextFields) {
  struct Case {
    std::string text;
    std::string stored;  // the field's bytes
  };
  const Case cases[] = {
      {"ABC", std::string("ABC\0\0\0", 6)},
      {"ABCDEF", "ABCDEF"},   // exactly the width: no terminator
      {"ABCDEFGH", "ABCDEF"}, // longer: cut to the field
      {"", std::string(6, '\0')},
      {"\xCF\xEE\xE6\xE0\xF0", std::string("\xCF\xEE\xE6\xE0\xF0\0", 6)},  // Windows-1251 bytes as they are
  };
  for (const Case& c : cases) {
    ConfigImage image = FreshImage();
    image.SetText(2, 6, c.text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image.bytes[2]), 6), c.stored) << c.text;
    EXPECT_EQ(image.bytes[8], 0x00) << "the next byte is not part of the field";
    EXPECT_EQ(image.Text(2, 6), c.stored.substr(0, c.stored.find('\0'))) << c.text;
  }
}

TEST(SealImage, StoresTheCrcOfEverythingBeforeItLowByteFirst) {
  ConfigImage image = FreshImage();
  image.SetText(CONFIG_NAME_OFFSET, CONFIG_NAME_SIZE, "Zone");
  const std::uint16_t crc = SealImage(image);
  EXPECT_EQ(crc, Crc16(image.bytes.data(), 57342));
  EXPECT_EQ(image.bytes[57342], crc & 0xFF);
  EXPECT_EQ(image.bytes[57343], crc >> 8);
  EXPECT_TRUE(image.HasValidCrc());

  image.bytes[57341] ^= 1;  // the reserved bytes are covered too
  EXPECT_FALSE(image.HasValidCrc());
}

// The first byte in which two images differ, wherever it lies: the first,
// the last (the CRC's high byte), either side of a block's edge.
TEST(FirstDifference, NamesTheFirstDifferingByte) {
  const std::size_t cases[] = {0, 511, 512, 57'341, 57'343};
  ConfigImage a;
  InitImage(a);
  EXPECT_EQ(FirstDifference(a, a), std::nullopt);
  for (const std::size_t offset : cases) {
    ConfigImage b = a;
    b.bytes[offset] ^= 0x01;
    b.bytes.back() ^= 0x80;  // a later difference does not hide the first
    EXPECT_EQ(FirstDifference(a, b), offset);
    EXPECT_EQ(FirstDifference(b, a), offset);
  }
}

class CommandArea : public ::testing::Test {
 protected:
  void SetUp() override { ResetCompilerState(state, "/home/user/zone.t16"); }

  void PutCommand() {
    BeginCommand(state, FlagConst).SetA(1);
    AdvanceCommand(state);
  }

  CompilerState state;
};

TEST_F(CommandArea, HoldsRecords1To3277AndRefusesThe3278th) {
  for (int n = 1; n <= 3277; ++n) PutCommand();
  EXPECT_EQ(state.currentCommandNumber, 3278);
  EXPECT_EQ(state.messages.counter(), 0);
  EXPECT_EQ(state.image.Command(3277).Opcode(), FlagConst);
  EXPECT_EQ(state.image.Command(3277).A(), 1);
  EXPECT_FALSE(state.lexer.stopFlag);

  const ConfigImage before = state.image;
  state.currentLine = 412;
  BeginCommand(state, FlagConst).SetA(1);
  EXPECT_FALSE(AdvanceCommand(state));
  EXPECT_EQ(state.currentCommandNumber, 3278);
  EXPECT_TRUE(state.lexer.stopFlag);
  EXPECT_TRUE(state.errorFlag);
  EXPECT_EQ(state.messages[1], "/home/user/zone.t16");
  EXPECT_EQ(state.messages[2], "412(error): размер системной конфигурации превысил 57344 байт");
  EXPECT_EQ(state.messages[3], "     ");
  EXPECT_TRUE(before.bytes == state.image.bytes) << "the refused command reached the image";

  // Every further attempt is refused the same way, still outside the image.
  PutCommand();
  EXPECT_EQ(state.messages.counter(), 6);
  EXPECT_EQ(state.messages[5], "412(error): размер системной конфигурации превысил 57344 байт");
  EXPECT_TRUE(before.bytes == state.image.bytes);
}

TEST_F(CommandArea, FirstCommandIsRecord1) {
  EXPECT_EQ(state.currentCommandNumber, 1);
  PutCommand();
  EXPECT_EQ(state.image.Command(0).Opcode(), EndOfCommandSet);
  EXPECT_EQ(state.image.Command(1).Opcode(), FlagConst);
  EXPECT_EQ(state.image.Command(1).B(), 0xFF) << "unused operand bytes keep the fill";
  EXPECT_EQ(state.currentCommandNumber, 2);
}

}  // namespace
}  // namespace t16
