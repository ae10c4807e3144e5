# Writes the language references into a source file as byte arrays, so that
# the hovers quote the very text the help window shows.
#   cmake -DRUSSIAN=… -DENGLISH=… -DOUTPUT=… -P embed_reference.cmake
function(t16_bytes file variable)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()
t16_bytes(${RUSSIAN} russian)
t16_bytes(${ENGLISH} english)
file(WRITE ${OUTPUT}.tmp
"// Generated from the language references by embed_reference.cmake.\n"
"#include \"knowledge/reference.h\"\n"
"namespace t16::knowledge {\n"
"namespace {\n"
"constexpr char kRussian[] = {${russian}};\n"
"constexpr char kEnglish[] = {${english}};\n"
"}  // namespace\n"
"std::string_view ReferenceText(Language language) {\n"
"  return language == Language::kRussian ? std::string_view(kRussian, sizeof kRussian)\n"
"                                        : std::string_view(kEnglish, sizeof kEnglish);\n"
"}\n"
"}  // namespace t16::knowledge\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
