/*
 * Holds the named constants of the language, each with an English and a Russian spelling, and
 * finds them by spelling or by group and value. The rows are written as readable literals and
 * turned into Windows-1251 rows and a search index at compile time. Searches by spelling go
 * through the index; those by group and value scan the rows, relying on each Russian row standing
 * right after its English one. Results point into the one constant table, so they stay valid for
 * the whole run.
 */
#include "compiler/frontend/vocabulary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "image/cp1251.h"
#include "image/panel_codes.h"
#include "compiler/frontend/spelling_table.h"

namespace t16 {
namespace {

using namespace panel;

// group, value, spelling. English row first, its Russian row right after.
struct ConstantRow {
  // Values repeat between groups: 0 is PCN_TYPE_ALARM in kGroupPcnLineType and OUT_SET_OFF in
  // kGroupOutputCommand, so a value means something only together with its group.
  std::int32_t group;
  std::int32_t value;
  // The literal as written in the source; searches compare the Windows-1251 form made from it
  // below.
  const char* spelling;
  // The code is passed in rather than taken from spelling, so that a finished row can carry the
  // converted text with this row's group and value.
  constexpr VocabularyEntry Entry(const char* code) const { return {group, code, value}; }
};

// Row order is part of the data. English rows sit at even positions and Russian ones at odd, so a
// constant is added as two neighbouring rows; a single row would swap the languages of everything
// after it. Where a spelling occurs twice, the earlier row wins: OUT_SELECTED_ON yields the
// kGroupSelectedOutput row, not the later kGroupOutputCommand one.
constexpr ConstantRow kNamedConstants[] = {
    {kGroupFlagValue, FLAG_ON, "FLAG_ON"},
    {kGroupFlagValue, FLAG_ON, "ФЛАГ_1"},
    {kGroupFlagValue, FLAG_OFF, "FLAG_OFF"},
    {kGroupFlagValue, FLAG_OFF, "ФЛАГ_0"},
    {kGroupTimerOn, TIMER_ON, "TIMER_ON"},
    {kGroupTimerOn, TIMER_ON, "ТАЙМЕР_ВКЛ"},
    {kGroupTimerOff, TIMER_OFF, "TIMER_OFF"},
    {kGroupTimerOff, TIMER_OFF, "ТАЙМЕР_ВЫКЛ"},
    {kGroupLoopState, SHL_NOT_USED, "SHL_NOT_USED"},
    {kGroupLoopState, SHL_NOT_USED, "ШС_НЕИСПОЛЬЗУЕТСЯ"},
    {kGroupLoopState, SHL_NORMA, "SHL_NORMA"},
    {kGroupLoopState, SHL_NORMA, "ШС_НОРМА"},
    {kGroupLoopState, SHL_OBRYV, "SHL_OBRYV"},
    {kGroupLoopState, SHL_OBRYV, "ШС_ОБРЫВ"},
    {kGroupLoopState, SHL_ZAM, "SHL_ZAM"},
    {kGroupLoopState, SHL_ZAM, "ШС_ЗАМЫКАНИЕ"},
    {kGroupLoopState, SHL_SRABOTAL, "SHL_SRABOTAL"},
    {kGroupLoopState, SHL_SRABOTAL, "ШС_СРАБОТАЛ"},
    {kGroupLoopState, SHL_VNIMANIE, "SHL_VNIMANIE"},
    {kGroupLoopState, SHL_VNIMANIE, "ШС_ВНИМАНИЕ"},
    {kGroupLoopState, SHL_NO_ANSWER, "SHL_NO_ANSWER"},
    {kGroupLoopState, SHL_NO_ANSWER, "ШС_НЕТ_СВЯЗИ"},
    {kGroupLoopState, SHL_LOW_POWER, "SHL_LOW_POWER"},
    {kGroupLoopState, SHL_LOW_POWER, "ШС_МАЛО_ПИТАНИЯ"},
    {kGroupLoopState, SHL_TEST_DATCH, "SHL_TEST_DATCH"},
    {kGroupLoopState, SHL_TEST_DATCH, "ШС_ИДЕТ_ПРОВЕРКА"},
    {kGroupOutputCondition, OUT_NOT_USED, "OUT_NOT_USED"},
    {kGroupOutputCondition, OUT_NOT_USED, "ВЫХОД_НЕИСПОЛЬЗУЕТСЯ"},
    {kGroupOutputCondition, OUT_NORMA, "OUT_NORMA"},
    {kGroupOutputCondition, OUT_NORMA, "ВЫХОД_НОРМА"},
    {kGroupOutputCondition, OUT_NO_CONNECTION, "OUT_NO_CONNECTION"},
    {kGroupOutputCondition, OUT_NO_CONNECTION, "ВЫХОД_НЕТ_СВЯЗИ"},
    {kGroupOutputCondition, OUT_STATE_BAD_NET, "OUT_STATE_BAD_NET"},
    {kGroupOutputCondition, OUT_STATE_BAD_NET, "ВЫХОД_НЕИСПРАВ_ЦЕПЬ"},
    {kGroupOutputCondition, OUT_STATE_BAD_POWER, "OUT_STATE_BAD_POWER"},
    {kGroupOutputCondition, OUT_STATE_BAD_POWER, "ВЫХОД_ПИТАНИЕ_НЕ_В_НОРМЕ"},
    {kGroupSelectedOutput, OUT_SELECTED_OFF, "OUT_SELECTED_OFF"},
    {kGroupSelectedOutput, OUT_SELECTED_OFF, "ВЫХОД_ВЫКЛЮЧЕН"},
    {kGroupSelectedOutput, OUT_SELECTED_ON, "OUT_SELECTED_ON"},
    {kGroupSelectedOutput, OUT_SELECTED_ON, "ВЫХОД_ВКЛЮЧЕН"},
    {kGroupSelectedOutput, OUT_SELECTED_GENER, "OUT_SELECTED_GENER"},
    {kGroupSelectedOutput, OUT_SELECTED_GENER, "ВЫХОД_МИГАЕТ"},
    {kGroupSelectedOutput, OUT_SELECTED_GENER_SLOW, "OUT_SELECTED_GENER_SLOW"},
    {kGroupSelectedOutput, OUT_SELECTED_GENER_SLOW, "ВЫХОД_МИГАЕТ_МЕДЛЕННО"},
    {kGroupSelectedOutput, OUT_SELECTED_NOTHING, "OUT_SELECTED_NOTHING"},
    {kGroupSelectedOutput, OUT_SELECTED_NOTHING, "ВЫХОД_НЕ_УСТАНОВЛЕН"},
    {kGroupVkSound, VKSOUND_OFF, "VKSOUND_OFF"},
    {kGroupVkSound, VKSOUND_OFF, "ЗВУК_ВЫКЛЮЧЕН"},
    {kGroupVkSound, VKSOUND_PISK, "VKSOUND_PISK"},
    {kGroupVkSound, VKSOUND_PISK, "ЗВУК_ПИСК"},
    {kGroupVkSound, VKSOUND_HORN, "VKSOUND_HORN"},
    {kGroupVkSound, VKSOUND_HORN, "ЗВУК_СИРЕНА"},
    {kGroupKeyState, KEY_NOT_USED, "KEY_NOT_USED"},
    {kGroupKeyState, KEY_NOT_USED, "КНОПКА_НЕИСПОЛЬЗУЕТСЯ"},
    {kGroupKeyState, KEY_NORMA, "KEY_NORMA"},
    {kGroupKeyState, KEY_NORMA, "КНОПКА_НОРМА"},
    {kGroupKeyState, KEY_PRESSED, "KEY_PRESSED"},
    {kGroupKeyState, KEY_PRESSED, "КНОПКА_НАЖАТА"},
    {kGroupKeyState, KEY_NEISPRAV, "KEY_NEISPRAV"},
    {kGroupKeyState, KEY_NEISPRAV, "КНОПКА_НЕИСПРАВ"},
    {kGroupTerminalState, TERM_NOT_USED, "TERM_NOT_USED"},
    {kGroupTerminalState, TERM_NOT_USED, "ТЕРМ_НЕ_ИСПОЛЬЗ"},
    {kGroupTerminalState, TERM_NORMA, "TERM_NORMA"},
    {kGroupTerminalState, TERM_NORMA, "ТЕРМ_НОРМА"},
    {kGroupTerminalState, TERM_NO_CONNECTION, "TERM_NO_CONNECTION"},
    {kGroupTerminalState, TERM_NO_CONNECTION, "ТЕРМ_НЕТ_СВЯЗИ"},
    {kGroupKeyType, KEY_TYPE_NOT_USED, "KEY_TYPE_NOT_USED"},
    {kGroupKeyType, KEY_TYPE_NOT_USED, "ТИП_КНОПКИ_НЕИСПОЛЬЗУЕТСЯ"},
    {kGroupKeyType, KEY_TYPE_SHL_KM2, "KEY_TYPE_SHL_KM2"},
    {kGroupKeyType, KEY_TYPE_SHL_KM2, "ТИП_КНОПКИ_ШС_КМ2"},
    {kGroupKeyType, KEY_TYPE_SHL_KM6, "KEY_TYPE_SHL_KM6"},
    {kGroupKeyType, KEY_TYPE_SHL_KM6, "ТИП_КНОПКИ_ШС_КМ6"},
    {kGroupKeyType, KEY_TYPE_VK, "KEY_TYPE_VK"},
    {kGroupKeyType, KEY_TYPE_VK, "ТИП_КНОПКИ_ВК"},
    {kGroupKeyType, KEY_TYPE_CODE, "KEY_TYPE_CODE"},
    {kGroupKeyType, KEY_TYPE_CODE, "ТИП_КНОПКИ_КОД"},
    {kGroupOutputType, RAY_OUT_TYPE_NOT_USED, "RAY_OUT_TYPE_NOT_USED"},
    {kGroupOutputType, RAY_OUT_TYPE_NOT_USED, "ТИП_ВЫХОДА_НЕИСПОЛЬЗУЕТСЯ"},
    {kGroupOutputType, RAY_OUT_TYPE_ZR, "RAY_OUT_TYPE_ZR"},
    {kGroupOutputType, RAY_OUT_TYPE_ZR, "ТИП_ВЫХОДА_ЗР"},
    {kGroupOutputType, RAY_OUT_TYPE_KM2, "RAY_OUT_TYPE_KM2"},
    {kGroupOutputType, RAY_OUT_TYPE_KM2, "ТИП_ВЫХОДА_КМ2"},
    {kGroupOutputType, RAY_OUT_TYPE_KM6, "RAY_OUT_TYPE_KM6"},
    {kGroupOutputType, RAY_OUT_TYPE_KM6, "ТИП_ВЫХОДА_КМ6"},
    {kGroupOutputType, RAY_OUT_TYPE_SB, "RAY_OUT_TYPE_SB"},
    {kGroupOutputType, RAY_OUT_TYPE_SB, "ТИП_ВЫХОДА_СБ"},
    {kGroupOutputType, RAY_OUT_TYPE_VK, "RAY_OUT_TYPE_VK"},
    {kGroupOutputType, RAY_OUT_TYPE_VK, "ТИП_ВЫХОДА_ВК"},
    {kGroupTermLedType, 0, "TERMLEDTYPE_NORMA"},
    {kGroupTermLedType, 0, "ТИП_СВЕТОДИОДА_НОРМА"},
    {kGroupTermLedType, 1, "TERMLEDTYPE_BAD"},
    {kGroupTermLedType, 1, "ТИП_СВЕТОДИОДА_НЕИСПР"},
    {kGroupTermLedType, 2, "TERMLEDTYPE_ATTEN"},
    {kGroupTermLedType, 2, "ТИП_СВЕТОДИОДА_ВНИМАНИЕ"},
    {kGroupTermLedType, 3, "TERMLEDTYPE_ALARM"},
    {kGroupTermLedType, 3, "ТИП_СВЕТОДИОДА_ТРЕВОГА"},
    {kGroupPcnLineType, 0, "PCN_TYPE_ALARM"},
    {kGroupPcnLineType, 0, "ПЦН_ТРЕВОГА"},
    {kGroupPcnLineType, 1, "PCN_TYPE_BAD"},
    {kGroupPcnLineType, 1, "ПЦН_НЕИСПРАВНОСТЬ"},
    {kGroupOutputCommand, 0, "OUT_SET_OFF"},
    {kGroupOutputCommand, 0, "ВЫКЛЮЧИТЬ_ВЫХОД"},
    {kGroupOutputCommand, 1, "OUT_SELECTED_ON"},  // shadowed by the group-20 row: reached only through its Russian spelling
    {kGroupOutputCommand, 1, "ВКЛЮЧИТЬ_ВЫХОД"},
    {kGroupOutputCommand, 2, "OUT_SET_GENER"},
    {kGroupOutputCommand, 2, "МИГАТЬ"},
    {kGroupOutputCommand, 3, "OUT_SET_GENER_SLOW"},
    {kGroupOutputCommand, 3, "МИГАТЬ_МЕДЛЕННО"},
    {kGroupOutputState, 0, "OUTSTATE_OFF"},
    {kGroupOutputState, 0, "СОСТ_ВЫХОДА_ВЫКЛ"},
    {kGroupOutputState, 1, "OUTSTATE_ON"},
    {kGroupOutputState, 1, "СОСТ_ВЫХОДА_ВКЛ"},
    {kGroupTermLedState, 0, "TERMLEDSTATE_OFF"},
    {kGroupTermLedState, 0, "СВЕТОДИОД_ВЫКЛЮЧЕН"},
    {kGroupTermLedState, 1, "TERMLEDSTATE_ON"},
    {kGroupTermLedState, 1, "СВЕТОДИОД_ВКЛЮЧЕН"},
    {kGroupTermLedState, 2, "TERMLEDSTATE_FLASH"},
    {kGroupTermLedState, 2, "СВЕТОДИОД_МИГАЕТ"},
    {kGroupPcnLineState, 0, "PCN_OFF"},
    {kGroupPcnLineState, 0, "ПЦН_ВЫКЛ"},
    {kGroupPcnLineState, 1, "PCN_ON"},
    {kGroupPcnLineState, 1, "ПЦН_ВКЛ"},
    {kGroupTerminalSound, 0, "TERM_SOUND_OFF"},
    {kGroupTerminalSound, 0, "ТЕРМИНАЛ_ЗВУК_ВЫКЛЮЧЕН"},
    {kGroupTerminalSound, 1, "TERM_SOUND_BAD"},
    {kGroupTerminalSound, 1, "ТЕРМИНАЛ_ЗВУК_НЕИСПРАВНОСТЬ"},
    {kGroupTerminalSound, 2, "TERM_SOUND_ATTEN"},
    {kGroupTerminalSound, 2, "ТЕРМИНАЛ_ЗВУК_ВНИМАНИЕ"},
    {kGroupTerminalSound, 3, "TERM_SOUND_ALARM1"},
    {kGroupTerminalSound, 3, "ТЕРМИНАЛ_ЗВУК_ТРЕВОГА1"},
    {kGroupTerminalSound, 4, "TERM_SOUND_ALARM2"},
    {kGroupTerminalSound, 4, "ТЕРМИНАЛ_ЗВУК_ТРЕВОГА2"},
    {kGroupMessageType, 0, "MSG_TYPE_ALARM"},
    {kGroupMessageType, 0, "ТИП_СООБЩ_ТРЕВОГА"},
    {kGroupMessageType, 1, "MSG_TYPE_SERVICE"},
    {kGroupMessageType, 1, "ТИП_СООБЩ_СЕРВИС"},
    {kGroupMessageType, 2, "MSG_TYPE_INFO"},
    {kGroupMessageType, 2, "ТИП_СООБЩ_ИНФО"},
    {kGroupRayFlag, FLAG_ALARM, "FLAG_ALARM"},
    {kGroupRayFlag, FLAG_ALARM, "ФЛАГ_ТРЕВОГА"},
    {kGroupRayFlag, FLAG_BAD, "FLAG_BAD"},
    {kGroupRayFlag, FLAG_BAD, "ФЛАГ_НЕИСПРАВНОСТЬ"},
    {kGroupRayFlag, FLAG_VNIMANIE, "FLAG_VNIMANIE"},
    {kGroupRayFlag, FLAG_VNIMANIE, "ФЛАГ_ВНИМАНИЕ"},
    {kGroupRayFlag, FLAG_AUTOMATIC_ON, "FLAG_AUTOMATIC_ON"},
    {kGroupRayFlag, FLAG_AUTOMATIC_ON, "ФЛАГ_АВТОМАТИКА_ВКЛ"},
    {kGroupRayFlag, FLAG_STATE_1, "FLAG_STATE_1"},
    {kGroupRayFlag, FLAG_STATE_1, "ФЛАГ_СОСТОЯНИЕ_1"},
    {kGroupRayFlag, FLAG_STATE_2, "FLёAG_STATE_2"},  // with the ё: plain FLAG_STATE_2 is no constant
    {kGroupRayFlag, FLAG_STATE_2, "ФЛАГ_СОСТОЯНИЕ_2"},
    {kGroupRayFlag, FLAG_STATE_3, "FLAG_STATE_3"},
    {kGroupRayFlag, FLAG_STATE_3, "ФЛАГ_СОСТОЯНИЕ_3"},
    {kGroupRayFlag, FLAG_RAY_USED, "FLAG_RAY_USED"},
    {kGroupRayFlag, FLAG_RAY_USED, "ФЛАГ_ЛУЧ_ИСПОЛЬЗУЕТСЯ"},
};

// The header publishes the row count without the array, and the index takes its size from it.
// Adding or removing a constant changes that number by 2: 154 rows now hold 77 constants.
static_assert(std::size(kNamedConstants) == kNamedConstantRows);

// Two steps at compile time: the size of the converted spellings is worked out first, as it must
// be a template argument, and the conversion then fills storage of that size.
constexpr auto kNamedConstantSpellings =
    spelling::EncodeSpellings<spelling::EncodedSize(kNamedConstants)>(kNamedConstants);
// A spelling that cannot be converted only clears the encodable flag; this check turns that into a
// build error.
static_assert(kNamedConstantSpellings.encodable, "every spelling must be one that Windows-1251 holds");
constexpr auto kNamedConstantTable = spelling::MakeRows(kNamedConstants, kNamedConstantSpellings);

// The parity picks the language: 0 starts at the first English row, 1 at the first Russian one,
// and steps of 2 stay within it. In Russian, kGroupPcnLineState with 1 passes over ПЦН_ВЫКЛ, whose
// value is 0, and stops at ПЦН_ВКЛ.
const VocabularyEntry* FirstRowOf(std::int32_t group, std::int32_t value, std::size_t parity) {
  const auto table = NamedConstantTable();
  for (std::size_t i = parity; i < table.size(); i += 2) {
    if (table[i].group == group && table[i].value == value) return &table[i];
  }
  return nullptr;
}

// Keyed by spelling only, which is why FirstRowOf walks the table instead. It must follow
// kNamedConstantTable, whose finished rows it is built from.
constexpr spelling::SpellingIndex<kNamedConstantRows> kNamedConstantIndex{kNamedConstantTable};

}  // namespace

// The span and the code pointers in its rows refer to constants with static storage, so the lexer
// can put a row and its code in a token without keeping a copy.
std::span<const VocabularyEntry> NamedConstantTable() { return kNamedConstantTable; }

// The comparison is on bytes, so case counts and flag_on is not FLAG_ON. The lexer asks here
// before it looks for a declared element, so a constant's spelling in the source is never taken
// for a variable.
const VocabularyEntry* FindNamedConstant(std::string_view spelling) { return kNamedConstantIndex.Find(spelling); }

const VocabularyEntry* FindNamedConstantUtf8(std::string_view spelling) {
  // No row can hold a character outside Windows-1251, so such a spelling is answered with nullptr
  // before the conversion, which then only gets text it can represent.
  if (FirstUnencodableUtf8(spelling)) return nullptr;
  return FindNamedConstant(Utf8ToCp1251(spelling));
}

const VocabularyEntry* EnglishNamedConstant(std::int32_t group, std::int32_t value) {
  // The search is by value, so it can return a row that no search by its spelling reaches:
  // kGroupOutputCommand with 1 gives OUT_SELECTED_ON, and looking that spelling up again leads to
  // the kGroupSelectedOutput row.
  return FirstRowOf(group, value, 0);
}

const VocabularyEntry* RussianNamedConstant(std::int32_t group, std::int32_t value) {
  // The spelling returned is in Windows-1251 bytes, so it needs Cp1251ToUtf8 before it joins UTF-8
  // text, as the symbol table does with names in its messages.
  return FirstRowOf(group, value, 1);
}

}  // namespace t16
