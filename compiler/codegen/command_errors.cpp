/*
 * Builds the error texts that several commands share, converting the Windows-1251 pieces to UTF-8
 * before they enter the message. The functions only report, so the caller still has to abandon its
 * statement.
 */
#include "compiler/codegen/command_errors.h"

#include "compiler/frontend/diagnostics.h"
#include "image/cp1251.h"
#include "image/format_text.h"

namespace t16::codegen {

// The offending text is converted like the keyword, so it too must be passed in Windows-1251, as
// names and constant codes are.
void ReportWrongParameterType(CompilerState& state, std::string_view keyword, std::string_view what) {
  ReportError(state, FormatText("неверный тип параметра %s в команде %s", Cp1251ToUtf8(what).c_str(),
                                Cp1251ToUtf8(keyword).c_str()));
}

void ReportFirstParameterTooLarge(CompilerState& state, std::string_view keyword) {
  ReportError(state, FormatText("в команде %s параметр №1 превышает максимально допустимое значение",
                                Cp1251ToUtf8(keyword).c_str()));
}

void ReportSecondParameterOutOfRange(CompilerState& state, std::string_view keyword) {
  ReportError(state, FormatText("параметр №2 в команде %s вышел за допустимые пределы", Cp1251ToUtf8(keyword).c_str()));
}

void ReportCurrentRayOutsideRayFunction(CompilerState& state, std::string_view keyword) {
  ReportError(state, FormatText("функция %s для текущего луча доступна только в функции луча",
                                Cp1251ToUtf8(keyword).c_str()));
}

}  // namespace t16::codegen
