#include "vocabulary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cp1251.h"
#include "panel_codes.h"
#include "token_codes.h"

namespace t16 {
namespace {

using namespace panel;

// Spellings are written here in UTF-8; the compiler turns them into
// Windows-1251 (see EncodeSpellings). Rows sharing a token code are
// alternative spellings; the order is the search order and decides which row
// wins.
struct KeywordRow {
  const char* spelling;
  int token;
};

constexpr KeywordRow kKeywords[] = {
    {"!", NOT_SIGN},
    {"НЕ", NOT_SIGN},
    {"NOT", NOT_SIGN},
    {"=", ASSIGN},
    {";", SEMICOLON},
    {",", COMMA},
    {".", DOT},
    {"(", LEFT_PAREN},
    {")", RIGHT_PAREN},
    {"{", LEFT_BRACE},
    {"}", RIGHT_BRACE},
    {"\"", QUOTE},
    {"||", OR},
    {"ИЛИ", OR},
    {"OR", OR},
    {"&&", AND},
    {"И", AND},
    {"AND", AND},
    {"==", COMPARE},
    {"!=", COMPARE},
    {"FLAG", KW_FLAG},
    {"ФЛАГ", KW_FLAG},
    {"TIMER", KW_TIMER},
    {"ТАЙМЕР", KW_TIMER},
    {"SHL", KW_SHL},
    {"ШЛЕЙФ", KW_SHL},
    {"OUT", KW_OUT},
    {"ВЫХОД", KW_OUT},
    {"KEY", KW_KEY},
    {"КНОПКА", KW_KEY},
    {"SFLAG", KW_SFLAG},
    {"СФЛАГ", KW_SFLAG},
    {"TIME", KW_TIME},
    {"ВРЕМЯ", KW_TIME},
    {"MESSAGE", KW_MESSAGE_TYPE},
    {"СООБЩЕНИЕ", KW_MESSAGE_TYPE},
    {"EVENT", KW_EVENT_TYPE},
    {"СОБЫТИЕ", KW_EVENT_TYPE},
    {"NAME", NAME},
    {"ИМЯ", NAME},
    {"VERSION", KW_VERSION},
    {"ВЕРСИЯ", KW_VERSION},
    {"if", IF},
    {"ЕСЛИ", IF},
    {"IF", IF},
    {"else", ELSE},
    {"ИНАЧЕ", ELSE},
    {"ELSE", ELSE},
    {"NOT_RAY", KW_NOT_RAY},
    {"НЕТ_ЛУЧА", KW_NOT_RAY},
    {"CURRENT_RAY", KW_CURRENT_RAY},
    {"ТЕКУЩИЙ_ЛУЧ", KW_CURRENT_RAY},
    {"ALL_TERMINALS", KW_ALL_TERMINALS},
    {"ВСЕ_ТЕРМИНАЛЫ", KW_ALL_TERMINALS},
    {"function", FUNCTION},
    {"функция", FUNCTION},
    {"Before", BEFORE},
    {"Перед", BEFORE},
    {"After", AFTER},
    {"После", AFTER},
    {"SetTmr", KW_SET_TMR},
    {"ЗапускТаймера", KW_SET_TMR},
    {"Previous", KW_PREVIOUS},
    {"Предыдущее", KW_PREVIOUS},
    {"Message", KW_MESSAGE},
    {"Сообщение", KW_MESSAGE},
    {"Event", KW_EVENT},
    {"Событие", KW_EVENT},
    {"Sound", KW_SOUND},
    {"Звук", KW_SOUND},
    {"Selected", KW_SELECTED},
    {"Установлено", KW_SELECTED},
    {"ShlKM2CurrentState", Q_SHL_KM2_CURRENT},
    {"ТекСостШлейфаКМ2", Q_SHL_KM2_CURRENT},
    {"ShlKM6CurrentState", Q_SHL_KM6_CURRENT},
    {"ТекСостШлейфаКМ6", Q_SHL_KM6_CURRENT},
    {"VkkeyCurrentState", Q_VK_KEY_CURRENT},
    {"ТекСостКнопкиВК", Q_VK_KEY_CURRENT},
    {"CodeCurrentState", Q_CODE_CURRENT},
    {"ТекСостКода", Q_CODE_CURRENT},
    {"ZrCurrentState", Q_ZR_CURRENT},
    {"ТекСостЗР", Q_ZR_CURRENT},
    {"OutKM2CurrentState", Q_OUT_KM2_CURRENT},
    {"ТекСостВыходаКМ2", Q_OUT_KM2_CURRENT},
    {"OutKM6CurrentState", Q_OUT_KM6_CURRENT},
    {"ТекСостВыходаКМ6", Q_OUT_KM6_CURRENT},
    {"CeppCurrentState", Q_CEPP_CURRENT},
    {"ТекСостЦепиПуска", Q_CEPP_CURRENT},
    {"VkLedCurrentState", Q_VK_LED_CURRENT},
    {"ТекСостСветодиодаВК", Q_VK_LED_CURRENT},
    {"TermCurrentState", Q_TERM_CURRENT},
    {"ТекСостТерминала", Q_TERM_CURRENT},
    {"VkSoundState", Q_VK_SOUND},
    {"СостояниеЗвукаВК", Q_VK_SOUND},
    {"ShlKM2PrevState", Q_SHL_KM2_PREV},
    {"ПредСостШлейфаКМ2", Q_SHL_KM2_PREV},
    {"ShlKM6PrevState", Q_SHL_KM6_PREV},
    {"ПредСостШлейфаКМ6", Q_SHL_KM6_PREV},
    {"VkKeyPrevState", Q_VK_KEY_PREV},
    {"ПредСостКнопкиВК", Q_VK_KEY_PREV},
    {"CodePrevState", Q_CODE_PREV},
    {"ПредСостКода", Q_CODE_PREV},
    {"ZrPrevState", Q_ZR_PREV},
    {"ПредСостЗР", Q_ZR_PREV},
    {"OutKM2PrevState", Q_OUT_KM2_PREV},
    {"ПредСостВыходаКМ2", Q_OUT_KM2_PREV},
    {"OutKM6PrevState", Q_OUT_KM6_PREV},
    {"ПредСостВыходаКМ6", Q_OUT_KM6_PREV},
    {"CeppPrevState", Q_CEPP_PREV},
    {"ПредСостЦепиПуска", Q_CEPP_PREV},
    {"VkLedPrevState", Q_VK_LED_PREV},
    {"ПредСостСветодиодаВК", Q_VK_LED_PREV},
    {"TermPrevState", Q_TERM_PREV},
    {"ПредСостТерминала", Q_TERM_PREV},
    {"ZrSelectedState", Q_ZR_SELECTED},
    {"ВыбрСостЗР", Q_ZR_SELECTED},
    {"OutKM2SelectedState", Q_OUT_KM2_SELECTED},
    {"ВыбрСостВыходаКМ2", Q_OUT_KM2_SELECTED},
    {"OutKM6SelectedState", Q_OUT_KM6_SELECTED},
    {"ВыбрСостВыходаКМ6", Q_OUT_KM6_SELECTED},
    {"CeppSelectedState", Q_CEPP_SELECTED},
    {"ВыбрСостЦепиПуска", Q_CEPP_SELECTED},
    {"VkLedSelectedState", Q_VK_LED_SELECTED},
    {"ВыбрСостСветодиодаВК", Q_VK_LED_SELECTED},
    {"KeyType", Q_KEY_TYPE},
    {"ТипКнопки", Q_KEY_TYPE},
    {"OutType", Q_OUT_TYPE},
    {"ТипВыхода", Q_OUT_TYPE},
    {"SetParamVkSound", A_SET_PARAM_VK_SOUND},
    {"УстанЗвукПарамВК", A_SET_PARAM_VK_SOUND},
    {"SetDirectZrState", A_SET_DIRECT_ZR},
    {"УстанСостЯвноЗаданЗР", A_SET_DIRECT_ZR},
    {"SetDirectOutKM2State", A_SET_DIRECT_OUT_KM2},
    {"УстановитьВыходКМ2", A_SET_DIRECT_OUT_KM2},
    {"SetDirectOutKM6State", A_SET_DIRECT_OUT_KM6},
    {"УстановитьВыходКМ6", A_SET_DIRECT_OUT_KM6},
    {"SetDirectCeppState", A_SET_DIRECT_CEPP},
    {"УстановитьЦепьПуска", A_SET_DIRECT_CEPP},
    {"SetDirectVkLedState", A_SET_DIRECT_VK_LED},
    {"УстановитьСветодиодВК", A_SET_DIRECT_VK_LED},
    {"SetDirectVkSoundState", A_SET_DIRECT_VK_SOUND},
    {"УстанЗвукЯвноЗаданВК", A_SET_DIRECT_VK_SOUND},
    {"SetTermLedState", A_SET_TERM_LED},
    {"УстановитьСветодиодТерминала", A_SET_TERM_LED},
    {"SetTimerParam", A_SET_TIMER_PARAM},
    {"ЗапускПарамТаймера", A_SET_TIMER_PARAM},
    {"SaveEventShlChangeParam", A_SAVE_EVENT_SHL_PARAM},
    {"СохрСобытиеИзменСостШлейфа", A_SAVE_EVENT_SHL_PARAM},
    {"SaveEventKeyChangeParam", A_SAVE_EVENT_KEY_PARAM},
    {"СохрСобытиеИзменСостКнопки", A_SAVE_EVENT_KEY_PARAM},
    {"SaveEventShlKm2ChangeDirect", A_SAVE_EVENT_SHL_KM2},
    {"СохрСобытиеИзменСостКМ2", A_SAVE_EVENT_SHL_KM2},
    {"SaveEventShlKm6ChangeDirect", A_SAVE_EVENT_SHL_KM6},
    {"СохрСобытиеИзменСостКМ6", A_SAVE_EVENT_SHL_KM6},
    {"SetCurrentRayFlagState", A_SET_CURRENT_RAY_FLAG},
    {"УстанФлагСостЛучаТек", A_SET_CURRENT_RAY_FLAG},
    {"SetDirectRayFlagState", A_SET_DIRECT_RAY_FLAG},
    {"УстанФлагСостЛучаЯвно", A_SET_DIRECT_RAY_FLAG},
    {"SetPcnState", A_SET_PCN},
    {"УстанСостВыходаПЦН", A_SET_PCN},
    {"GetCurrentRayFlagState", Q_GET_CURRENT_RAY_FLAG},
    {"ПолучФлагСостЛучаТек", Q_GET_CURRENT_RAY_FLAG},
    {"GetDirectRayFlagState", Q_GET_DIRECT_RAY_FLAG},
    {"ПолучФлагСостЛучаЯвно", Q_GET_DIRECT_RAY_FLAG},
};

// group, value, spelling. English row first, its Russian row right after.
struct ConstantRow {
  std::int32_t group;
  std::int32_t value;
  const char* spelling;
};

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

static_assert(std::size(kKeywords) == kKeywordRows);
static_assert(std::size(kNamedConstants) == kNamedConstantRows);

constexpr std::string_view kTerminator = "end";

// Hands every byte of a UTF-8 spelling in Windows-1251 to put; false when a
// character is one the code page cannot hold.
template <typename Put>
constexpr bool EncodeSpelling(std::string_view utf8, Put put) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = DecodeUtf8(utf8, i);
    const auto byte = cp ? EncodeCp1251(*cp) : std::nullopt;
    if (!byte) return false;
    put(static_cast<char>(*byte));
  }
  return true;
}

