// The action statements: built-in commands that switch outputs, LEDs, sounders,
// start circuits and the central-station line, start timers, record events
// and set ray state flags. Each checks its arguments in a fixed order, reports
// the first violation and writes nothing, or writes exactly one command.
//
// For the grammar: these live in t16::codegen because most carry the names of
// opcodes of the command set, which are enumerators of t16; call them
// qualified, codegen::SetDirectZrState(...). The keyword is the text as
// written (Windows-1251); numbers are the NUMBER token's value. Each returns
// whether its command was written. ALL_TERMINALS reaches SetTermLedState as 255.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/frontend/compiler_state.h"

namespace t16 {

struct VocabularyEntry;
struct DeclaredElement;

namespace codegen {

// SetParamVkSound(parameter, sound);
bool SetParamVkSoundState(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter,
                          const VocabularyEntry& sound);
// SetDirectZrState(n, command);
bool SetDirectZrState(CompilerState& state, std::string_view keyword, std::uint32_t unit,
                      const VocabularyEntry& command);
// SetDirectOutKM2State(n, command);
bool SetDirectOutKm2State(CompilerState& state, std::string_view keyword, std::uint32_t unit,
                          const VocabularyEntry& command);
// SetDirectOutKM6State(u.o, command);
bool SetDirectOutKm6State(CompilerState& state, std::string_view keyword, std::uint32_t unit, std::uint32_t output,
                          const VocabularyEntry& command);
// SetDirectCeppState(g.l, state, p4, p5);
bool SetDirectCeppState(CompilerState& state, std::string_view keyword, std::uint32_t group, std::uint32_t line,
                        const VocabularyEntry& outState, std::uint32_t p4, std::uint32_t p5);
// SetDirectVkLedState(p.l, command);
bool SetDirectVkLedState(CompilerState& state, std::string_view keyword, std::uint32_t panel, std::uint32_t led,
                         const VocabularyEntry& command);
// SetDirectVkSoundState(p, sound);
bool SetDirectVkSoundState(CompilerState& state, std::string_view keyword, std::uint32_t panel,
                           const VocabularyEntry& sound);
// SetTermLedState(t, type, state); t = 255 for ALL_TERMINALS.
bool SetTermLedState(CompilerState& state, std::string_view keyword, std::uint32_t terminal,
                     const VocabularyEntry& ledType, const VocabularyEntry& ledState);
// SetTimerParam(timer, time parameter);
bool SetTimerParam(CompilerState& state, std::string_view keyword, const DeclaredElement& timer, const DeclaredElement& parameter);
// SaveEventShlChangeParam(loop parameter);
bool SaveEventShlChangeParam(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter);
// SaveEventKeyChangeParam(key parameter);
bool SaveEventKeyChangeParam(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter);
// SaveEventShlKm2ChangeDirect(u.l);
bool SaveEventShlKm2ChangeDirect(CompilerState& state, std::string_view keyword, std::uint32_t unit, std::uint32_t loop);
// SaveEventShlKm6ChangeDirect(u.l);
bool SaveEventShlKm6ChangeDirect(CompilerState& state, std::string_view keyword, std::uint32_t unit, std::uint32_t loop);
// SetCurrentRayFlagState(flag, value);
bool SetCurrentRayFlagState(CompilerState& state, std::string_view keyword, const VocabularyEntry& flag,
                            const VocabularyEntry& value);
// SetDirectRayFlagState(ray, flag, value);
bool SetDirectRayFlagState(CompilerState& state, std::string_view keyword, std::uint32_t ray,
                           const VocabularyEntry& flag, const VocabularyEntry& value);
// SetPcnState(type, state);
bool SetPcnFlagState(CompilerState& state, std::string_view keyword, const VocabularyEntry& lineType,
                     const VocabularyEntry& lineState);
// SetTmr(timer, seconds);
bool TimerSettingControl(CompilerState& state, std::string_view keyword, const DeclaredElement& timer, std::uint32_t seconds);

}  // namespace codegen
}  // namespace t16
