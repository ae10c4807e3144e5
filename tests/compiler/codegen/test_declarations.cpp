// The declarations that fill the image, compiled from source: the version and
// names, messages and events with their limits, parameters, the closing of
// the functions and the Message and Event statements.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/compiler/parser/source_fixture.h"
#include "image/image_layout.h"

namespace t16 {
namespace {

using namespace layout;
using sourcetest::CaseName;
using sourcetest::CompileText;
using sourcetest::RayProgram;

// Bytes of the image from offset on, as hex: "01 02".
struct Bytes {
  // Absolute position in the image; the cases build it from a record's offset plus a field's
  // offset within that record.
  std::size_t offset;
  // The number of bytes to compare is worked out from this string's length, so it must keep the
  // exact shape HexAt gives: two upper-case digits per byte, one space between bytes, none at
  // either end.
  std::string hex;
};

// Produces the same format as TextHex, so that expected and actual bytes can be compared as plain
// strings and a mismatch reads as a hex listing.
std::string HexAt(const ConfigImage& image, std::size_t offset, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    char byte[4];
    // Four chars are just enough for the longest piece, a space, two digits and the terminating
    // zero. The first byte gets no space, so two bytes 1 and 2 come out as "01 02".
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", image.U8(offset + i));
    text += byte;
  }
  return text;
}

// The hex of a text as the image holds it (Windows-1251), padded with zeros
// to width.
std::string TextHex(std::string_view utf8, std::size_t width) {
  // Converting first makes width count characters as the image stores them. Cyrillic letters take
  // two bytes each in UTF-8 but one in Windows-1251, so "Охрана" shrinks from 12 bytes to 6.
  const std::string bytes = Utf8ToCp1251(utf8);
  std::string text;
  for (std::size_t i = 0; i < width; ++i) {
    char byte[4];
    // The loop stops at width, so a longer text is cut: "Охрана склада 17!" at width 16 loses its
    // "!". The cast matters where char is signed: a Cyrillic byte such as 0xD2 would otherwise
    // widen to FFFFFFD2 and be truncated by the four-char buffer.
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0);
    text += byte;
  }
  return text;
}

// One row of the table below, filled by position, so the order of the fields must match the order
// in the rows.
struct DeclarationCase {
  const char* what;
  std::string source;
  int status;
  // The complete expected list, in order and with the line prefix. An additional message fails the
  // case as much as a missing one, and an empty list demands silence.
  std::vector<std::string> diagnostics;
  // Spot checks rather than a full image comparison. They are made for failed compilations too,
  // which is how the table pins down what an error leaves unwritten. An empty list checks the
  // diagnostics alone.
  std::vector<Bytes> bytes;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print a failing
// parameter; without it the struct would be dumped as raw bytes.
void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.what; }

class DeclarationTest : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(DeclarationTest, StatusMessagesAndBytes) {
  const DeclarationCase& c = GetParam();
  const auto compiled = CompileText(c.source);
  // Expectations rather than assertions, because many cases expect a failed compilation and their
  // image bytes still have to be examined.
  EXPECT_EQ(compiled.status, c.status);
  EXPECT_EQ(compiled.diagnostics, c.diagnostics);
  for (const Bytes& b : c.bytes) {
    // n bytes are written as 3n - 1 characters, so adding one and dividing by three recovers n:
    // "01 02" has 5 characters, and 6 / 3 gives 2.
    const std::size_t count = (b.hex.size() + 1) / 3;
    EXPECT_EQ(HexAt(compiled.image(), b.offset, count), b.hex) << "at offset " << b.offset;
  }
}

std::string Program(std::string_view head, std::string_view globals = "FLAG g;") {
  // The views are turned into strings before joining, since operator+ does not accept a
  // string_view next to a string or a literal.
  return std::string(head) + "\n" + std::string(globals) +
         "\nfunction f({SHL, s, \"a\", \"b\"}) { NAME = \"R\"; }\n";
}

const std::string kVersion = "VERSION = 1.2;\nNAME = \"Test\";";