// A table's spellings in Windows-1251, each ended by a NUL, the terminator's
// last. The compiler encodes them, so a compilation starts with its tables
// ready and nothing to allocate.
template <std::size_t kRows, std::size_t kBytes>
struct EncodedSpellings {
  std::array<char, kBytes> bytes{};
  std::array<std::size_t, kRows + 1> offsets{};  // where each row's spelling, then the terminator, begins
  bool encodable = true;
};

template <typename Row, std::size_t kRows>
constexpr std::size_t EncodedSize(const Row (&rows)[kRows]) {
  std::size_t size = kTerminator.size() + 1;
  for (const Row& row : rows) {
    EncodeSpelling(row.spelling, [&size](char) { ++size; });
    ++size;
  }
  return size;
}

template <std::size_t kBytes, typename Row, std::size_t kRows>
constexpr EncodedSpellings<kRows, kBytes> EncodeSpellings(const Row (&rows)[kRows]) {
  EncodedSpellings<kRows, kBytes> out;
  std::size_t size = 0;
  const auto put = [&out, &size](char c) { out.bytes[size++] = c; };
  for (std::size_t i = 0; i < kRows; ++i) {
    out.offsets[i] = size;
    out.encodable = EncodeSpelling(rows[i].spelling, put) && out.encodable;
    put('\0');
  }
  out.offsets[kRows] = size;
  for (const char c : kTerminator) put(c);
  put('\0');
  return out;
}

