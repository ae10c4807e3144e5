/*
 * Holds the language's keywords and named constants, in English and Russian spellings, and finds
 * the row for a given text. The preparation runs at compile time in steps that must keep their
 * order: the UTF-8 rows are encoded into Windows-1251 bytes, entry tables are built that point
 * into those bytes, and a hash index is built that points into the tables. At run time, lookups by
 * text in these two tables go through the index, while the way back from a group and value to a
 * spelling walks the constant table. Results are pointers to constant rows that live as long as
 * the program.
 */
#include "compiler/frontend/vocabulary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "image/cp1251.h"
#include "image/panel_codes.h"
#include "grammar.h"

namespace t16 {
namespace {

using namespace panel;

// Spellings are written here in UTF-8; the compiler turns them into
// Windows-1251 (see EncodeSpellings). Rows sharing a token code are
// alternative spellings; the order is the search order and decides which row
// wins.
struct KeywordRow {
  const char* spelling;
  // Single-character tokens use the character itself as their code; the others use the codes from
  // the generated grammar header.
  int token;
};

// Spellings are matched byte for byte, so case matters: "if" and "IF" need a row each and "If"
// matches neither, while "MESSAGE" and "Message" are different tokens. Both "==" and "!=" give
// TOK_COMPARE, so the code alone does not tell which was written; the token's text does.
constexpr KeywordRow kKeywords[] = {
    {"!", '!'},
    {"НЕ", '!'},
    {"NOT", '!'},
    {"=", '='},
    {";", ';'},
    {",", ','},
    {".", '.'},
    {"(", '('},
    {")", ')'},
    {"{", '{'},
    {"}", '}'},
    {"\"", '"'},
    {"||", TOK_OR},
    {"ИЛИ", TOK_OR},
    {"OR", TOK_OR},
    {"&&", TOK_AND},
    {"И", TOK_AND},
    {"AND", TOK_AND},
    {"==", TOK_COMPARE},
    {"!=", TOK_COMPARE},
    {"FLAG", TOK_KW_FLAG},
    {"ФЛАГ", TOK_KW_FLAG},
    {"TIMER", TOK_KW_TIMER},
    {"ТАЙМЕР", TOK_KW_TIMER},
    {"SHL", TOK_KW_SHL},
    {"ШЛЕЙФ", TOK_KW_SHL},
    {"OUT", TOK_KW_OUT},
    {"ВЫХОД", TOK_KW_OUT},
    {"KEY", TOK_KW_KEY},
    {"КНОПКА", TOK_KW_KEY},
    {"SFLAG", TOK_KW_SFLAG},
    {"СФЛАГ", TOK_KW_SFLAG},
    {"TIME", TOK_KW_TIME},
    {"ВРЕМЯ", TOK_KW_TIME},
    {"MESSAGE", TOK_KW_MESSAGE_TYPE},
    {"СООБЩЕНИЕ", TOK_KW_MESSAGE_TYPE},
    {"EVENT", TOK_KW_EVENT_TYPE},
    {"СОБЫТИЕ", TOK_KW_EVENT_TYPE},
    {"NAME", TOK_NAME},
    {"ИМЯ", TOK_NAME},
    {"VERSION", TOK_KW_VERSION},
    {"ВЕРСИЯ", TOK_KW_VERSION},
    {"if", TOK_IF},
    {"ЕСЛИ", TOK_IF},
    {"IF", TOK_IF},
    {"else", TOK_ELSE},
    {"ИНАЧЕ", TOK_ELSE},
    {"ELSE", TOK_ELSE},
    {"NOT_RAY", TOK_KW_NOT_RAY},
    {"НЕТ_ЛУЧА", TOK_KW_NOT_RAY},
    {"CURRENT_RAY", TOK_KW_CURRENT_RAY},
    {"ТЕКУЩИЙ_ЛУЧ", TOK_KW_CURRENT_RAY},
    {"ALL_TERMINALS", TOK_KW_ALL_TERMINALS},
    {"ВСЕ_ТЕРМИНАЛЫ", TOK_KW_ALL_TERMINALS},
    {"function", TOK_FUNCTION},
    {"функция", TOK_FUNCTION},
    {"Before", TOK_BEFORE},
    {"Перед", TOK_BEFORE},
    {"After", TOK_AFTER},
    {"После", TOK_AFTER},
    {"SetTmr", TOK_KW_SET_TMR},
    {"ЗапускТаймера", TOK_KW_SET_TMR},
    {"Previous", TOK_KW_PREVIOUS},
    {"Предыдущее", TOK_KW_PREVIOUS},
    {"Message", TOK_KW_MESSAGE},
    {"Сообщение", TOK_KW_MESSAGE},
    {"Event", TOK_KW_EVENT},
    {"Событие", TOK_KW_EVENT},
    {"Sound", TOK_KW_SOUND},
    {"Звук", TOK_KW_SOUND},
    {"Selected", TOK_KW_SELECTED},
    {"Установлено", TOK_KW_SELECTED},
    {"ShlKM2CurrentState", TOK_Q_SHL_KM2_CURRENT},
    {"ТекСостШлейфаКМ2", TOK_Q_SHL_KM2_CURRENT},
    {"ShlKM6CurrentState", TOK_Q_SHL_KM6_CURRENT},
    {"ТекСостШлейфаКМ6", TOK_Q_SHL_KM6_CURRENT},
    {"VkkeyCurrentState", TOK_Q_VK_KEY_CURRENT},
    {"ТекСостКнопкиВК", TOK_Q_VK_KEY_CURRENT},
    {"CodeCurrentState", TOK_Q_CODE_CURRENT},
    {"ТекСостКода", TOK_Q_CODE_CURRENT},
    {"ZrCurrentState", TOK_Q_ZR_CURRENT},
    {"ТекСостЗР", TOK_Q_ZR_CURRENT},
    {"OutKM2CurrentState", TOK_Q_OUT_KM2_CURRENT},
    {"ТекСостВыходаКМ2", TOK_Q_OUT_KM2_CURRENT},
    {"OutKM6CurrentState", TOK_Q_OUT_KM6_CURRENT},
    {"ТекСостВыходаКМ6", TOK_Q_OUT_KM6_CURRENT},
    {"CeppCurrentState", TOK_Q_CEPP_CURRENT},
    {"ТекСостЦепиПуска", TOK_Q_CEPP_CURRENT},
    {"VkLedCurrentState", TOK_Q_VK_LED_CURRENT},
    {"ТекСостСветодиодаВК", TOK_Q_VK_LED_CURRENT},
    {"TermCurrentState", TOK_Q_TERM_CURRENT},
    {"ТекСостТерминала", TOK_Q_TERM_CURRENT},
    {"VkSoundState", TOK_Q_VK_SOUND},
    {"СостояниеЗвукаВК", TOK_Q_VK_SOUND},
    {"ShlKM2PrevState", TOK_Q_SHL_KM2_PREV},
    {"ПредСостШлейфаКМ2", TOK_Q_SHL_KM2_PREV},
    {"ShlKM6PrevState", TOK_Q_SHL_KM6_PREV},
    {"ПредСостШлейфаКМ6", TOK_Q_SHL_KM6_PREV},
    {"VkKeyPrevState", TOK_Q_VK_KEY_PREV},
    {"ПредСостКнопкиВК", TOK_Q_VK_KEY_PREV},
    {"CodePrevState", TOK_Q_CODE_PREV},
    {"ПредСостКода", TOK_Q_CODE_PREV},
    {"ZrPrevState", TOK_Q_ZR_PREV},
    {"ПредСостЗР", TOK_Q_ZR_PREV},
    {"OutKM2PrevState", TOK_Q_OUT_KM2_PREV},
    {"ПредСостВыходаКМ2", TOK_Q_OUT_KM2_PREV},
    {"OutKM6PrevState", TOK_Q_OUT_KM6_PREV},
    {"ПредСостВыходаКМ6", TOK_Q_OUT_KM6_PREV},
    {"CeppPrevState", TOK_Q_CEPP_PREV},
    {"ПредСостЦепиПуска", TOK_Q_CEPP_PREV},
    {"VkLedPrevState", TOK_Q_VK_LED_PREV},
    {"ПредСостСветодиодаВК", TOK_Q_VK_LED_PREV},
    {"TermPrevState", TOK_Q_TERM_PREV},
    {"ПредСостТерминала", TOK_Q_TERM_PREV},
    {"ZrSelectedState", TOK_Q_ZR_SELECTED},
    {"ВыбрСостЗР", TOK_Q_ZR_SELECTED},
    {"OutKM2SelectedState", TOK_Q_OUT_KM2_SELECTED},
    {"ВыбрСостВыходаКМ2", TOK_Q_OUT_KM2_SELECTED},
    {"OutKM6SelectedState", TOK_Q_OUT_KM6_SELECTED},
    {"ВыбрСостВыходаКМ6", TOK_Q_OUT_KM6_SELECTED},
    {"CeppSelectedState", TOK_Q_CEPP_SELECTED},
    {"ВыбрСостЦепиПуска", TOK_Q_CEPP_SELECTED},
    {"VkLedSelectedState", TOK_Q_VK_LED_SELECTED},
    {"ВыбрСостСветодиодаВК", TOK_Q_VK_LED_SELECTED},
    {"KeyType", TOK_Q_KEY_TYPE},
    {"ТипКнопки", TOK_Q_KEY_TYPE},
    {"OutType", TOK_Q_OUT_TYPE},
    {"ТипВыхода", TOK_Q_OUT_TYPE},
    {"SetParamVkSound", TOK_A_SET_PARAM_VK_SOUND},
    {"УстанЗвукПарамВК", TOK_A_SET_PARAM_VK_SOUND},
    {"SetDirectZrState", TOK_A_SET_DIRECT_ZR},
    {"УстанСостЯвноЗаданЗР", TOK_A_SET_DIRECT_ZR},
    {"SetDirectOutKM2State", TOK_A_SET_DIRECT_OUT_KM2},
    {"УстановитьВыходКМ2", TOK_A_SET_DIRECT_OUT_KM2},
    {"SetDirectOutKM6State", TOK_A_SET_DIRECT_OUT_KM6},
    {"УстановитьВыходКМ6", TOK_A_SET_DIRECT_OUT_KM6},
    {"SetDirectCeppState", TOK_A_SET_DIRECT_CEPP},
    {"УстановитьЦепьПуска", TOK_A_SET_DIRECT_CEPP},
    {"SetDirectVkLedState", TOK_A_SET_DIRECT_VK_LED},
    {"УстановитьСветодиодВК", TOK_A_SET_DIRECT_VK_LED},
    {"SetDirectVkSoundState", TOK_A_SET_DIRECT_VK_SOUND},
    {"УстанЗвукЯвноЗаданВК", TOK_A_SET_DIRECT_VK_SOUND},
    {"SetTermLedState", TOK_A_SET_TERM_LED},
    {"УстановитьСветодиодТерминала", TOK_A_SET_TERM_LED},
    {"SetTimerParam", TOK_A_SET_TIMER_PARAM},
    {"ЗапускПарамТаймера", TOK_A_SET_TIMER_PARAM},
    {"SaveEventShlChangeParam", TOK_A_SAVE_EVENT_SHL_PARAM},
    {"СохрСобытиеИзменСостШлейфа", TOK_A_SAVE_EVENT_SHL_PARAM},
    {"SaveEventKeyChangeParam", TOK_A_SAVE_EVENT_KEY_PARAM},
    {"СохрСобытиеИзменСостКнопки", TOK_A_SAVE_EVENT_KEY_PARAM},
    {"SaveEventShlKm2ChangeDirect", TOK_A_SAVE_EVENT_SHL_KM2},
    {"СохрСобытиеИзменСостКМ2", TOK_A_SAVE_EVENT_SHL_KM2},
    {"SaveEventShlKm6ChangeDirect", TOK_A_SAVE_EVENT_SHL_KM6},
    {"СохрСобытиеИзменСостКМ6", TOK_A_SAVE_EVENT_SHL_KM6},
    {"SetCurrentRayFlagState", TOK_A_SET_CURRENT_RAY_FLAG},
    {"УстанФлагСостЛучаТек", TOK_A_SET_CURRENT_RAY_FLAG},
    {"SetDirectRayFlagState", TOK_A_SET_DIRECT_RAY_FLAG},
    {"УстанФлагСостЛучаЯвно", TOK_A_SET_DIRECT_RAY_FLAG},
    {"SetPcnState", TOK_A_SET_PCN},
    {"УстанСостВыходаПЦН", TOK_A_SET_PCN},
    {"GetCurrentRayFlagState", TOK_Q_GET_CURRENT_RAY_FLAG},
    {"ПолучФлагСостЛучаТек", TOK_Q_GET_CURRENT_RAY_FLAG},
    {"GetDirectRayFlagState", TOK_Q_GET_DIRECT_RAY_FLAG},
    {"ПолучФлагСостЛучаЯвно", TOK_Q_GET_DIRECT_RAY_FLAG},
};

// group, value, spelling. English row first, its Russian row right after.
struct ConstantRow {
  std::int32_t group;
  // Unique at most within its group: 0 is both TERMLEDTYPE_NORMA and PCN_TYPE_ALARM, so a value
  // means nothing without the group beside it.
  std::int32_t value;
  const char* spelling;
};

// The pairing is a rule that FirstRowOf depends on: English spellings sit at even indexes and
// Russian ones at odd indexes. Rows must be added or removed in pairs, since a single extra row
// would swap the languages of every row after it.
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

// Adding or removing a row without changing the declared count stops the build. SpellingIndex
// bases its capacity check on the same counts.
static_assert(std::size(kKeywords) == kKeywordRows);
static_assert(std::size(kNamedConstants) == kNamedConstantRows);

// Spelling of the closing row of both tables. Searches and the index builder stop at this text, so
// no keyword or constant may be spelled this way: the rows after it would never be found.
constexpr std::string_view kTerminator = "end";

// Hands every byte of a UTF-8 spelling in Windows-1251 to put; false when a
// character is one the code page cannot hold.
template <typename Put>
constexpr bool EncodeSpelling(std::string_view utf8, Put put) {
  // The header has no step because DecodeUtf8 moves i past the character it has read.
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = DecodeUtf8(utf8, i);
    const auto byte = cp ? EncodeCp1251(*cp) : std::nullopt;
    // Covers both malformed UTF-8 and a character outside the code page. Bytes handed over before
    // the failure stay with put, so a false result means a partial spelling.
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
  // Holds exactly kBytes characters with no slack; the size comes from EncodedSize for the same
  // rows.
  std::array<char, kBytes> bytes{};
  std::array<std::size_t, kRows + 1> offsets{};  // where each row's spelling, then the terminator, begins
  // Records a failure instead of stopping the encoding; a static_assert below turns it into a
  // build error.
  bool encodable = true;
};

// Counts by running the same encoder that later writes the bytes, so the two passes agree even for
// a spelling that fails halfway. The UTF-8 length would be too large, as a Cyrillic letter takes
// two bytes there and one in Windows-1251: "НЕ" is four bytes in the source but counts as two,
// plus its NUL.
template <typename Row, std::size_t kRows>
constexpr std::size_t EncodedSize(const Row (&rows)[kRows]) {
  // Starts at 4, for the three letters of the terminator and its NUL.
  std::size_t size = kTerminator.size() + 1;
  for (const Row& row : rows) {
    EncodeSpelling(row.spelling, [&size](char) { ++size; });
    ++size;
  }
  return size;
}

// kBytes has to be the EncodedSize of these very rows. A smaller value would write past the array,
// which the compiler rejects when it evaluates the constant.
template <std::size_t kBytes, typename Row, std::size_t kRows>
constexpr EncodedSpellings<kRows, kBytes> EncodeSpellings(const Row (&rows)[kRows]) {
  EncodedSpellings<kRows, kBytes> out;
  std::size_t size = 0;
  const auto put = [&out, &size](char c) { out.bytes[size++] = c; };
  for (std::size_t i = 0; i < kRows; ++i) {
    // Taken before the spelling is written. For the keywords "!" begins at 0 with its NUL at 1,
    // "НЕ" begins at 2 with its NUL at 4, and "NOT" begins at 5.
    out.offsets[i] = size;
    // The encoder call stands on the left of && so that it still runs after an earlier row has
    // failed. Swapped, the later spellings would be skipped and their offsets would point at bare
    // NULs.
    out.encodable = EncodeSpelling(rows[i].spelling, put) && out.encodable;
    // The NUL lets a row's code be used as a plain C string, and lets a string_view built from it
    // find its end.
    put('\0');
  }
  out.offsets[kRows] = size;
  for (const char c : kTerminator) put(c);
  put('\0');
  return out;
}

// Keywords have no group, so they carry 0 there, and the token code takes the place that a
// constant's value has in the other overload.
constexpr VocabularyEntry RowOf(const KeywordRow& row, const char* code) { return {0, code, row.token}; }
constexpr VocabularyEntry RowOf(const ConstantRow& row, const char* code) { return {row.group, code, row.value}; }

// The rows as the lexer and the checks see them, the terminator row last.
template <typename Row, std::size_t kRows, std::size_t kBytes>
constexpr std::array<VocabularyEntry, kRows + 1> MakeRows(const Row (&rows)[kRows],
                                                             const EncodedSpellings<kRows, kBytes>& spellings) {
  // Each entry stores a pointer into spellings, not a copy. The argument must therefore outlive
  // the table, which the namespace-scope constants below do; a temporary would leave the pointers
  // dangling.
  std::array<VocabularyEntry, kRows + 1> out{};
  for (std::size_t i = 0; i < kRows; ++i) out[i] = RowOf(rows[i], spellings.bytes.data() + spellings.offsets[i]);
  // The extra row has value -1 and makes the table one entry longer than its source rows, which
  // loops over the whole table have to allow for.
  out[kRows] = {0, spellings.bytes.data() + spellings.offsets[kRows], -1};
  return out;
}

// Each of these constants is built from the ones above it. The size is computed first, as a
// template argument, because the array type needs it before any byte is written.
constexpr auto kKeywordSpellings = EncodeSpellings<EncodedSize(kKeywords)>(kKeywords);
constexpr auto kNamedConstantSpellings = EncodeSpellings<EncodedSize(kNamedConstants)>(kNamedConstants);
static_assert(kKeywordSpellings.encodable && kNamedConstantSpellings.encodable,
              "every spelling must be one that Windows-1251 holds");

constexpr auto kKeywordTable = MakeRows(kKeywords, kKeywordSpellings);
constexpr auto kNamedConstantTable = MakeRows(kNamedConstants, kNamedConstantSpellings);

// Finds a spelling by meaning, in one language: parity 0 looks at the English rows and 1 at the
// Russian ones. For kGroupTermLedType and 1 it gives TERMLEDTYPE_BAD or ТИП_СВЕТОДИОДА_НЕИСПР. If
// several rows of that language match, the earliest wins; if none does, the result is nullptr.
const VocabularyEntry* FirstRowOf(std::int32_t group, std::int32_t value, std::size_t parity) {
  const auto table = NamedConstantTable();
  // Stepping by two stays within one language. The bound i + 1 leaves out the terminator: with
  // four rows the table has five entries, so parity 0 visits 0 and 2, and parity 1 visits 1 and 3.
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
  // Both tables share the slots but fill different members, so a text found in both would have one
  // slot holding its keyword row and its constant row. A single lookup then answers both
  // questions.
  constexpr SpellingIndex(std::span<const VocabularyEntry> keywords, std::span<const VocabularyEntry> constants) {
    Add(keywords, &Spelling::keyword);
    Add(constants, &Spelling::constant);
  }

  // Gives the first keyword row and the first constant row spelled exactly like text. An unknown
  // text gets an empty result, with neither row set.
  constexpr Spelling Find(std::string_view text) const {
    // Linear probing: the walk starts at the hashed slot, wraps round at the end of the array and
    // gives up at the first free slot. It ends for every text because the table is never full.
    // Nothing may ever be removed, since a slot freed in the middle of a run would hide the
    // entries behind it.
    for (std::size_t slot = SlotOf(text); slots_[slot].spelling.data() != nullptr; slot = (slot + 1) % kSlots) {
      // Different spellings can share a hash slot or a probe run, so the text itself has to be
      // compared.
      if (slots_[slot].spelling == text) return slots_[slot].rows;
    }
    return {};
  }

 private:
  struct Entry {
    // Views the encoded bytes of a table row, so the index owns no text of its own.
    std::string_view spelling;  // no data in a free slot
    Spelling rows;
  };
  static constexpr std::size_t kSlots = 1024;  // over three times the spellings of both tables
  // Keeps the table less than a third full, which keeps probe runs short and guarantees the free
  // slot that ends an unsuccessful search. If the vocabulary outgrows this, raise kSlots.
  static_assert(kSlots > 3 * (kKeywordRows + kNamedConstantRows));

  // FNV-1a.
  static constexpr std::size_t SlotOf(std::string_view text) {
    // Unsigned 32-bit arithmetic is needed, because the multiplication is meant to wrap round.
    std::uint32_t hash = 2166136261u;
    // The cast keeps Windows-1251 bytes above 127, such as the Russian letters, from being
    // sign-extended into the upper bits where char is signed.
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % kSlots;
  }

  // The rows ahead of the terminator; a spelling seen before keeps its first row.
  constexpr void Add(std::span<const VocabularyEntry> rows, const VocabularyEntry* Spelling::*table) {
    // The comparison is by content, as kTerminator is a string_view; the terminator itself never
    // enters the index, so looking up "end" finds nothing.
    for (std::size_t i = 0; i < rows.size() && rows[i].code != kTerminator; ++i) {
      const std::string_view spelling = rows[i].code;
      // The probe below stops at a free slot or at one that already holds this spelling. It must
      // step exactly as Find does, or entries would be stored where Find never looks.
      std::size_t slot = SlotOf(spelling);
      while (slots_[slot].spelling.data() != nullptr && slots_[slot].spelling != spelling) slot = (slot + 1) % kSlots;
      slots_[slot].spelling = spelling;
      // A reference to the pointer inside the slot, so the assignment that follows changes the
      // slot itself.
      const VocabularyEntry*& first = slots_[slot].rows.*table;
      // Keeping the earlier row preserves the tables' search order. OUT_SELECTED_ON, for instance,
      // is in two constant rows, and the one in kGroupSelectedOutput is kept.
      if (!first) first = &rows[i];
    }
  }

  std::array<Entry, kSlots> slots_{};
};

// Being constexpr, the index is ready before any code runs, and a probe that went wrong while
// filling it would stop the build.
constexpr SpellingIndex kSpellingIndex{kKeywordTable, kNamedConstantTable};

}  // namespace

// The text is expected in Windows-1251. Russian spellings in UTF-8 do not match; for constants
// FindNamedConstantUtf8 converts them first.
Spelling FindSpelling(std::string_view text) { return kSpellingIndex.Find(text); }

std::span<const VocabularyEntry> KeywordTable() { return kKeywordTable; }

// The span includes the terminator row, so its size is one more than the number of constants.
std::span<const VocabularyEntry> NamedConstantTable() { return kNamedConstantTable; }

// Gives the row's index within table, or -1 when the text is not there. In the keyword table "NOT"
// gives 2, after "!" and "НЕ".
int GetValuesIndex(std::span<const VocabularyEntry> table, std::string_view text) {
  const auto is = [table](std::span<const VocabularyEntry> indexed) {
    // Compares identity, not content. The size matters too: a shorter span that starts at the same
    // row must not get an index beyond its own end, so it goes to the linear search instead.
    return table.data() == indexed.data() && table.size() == indexed.size();
  };
  // Subtracting the pointers is valid because the index stores addresses of rows in these very
  // tables, and the calls below are made only once table is known to be the matching one.
  const auto indexOf = [table](const VocabularyEntry* row) { return row ? static_cast<int>(row - table.data()) : -1; };
  if (is(kKeywordTable)) return indexOf(FindKeyword(text));
  if (is(kNamedConstantTable)) return indexOf(FindNamedConstant(text));
  // Any other table is searched as the tables always were.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view spelling = table[i].code;
    // Tested before the match, so the terminator ends the search and is never returned as a
    // result, even for the text "end".
    if (spelling == kTerminator) return -1;
    if (spelling == text) return static_cast<int>(i);
  }
  // Reached when the table has no terminator row, or is empty.
  return -1;
}

// Returns nullptr for a text that is no keyword, even if it names a constant.
const VocabularyEntry* FindKeyword(std::string_view text) { return FindSpelling(text).keyword; }

const VocabularyEntry* FindNamedConstant(std::string_view spelling) { return FindSpelling(spelling).constant; }

const VocabularyEntry* FindNamedConstantUtf8(std::string_view spelling) {
  // A text with a character outside Windows-1251 cannot equal any stored spelling, so it is turned
  // away before the conversion, which then sees only encodable text.
  if (FirstUnencodableUtf8(spelling)) return nullptr;
  return FindNamedConstant(Utf8ToCp1251(spelling));
}

// The row's code is in Windows-1251 like every stored spelling, which for these English names
// normally reads as plain ASCII. The result is nullptr when the group has no such value.
const VocabularyEntry* EnglishNamedConstant(std::int32_t group, std::int32_t value) {
  return FirstRowOf(group, value, 0);
}

// Takes the odd rows, so the code it returns holds Windows-1251 Cyrillic and has to be converted
// before it is used as UTF-8.
const VocabularyEntry* RussianNamedConstant(std::int32_t group, std::int32_t value) {
  return FirstRowOf(group, value, 1);
}

}  // namespace t16
