// Text from outside: the encodings a text file may come in, and the forms an
// input takes in a message.
#include <gtest/gtest.h>

#include <string>

#include "image/text_forms.h"

namespace t16 {
namespace {

// Compares exact output strings for TextFileToUtf8, QuotedInput and PrintableText, the first two
// through tables of rows. A row's name serves both PrintTo and the generator of test names, so
// within a table it must be unique and hold only letters, digits and underscores. Inputs with zero
// bytes are built with an explicit length, since a plain literal would end at the first zero.
struct Decoding {
  const char* name;
  std::string bytes;
  std::string utf8;
};

void PrintTo(const Decoding& c, std::ostream* os) { *os << c.name; }

class TextFileToUtf8Table : public ::testing::TestWithParam<Decoding> {};

TEST_P(TextFileToUtf8Table, DecodesTheFileAsItsEditorSavedIt) {
  // The UTF-16 rows can be traced by hand: after the mark FF FE, the bytes 3D D8 00 DE are the
  // pair D83D DE00, which is U+1F600. Followed by 41 00 instead, D83D has no partner and becomes
  // U+FFFD, as does the odd last byte.
  EXPECT_EQ(TextFileToUtf8(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextFileToUtf8Table,
    ::testing::Values(
        Decoding{"ascii", "cycles 3\n", "cycles 3\n"},
        Decoding{"utf8", "\"ТРЕВОГА\"", "\"ТРЕВОГА\""},
        Decoding{"utf8_with_mark", "\xEF\xBB\xBFТ", "Т"},
        // Windows-1251 "ТРЕВОГА Ёё №": not UTF-8, so read as the code page.
        Decoding{"cp1251", "\xD2\xD0\xC5\xC2\xCE\xC3\xC0 \xA8\xB8 \xB9", "ТРЕВОГА Ёё №"},
        // One byte that breaks UTF-8 makes the whole file the code page.
        Decoding{"cp1251_after_valid_utf8_looking_start", std::string("\xC3\xA9 \xC0", 4), "Г© А"},
        Decoding{"utf16le", std::string("\xFF\xFE\x22\x04\x0A\x00", 6), "Т\n"},
        Decoding{"utf16be", std::string("\xFE\xFF\x04\x22\x00\x0A", 6), "Т\n"},
        Decoding{"utf16le_surrogate_pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        Decoding{"utf16le_unpaired_surrogate_and_odd_byte", std::string("\xFF\xFE\x3D\xD8\x41\x00\x42", 7),
                 "\xEF\xBF\xBD" "A\xEF\xBF\xBD"},
        Decoding{"empty_utf16", "\xFF\xFE", ""}),
    [](const ::testing::TestParamInfo<Decoding>& info) { return info.param.name; });

struct Quoting {
  const char* name;
  std::string input;
  std::string quoted;
};

void PrintTo(const Quoting& c, std::ostream* os) { *os << c.name; }

class QuotedInputTable : public ::testing::TestWithParam<Quoting> {};

TEST_P(QuotedInputTable, IsShortValidUtf8WithoutControlCharacters) {
  EXPECT_EQ(QuotedInput(GetParam().input), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuotedInputTable,
    ::testing::Values(
        Quoting{"plain", "5x", "'5x'"},
        Quoting{"nul_kept_visible", std::string("5\0", 2) + "x", "'5\\x00x'"},
        Quoting{"controls", "a\tb\r\n\x1B[2J\x7F", "'a\\tb\\r\\n\\x1B[2J\\x7F'"},
        Quoting{"c1_control", "a\xC2\x9B" "b", "'a\\xC2\\x9Bb'"},
        Quoting{"bytes_not_utf8", "\xFF\xD2x", "'\\xFF\\xD2x'"},
        Quoting{"cyrillic_counts_characters", std::string(30, 'a') + "ТРЕВОГА", "'" + std::string(30, 'a') + "ТРЕВОГА'"},
        Quoting{"sixty_fit", std::string(60, 'z'), "'" + std::string(60, 'z') + "'"},
        Quoting{"longer_is_cut", std::string(1 << 20, 'z'), "'" + std::string(60, 'z') + "'..."},
        Quoting{"cut_after_sixty_letters", [] {
                  std::string s;
                  // 61 letters of two bytes each, one past the limit of 60. A limit counted in
                  // bytes would cut this 122-byte text after 30 letters.
                  for (int k = 0; k < 61; ++k) s += "Ж";
                  return s;
                }(),
                [] {
                  std::string s = "'";
                  for (int k = 0; k < 60; ++k) s += "Ж";
                  return s + "'...";
                }()}),
    [](const ::testing::TestParamInfo<Quoting>& info) { return info.param.name; });

TEST(PrintableText, EscapesLikeAQuoteButKeepsEverything) {
  // The 100 letters go past the quote's limit of 60 and must all stay. No quotes are added, and
  // the backslash already in the text is not doubled.
  EXPECT_EQ(PrintableText("C:\\Мои\x01\xFF" + std::string(100, 'x')), "C:\\Мои\\x01\\xFF" + std::string(100, 'x'));
}

}  // namespace
}  // namespace t16
