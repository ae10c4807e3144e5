/*
 * Converts text between Windows-1251 and UTF-8 in both directions, first over the whole code page
 * and then on chosen strings. Input that cannot be converted does not stop the conversion: it
 * becomes question marks, and FirstUnencodableUtf8 gives the byte offset where the trouble starts,
 * or nullopt.
 */
#include "image/cp1251.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace t16 {
namespace {

TEST(Cp1251, EveryByteButUndefinedOneRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    if (b == 0x98) {
      EXPECT_EQ(Cp1251ToUtf8(byte), "\xEF\xBF\xBD");  // U+FFFD
      EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(byte)), "?");
      continue;
    }
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(byte)), byte) << "byte " << b;
  }
}

TEST(Cp1251, KnownCharacters) {
  struct Case {
    std::string cp1251;
    std::string utf8;
  };
  const Case cases[] = {
      {"\xC0\xFF", "Ая"},
      {"\xA8\xB8", "Ёё"},
      {"\xB9", "№"},
      {"\x88", "€"},
      {"\xCA\xCC-2 \xC7\xD0-1", "КМ-2 ЗР-1"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
    EXPECT_EQ(FirstUnencodableUtf8(c.utf8), std::nullopt) << c.utf8;
  }
}

TEST(Cp1251, TextThatCannotBeHeld) {
  struct Case {
    std::string utf8;
    std::string cp1251;
    std::optional<std::size_t> first;
  };
  // A well-formed character with no place in the code page gives one question mark, while
  // malformed input gives one per byte: C1 81 becomes two. Offsets count UTF-8 bytes, so the last
  // case fails at 2, after the two bytes of Я.
  const Case cases[] = {
      {"a\xE4\xB8\xAD" "b", "a?b", 1},    // a CJK character
      {"\xF0\x9F\x94\x94", "?", 0},       // outside the BMP
      {"ab\x80", "ab?", 2},               // stray continuation byte
      {"\xD0", "?", 0},                   // truncated
      {"\xC1\x81z", "??z", 0},            // overlong 'A'
      {"\xED\xA0\x80", "???", 0},         // a surrogate
      {"\xD0\xAF\xD0", "\xDF?", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
    EXPECT_EQ(FirstUnencodableUtf8(c.utf8), c.first);
  }
}

TEST(Cp1251, Letters) {
  // Latin, Cyrillic with Ё/ё and the other Cyrillic letters of the code page.
  for (char c : std::string("AZaz\xC0\xDF\xE0\xFF\xA8\xB8\x80\x9F\xAA\xBF\xB2")) {
    EXPECT_TRUE(IsCp1251Letter(static_cast<unsigned char>(c))) << int(static_cast<unsigned char>(c));
  }
  // The signs @ [ ` { are the direct neighbours of A-Z and a-z, so a range one too wide fails
  // here.
  for (char c : std::string("09_ #@[`{\x82\x98\xA0\xA9\xB9\xBB")) {
    EXPECT_FALSE(IsCp1251Letter(static_cast<unsigned char>(c))) << int(static_cast<unsigned char>(c));
  }
}

}  // namespace
}  // namespace t16
