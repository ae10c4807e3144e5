#include "simulator/interpreter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "simulator/binding_rules.h"
#include "image/cp1251.h"
#include "image/opcodes.h"

#if defined(__GNUC__)
#define T16_ALWAYS_INLINE [[gnu::always_inline]] inline
// The lines: kept out of the command loop, whose registers they would take.
#define T16_COLD [[gnu::noinline, gnu::cold]]
#define T16_ASSUME(condition) \
  do {                        \
    if (!(condition)) __builtin_unreachable(); \
  } while (false)
#else
#define T16_ALWAYS_INLINE inline
#define T16_COLD
#define T16_ASSUME(condition) ((void)0)
#endif

namespace t16::sim {

using namespace panel;
namespace {

using namespace layout;

// UTF-8 of every Windows-1251 byte, so that a line is put together in a fixed
// buffer without a single allocation during the cycle.
struct Utf8Byte {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
};

// Built once, at the first call, so the conversions that allocate are over before later lines are
// put together.
const std::array<Utf8Byte, 256>& Utf8Table() {
  static const std::array<Utf8Byte, 256> table = [] {
    std::array<Utf8Byte, 256> result{};
    // Byte 0 is left out and its entry keeps size 0, so a zero byte adds nothing to a line.
    for (int b = 1; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const std::string utf8 = Cp1251ToUtf8(std::string_view(&byte, 1));
      Utf8Byte& entry = result[static_cast<std::size_t>(b)];
      entry.size = static_cast<std::uint8_t>(std::min<std::size_t>(utf8.size(), entry.bytes.size()));
      std::memcpy(entry.bytes.data(), utf8.data(), entry.size);
    }
    return result;
  }();
  return table;
}

// One produced line, built in place. Long enough for the longest line: a
// 90-character name and a 13-character text, each up to three bytes a letter.
class LineBuilder {
 public:
  // Text beyond the space left is cut off, so an overlong line ends early instead of running past
  // the buffer.
  LineBuilder& Text(std::string_view utf8) {
    const std::size_t n = std::min(utf8.size(), buffer_.size() - size_);
    std::memcpy(buffer_.data() + size_, utf8.data(), n);
    size_ += n;
    return *this;
  }
  LineBuilder& Cp1251(std::string_view bytes) {
    const auto& table = Utf8Table();
    for (const char byte : bytes) {
      const Utf8Byte& entry = table[static_cast<unsigned char>(byte)];
      Text(std::string_view(entry.bytes.data(), entry.size));
    }
    return *this;
  }
  LineBuilder& Quoted(std::string_view cp1251) { return Text("\"").Cp1251(cp1251).Text("\""); }
  // Division yields the lowest digit first, so the digits are written out backwards: 205 is stored
  // as 5, 0, 2. The do-while gives the value 0 its one digit, and ten places hold any 32-bit
  // number.
  LineBuilder& Number(unsigned value) {
    char digits[10];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) Text(std::string_view(&digits[--n], 1));
    return *this;
  }
  // Points into this builder's own buffer, so it must be used before the builder goes out of
  // scope.
  std::string_view view() const { return {buffer_.data(), size_}; }