constexpr VocabularyEntry RowOf(const KeywordRow& row, const char* code) { return {0, code, row.token}; }
constexpr VocabularyEntry RowOf(const ConstantRow& row, const char* code) { return {row.group, code, row.value}; }

// The rows as the lexer and the checks see them, the terminator row last.
template <typename Row, std::size_t kRows, std::size_t kBytes>
constexpr std::array<VocabularyEntry, kRows + 1> MakeRows(const Row (&rows)[kRows],
                                                             const EncodedSpellings<kRows, kBytes>& spellings) {
  std::array<VocabularyEntry, kRows + 1> out{};
  for (std::size_t i = 0; i < kRows; ++i) out[i] = RowOf(rows[i], spellings.bytes.data() + spellings.offsets[i]);
  out[kRows] = {0, spellings.bytes.data() + spellings.offsets[kRows], -1};
  return out;
}

constexpr auto kKeywordSpellings = EncodeSpellings<EncodedSize(kKeywords)>(kKeywords);
constexpr auto kNamedConstantSpellings = EncodeSpellings<EncodedSize(kNamedConstants)>(kNamedConstants);
static_assert(kKeywordSpellings.encodable && kNamedConstantSpellings.encodable,
              "every spelling must be one that Windows-1251 holds");

constexpr auto kKeywordTable = MakeRows(kKeywords, kKeywordSpellings);
constexpr auto kNamedConstantTable = MakeRows(kNamedConstants, kNamedConstantSpellings);

