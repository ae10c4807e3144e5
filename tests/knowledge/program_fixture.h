// Small programs held only in the editor's documents (no file on disk), with
// positions marked in their text.
#pragma once

#include <string>
#include <string_view>

#include "image/cp1251.h"
#include "knowledge/analysis.h"

namespace t16::knowledge::test {

inline constexpr const char* kMain = "/unsaved/main.t16";
inline constexpr const char* kIncluded = "/unsaved/zones.t16";

// A ray function with a loop, a key and an output, two globals, a message
// and an event. Line numbers are given beside the lines the tests name.
inline constexpr std::string_view kProgram =
    "VERSION = 1.0;\n"                                                                  // 1
    "NAME = \"Тест\";\n"                                                                // 2
    "MESSAGE msg_a (\"Тревога\", \"Т\", 101, TERM_SOUND_OFF, MSG_TYPE_INFO);\n"         // 3
    "EVENT ev_a (\"Событие\", \"С\");\n"                                                // 4
    "FLAG g_flag, g_other;\n"                                                           // 5
    "function Zone ({SHL, zone, \"Шлейф\", \"Описание\"},\n"                            // 6
    "               {KEY, key, \"Ключ\", \"Описание\"},\n"                              // 7
    "               {OUT, lamp, \"Лампа\", \"Описание\"})\n"                            // 8
    "{\n"                                                                               // 9
    "    NAME = \"Зона\";\n"                                                            // 10
    "    FLAG alarm;\n"                                                                 // 11
    "    TIMER t;\n"                                                                    // 12
    "    if (zone == SHL_NORMA) alarm = FLAG_ON;\n"                                     // 13
    "    if (key == KEY_PRESSED) g_flag = FLAG_ON; // g_flag in a comment\n"            // 14
    "    if (alarm == FLAG_ON) lamp = OUTSTATE_ON;\n"                                   // 15
    "}\n";                                                                              // 16

// The text in UTF-8 as a test writes it, in the documents as the editor holds it.
inline Documents DocumentsWith(std::string_view mainUtf8, std::string_view includedUtf8 = {}) {
  Documents documents;
  documents.Set(kMain, Utf8ToCp1251(mainUtf8));
  if (!includedUtf8.empty()) documents.Set(kIncluded, Utf8ToCp1251(includedUtf8));
  return documents;
}

inline std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  const std::size_t at = out.find(from);
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

}  // namespace t16::knowledge::test