 private:
  // Left uninitialised on purpose of speed; just the first size_ bytes have meaning.
  std::array<char, 1024> buffer_;
  std::size_t size_ = 0;
};

// A start with 0 milliseconds is the same as stopping the timer, which is how ResetSimulation uses
// it.
void StartTimer(SimVariable& timer, std::uint32_t milliseconds) {
  timer.remaining = milliseconds;
  timer.value = milliseconds > 0 ? TIMER_ON : TIMER_OFF;
}

// With a cycle of 100, a timer at 250 goes to 150, then 50, then off. A remainder equal to the
// cycle also ends the timer, so the unsigned subtraction cannot wrap below zero.
void AdvanceTimer(SimVariable& timer, std::uint32_t cycleTime) {
  if (!timer.used || timer.remaining == 0) return;
  if (timer.remaining > cycleTime) {
    timer.remaining -= cycleTime;
  } else {
    timer.value = TIMER_OFF;
    timer.remaining = 0;
  }
}

// Variable numbers come from the program's commands; one outside the array gives null, which the
// callers turn into a failed command.
template <std::size_t N>
SimVariable* At(std::array<SimVariable, N>& variables, std::size_t k) {
  return k < N ? &variables[k] : nullptr;
}

RayStateFlag* RayFlagOf(SimModel& model, std::size_t ray, std::size_t flag) {
  return ray < kRayCount && flag < kRayFlagCount ? &model.rays[ray].rayFlags[flag] : nullptr;
}

// The lines are the cold path, kept out of the command loop. Each returns
// false for a number outside the model.

T16_COLD void ReportChange(EventSink& sink, const SimParameter& p, std::string_view prefix, std::string_view suffix) {
  LineBuilder line;
  sink.AddLine(line.Text(prefix).Quoted(p.name.view()).Text(suffix).view());
}

T16_COLD bool ShowEventLine(const SimModel& model, const DecodedCommand& cmd, std::uint8_t ray, EventSink& sink) {
  if (cmd.a >= kEventCount) return false;
  const std::string_view text = model.eventTexts[cmd.a].view();
  LineBuilder line;
  if (cmd.b < kRayCount) {
    line.Text("Событие по лучу №").Number(cmd.b).Text(": ").Quoted(text);
  } else if (cmd.b == kCurrentRay) {
    line.Text("Событие по лучу №").Number(ray).Text(" (текущий): ").Cp1251(text);
  } else if (cmd.b == kNotRay) {
    line.Text("Событие (луча нет): ").Quoted(text);
  } else {
    return false;
  }
  sink.AddLine(line.view());
  return true;
}

T16_COLD bool ShowMessageLine(const SimModel& model, const RayFunctionTemplate& fn, const DecodedCommand& cmd, std::uint8_t ray,
                     EventSink& sink) {
  if (cmd.a >= kMessageCount) return false;
  LineBuilder line;
  line.Text("Сообщение: ");
  if (cmd.b < kRayCount) line.Text("луч №").Number(cmd.b).Text(" ");
  if (cmd.b == kCurrentRay) line.Text("луч №").Number(ray).Text(" (текущий) ");
  if (cmd.c < kTerminalCount) {
    line.Text("терминал №").Number(cmd.c).Text(": ");
  } else if (cmd.c == kAllTerminals) {
    line.Text("на всех терминалах: ");
  } else if (cmd.c >= kKeyTerminalBase) {
    const std::size_t k = cmd.c - kKeyTerminalBase;
    if (k >= kParameterCount) return false;
    const SimParameter& key = fn.parameters[k];
    if (key.deviceKind != kKeyCode || key.state != KEY_PRESSED) return true;
    line.Quoted(key.name.view()).Text(": ");
  } else {
    return true;
  }
  sink.AddLine(line.Quoted(model.messageTexts[cmd.a].view()).view());
  return true;
}


// Threaded dispatch (GCC's labels as values, which the Linux and the MinGW
// builds have) unless the compiler lacks it or the build asks for the plain
// switch, which the tests run too.
#if defined(__GNUC__) && !defined(T16_SWITCH_DISPATCH)
#define T16_THREADED_DISPATCH 1
#else
#define T16_THREADED_DISPATCH 0
#endif

// What a single command does besides End; StepOf maps each opcode to one of
// them. End is step 0, so that a zero entry of the decoded commands ends the list.
#define T16_SINGLE_STEPS(X)                                                                                   \
  X(Nothing) X(Skip) X(SkipIfTrue) X(SkipIfFalse) X(PushState) X(PushSound) X(PushPrevious)            \
  X(PushSelected) X(PushKind) X(PushLocalFlag) X(PushGlobalFlag) X(PushSavedFlag) X(PushLocalTimer)           \
  X(PushGlobalTimer) X(PushConst) X(SelectOutput) X(SetSound) X(StartLocalTimerFromParam)                     \
  X(StartGlobalTimerFromParam) X(StartLocalTimer) X(StartGlobalTimer) X(SetLocalFlag) X(SetGlobalFlag)        \
  X(SetSavedFlag) X(ReportLoopChange) X(ReportKeyChange) X(ShowEvent) X(ShowMessage) X(SetCurrentRayFlag)     \
  X(PushCurrentRayFlag) X(SetDirectRayFlag) X(PushDirectRayFlag) X(Equal) X(NotEqual) X(Or) X(And) X(Not)

// The sequences the code generator writes most, each run as one step:
//   X(name, its single steps in order)
// A comparison is a constant, the value compared with it and the comparison;
// the comparisons of an IF are joined by And, and SkipIfFalse tests the
// result. Of the rows of one comparison the longer come first, so that the
// decoder takes the longest that matches.
#define T16_FUSED_TAILS(X, load, compare)                                                       \
  X(Const##load##compare##AndSkip, Step::PushConst, Step::load, Step::compare, Step::And,       \
    Step::SkipIfFalse)                                                                          \
  X(Const##load##compare##Skip, Step::PushConst, Step::load, Step::compare, Step::SkipIfFalse) \
  X(Const##load##compare##And, Step::PushConst, Step::load, Step::compare, Step::And)          \
  X(Const##load##compare, Step::PushConst, Step::load, Step::compare)
#define T16_FUSED_COMPARISONS(X, load) T16_FUSED_TAILS(X, load, Equal) T16_FUSED_TAILS(X, load, NotEqual)
#define T16_FUSED_STEPS(X)                           \
  T16_FUSED_COMPARISONS(X, PushState)                \
  T16_FUSED_COMPARISONS(X, PushPrevious)             \
  T16_FUSED_COMPARISONS(X, PushLocalFlag)            \
  T16_FUSED_COMPARISONS(X, PushGlobalFlag)           \
  T16_FUSED_COMPARISONS(X, PushLocalTimer)           \
  T16_FUSED_COMPARISONS(X, PushGlobalTimer)          \
  T16_FUSED_COMPARISONS(X, PushCurrentRayFlag)       \
  T16_FUSED_COMPARISONS(X, PushKind)                 \
  T16_FUSED_COMPARISONS(X, PushSound)                \
  X(AndSkipIfFalse, Step::And, Step::SkipIfFalse)    \
  X(OrSkipIfFalse, Step::Or, Step::SkipIfFalse)

enum class Step : std::uint8_t {
  End,
#define T16_SINGLE(name) name,
#define T16_FUSED(name, ...) name,
  T16_SINGLE_STEPS(T16_SINGLE) T16_FUSED_STEPS(T16_FUSED)
#undef T16_SINGLE
#undef T16_FUSED
};

Step StepOf(std::uint32_t opcode) {
  switch (opcode) {
    case EndOfCommandSet: return Step::End;
    case SkipCommands: return Step::Skip;
    case SkipIfTrue: return Step::SkipIfTrue;
    case SkipIfFalse: return Step::SkipIfFalse;
    case ShlParamState:
    case KeyParamState:
    case OutParamState:
    case ParamFlagValue: return Step::PushState;
    case OutParamSoundState: return Step::PushSound;
    case ShlParamPrevState:
    case KeyParamPrevState:
    case OutParamPrevState: return Step::PushPrevious;
    case OutParamSelectedState: return Step::PushSelected;
    case KeyType:
    case OutType: return Step::PushKind;
    case LocalFlagValue: return Step::PushLocalFlag;
    case GlobalFlagValue: return Step::PushGlobalFlag;
    case SavedFlagValue: return Step::PushSavedFlag;
    case LocalTimerState: return Step::PushLocalTimer;
    case GlobalTimerState: return Step::PushGlobalTimer;
    case ShlStateConst:
    case KeyStateConst:
    case OutStateConst:
    case OutSelectedConst:
    case VkSoundConst:
    case TermStateConst:
    case FlagConst:
    case TimerConst:
    case KeyTypeConst:
    case OutTypeConst: return Step::PushConst;
    case SetOutParam: return Step::SelectOutput;
    case SetParamVkSound: return Step::SetSound;
    case SetLocalTimerParam: return Step::StartLocalTimerFromParam;
    case SetGlobalTimerParam: return Step::StartGlobalTimerFromParam;
    case SetLocalTimer: return Step::StartLocalTimer;
    case SetGlobalTimer: return Step::StartGlobalTimer;
    case SetLocalFlag: return Step::SetLocalFlag;
    case SetGlobalFlag: return Step::SetGlobalFlag;
    case SetSavedFlag: return Step::SetSavedFlag;
    case SaveEventShlChangeParam: return Step::ReportLoopChange;
    case SaveEventKeyChangeParam: return Step::ReportKeyChange;
    case ShowEvent: return Step::ShowEvent;
    case ShowMessage: return Step::ShowMessage;
    case SetCurrentRayFlagState: return Step::SetCurrentRayFlag;
    case GetCurrentRayFlagState: return Step::PushCurrentRayFlag;
    case SetDirectRayFlagState: return Step::SetDirectRayFlag;
    case GetDirectRayFlagState: return Step::PushDirectRayFlag;
    case EqualOperation: return Step::Equal;
    case NotEqualOperation: return Step::NotEqual;
    case OrOperation: return Step::Or;
    case AndOperation: return Step::And;
    case NotOperation: return Step::Not;
    // Device queries and actions and SetPcnState do nothing here; an unknown
    // opcode (also one whose high half is set) is skipped.
    default: return Step::Nothing;
  }
}

struct FusedSequence {
  Step fused;
  std::array<Step, 5> steps;
  std::size_t length;
};

constexpr FusedSequence kFusedSequences[] = {
#define T16_FUSED(name, ...) {Step::name, {__VA_ARGS__}, std::initializer_list<Step>{__VA_ARGS__}.size()},
    T16_FUSED_STEPS(T16_FUSED)
#undef T16_FUSED
};

// What only the lines need: kept apart, in memory, so that it takes none of
// the registers the command loop lives in.
struct LineTarget {
  std::uint8_t ray;
  EventSink& sink;
};

// The state of one block's run. The depth of the evaluation stack is a local
// of RunBlock handed to every step, not a member: a scalar whose address
// never escapes the inlined steps stays in a register while the commands
// write bytes of the model (which may alias anything else).
struct Machine {
  Machine(SimModel& model_, RaySlot& slot_, const LineTarget& lines_)
      : model(model_), slot(slot_), fn(slot_.function), lines(lines_) {}

  SimModel& model;
  RaySlot& slot;
  RayFunctionTemplate& fn;  // the slot's own
  const LineTarget& lines;
  std::array<std::uint8_t, kEvaluationStackCapacity> stack;  // only below the depth is ever read

  T16_ALWAYS_INLINE SimParameter* Param(std::size_t k) { return k < kParameterCount ? &fn.parameters[k] : nullptr; }
  T16_ALWAYS_INLINE RayStateFlag* CurrentRayFlag(std::size_t flag) {
    return flag < kRayFlagCount ? &slot.rayFlags[flag] : nullptr;
  }
  // `checked` false: the caller has made sure that the stack neither
  // overflows nor runs empty (see RunSequence).
  template <bool checked>
  T16_ALWAYS_INLINE bool Push(std::size_t& depth, std::uint8_t value) {
    if (checked && depth == kEvaluationStackCapacity) return false;
    T16_ASSUME(depth < kEvaluationStackCapacity);
    stack[depth++] = value;
    return true;
  }
  template <bool checked>
  T16_ALWAYS_INLINE bool Pop(std::size_t& depth, std::uint8_t& value) {
    if (checked && depth == 0) return false;
    T16_ASSUME(depth > 0 && depth <= kEvaluationStackCapacity);
    value = stack[--depth];
    return true;
  }
  template <bool checked>
  T16_ALWAYS_INLINE bool PushParam(std::size_t& depth, std::size_t k, std::uint8_t SimParameter::*field) {
    const SimParameter* p = Param(k);
    return p && Push<checked>(depth, p->*field);
  }
  template <bool checked>
  T16_ALWAYS_INLINE bool PushValue(std::size_t& depth, const SimVariable* v) { return v && Push<checked>(depth, v->value); }
  template <bool checked>
  T16_ALWAYS_INLINE bool PushFlag(std::size_t& depth, const RayStateFlag* f) { return f && Push<checked>(depth, f->value); }
  template <bool checked, typename Combine>
  T16_ALWAYS_INLINE bool Binary(std::size_t& depth, Combine combine) {
    std::uint8_t b = 0, a = 0;
    return Pop<checked>(depth, b) && Pop<checked>(depth, a) && Push<checked>(depth, combine(a, b) ? 1 : 0);
  }
  T16_ALWAYS_INLINE static bool SetValue(SimVariable* v, std::uint8_t value) { return v && (v->value = value, true); }
  T16_ALWAYS_INLINE static bool SetFlag(RayStateFlag* f, std::uint8_t value) { return f && (f->value = value, true); }
  T16_ALWAYS_INLINE static bool Start(SimVariable* timer, std::uint32_t seconds) {
    return timer && (StartTimer(*timer, seconds * 1000u), true);
  }
  T16_ALWAYS_INLINE bool StartFromParam(SimVariable* timer, std::size_t k) {
    const SimParameter* p = Param(k);
    return p && Start(timer, p->value & 0xFFFFu);
  }
  T16_ALWAYS_INLINE bool ReportIfChanged(std::size_t k, bool loop) {
    const SimParameter* p = Param(k);
    if (!p) return false;
    if (p->state == p->previousState) return true;
    if (loop) {
      ReportChange(lines.sink, *p, "Событие: Шлейф ", " изменил свое состояние");
    } else if (p->deviceKind == kKeyShlKm2 || p->deviceKind == kKeyShlKm6) {
      ReportChange(lines.sink, *p, "Событие: Кнопка ", " изменила свое состояние");
    }
    return true;
  }
};

// Each command's meaning, written once: false ends the block. A skip sets
// `next`, which otherwise stays the command after this one; both count
// entries from the step's first, `at` entries before this command.
template <Step step, bool checked = true>
T16_ALWAYS_INLINE bool RunStep(Machine& m, std::size_t& depth, const DecodedCommand& c, int& next, int at = 0) {
  if constexpr (step == Step::Nothing) {
    return true;
  } else if constexpr (step == Step::Skip) {
    next = at + c.target;
    return true;
  } else if constexpr (step == Step::SkipIfTrue || step == Step::SkipIfFalse) {
    std::uint8_t value = 0;
    if (!m.Pop<checked>(depth, value)) return false;
    if (value == (step == Step::SkipIfTrue ? 1 : 0)) next = at + c.target;
    return true;
  } else if constexpr (step == Step::PushState) {
    return m.PushParam<checked>(depth, c.a, &SimParameter::state);
  } else if constexpr (step == Step::PushSound) {
    return m.PushParam<checked>(depth, c.a, &SimParameter::sound);
  } else if constexpr (step == Step::PushPrevious) {
    return m.PushParam<checked>(depth, c.a, &SimParameter::previousState);
  } else if constexpr (step == Step::PushSelected) {
    return m.PushParam<checked>(depth, c.a, &SimParameter::selectedThisCycle);
  } else if constexpr (step == Step::PushKind) {
    return m.PushParam<checked>(depth, c.a, &SimParameter::deviceKind);
  } else if constexpr (step == Step::PushLocalFlag) {
    return m.PushValue<checked>(depth, At(m.fn.localFlags, c.w1));
  } else if constexpr (step == Step::PushGlobalFlag) {
    return m.PushValue<checked>(depth, At(m.model.globalFlags, c.w1));
  } else if constexpr (step == Step::PushSavedFlag) {
    return m.PushValue<checked>(depth, At(m.fn.localSavedFlags, c.w1));
  } else if constexpr (step == Step::PushLocalTimer) {
    return m.PushValue<checked>(depth, At(m.fn.localTimers, c.w1));
  } else if constexpr (step == Step::PushGlobalTimer) {
    return m.PushValue<checked>(depth, At(m.model.globalTimers, c.w1));
  } else if constexpr (step == Step::PushConst) {
    return m.Push<checked>(depth, c.a);
  } else if constexpr (step == Step::SelectOutput) {
    SimParameter* p = m.Param(c.a);
    return p && (p->selected = p->selectedThisCycle = c.b, true);
  } else if constexpr (step == Step::SetSound) {
    SimParameter* p = m.Param(c.a);
    if (p && p->deviceKind == kOutVk) p->sound = c.b;
    return p != nullptr;
  } else if constexpr (step == Step::StartLocalTimerFromParam) {
    return m.StartFromParam(At(m.fn.localTimers, c.w1), c.w2);
  } else if constexpr (step == Step::StartGlobalTimerFromParam) {
    return m.StartFromParam(At(m.model.globalTimers, c.w1), c.w2);
  } else if constexpr (step == Step::StartLocalTimer) {
    return Machine::Start(At(m.fn.localTimers, c.w1), c.w2);
  } else if constexpr (step == Step::StartGlobalTimer) {
    return Machine::Start(At(m.model.globalTimers, c.w1), c.w2);
  } else if constexpr (step == Step::SetLocalFlag) {
    return Machine::SetValue(At(m.fn.localFlags, c.w1), c.c);
  } else if constexpr (step == Step::SetGlobalFlag) {
    return Machine::SetValue(At(m.model.globalFlags, c.w1), c.c);
  } else if constexpr (step == Step::SetSavedFlag) {
    return Machine::SetValue(At(m.fn.localSavedFlags, c.w1), c.c);
  } else if constexpr (step == Step::ReportLoopChange) {
    return m.ReportIfChanged(c.a, true);
  } else if constexpr (step == Step::ReportKeyChange) {
    return m.ReportIfChanged(c.a, false);
  } else if constexpr (step == Step::ShowEvent) {
    return ShowEventLine(m.model, c, m.lines.ray, m.lines.sink);
  } else if constexpr (step == Step::ShowMessage) {
    return ShowMessageLine(m.model, m.fn, c, m.lines.ray, m.lines.sink);
  } else if constexpr (step == Step::SetCurrentRayFlag) {
    return Machine::SetFlag(m.CurrentRayFlag(c.w1), c.c);
  } else if constexpr (step == Step::PushCurrentRayFlag) {
    return m.PushFlag<checked>(depth, m.CurrentRayFlag(c.w1));
  } else if constexpr (step == Step::SetDirectRayFlag) {
    return Machine::SetFlag(RayFlagOf(m.model, c.d, c.w1), c.c);
  } else if constexpr (step == Step::PushDirectRayFlag) {
    return m.PushFlag<checked>(depth, RayFlagOf(m.model, c.d, c.w1));
  } else if constexpr (step == Step::Equal) {
    return m.Binary<checked>(depth, [](std::uint8_t a, std::uint8_t b) { return a == b; });
  } else if constexpr (step == Step::NotEqual) {
    return m.Binary<checked>(depth, [](std::uint8_t a, std::uint8_t b) { return a != b; });
  } else if constexpr (step == Step::Or) {
    return m.Binary<checked>(depth, [](std::uint8_t a, std::uint8_t b) { return a != 0 || b != 0; });
  } else if constexpr (step == Step::And) {
    return m.Binary<checked>(depth, [](std::uint8_t a, std::uint8_t b) { return a != 0 && b != 0; });
  } else {
    static_assert(step == Step::Not);
    std::uint8_t v = 0;
    return m.Pop<checked>(depth, v) && m.Push<checked>(depth, v != 1 ? 1 : 0);
  }
}

// What a step takes from the evaluation stack and leaves on it.
struct StackEffect {
  int pops;
  int pushes;
};
constexpr StackEffect EffectOf(Step step) {
  switch (step) {
    case Step::SkipIfTrue:
    case Step::SkipIfFalse: return {1, 0};
    case Step::PushState:
    case Step::PushSound:
    case Step::PushPrevious:
    case Step::PushSelected:
    case Step::PushKind:
    case Step::PushLocalFlag:
    case Step::PushGlobalFlag:
    case Step::PushSavedFlag:
    case Step::PushLocalTimer:
    case Step::PushGlobalTimer:
    case Step::PushConst:
    case Step::PushCurrentRayFlag:
    case Step::PushDirectRayFlag: return {0, 1};
    case Step::Equal:
    case Step::NotEqual:
    case Step::Or:
    case Step::And: return {2, 1};
    case Step::Not: return {1, 1};
    default: return {0, 0};
  }
}

// How deep the stack must be for a sequence never to find it empty
// (`below`), and how far the sequence raises it at most (`above`).
struct StackNeed {
  int below = 0;
  int above = 0;
};
template <Step... steps>
constexpr StackNeed NeedOf() {
  StackNeed need;
  int level = 0;
  for (const Step step : {steps...}) {
    level -= EffectOf(step).pops;
    need.below = std::max(need.below, -level);
    level += EffectOf(step).pushes;
    need.above = std::max(need.above, level);
  }
  return need;
}

// A fused step: its single steps one after another, each on its own record.
// When the stack has the depth and the room the whole sequence needs, no
// single step's check could fail, and the steps run without them.
template <bool checked, Step... steps, std::size_t... k>
T16_ALWAYS_INLINE bool RunSteps(Machine& m, std::size_t& depth, const DecodedCommand* c, int& next,
                                std::index_sequence<k...>) {
  return (RunStep<steps, checked>(m, depth, c[k], next, static_cast<int>(k)) && ...);
}
template <Step... steps>
T16_ALWAYS_INLINE bool RunSequence(Machine& m, std::size_t& depth, const DecodedCommand* c, int& next) {
  constexpr StackNeed need = NeedOf<steps...>();
  constexpr auto sequence = std::make_index_sequence<sizeof...(steps)>();
  if (depth >= static_cast<std::size_t>(need.below) &&
      depth + static_cast<std::size_t>(need.above) <= kEvaluationStackCapacity) {
    return RunSteps<false, steps...>(m, depth, c, next, sequence);
  }
  return RunSteps<true, steps...>(m, depth, c, next, sequence);
}

// Where a block starts, and its current ray.
struct BlockStart {
  std::uint16_t start;
  std::uint8_t ray;
};

// Executions of blocks, one after the other, over the decoded commands: a
// cycle's blocks in one call, so that a ray costs no call of its own. Control
// moves by the entries' offsets, so the loop needs no base but the entry it
// is at.
void RunBlocks(SimModel& model, const BlockStart* blocks, std::size_t count, EventSink& sink) {
#if T16_THREADED_DISPATCH
  static void* const kLabels[] = {
      &&step_End,
#define T16_SINGLE(name) &&step_##name,
#define T16_FUSED(name, ...) &&step_##name,
      T16_SINGLE_STEPS(T16_SINGLE) T16_FUSED_STEPS(T16_FUSED)
#undef T16_SINGLE
#undef T16_FUSED
  };
#endif
  for (const BlockStart* block = blocks; block != blocks + count; ++block) {
    const LineTarget lines{block->ray, sink};
    Machine m(model, model.rays[block->ray], lines);
    std::size_t depth = 0;
    const DecodedCommand* at = model.commands.data() + std::min<std::size_t>(block->start, kDecodedEnd);
#if T16_THREADED_DISPATCH
#define T16_DISPATCH() goto* kLabels[at->step]
#define T16_SINGLE(name)                                                 \
  step_##name : {                                                        \
    int next = at->next;                                                 \
    if (!RunStep<Step::name>(m, depth, *at, next)) goto block_done;      \
    at += next;                                                          \
    T16_DISPATCH();                                                      \
  }
#define T16_FUSED(name, ...)                                                  \
  step_##name : {                                                             \
    int next = at->next;                                                      \
    if (!RunSequence<__VA_ARGS__>(m, depth, at, next)) goto block_done;       \
    at += next;                                                               \
    T16_DISPATCH();                                                           \
  }
    T16_DISPATCH();
    T16_SINGLE_STEPS(T16_SINGLE) T16_FUSED_STEPS(T16_FUSED)
  step_End:
#else
    for (;;) {
      int next = at->next;
      bool ok = true;
      switch (static_cast<Step>(at->step)) {
        case Step::End: goto block_done;
#define T16_SINGLE(name) \
  case Step::name: ok = RunStep<Step::name>(m, depth, *at, next); break;
#define T16_FUSED(name, ...) \
  case Step::name: ok = RunSequence<__VA_ARGS__>(m, depth, at, next); break;
        T16_SINGLE_STEPS(T16_SINGLE) T16_FUSED_STEPS(T16_FUSED)
      }
      if (!ok) goto block_done;
      at += next;
    }
#endif
  block_done:;
  }
#undef T16_SINGLE
#undef T16_FUSED
}

// Where control goes from each entry, while decoding: entry numbers.
struct Flow {
  std::array<std::uint16_t, kDecodedEnd + 1> next;
  std::array<std::uint16_t, kDecodedEnd + 1> target;
};

// A fused step replaces the first record's single step when the records from
// there hold its sequence; the other records keep theirs, for a jump into the
// middle. Ascending order sees every record's single step before it is fused.
void FuseSequences(DecodedCommands& commands, Flow& flow) {
  for (std::size_t n = 0; n < kDecodedEnd; ++n) {
    for (const FusedSequence& fused : kFusedSequences) {
      if (n + fused.length > kDecodedEnd) continue;
      bool match = true;
      for (std::size_t k = 0; k < fused.length && match; ++k) {
        match = static_cast<Step>(commands[n + k].step) == fused.steps[k];
      }
      if (!match) continue;
      commands[n].step = static_cast<std::uint8_t>(fused.fused);
      flow.next[n] = static_cast<std::uint16_t>(n + fused.length);
      break;
    }
  }
}

// A command that does nothing here (a device query or action, an unknown
// opcode) is passed over where control comes to it: the command before it and
// every skip onto it go on to the next one that does something.
void PassOverNothing(const DecodedCommands& commands, Flow& flow) {
  std::array<std::uint16_t, kDecodedEnd + 1> onward;
  onward[kDecodedEnd] = static_cast<std::uint16_t>(kDecodedEnd);
  for (std::size_t n = kDecodedEnd; n-- > 0;) {
    onward[n] = static_cast<Step>(commands[n].step) == Step::Nothing ? onward[n + 1] : static_cast<std::uint16_t>(n);
  }
  for (std::size_t n = 0; n <= kDecodedEnd; ++n) {
    flow.next[n] = onward[flow.next[n]];
    flow.target[n] = onward[flow.target[n]];
  }
}

// The parameters a cycle's passes visit in a ray: up to the last one its
// function declares. Nothing else can be read by the program.
template <typename Visit>
void ForEachActiveParameter(RaySlot& slot, Visit visit) {
  const std::size_t limit = std::min<std::size_t>(slot.function.parameterLimit, kParameterCount);
  for (std::size_t k = 0; k < limit; ++k) visit(slot.function.parameters[k]);
}

void AdvanceLocalTimers(RayFunctionTemplate& function, std::uint32_t cycleTime) {
  const std::size_t limit = std::min<std::size_t>(function.localTimerLimit, kVariableCount);
  for (std::size_t k = 0; k < limit; ++k) AdvanceTimer(function.localTimers[k], cycleTime);
}

void AdvanceGlobalTimers(SimModel& model) {
  for (SimVariable& timer : model.globalTimers) AdvanceTimer(timer, model.settings.cycleTime);
}

}  // namespace

void DecodeCommands(SimModel& model) {
  DecodedCommands& commands = model.commands;
  auto flow = std::make_unique<Flow>();
  commands[kDecodedEnd] = DecodedCommand{};
  flow->next[kDecodedEnd] = flow->target[kDecodedEnd] = static_cast<std::uint16_t>(kDecodedEnd);
  for (std::size_t n = 0; n < kDecodedEnd; ++n) {
    const CommandRecordView record = std::as_const(model.image).Command(n);
    DecodedCommand& c = commands[n];
    c.step = static_cast<std::uint8_t>(StepOf(record.Opcode()));
    c.a = record.A();
    c.b = record.B();
    c.c = record.C();
    c.d = record.D();
    c.w1 = record.W1();
    c.w2 = record.W2();
    flow->next[n] = static_cast<std::uint16_t>(n + 1);
    flow->target[n] = static_cast<std::uint16_t>(std::min<std::size_t>(n + 1 + record.W1(), kDecodedEnd));
  }
  FuseSequences(commands, *flow);
  PassOverNothing(commands, *flow);
  for (std::size_t n = 0; n <= kDecodedEnd; ++n) {
    commands[n].next = static_cast<std::int16_t>(flow->next[n] - n);
    commands[n].target = static_cast<std::int16_t>(flow->target[n] - n);
  }
}

void Interpret(SimModel& model, std::uint16_t start, std::uint8_t ray, EventSink& sink) {
  const BlockStart block{start, ray};
  if (ray < kRayCount) RunBlocks(model, &block, 1, sink);
}

void UpdateTimers(SimModel& model) {
  AdvanceGlobalTimers(model);
  for (const std::uint8_t ray : model.registered) AdvanceLocalTimers(model.rays[ray].function, model.settings.cycleTime);
}

void RunCycle(SimModel& model, EventSink& sink) {
  // The timers, then what each output was told this cycle starts as nothing:
  // one walk over the registered rays for both.
  AdvanceGlobalTimers(model);
  for (const std::uint8_t ray : model.registered) {
    RaySlot& slot = model.rays[ray];
    AdvanceLocalTimers(slot.function, model.settings.cycleTime);
    ForEachActiveParameter(slot, [](SimParameter& p) { p.selectedThisCycle = OUT_SELECTED_NOTHING; });
  }
  // Before, every registered ray, After.
  std::array<BlockStart, kRayCount + 2> blocks;
  std::size_t count = 0;
  blocks[count++] = {model.beforeStart, 0};
  for (const std::uint8_t ray : model.registered) blocks[count++] = {model.rays[ray].function.codeStart, ray};
  blocks[count++] = {model.afterStart, 0};
  RunBlocks(model, blocks.data(), count, sink);
  for (const std::uint8_t ray : model.registered) {
    ForEachActiveParameter(model.rays[ray], [](SimParameter& p) { p.previousState = p.state; });
  }
  model.settings.cycleCount += 1;
  model.settings.simulatedTime += model.settings.cycleTime;
}

// Saved flags are left as they are, and so are the states of flag and time parameters, which hold
// set values rather than a device's condition. Unregistered rays are not touched.
void ResetSimulation(SimModel& model) {
  model.settings.cycleCount = 0;
  model.settings.simulatedTime = 0;
  for (SimVariable& flag : model.globalFlags) flag.value = FLAG_OFF;
  for (SimVariable& timer : model.globalTimers) StartTimer(timer, 0);
  for (RaySlot& slot : model.rays) {
    if (!slot.registered) continue;
    for (SimParameter& p : slot.function.parameters) {
      if (!p.used) continue;
      if (IsBindable(p.type)) {
        // Both states get the same value, so the first cycle after a reset does not report a
        // change. An unbound parameter is marked as not used, a bound one as normal.
        p.state = p.previousState = p.deviceKind == kNotBound ? SHL_NOT_USED : SHL_NORMA;
      }
      p.selected = OUT_SELECTED_OFF;
      p.sound = VKSOUND_OFF;
    }
    for (SimVariable& flag : slot.function.localFlags) flag.value = FLAG_OFF;
    for (SimVariable& timer : slot.function.localTimers) StartTimer(timer, 0);
    for (RayStateFlag& flag : slot.rayFlags) flag.value = FLAG_OFF;
  }
}

}  // namespace t16::sim