std::string Messages(int count) {
  std::string text = "MESSAGE ";
  for (int i = 0; i < count; ++i) {
    if (i) text += ",\n";
    // The number depends on the index so that a record can be recognized in the image: message 15
    // carries 115, which is 0x73 and appears as "73 00", low byte first.
    text += "m" + std::to_string(i) + "(\"t" + std::to_string(i) + "\", \"u\", " + std::to_string(100 + i) +
            ", TERM_SOUND_ALARM2, MSG_TYPE_SERVICE)";
  }
  return text + ";";
}

std::string Events(int count) {
  std::string text = "EVENT ";
  for (int i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += "e" + std::to_string(i) + "(\"text " + std::to_string(i) + "\", \"s\")";
  }
  return text + ";";
}

// Joins the parameters without line breaks, keeping the function header on a single line. The
// title carries the index, so finding "P39" in record 39 shows that the fortieth parameter was
// stored in its own place.
std::string Parameters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += "{FLAG, p" + std::to_string(i) + ", \"P" + std::to_string(i) + "\", \"d\"}";
  }
  return text;
}

std::string RayWithParameters(int count) {
  return kVersion + "\nFLAG g;\nfunction f(" + Parameters(count) + ") { NAME = \"R\"; }\n";
}

// Before (with its own statement), a ray function, After; the lists follow
// one another in the order the functions close.
const std::string kThreeFunctions = kVersion +
                                    "\nFLAG g;\nfunction Before() { g = FLAG_ON; }\n"
                                    "function f({SHL, s, \"a\", \"b\"}) { NAME = \"R\"; g = FLAG_OFF; g = FLAG_ON; }\n"
                                    "function After() { }\n";

// Begins with a space because it continues the line of "FLAG g;", so it adds no line. Both names
// are the first of their kind and so get number 0, the 00 that follows the opcode in the expected
// commands.
const std::string kMessageAndEvent = " MESSAGE m(\"a\", \"b\", 1, TERM_SOUND_OFF, MSG_TYPE_INFO); EVENT e(\"c\", \"d\");";