const VocabularyEntry* FirstRowOf(std::int32_t group, std::int32_t value, std::size_t parity) {
  const auto table = NamedConstantTable();
  for (std::size_t i = parity; i + 1 < table.size(); i += 2) {
    if (table[i].group == group && table[i].value == value) return &table[i];
  }
  return nullptr;
}

// Every spelling of both tables with its first row in each, in an
// open-addressed table that the compiler builds: the lexer looks up every
// token here instead of walking both tables in their order, which finds the
// same rows.
class SpellingIndex {
 public:
  constexpr SpellingIndex(std::span<const VocabularyEntry> keywords, std::span<const VocabularyEntry> constants) {
    Add(keywords, &Spelling::keyword);
    Add(constants, &Spelling::constant);
  }

  constexpr Spelling Find(std::string_view text) const {
    for (std::size_t slot = SlotOf(text); slots_[slot].spelling.data() != nullptr; slot = (slot + 1) % kSlots) {
      if (slots_[slot].spelling == text) return slots_[slot].rows;
    }
    return {};
  }

 private:
  struct Entry {
    std::string_view spelling;  // no data in a free slot
    Spelling rows;
  };
  static constexpr std::size_t kSlots = 1024;  // over three times the spellings of both tables
  static_assert(kSlots > 3 * (kKeywordRows + kNamedConstantRows));

  // FNV-1a.
  static constexpr std::size_t SlotOf(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % kSlots;
  }

  // The rows ahead of the terminator; a spelling seen before keeps its first row.
  constexpr void Add(std::span<const VocabularyEntry> rows, const VocabularyEntry* Spelling::*table) {
    for (std::size_t i = 0; i < rows.size() && rows[i].code != kTerminator; ++i) {
      const std::string_view spelling = rows[i].code;
      std::size_t slot = SlotOf(spelling);
      while (slots_[slot].spelling.data() != nullptr && slots_[slot].spelling != spelling) slot = (slot + 1) % kSlots;
      slots_[slot].spelling = spelling;
      const VocabularyEntry*& first = slots_[slot].rows.*table;
      if (!first) first = &rows[i];
    }
  }

  std::array<Entry, kSlots> slots_{};
};

constexpr SpellingIndex kSpellingIndex{kKeywordTable, kNamedConstantTable};

}  // namespace

Spelling FindSpelling(std::string_view text) { return kSpellingIndex.Find(text); }

std::span<const VocabularyEntry> KeywordTable() { return kKeywordTable; }

std::span<const VocabularyEntry> NamedConstantTable() { return kNamedConstantTable; }

int GetValuesIndex(std::span<const VocabularyEntry> table, std::string_view text) {
  const auto is = [table](std::span<const VocabularyEntry> indexed) {
    return table.data() == indexed.data() && table.size() == indexed.size();
  };
  const auto indexOf = [table](const VocabularyEntry* row) { return row ? static_cast<int>(row - table.data()) : -1; };
  if (is(kKeywordTable)) return indexOf(FindKeyword(text));
  if (is(kNamedConstantTable)) return indexOf(FindNamedConstant(text));
  // Any other table is searched as the tables always were.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view spelling = table[i].code;
    if (spelling == kTerminator) return -1;
    if (spelling == text) return static_cast<int>(i);
  }
  return -1;
}

const VocabularyEntry* FindKeyword(std::string_view text) { return FindSpelling(text).keyword; }

const VocabularyEntry* FindNamedConstant(std::string_view spelling) { return FindSpelling(spelling).constant; }

const VocabularyEntry* FindNamedConstantUtf8(std::string_view spelling) {
  if (FirstUnencodableUtf8(spelling)) return nullptr;
  return FindNamedConstant(Utf8ToCp1251(spelling));
}

const VocabularyEntry* EnglishNamedConstant(std::int32_t group, std::int32_t value) {
  return FirstRowOf(group, value, 0);
}

const VocabularyEntry* RussianNamedConstant(std::int32_t group, std::int32_t value) {
  return FirstRowOf(group, value, 1);
}

}  // namespace t16
