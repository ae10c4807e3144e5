#include "vocabulary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cp1251.h"
#include "token_codes.h"

namespace t16 {
namespace {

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
    {14, 1, "FLAG_ON"},
    {14, 1, "ФЛАГ_1"},
    {14, 0, "FLAG_OFF"},
    {14, 0, "ФЛАГ_0"},
    {31, 1, "TIMER_ON"},
    {31, 1, "ТАЙМЕР_ВКЛ"},
    {32, 0, "TIMER_OFF"},
    {32, 0, "ТАЙМЕР_ВЫКЛ"},
    {16, 0, "SHL_NOT_USED"},
    {16, 0, "ШС_НЕИСПОЛЬЗУЕТСЯ"},
    {16, 1, "SHL_NORMA"},
    {16, 1, "ШС_НОРМА"},
    {16, 2, "SHL_OBRYV"},
    {16, 2, "ШС_ОБРЫВ"},
    {16, 3, "SHL_ZAM"},
    {16, 3, "ШС_ЗАМЫКАНИЕ"},
    {16, 4, "SHL_SRABOTAL"},
    {16, 4, "ШС_СРАБОТАЛ"},
    {16, 5, "SHL_VNIMANIE"},
    {16, 5, "ШС_ВНИМАНИЕ"},
    {16, 6, "SHL_NO_ANSWER"},
    {16, 6, "ШС_НЕТ_СВЯЗИ"},
    {16, 7, "SHL_LOW_POWER"},
    {16, 7, "ШС_МАЛО_ПИТАНИЯ"},
    {16, 8, "SHL_TEST_DATCH"},
    {16, 8, "ШС_ИДЕТ_ПРОВЕРКА"},
    {33, 0, "OUT_NOT_USED"},
    {33, 0, "ВЫХОД_НЕИСПОЛЬЗУЕТСЯ"},
    {33, 1, "OUT_NORMA"},
    {33, 1, "ВЫХОД_НОРМА"},
    {33, 2, "OUT_NO_CONNECTION"},
    {33, 2, "ВЫХОД_НЕТ_СВЯЗИ"},
    {33, 3, "OUT_STATE_BAD_NET"},
    {33, 3, "ВЫХОД_НЕИСПРАВ_ЦЕПЬ"},
    {33, 4, "OUT_STATE_BAD_POWER"},
    {33, 4, "ВЫХОД_ПИТАНИЕ_НЕ_В_НОРМЕ"},
    {20, 0, "OUT_SELECTED_OFF"},
    {20, 0, "ВЫХОД_ВЫКЛЮЧЕН"},
    {20, 1, "OUT_SELECTED_ON"},
    {20, 1, "ВЫХОД_ВКЛЮЧЕН"},
    {20, 2, "OUT_SELECTED_GENER"},
    {20, 2, "ВЫХОД_МИГАЕТ"},
    {20, 3, "OUT_SELECTED_GENER_SLOW"},
    {20, 3, "ВЫХОД_МИГАЕТ_МЕДЛЕННО"},
    {20, 4, "OUT_SELECTED_NOTHING"},
    {20, 4, "ВЫХОД_НЕ_УСТАНОВЛЕН"},
    {19, 0, "VKSOUND_OFF"},
    {19, 0, "ЗВУК_ВЫКЛЮЧЕН"},
    {19, 1, "VKSOUND_PISK"},
    {19, 1, "ЗВУК_ПИСК"},
    {19, 2, "VKSOUND_HORN"},
    {19, 2, "ЗВУК_СИРЕНА"},
    {15, 0, "KEY_NOT_USED"},
    {15, 0, "КНОПКА_НЕИСПОЛЬЗУЕТСЯ"},
    {15, 1, "KEY_NORMA"},
    {15, 1, "КНОПКА_НОРМА"},
    {15, 2, "KEY_PRESSED"},
    {15, 2, "КНОПКА_НАЖАТА"},
    {15, 3, "KEY_NEISPRAV"},
    {15, 3, "КНОПКА_НЕИСПРАВ"},
    {21, 0, "TERM_NOT_USED"},
    {21, 0, "ТЕРМ_НЕ_ИСПОЛЬЗ"},
    {21, 1, "TERM_NORMA"},
    {21, 1, "ТЕРМ_НОРМА"},
    {21, 2, "TERM_NO_CONNECTION"},
    {21, 2, "ТЕРМ_НЕТ_СВЯЗИ"},
    {22, 255, "KEY_TYPE_NOT_USED"},
    {22, 255, "ТИП_КНОПКИ_НЕИСПОЛЬЗУЕТСЯ"},
    {22, 1, "KEY_TYPE_SHL_KM2"},
    {22, 1, "ТИП_КНОПКИ_ШС_КМ2"},
    {22, 2, "KEY_TYPE_SHL_KM6"},
    {22, 2, "ТИП_КНОПКИ_ШС_КМ6"},
    {22, 3, "KEY_TYPE_VK"},
    {22, 3, "ТИП_КНОПКИ_ВК"},
    {22, 4, "KEY_TYPE_CODE"},
    {22, 4, "ТИП_КНОПКИ_КОД"},
    {23, 255, "RAY_OUT_TYPE_NOT_USED"},
    {23, 255, "ТИП_ВЫХОДА_НЕИСПОЛЬЗУЕТСЯ"},
    {23, 1, "RAY_OUT_TYPE_ZR"},
    {23, 1, "ТИП_ВЫХОДА_ЗР"},
    {23, 2, "RAY_OUT_TYPE_KM2"},
    {23, 2, "ТИП_ВЫХОДА_КМ2"},
    {23, 3, "RAY_OUT_TYPE_KM6"},
    {23, 3, "ТИП_ВЫХОДА_КМ6"},
    {23, 4, "RAY_OUT_TYPE_SB"},
    {23, 4, "ТИП_ВЫХОДА_СБ"},
    {23, 5, "RAY_OUT_TYPE_VK"},
    {23, 5, "ТИП_ВЫХОДА_ВК"},
    {25, 0, "TERMLEDTYPE_NORMA"},
    {25, 0, "ТИП_СВЕТОДИОДА_НОРМА"},
    {25, 1, "TERMLEDTYPE_BAD"},
    {25, 1, "ТИП_СВЕТОДИОДА_НЕИСПР"},
    {25, 2, "TERMLEDTYPE_ATTEN"},
    {25, 2, "ТИП_СВЕТОДИОДА_ВНИМАНИЕ"},
    {25, 3, "TERMLEDTYPE_ALARM"},
    {25, 3, "ТИП_СВЕТОДИОДА_ТРЕВОГА"},
    {27, 0, "PCN_TYPE_ALARM"},
    {27, 0, "ПЦН_ТРЕВОГА"},
    {27, 1, "PCN_TYPE_BAD"},
    {27, 1, "ПЦН_НЕИСПРАВНОСТЬ"},
    {17, 0, "OUT_SET_OFF"},
    {17, 0, "ВЫКЛЮЧИТЬ_ВЫХОД"},
    {17, 1, "OUT_SELECTED_ON"},  // shadowed by the group-20 row: reached only through its Russian spelling
    {17, 1, "ВКЛЮЧИТЬ_ВЫХОД"},
    {17, 2, "OUT_SET_GENER"},
    {17, 2, "МИГАТЬ"},
    {17, 3, "OUT_SET_GENER_SLOW"},
    {17, 3, "МИГАТЬ_МЕДЛЕННО"},
    {34, 0, "OUTSTATE_OFF"},
    {34, 0, "СОСТ_ВЫХОДА_ВЫКЛ"},
    {34, 1, "OUTSTATE_ON"},
    {34, 1, "СОСТ_ВЫХОДА_ВКЛ"},
    {26, 0, "TERMLEDSTATE_OFF"},
    {26, 0, "СВЕТОДИОД_ВЫКЛЮЧЕН"},
    {26, 1, "TERMLEDSTATE_ON"},
    {26, 1, "СВЕТОДИОД_ВКЛЮЧЕН"},
    {26, 2, "TERMLEDSTATE_FLASH"},
    {26, 2, "СВЕТОДИОД_МИГАЕТ"},
    {28, 0, "PCN_OFF"},
    {28, 0, "ПЦН_ВЫКЛ"},
    {28, 1, "PCN_ON"},
    {28, 1, "ПЦН_ВКЛ"},
    {29, 0, "TERM_SOUND_OFF"},
    {29, 0, "ТЕРМИНАЛ_ЗВУК_ВЫКЛЮЧЕН"},
    {29, 1, "TERM_SOUND_BAD"},
    {29, 1, "ТЕРМИНАЛ_ЗВУК_НЕИСПРАВНОСТЬ"},
    {29, 2, "TERM_SOUND_ATTEN"},
    {29, 2, "ТЕРМИНАЛ_ЗВУК_ВНИМАНИЕ"},
    {29, 3, "TERM_SOUND_ALARM1"},
    {29, 3, "ТЕРМИНАЛ_ЗВУК_ТРЕВОГА1"},
    {29, 4, "TERM_SOUND_ALARM2"},
    {29, 4, "ТЕРМИНАЛ_ЗВУК_ТРЕВОГА2"},
    {30, 0, "MSG_TYPE_ALARM"},
    {30, 0, "ТИП_СООБЩ_ТРЕВОГА"},
    {30, 1, "MSG_TYPE_SERVICE"},
    {30, 1, "ТИП_СООБЩ_СЕРВИС"},
    {30, 2, "MSG_TYPE_INFO"},
    {30, 2, "ТИП_СООБЩ_ИНФО"},
    {35, 0, "FLAG_ALARM"},
    {35, 0, "ФЛАГ_ТРЕВОГА"},
    {35, 1, "FLAG_BAD"},
    {35, 1, "ФЛАГ_НЕИСПРАВНОСТЬ"},
    {35, 2, "FLAG_VNIMANIE"},
    {35, 2, "ФЛАГ_ВНИМАНИЕ"},
    {35, 3, "FLAG_AUTOMATIC_ON"},
    {35, 3, "ФЛАГ_АВТОМАТИКА_ВКЛ"},
    {35, 4, "FLAG_STATE_1"},
    {35, 4, "ФЛАГ_СОСТОЯНИЕ_1"},
    {35, 5, "FLёAG_STATE_2"},  // with the ё: plain FLAG_STATE_2 is no constant
    {35, 5, "ФЛАГ_СОСТОЯНИЕ_2"},
    {35, 6, "FLAG_STATE_3"},
    {35, 6, "ФЛАГ_СОСТОЯНИЕ_3"},
    {35, 7, "FLAG_RAY_USED"},
    {35, 7, "ФЛАГ_ЛУЧ_ИСПОЛЬЗУЕТСЯ"},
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