// Multi-byte values are stored low byte first. Errors differ in what they leave behind: a text
// that is too long is stored cut to its width, while a message number out of range leaves the
// record and the name free, so a second "m" is accepted into record 0. In kThreeFunctions each
// body takes its statements plus one closing command: Before holds commands 1 and 2, the ray
// function 3 to 5, and After starts at 6, giving "01 00 06 00" and "03 00".
const DeclarationCase kDeclarationCases[] = {
    {"version", Program("VERSION = 1.2;\nNAME = \"Test\";"), kCompiledOk, {}, {{VERSION_MAJOR_OFFSET, "01 02"}}},
    {"major number above 255", Program("VERSION = 256.0;\nNAME = \"Test\";"), kCompileFailed,
     {"1(error): старший номер версии конфигурации превышает 255"}, {{VERSION_MAJOR_OFFSET, "FF FF"}}},
    {"minor number above 255", Program("VERSION = 1.300;\nNAME = \"Test\";"), kCompileFailed,
     {"1(error): младший номер версии конфигурации превышает 255"}, {{VERSION_MAJOR_OFFSET, "FF FF"}}},
    {"configuration name of 16 characters", Program("VERSION = 1.2;\nNAME = \"Охрана склада 16\";"), kCompiledOk, {},
     {{CONFIG_NAME_OFFSET, TextHex("Охрана склада 16", 16) + " 00"}}},  // the next byte: message 0's empty text
    {"configuration name of 17 characters", Program("VERSION = 1.2;\nNAME = \"Охрана склада 17!\";"),
     kCompileFailed, {"2(error): ИМЯ конфигурации по длине превышает 16 символов"},
     {{CONFIG_NAME_OFFSET, TextHex("Охрана склада 17", 16)}}},
    {"ray type name of 22 and 23 characters",
     kVersion + "\nFLAG g;\nfunction f({SHL, s, \"a\", \"b\"}) { NAME = \"Двадцать два символа!!\"; }\n"
                "function h({SHL, s, \"a\", \"b\"}) { NAME = \"Двадцать три символа!!!\"; }\n",
     kCompileFailed, {"5(error): Название типа луча по длине превышает 22 символов"},
     {{RayBlockOffset(0), TextHex("Двадцать два символа!!", 22)}, {RayBlockOffset(1), TextHex("", 22)}}},

    {"a message record", Program(kVersion, "MESSAGE alarm(\"Тревога в зоне 1\", \"ТРЕВОГА\", 65535, TERM_SOUND_ALARM1, "
                                           "MSG_TYPE_ALARM);"),
     kCompiledOk, {},
     {{MessageRecordOffset(0), TextHex("Тревога в зоне 1", 16) + " " + TextHex("ТРЕВОГА", 13) + " FF FF FF 03 00"},
      {MessageRecordOffset(1) + MESSAGE_TYPE_OFFSET, "03"}}},
    {"sixteen messages and a seventeenth", Program(kVersion, Messages(17)), kCompileFailed,
     {"19(error): превышено максимально допустимое количество системных сообщений"},
     {{MessageRecordOffset(15), TextHex("t15", 16)}, {MessageRecordOffset(15) + MESSAGE_NUMBER_OFFSET, "73 00 04 01"},
      {EVENTS_OFFSET, TextHex("", 11)}}},
    {"message number 65536", Program(kVersion, "MESSAGE m(\"a\", \"b\", 65536, TERM_SOUND_OFF, MSG_TYPE_INFO);"),
     kCompileFailed, {"3(error): в сообщении 'm' параметр №3 превышает максимально допустимое значение 65535"},
     {{MessageRecordOffset(0), TextHex("", 16)}, {MessageRecordOffset(0) + MESSAGE_NUMBER_OFFSET, "00 00 00 03"}}},
    {"sound of the wrong group", Program(kVersion, "MESSAGE m(\"a\", \"b\", 1, MSG_TYPE_INFO, MSG_TYPE_INFO);"),
     kCompileFailed, {"3(error): в сообщении 'm' параметр 'MSG_TYPE_INFO' имеет неверный тип"},
     {{MessageRecordOffset(0) + MESSAGE_TYPE_OFFSET, "03"}}},
    {"type of the wrong group", Program(kVersion, "MESSAGE m(\"a\", \"b\", 1, TERM_SOUND_OFF, TERM_SOUND_OFF);"),
     kCompileFailed, {"3(error): в сообщении m параметр 'TERM_SOUND_OFF' имеет неверный тип"},
     {{MessageRecordOffset(0) + MESSAGE_TYPE_OFFSET, "03"}}},
    {"a rejected message declares no name",
     Program(kVersion, "MESSAGE m(\"a\", \"b\", 65536, TERM_SOUND_OFF, MSG_TYPE_INFO);\nMESSAGE m(\"a\", \"b\", 1, "
                       "TERM_SOUND_OFF, MSG_TYPE_INFO);"),
     kCompileFailed, {"3(error): в сообщении 'm' параметр №3 превышает максимально допустимое значение 65535"},
     {{MessageRecordOffset(0) + MESSAGE_NUMBER_OFFSET, "01 00 00 02"}}},
    {"message texts of 17 and 14 characters",
     Program(kVersion, "MESSAGE m(\"Семнадцать знаков\", \"Четырнадцать!!\", 1, TERM_SOUND_OFF, MSG_TYPE_INFO);"),
     kCompileFailed,
     {"3(error): в сообщении m параметр №1 по длине превышает 16 символов",
      "3(error): в сообщении m параметр №2 по длине превышает 13 символов"},
     {{MessageRecordOffset(0), TextHex("Семнадцать знако", 16) + " " + TextHex("Четырнадцать!", 13)}}},

    {"four events and a fifth", Program(kVersion, Events(5)), kCompileFailed,
     {"3(error): объявление события e4 не уместно"},
     {{EventRecordOffset(3), TextHex("s", 11) + " " + TextHex("text 3", 60)}, {GLOBAL_TIMER_COUNT_OFFSET, "00 00"}}},
    {"the fifth event stays undeclared",
     kVersion + "\n" + Events(5) + "\nfunction f({SHL, s, \"a\", \"b\"}) { NAME = \"R\"; Event(e4, 1); }\n",
     kCompileFailed, {"3(error): объявление события e4 не уместно", "4(error): элемент 'e4' не уместен"}, {}},
    {"event texts of 60 and 11 characters, then 61 and 12",
     Program(kVersion, "EVENT a(\"" + std::string(60, 'x') + "\", \"" + std::string(11, 'y') + "\"),\n b(\"" +
                           std::string(61, 'x') + "\", \"" + std::string(12, 'y') + "\");"),
     kCompileFailed,
     {"4(error): в событии b параметр №1 по длине превышает 59 символов",
      "4(error): в событии b параметр №2 по длине превышает 11 символов"},
     {{EventRecordOffset(0), TextHex(std::string(11, 'y'), 11) + " " + TextHex(std::string(60, 'x'), 60)},
      {EventRecordOffset(1), TextHex(std::string(11, 'y'), 11) + " " + TextHex(std::string(60, 'x'), 60)}}},

    {"a parameter title of 14 characters",
     kVersion + "\nFLAG g;\nfunction f({OUT, o, \"Сирена зоны 14\", \"Описание\"}) { NAME = \"R\"; }\n", kCompiledOk, {},
     {{ParameterRecordOffset(0, 0), TextHex("Сирена зоны 14", 14) + " " + TextHex("Описание", 60) + " 03"}}},
    {"a parameter title of 15 characters and a description of 61",
     kVersion + "\nFLAG g;\nfunction f({KEY, k, \"Кнопка зоны 015\", \"" + std::string(61, 'd') +
         "\"}) { NAME = \"R\"; }\n",
     kCompileFailed,
     {"4(error): название параметра по длине превышает 14 символов",
      "4(error): описание параметра по длине превышает 60 символов"},
     // Once an error is reported, parameters are no longer written.
     {{ParameterRecordOffset(0, 0), TextHex("", 14) + " " + TextHex("", 60) + " 00"}}},
    {"forty parameters", RayWithParameters(40), kCompiledOk, {},
     {{ParameterRecordOffset(0, 39), TextHex("P39", 14)}, {ParameterRecordOffset(0, 39) + PARAMETER_TYPE_OFFSET, "04"}}},
    {"a forty-first parameter", RayWithParameters(41), kCompileFailed,
     {"4(error): Количество параметров превышает максимально допустимую величину 40"},
     // The block is never closed: its local counts keep their fill.
     {{ParameterRecordOffset(0, 39) + PARAMETER_TYPE_OFFSET, "04 FF"}, {RayBlockOffset(0), TextHex("", 22)}}},
    {"the parameter types", kVersion + "\nFLAG g;\nfunction f({SHL, a, \"\", \"\"}, {KEY, b, \"\", \"\"}, "
                                       "{OUT, c, \"\", \"\"}, {FLAG, d, \"\", \"\"}, {TIME, e, \"\", \"\"}) { NAME = \"R\"; }\n",
     kCompiledOk, {},
     {{ParameterRecordOffset(0, 0) + PARAMETER_TYPE_OFFSET, "01"},
      {ParameterRecordOffset(0, 1) + PARAMETER_TYPE_OFFSET, "02"},
      {ParameterRecordOffset(0, 2) + PARAMETER_TYPE_OFFSET, "03"},
      {ParameterRecordOffset(0, 3) + PARAMETER_TYPE_OFFSET, "04"},
      {ParameterRecordOffset(0, 4) + PARAMETER_TYPE_OFFSET, "05"}}},

    {"local counts of a ray function",
     kVersion + "\nFLAG g; TIMER t1, t2;\nfunction f({FLAG, p, \"\", \"\"}) { NAME = \"R\"; FLAG a, b; TIMER t; SFLAG k; }\n",
     kCompiledOk, {},
     {{RayBlockOffset(0) + LOCAL_TIMER_COUNT_OFFSET, "01 02 01 00"}, {GLOBAL_TIMER_COUNT_OFFSET, "02 00 01 00"},
      {RayBlockOffset(1) + LOCAL_TIMER_COUNT_OFFSET, "FF FF 00 00"}}},
    {"local counts of each ray function, none from the others",
     kVersion + "\nFLAG g; TIMER t1;\nfunction f({FLAG, p, \"\", \"\"}) { NAME = \"R\"; FLAG a; TIMER t; }\n"
                "function Before() { }\n"
                "function h({TIME, q, \"\", \"\"}) { NAME = \"R2\"; TIMER u, v; FLAG c, d, e; }\n"
                "function i({KEY, r, \"\", \"\"}) { NAME = \"R3\"; }\n",
     kCompiledOk, {},
     {{RayBlockOffset(0) + LOCAL_TIMER_COUNT_OFFSET, "01 01"}, {RayBlockOffset(1) + LOCAL_TIMER_COUNT_OFFSET, "02 03"},
      {RayBlockOffset(2) + LOCAL_TIMER_COUNT_OFFSET, "00 00"}, {GLOBAL_TIMER_COUNT_OFFSET, "01 00 01 00"}}},
    {"the starts of the command lists", kThreeFunctions, kCompiledOk, {},
     {{BEFORE_START_OFFSET, "01 00 06 00"}, {RayBlockOffset(0) + RAY_START_OFFSET, "03 00"}}},
    {"no blocks or starts once an error is reported",
     kVersion + "\nFLAG g;\nfunction f({SHL, s, \"Title\", \"b\"}) { NAME = \"R\"; g = TIMER_ON; }\n"
                "function Before() { }\nfunction h({SHL, s, \"Title\", \"b\"}) { NAME = \"R2\"; }\n",
     kCompileFailed, {"4(error): не допустимая операция <g = TIMER_ON;>"},
     {{RayBlockOffset(0), TextHex("", 22)}, {ParameterRecordOffset(0, 0), TextHex("Title", 14)},
      {BEFORE_START_OFFSET, "00 00"}, {RayBlockOffset(1) + RAY_START_OFFSET, "00 00"},
      {ParameterRecordOffset(1, 0), TextHex("", 14)}, {CONFIG_NAME_OFFSET, TextHex("Test", 16)}}},
};

