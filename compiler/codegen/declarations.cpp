/*
 * Writes a program's declarations into the image: version, messages, events, parameters, list
 * starts and element counts. It also encodes the commands that show messages and events. Counters
 * in the symbol context choose the record a declaration fills and move on after it, while
 * currentListStart hands the beginning of each command list from one closing function to the next.
 * The calls therefore have to follow the source: parameters before their ray function is closed,
 * each list closed before commands of the next are written, and FinishProgram after the last
 * global has been declared.
 */
#include "compiler/codegen/declarations.h"

#include <iterator>

#include "compiler/codegen/command_errors.h"
#include "compiler/codegen/command_writer.h"
#include "image/cp1251.h"
#include "compiler/frontend/diagnostics.h"
#include "image/format_text.h"
#include "image/image_layout.h"
#include "image/opcodes.h"
#include "image/panel_codes.h"
#include "compiler/frontend/symbol_table.h"
#include "compiler/frontend/vocabulary.h"

namespace t16::codegen {

using namespace layout;
using namespace panel;

namespace {


// The limit of each declared text, in bytes of the source's code page (its
// field in the image), and the message that reports a longer one. A message
// with a %s names the message or event; shown is the number the message gives,
// which for an event's first text has always been one less than its field.
struct TextLimit {
  // The longest accepted size, compared with the text; the number printed comes from shown
  // instead.
  std::size_t limit;
  int shown;
  const char* format;
};

// Indexed by TextField, so the rows must stand in the order of its enumerators. A format with a %s
// also needs its field to be accepted by NamesItsOwner.
constexpr TextLimit kTextLimits[] = {
    {CONFIG_NAME_SIZE, CONFIG_NAME_SIZE, "ИМЯ конфигурации по длине превышает %d символов"},
    {RAY_TYPE_NAME_SIZE, RAY_TYPE_NAME_SIZE, "Название типа луча по длине превышает %d символов"},
    {MESSAGE_TEXT1_SIZE, MESSAGE_TEXT1_SIZE, "в сообщении %s параметр №1 по длине превышает %d символов"},
    {MESSAGE_TEXT2_SIZE, MESSAGE_TEXT2_SIZE, "в сообщении %s параметр №2 по длине превышает %d символов"},
    {EVENT_TEXT1_SIZE, EVENT_TEXT1_SIZE - 1, "в событии %s параметр №1 по длине превышает %d символов"},
    {EVENT_TEXT2_SIZE, EVENT_TEXT2_SIZE, "в событии %s параметр №2 по длине превышает %d символов"},
    {PARAMETER_TITLE_SIZE, PARAMETER_TITLE_SIZE, "название параметра по длине превышает %d символов"},
    {PARAMETER_DESCRIPTION_SIZE, PARAMETER_DESCRIPTION_SIZE, "описание параметра по длине превышает %d символов"},
};
// Holds only while kParameterDescription is the last field: its value of 7 matches eight rows. It
// checks the number of rows, not their order, so two swapped rows would still compile.
static_assert(std::size(kTextLimits) == static_cast<std::size_t>(TextField::kParameterDescription) + 1);

// Must be true exactly for the rows whose format contains a %s, because CheckTextLength decides by
// it whether to pass the owner's name before the number. A new field without an owner has to be
// added here.
bool NamesItsOwner(TextField field) {
  return field != TextField::kConfigName && field != TextField::kRayTypeName && field != TextField::kParameterTitle &&
         field != TextField::kParameterDescription;
}

// The largest values their image fields can hold: a message number is stored in 16 bits, each
// version part in 8.
constexpr std::uint32_t kMaxMessageNumber = 65535;
constexpr int kMaxVersionPart = 255;

// These two functions run for no particular ray, so the Show commands refuse kCurrentRay inside
// them.
bool InBeforeOrAfter(const CompilerState& state) {
  const auto kind = state.symbols.context.currentFunctionKind;
  return kind == kBeforeFunction || kind == kAfterFunction;
}

// Counts of the timers and of the flags that are not parameters declared in
// one scope (a function's number, or 0 for the globals).
struct ScopeCounts {
  int timers = 0;
  int flags = 0;
};

void Count(ScopeCounts& counts, const DeclaredElement& element) {
  if (element.type == kTimer) ++counts.timers;
  // Flag parameters are left out: they are read with a query of their own, ParamFlagValue, and not
  // as local flags.
  if (element.type == kFlag && !element.isParameter) ++counts.flags;
}

// Reads the whole list, because the globals it is used for need not be the last elements when the
// program ends.
ScopeCounts CountScope(const CompilerState& state, std::int32_t local) {
  ScopeCounts counts;
  for (const DeclaredElement& element : state.symbols.elements) {
    if (element.functionNumber == local) Count(counts, element);
  }
  return counts;
}

// The scope of the ray function being closed, which a compilation without
// errors reaches with at most twelve functions begun, each numbered after the
// one before: its elements are the last ones listed, so only they are read.
ScopeCounts CountClosingScope(const CompilerState& state, std::int32_t local) {
  ScopeCounts counts;
  const auto& elements = state.symbols.elements;
  // Stops at the first element of another scope. With function numbers 0, 1, 1, 2, 2 in the list,
  // closing function 2 counts two elements and stops at the second 1. A function that declared
  // nothing stops at once and gets zero counts.
  for (auto element = elements.rbegin(); element != elements.rend() && element->functionNumber == local; ++element) {
    Count(counts, *element);
  }
  return counts;
}

}  // namespace

void SetConfigVersion(CompilerState& state, std::uint32_t major, std::uint32_t minor) {
  // Both parts have to fit before either byte is written, so the image never receives half a
  // version. When both are too large, only the major one is reported.
  if (major <= kMaxVersionPart && minor <= kMaxVersionPart) {
    state.image.SetU8(VERSION_MAJOR_OFFSET, static_cast<std::uint8_t>(major));
    state.image.SetU8(VERSION_MINOR_OFFSET, static_cast<std::uint8_t>(minor));
  } else if (major > kMaxVersionPart) {
    ReportError(state, FormatText("старший номер версии конфигурации превышает %d", kMaxVersionPart));
  } else {
    ReportError(state, FormatText("младший номер версии конфигурации превышает %d", kMaxVersionPart));
  }
}

void CheckTextLength(CompilerState& state, TextField field, std::string_view text, std::string_view owner) {
  const TextLimit& row = kTextLimits[static_cast<std::size_t>(field)];
  // The text is in Windows-1251, one byte per character, so its size is also its length in
  // characters. A text that fills its field exactly is accepted.
  if (text.size() <= row.limit) return;
  ReportError(state, NamesItsOwner(field) ? FormatText(row.format, Cp1251ToUtf8(owner).c_str(), row.shown)
                                          : FormatText(row.format, row.shown));
}

// The checks form one chain: only the first failure is reported, and a refused message gets
// neither a name in the table, nor a record, nor a place in the count.
void DeclareSystemMessage(CompilerState& state, std::string_view name, std::string_view text1, std::string_view text2,
                          std::uint32_t number, const VocabularyEntry& sound, const VocabularyEntry& type) {
  auto& context = state.symbols.context;
  // The counter is the index of the next free record as well as the number already declared: the
  // third message finds 2 here and fills record 2.
  const std::size_t k = context.messageCounter;
  if (k >= MESSAGE_COUNT) {
    ReportError(state, "превышено максимально допустимое количество системных сообщений");
  } else if (number > kMaxMessageNumber) {
    ReportError(state, FormatText("в сообщении '%s' параметр №3 превышает максимально допустимое значение %d",
                                  Cp1251ToUtf8(name).c_str(), static_cast<int>(kMaxMessageNumber)));
  } else if (sound.group != kGroupTerminalSound) {
    ReportError(state, FormatText("в сообщении '%s' параметр '%s' имеет неверный тип", Cp1251ToUtf8(name).c_str(),
                                  Cp1251ToUtf8(sound.code).c_str()));
  } else if (type.group != kGroupMessageType) {
    ReportError(state, FormatText("в сообщении %s параметр '%s' имеет неверный тип", Cp1251ToUtf8(name).c_str(),
                                  Cp1251ToUtf8(type.code).c_str()));
  } else {
    PutElementToTable(state, SymbolList::kElements, name, 0);
    const std::size_t record = MessageRecordOffset(k);
    state.image.SetText(record + MESSAGE_TEXT1_OFFSET, MESSAGE_TEXT1_SIZE, text1);
    state.image.SetText(record + MESSAGE_TEXT2_OFFSET, MESSAGE_TEXT2_SIZE, text2);
    state.image.SetU16(record + MESSAGE_NUMBER_OFFSET, static_cast<std::uint16_t>(number));
    state.image.SetU8(record + MESSAGE_SOUND_OFFSET, static_cast<std::uint8_t>(sound.value));
    state.image.SetU8(record + MESSAGE_TYPE_OFFSET, static_cast<std::uint8_t>(type.value));
    // Moved on only after the record has been filled. It cannot wrap on account of the count,
    // since k is below MESSAGE_COUNT here.
    context.messageCounter = static_cast<std::uint8_t>(k + 1);
  }
}

void DeclareEvent(CompilerState& state, std::string_view name, std::string_view text1, std::string_view text2) {
  auto& context = state.symbols.context;
  const std::size_t k = context.eventCounter;
  // The only check made for an event; past the last record the name is not entered in the table
  // either.
  if (k >= EVENT_COUNT) {
    ReportError(state, FormatText("объявление события %s не уместно", Cp1251ToUtf8(name).c_str()));
    return;
  }
  PutElementToTable(state, SymbolList::kElements, name, 0);
  const std::size_t record = EventRecordOffset(k);
  state.image.SetText(record + EVENT_TEXT1_OFFSET, EVENT_TEXT1_SIZE, text1);
  state.image.SetText(record + EVENT_TEXT2_OFFSET, EVENT_TEXT2_SIZE, text2);
  context.eventCounter = static_cast<std::uint8_t>(k + 1);
}

void PutParameterData(CompilerState& state, std::string_view name, std::string_view title,
                      std::string_view description) {
  auto& context = state.symbols.context;
  // The name is entered before the count is checked, unlike messages and events, so a parameter
  // over the limit is still put in the symbol table.
  PutElementToTable(state, SymbolList::kElements, name, 1);
  const std::size_t p = context.parameterCounter;
  if (p >= PARAMETER_COUNT) {
    ReportError(state, FormatText("Количество параметров превышает максимально допустимую величину %d",
                                  static_cast<int>(PARAMETER_COUNT)));
    return;
  }
  // An eleventh ray function has already been reported at its head, so the
  // error flag keeps its parameters out of the image; the bound stays here.
  const std::size_t f = context.rayFunctionCount;
  if (!state.errorFlag && f < RAY_FUNCTION_COUNT) {
    const std::size_t record = ParameterRecordOffset(f, p);
    state.image.SetText(record + PARAMETER_TITLE_OFFSET, PARAMETER_TITLE_SIZE, title);
    state.image.SetText(record + PARAMETER_DESCRIPTION_OFFSET, PARAMETER_DESCRIPTION_SIZE, description);
    // The type is not an argument: currentDeclarationType must already hold the type of this
    // parameter when the call is made.
    state.image.SetU8(record + PARAMETER_TYPE_OFFSET, static_cast<std::uint8_t>(context.currentDeclarationType));
  }
  // Counts the parameter even when the image was left alone because of an earlier error, so that
  // exceeding the limit is still noticed.
  context.parameterCounter = static_cast<std::uint8_t>(p + 1);
}

void CloseRayFunction(CompilerState& state, std::string_view typeName) {
  auto& context = state.symbols.context;
  const std::size_t f = context.rayFunctionCount;
  // After an error nothing moves, neither the image nor the list start nor the function count.
  if (state.errorFlag || f >= RAY_FUNCTION_COUNT) return;
  const std::size_t block = RayBlockOffset(f);
  state.image.SetText(block + RAY_TYPE_NAME_OFFSET, RAY_TYPE_NAME_SIZE, typeName);
  // The function's number must still be the current one, and its elements the last in the list, or
  // the counts would come out wrong.
  const ScopeCounts counts = CountClosingScope(state, context.currentFunctionNumber);
  state.image.SetU8(block + LOCAL_TIMER_COUNT_OFFSET, static_cast<std::uint8_t>(counts.timers));
  state.image.SetU8(block + LOCAL_FLAG_COUNT_OFFSET, static_cast<std::uint8_t>(counts.flags));
  // Stores where this list begins, then makes the next command number the start of the following
  // list. A list that starts at 0 and has five commands stores 0 and leaves 5. Its end-of-list
  // command has to be written before this call, or it would be counted into the next list.
  state.image.SetU16(block + RAY_START_OFFSET, state.currentListStart);
  state.currentListStart = state.currentCommandNumber;
  context.rayFunctionCount = static_cast<std::uint8_t>(f + 1);
}

namespace {

// The same handover of the list start as in CloseRayFunction, for the two functions that have no
// ray block; startOffset is the image field that receives it.
void CloseListAt(CompilerState& state, std::size_t startOffset) {
  if (state.errorFlag) return;
  state.image.SetU16(startOffset, state.currentListStart);
  state.currentListStart = state.currentCommandNumber;
}

}  // namespace

void CloseBeforeFunction(CompilerState& state) { CloseListAt(state, BEFORE_START_OFFSET); }

void CloseAfterFunction(CompilerState& state) { CloseListAt(state, AFTER_START_OFFSET); }

void FinishProgram(CompilerState& state, std::string_view configName) {
  state.image.SetText(CONFIG_NAME_OFFSET, CONFIG_NAME_SIZE, configName);
  // Scope 0 is the globals. Their counts are stored in 16 bits, while a ray function's local
  // counts take 8.
  const ScopeCounts counts = CountScope(state, 0);
  state.image.SetU16(GLOBAL_TIMER_COUNT_OFFSET, static_cast<std::uint16_t>(counts.timers));
  state.image.SetU16(GLOBAL_FLAG_COUNT_OFFSET, static_cast<std::uint16_t>(counts.flags));
}

void ShowMessageControl(CompilerState& state, std::string_view keyword, const DeclaredElement& element,
                        std::uint32_t ray, std::uint32_t terminal) {
  // The mark belongs to this statement alone: a statement refused before it
  // was written must not pass its parameter terminal on to the next one.
  const bool fromParameter = state.parser.terminalFromParameter;
  state.parser.terminalFromParameter = false;
  if (element.type != kMessage) {
    ReportError(state, FormatText("неправильный тип параметра №1 в сообщении %s", Cp1251ToUtf8(keyword).c_str()));
  } else if (ray >= kRayCount && ray != kCurrentRay) {
    ReportError(state, FormatText("параметр №2 в сообщении %s превышает допустимое значение %d",
                                  Cp1251ToUtf8(keyword).c_str(), static_cast<int>(kRayCount - 1)));
  } else if (ray == kCurrentRay && InBeforeOrAfter(state)) {
    // kCurrentRay has passed the range test above, which lets it through in any function, so the
    // place where it is used is checked separately.
    ReportCurrentRayOutsideRayFunction(state, keyword);
  } else if (terminal >= kTerminalCount && terminal != kAllTerminals && !fromParameter) {
    // A terminal taken from a key parameter is kKeyTerminalBase plus the key's number and is not
    // held to the range of literal terminals; the mark read at the top exempts it.
    ReportSecondParameterOutOfRange(state, keyword);
  } else {
    // Reached only when all checks have passed, so a refused statement writes no command. Each
    // operand takes one byte, the special ray and terminal values included.
    CommandRecordRef record = BeginCommand(state, ShowMessage);
    record.SetA(static_cast<std::uint8_t>(element.number));
    record.SetB(static_cast<std::uint8_t>(ray));
    record.SetC(static_cast<std::uint8_t>(terminal));
    AdvanceCommand(state);
  }
}

// Has to run before the ShowMessageControl of the same statement, which reads the mark set here
// and clears it. For a parameter that is not a key the mark is not set and kInvalidTerminal is
// returned.
std::uint32_t TerminalFromParameter(CompilerState& state, std::string_view keyword, const DeclaredElement& parameter) {
  if (parameter.type == kKey) {
    state.parser.terminalFromParameter = true;
    return kKeyTerminalBase + static_cast<std::uint32_t>(parameter.number);
  }
  ReportError(state, FormatText("параметр №2 '%s' в команде '%s' имеет неверный тип",
                                Cp1251ToUtf8(parameter.name).c_str(), Cp1251ToUtf8(keyword).c_str()));
  return kInvalidTerminal;
}

// Works like ShowMessageControl without a terminal. Besides the numbered rays and kCurrentRay it
// takes kNotRay, which is also accepted in the before and after functions, since only kCurrentRay
// is refused there.
void ShowEventControl(CompilerState& state, std::string_view keyword, const DeclaredElement& element,
                      std::uint32_t ray) {
  if (element.type != kEvent) {
    ReportError(state, FormatText("неправильный тип параметра №1 в команде %s", Cp1251ToUtf8(keyword).c_str()));
  } else if (ray >= kRayCount && ray != kCurrentRay && ray != kNotRay) {
    ReportSecondParameterOutOfRange(state, keyword);
  } else if (ray == kCurrentRay && InBeforeOrAfter(state)) {
    ReportCurrentRayOutsideRayFunction(state, keyword);
  } else {
    CommandRecordRef record = BeginCommand(state, ShowEvent);
    record.SetA(static_cast<std::uint8_t>(element.number));
    record.SetB(static_cast<std::uint8_t>(ray));
    AdvanceCommand(state);
  }
}

}  // namespace t16::codegen
