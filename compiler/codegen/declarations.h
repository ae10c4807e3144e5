// The declarations that put data into the image besides commands: the
// program's version and name, the system messages and events with their
// texts, the parameters of ray functions, the closing of every function, and
// the Message(...) and Event(...) statements that raise the declared ones.
//
// Texts are the Windows-1251 bytes of the source; lengths count those bytes.
// Every rejection reports one error and leaves its image field untouched.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/frontend/compiler_state.h"

namespace t16 {

struct VocabularyEntry;
struct DeclaredElement;

namespace codegen {

// The special rays and terminals of Message and Event are the panel's
// (kCurrentRay, kNotRay, kAllTerminals in panel_codes.h).
// A terminal that no check accepts: what a parameter of the wrong kind gives.
inline constexpr std::uint32_t kInvalidTerminal = 0xFFFFFFFFu;

// VERSION = major . minor ;
void SetConfigVersion(CompilerState& state, std::uint32_t major, std::uint32_t minor);

// The declared texts that have a length limit.
enum class TextField {
  kConfigName,
  kRayTypeName,
  kMessageText1,
  kMessageText2,
  kEventText1,
  kEventText2,
  kParameterTitle,
  kParameterDescription,
};

// Reports a text longer than its field's limit; owner is the name of the
// message or event whose text it is.
void CheckTextLength(CompilerState& state, TextField field, std::string_view text, std::string_view owner = {});

// name ( text1 , text2 , number , sound , type ) in a MESSAGE declaration.
void DeclareSystemMessage(CompilerState& state, std::string_view name, std::string_view text1, std::string_view text2,
                          std::uint32_t number, const VocabularyEntry& sound, const VocabularyEntry& type);

// name ( text1 , text2 ) in an EVENT declaration.
void DeclareEvent(CompilerState& state, std::string_view name, std::string_view text1, std::string_view text2);

// { kind , name , title , description } in a ray function's head; the
// current declaration type already holds the parameter's type.
void PutParameterData(CompilerState& state, std::string_view name, std::string_view title,
                      std::string_view description);

// The end of a function body, after its end-of-list command.
void CloseRayFunction(CompilerState& state, std::string_view typeName);
void CloseBeforeFunction(CompilerState& state);
void CloseAfterFunction(CompilerState& state);

// The end of the whole program: its name and the global counts.
void FinishProgram(CompilerState& state, std::string_view configName);

// Message ( message , ray , terminal ) ;
void ShowMessageControl(CompilerState& state, std::string_view keyword, const DeclaredElement& element, std::uint32_t ray,
                        std::uint32_t terminal);
// The terminal of a key parameter (128 + its number), or kInvalidTerminal
// after reporting a parameter of another kind.
std::uint32_t TerminalFromParameter(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter);
// Event ( event , ray ) ;
void ShowEventControl(CompilerState& state, std::string_view keyword, const DeclaredElement& element, std::uint32_t ray);

}  // namespace codegen
}  // namespace t16