// The last argument derives each test's name from its case, so a failure can be found, and
// filtered for, by description instead of by index.
INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationTest, ::testing::ValuesIn(kDeclarationCases), CaseName<DeclarationCase>);

// Message and Event statements: status, messages and the command they write
// (record 1), in a ray function unless the case says Before.
struct StatementCase {
  const char* what;
  const char* statement;
  // Also decides the expected status: an empty list means the compilation must succeed, any entry
  // means it must fail.
  std::vector<std::string> diagnostics;
  const char* record1;  // the first command of the body; "0 FF FF FF FF" when nothing was written
  // Last and defaulted, so that only the rows meant for Before need to mention it.
  bool inBefore = false;
};

void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.what; }

class MessageEventTest : public ::testing::TestWithParam<StatementCase> {};

std::string StatementProgram(const StatementCase& c) {
  std::string text = kVersion + "\nFLAG g;" + kMessageAndEvent + "\n";
  // This form has no parameters, so a row that refers to a or k must use the ray function.
  if (c.inBefore) return text + "function Before() {\n" + c.statement + "\n}\n";
  // Parameters: loop a (0), then flags so that the key k is number 5.
  return text +
         "function f({SHL, a, \"\", \"\"}, {FLAG, p1, \"\", \"\"}, {FLAG, p2, \"\", \"\"}, {FLAG, p3, \"\", \"\"}, "
         "{FLAG, p4, \"\", \"\"}, {KEY, k, \"\", \"\"}) { NAME = \"R\";\n" +
         c.statement + "\n}\n";
}

TEST_P(MessageEventTest, CommandAndMessages) {
  const StatementCase& c = GetParam();
  SCOPED_TRACE(c.what);
  const auto compiled = CompileText(StatementProgram(c));
  // The status is derived instead of listed, which leaves no way to describe a successful
  // compilation that also prints messages.
  EXPECT_EQ(compiled.status, c.diagnostics.empty() ? kCompiledOk : kCompileFailed);
  EXPECT_EQ(compiled.diagnostics, c.diagnostics);
  // Only the first command is compared. For a refused statement this proves that no partly filled
  // command was left behind.
  EXPECT_EQ(sourcetest::Record(compiled.image(), 1), c.record1);
}

// After the opcode, a Message command holds the message number, the ray, the terminal and an
// unused FF. Rays run up to 127 (7F) and terminals up to 7. A terminal taken from a key parameter
// is stored as 0x80 plus the parameter's number, so k, number 5, gives 85. CURRENT_RAY and
// ALL_TERMINALS are stored as FF, NOT_RAY as FE. The rows with Russian keywords check that both
// spellings yield the same kind of command.
const StatementCase kStatementCases[] = {
    {"all terminals from the current ray", "Message(m, CURRENT_RAY, ALL_TERMINALS);", {}, "77 00 FF FF FF"},
    {"current ray in Before", "Message(m, CURRENT_RAY, ALL_TERMINALS);",
     {"5(error): функция Message для текущего луча доступна только в функции луча"}, "0 FF FF FF FF", true},
    {"a ray and terminal by number", "Сообщение(m, 127, 7);", {}, "77 00 7F 07 FF"},
    {"ray 128", "Message(m, 128, 0);", {"5(error): параметр №2 в сообщении Message превышает допустимое значение 127"},
     "0 FF FF FF FF"},
    {"terminal 8", "Message(m, 1, 8);", {"5(error): параметр №2 в команде Message вышел за допустимые пределы"},
     "0 FF FF FF FF"},
    {"not a message", "Message(e, 1, 1);", {"5(error): неправильный тип параметра №1 в сообщении Message"},
     "0 FF FF FF FF"},
    {"the terminal of key parameter 5", "Message(m, 3, k);", {}, "77 00 03 85 FF"},
    {"the terminal of a loop parameter", "Message(m, 3, a);",
     {"5(error): параметр №2 'a' в команде 'Message' имеет неверный тип",
      "5(error): параметр №2 в команде Message вышел за допустимые пределы"},
     "0 FF FF FF FF"},
    // A refused statement's key terminal must not let the next one's number
    // through the range check.
    {"a key terminal does not carry over", "Message(m, 200, k);\nMessage(m, 3, 9);",
     {"5(error): параметр №2 в сообщении Message превышает допустимое значение 127",
      "6(error): параметр №2 в команде Message вышел за допустимые пределы"},
     "0 FF FF FF FF"},
    {"no ray", "Event(e, NOT_RAY);", {}, "76 00 FE FF FF"},
    {"the current ray", "Событие(e, ТЕКУЩИЙ_ЛУЧ);", {}, "76 00 FF FF FF"},
    {"the current ray in Before", "Event(e, CURRENT_RAY);",
     {"5(error): функция Event для текущего луча доступна только в функции луча"}, "0 FF FF FF FF", true},
    {"no ray in Before", "Event(e, NOT_RAY);", {}, "76 00 FE FF FF", true},
    {"ray 200", "Event(e, 200);", {"5(error): параметр №2 в команде Event вышел за допустимые пределы"},
     "0 FF FF FF FF"},
    {"not an event", "Event(m, 1);", {"5(error): неправильный тип параметра №1 в команде Event"}, "0 FF FF FF FF"},
};

// The prefix repeats the one used for DeclarationTest; the full names still differ because the
// suite name is part of them.
INSTANTIATE_TEST_SUITE_P(Declarations, MessageEventTest, ::testing::ValuesIn(kStatementCases), CaseName<StatementCase>);

// Messages and events are counted separately: m1 and e1 are each the second of their kind, so both
// commands carry 01 even though two messages precede the events. Referring to the second entry
// also tells a real lookup from a constant 0.
TEST(DeclarationsTest, MessagesAndEventsAreNumberedInOrder) {
  const auto compiled = CompileText(RayProgram("Message(m1, 0, 0); Event(e1, 0);",
                                               " MESSAGE m0(\"a\", \"b\", 1, TERM_SOUND_OFF, MSG_TYPE_INFO), m1(\"c\", "
                                               "\"d\", 2, TERM_SOUND_BAD, MSG_TYPE_ALARM); EVENT e0(\"x\", \"y\"), "
                                               "e1(\"z\", \"w\");"));
  // An assertion here, unlike in the table tests: the expected records only make sense for a
  // program that compiled, so the checks below are skipped otherwise.
  ASSERT_EQ(compiled.status, kCompiledOk);
  // Message 1, ray 0, terminal 0. The zeros are written operands and stand apart from the FF of
  // the unused last byte.
  EXPECT_EQ(sourcetest::Record(compiled.image(), 1), "77 01 00 00 FF");
  EXPECT_EQ(sourcetest::Record(compiled.image(), 2), "76 01 00 FF FF");
  // Four bytes from the number field of m1: number 2 as "02 00", then 01 for TERM_SOUND_BAD and 00
  // for MSG_TYPE_ALARM. This ties the index used in the command to the record with the same
  // position in the image.
  EXPECT_EQ(HexAt(compiled.image(), MessageRecordOffset(1) + MESSAGE_NUMBER_OFFSET, 4), "02 00 01 00");
}

}  // namespace
}  // namespace t16
