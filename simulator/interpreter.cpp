#include "simulator/interpreter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "simulator/binding_rules.h"
#include "image/cp1251.h"
#include "image/opcodes.h"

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

const std::array<Utf8Byte, 256>& Utf8Table() {
  static const std::array<Utf8Byte, 256> table = [] {
    std::array<Utf8Byte, 256> result{};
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
  std::string_view view() const { return {buffer_.data(), size_}; }

 private:
  std::array<char, 1024> buffer_;
  std::size_t size_ = 0;
};

void StartTimer(SimVariable& timer, std::uint32_t milliseconds) {
  timer.remaining = milliseconds;
  timer.value = milliseconds > 0 ? TIMER_ON : TIMER_OFF;
}

void AdvanceTimer(SimVariable& timer, std::uint32_t cycleTime) {
  if (!timer.used || timer.remaining == 0) return;
  if (timer.remaining > cycleTime) {
    timer.remaining -= cycleTime;
  } else {
    timer.value = TIMER_OFF;
    timer.remaining = 0;
  }
}

template <std::size_t N>
SimVariable* At(std::array<SimVariable, N>& variables, std::size_t k) {
  return k < N ? &variables[k] : nullptr;
}

RayStateFlag* RayFlagOf(SimModel& model, std::size_t ray, std::size_t flag) {
  return ray < kRayCount && flag < kRayFlagCount ? &model.rays[ray].rayFlags[flag] : nullptr;
}

// The lines are the cold path, kept out of the command loop. Each returns
// false for a number outside the model.

void ReportChange(EventSink& sink, const SimParameter& p, std::string_view prefix, std::string_view suffix) {
  LineBuilder line;
  sink.AddLine(line.Text(prefix).Quoted(p.name.view()).Text(suffix).view());
}

bool ShowEventLine(const SimModel& model, CommandRecordView cmd, std::uint8_t ray, EventSink& sink) {
  if (cmd.A() >= kEventCount) return false;
  const std::string_view text = model.eventTexts[cmd.A()].view();
  LineBuilder line;
  if (cmd.B() < kRayCount) {
    line.Text("Событие по лучу №").Number(cmd.B()).Text(": ").Quoted(text);
  } else if (cmd.B() == kCurrentRay) {
    line.Text("Событие по лучу №").Number(ray).Text(" (текущий): ").Cp1251(text);
  } else if (cmd.B() == kNotRay) {
    line.Text("Событие (луча нет): ").Quoted(text);
  } else {
    return false;
  }
  sink.AddLine(line.view());
  return true;
}

bool ShowMessageLine(const SimModel& model, const RayFunctionTemplate& fn, CommandRecordView cmd, std::uint8_t ray,
                     EventSink& sink) {
  if (cmd.A() >= kMessageCount) return false;
  LineBuilder line;
  line.Text("Сообщение: ");
  if (cmd.B() < kRayCount) line.Text("луч №").Number(cmd.B()).Text(" ");
  if (cmd.B() == kCurrentRay) line.Text("луч №").Number(ray).Text(" (текущий) ");
  if (cmd.C() < kTerminalCount) {
    line.Text("терминал №").Number(cmd.C()).Text(": ");
  } else if (cmd.C() == kAllTerminals) {
    line.Text("на всех терминалах: ");
  } else if (cmd.C() >= kKeyTerminalBase) {
    const std::size_t k = cmd.C() - kKeyTerminalBase;
    if (k >= kParameterCount) return false;
    const SimParameter& key = fn.parameters[k];
    if (key.deviceKind != kKeyCode || key.state != KEY_PRESSED) return true;
    line.Quoted(key.name.view()).Text(": ");
  } else {
    return true;
  }
  sink.AddLine(line.Quoted(model.messageTexts[cmd.A()].view()).view());
  return true;
}

// One execution of one block. The evaluation stack and its depth are locals
// whose address never escapes, so the compiler keeps them in registers while
// the commands write bytes of the model (which may alias anything else).
void RunBlock(SimModel& model, std::uint16_t start, std::uint8_t ray, EventSink& sink) {
  RayFunctionTemplate& fn = model.rays[ray].function;
  std::array<std::uint8_t, kEvaluationStackCapacity> stack;
  std::size_t depth = 0;

  auto param = [&fn](std::size_t k) -> SimParameter* { return k < kParameterCount ? &fn.parameters[k] : nullptr; };
  auto push = [&](std::uint8_t value) {
    if (depth == kEvaluationStackCapacity) return false;
    stack[depth++] = value;
    return true;
  };
  auto pop = [&](std::uint8_t& value) {
    if (depth == 0) return false;
    value = stack[--depth];
    return true;
  };
  auto pushParam = [&](std::size_t k, std::uint8_t SimParameter::*field) {
    const SimParameter* p = param(k);
    return p && push(p->*field);
  };
  auto pushValue = [&](const SimVariable* v) { return v && push(v->value); };
  auto pushFlag = [&](const RayStateFlag* f) { return f && push(f->value); };
  auto binary = [&](auto combine) {
    std::uint8_t b = 0, a = 0;
    return pop(b) && pop(a) && push(combine(a, b) ? 1 : 0);
  };
  auto setValue = [](SimVariable* v, std::uint8_t value) { return v && (v->value = value, true); };
  auto setFlag = [](RayStateFlag* f, std::uint8_t value) { return f && (f->value = value, true); };
  auto start_ = [](SimVariable* timer, std::uint32_t seconds) {
    return timer && (StartTimer(*timer, seconds * 1000u), true);
  };
  auto startFromParam = [&](SimVariable* timer, std::size_t k) {
    const SimParameter* p = param(k);
    return p && start_(timer, p->value & 0xFFFFu);
  };

  for (std::size_t index = start; index <= LAST_COMMAND_INDEX;) {
    const CommandRecordView cmd = std::as_const(model.image).Command(index);
    // The whole 32-bit opcode: one whose high half is set is no command of
    // the set, and is skipped like any other unknown opcode.
    const std::uint32_t opcode = cmd.Opcode();
    if (opcode == EndOfCommandSet) return;
    std::size_t next = index + 1;
    bool ok = true;
    switch (opcode) {
      case SkipCommands: next += cmd.W1(); break;
      case SkipIfTrue:
      case SkipIfFalse: {
        std::uint8_t value = 0;
        ok = pop(value);
        if (ok && value == (opcode == SkipIfTrue ? 1 : 0)) next += cmd.W1();
        break;
      }
      case ShlParamState:
      case KeyParamState:
      case OutParamState:
      case ParamFlagValue: ok = pushParam(cmd.A(), &SimParameter::state); break;
      case OutParamSoundState: ok = pushParam(cmd.A(), &SimParameter::sound); break;
      case ShlParamPrevState:
      case KeyParamPrevState:
      case OutParamPrevState: ok = pushParam(cmd.A(), &SimParameter::previousState); break;
      case OutParamSelectedState: ok = pushParam(cmd.A(), &SimParameter::selectedThisCycle); break;
      case KeyType:
      case OutType: ok = pushParam(cmd.A(), &SimParameter::deviceKind); break;
      case LocalFlagValue: ok = pushValue(At(fn.localFlags, cmd.W1())); break;
      case GlobalFlagValue: ok = pushValue(At(model.globalFlags, cmd.W1())); break;
      case SavedFlagValue: ok = pushValue(At(fn.localSavedFlags, cmd.W1())); break;
      case LocalTimerState: ok = pushValue(At(fn.localTimers, cmd.W1())); break;
      case GlobalTimerState: ok = pushValue(At(model.globalTimers, cmd.W1())); break;
      case ShlStateConst:
      case KeyStateConst:
      case OutStateConst:
      case OutSelectedConst:
      case VkSoundConst:
      case TermStateConst:
      case FlagConst:
      case TimerConst:
      case KeyTypeConst:
      case OutTypeConst: ok = push(cmd.A()); break;
      case SetOutParam:
        if (SimParameter* p = param(cmd.A())) {
          p->selected = p->selectedThisCycle = cmd.B();
        } else {
          ok = false;
        }
        break;
      case SetParamVkSound:
        if (SimParameter* p = param(cmd.A())) {
          if (p->deviceKind == kOutVk) p->sound = cmd.B();
        } else {
          ok = false;
        }
        break;
      case SetLocalTimerParam: ok = startFromParam(At(fn.localTimers, cmd.W1()), cmd.W2()); break;
      case SetGlobalTimerParam: ok = startFromParam(At(model.globalTimers, cmd.W1()), cmd.W2()); break;
      case SetLocalTimer: ok = start_(At(fn.localTimers, cmd.W1()), cmd.W2()); break;
      case SetGlobalTimer: ok = start_(At(model.globalTimers, cmd.W1()), cmd.W2()); break;
      case SetLocalFlag: ok = setValue(At(fn.localFlags, cmd.W1()), cmd.C()); break;
      case SetGlobalFlag: ok = setValue(At(model.globalFlags, cmd.W1()), cmd.C()); break;
      case SetSavedFlag: ok = setValue(At(fn.localSavedFlags, cmd.W1()), cmd.C()); break;
      case SaveEventShlChangeParam:
      case SaveEventKeyChangeParam:
        if (const SimParameter* p = param(cmd.A())) {
          const bool keyOnLoop = p->deviceKind == kKeyShlKm2 || p->deviceKind == kKeyShlKm6;
          if (p->state == p->previousState) break;
          if (opcode == SaveEventShlChangeParam) {
            ReportChange(sink, *p, "Событие: Шлейф ", " изменил свое состояние");
          } else if (keyOnLoop) {
            ReportChange(sink, *p, "Событие: Кнопка ", " изменила свое состояние");
          }
        } else {
          ok = false;
        }
        break;
      case ShowEvent: ok = ShowEventLine(model, cmd, ray, sink); break;
      case ShowMessage: ok = ShowMessageLine(model, fn, cmd, ray, sink); break;
      case SetCurrentRayFlagState: ok = setFlag(RayFlagOf(model, ray, cmd.W1()), cmd.C()); break;
      case GetCurrentRayFlagState: ok = pushFlag(RayFlagOf(model, ray, cmd.W1())); break;
      case SetDirectRayFlagState: ok = setFlag(RayFlagOf(model, cmd.D(), cmd.W1()), cmd.C()); break;
      case GetDirectRayFlagState: ok = pushFlag(RayFlagOf(model, cmd.D(), cmd.W1())); break;
      case EqualOperation: ok = binary([](std::uint8_t a, std::uint8_t b) { return a == b; }); break;
      case NotEqualOperation: ok = binary([](std::uint8_t a, std::uint8_t b) { return a != b; }); break;
      case OrOperation: ok = binary([](std::uint8_t a, std::uint8_t b) { return a != 0 || b != 0; }); break;
      case AndOperation: ok = binary([](std::uint8_t a, std::uint8_t b) { return a != 0 && b != 0; }); break;
      case NotOperation: {
        std::uint8_t v = 0;
        ok = pop(v) && push(v != 1 ? 1 : 0);
        break;
      }
      default: break;  // device queries and actions, SetPcnState, unknown opcodes
    }
    if (!ok) return;
    index = next;
  }
}

// The parameters a cycle's passes visit: those of registered rays, up to the
// last one their function declares. Nothing else can be read by the program.
template <typename Visit>
void ForEachActiveParameter(SimModel& model, Visit visit) {
  for (RaySlot& slot : model.rays) {
    if (!slot.registered) continue;
    const std::size_t limit = std::min<std::size_t>(slot.function.parameterLimit, kParameterCount);
    for (std::size_t k = 0; k < limit; ++k) visit(slot.function.parameters[k]);
  }
}

}  // namespace

void Interpret(SimModel& model, std::uint16_t start, std::uint8_t ray, EventSink& sink) {
  if (ray < kRayCount) RunBlock(model, start, ray, sink);
}

void UpdateTimers(SimModel& model) {
  const std::uint32_t cycleTime = model.settings.cycleTime;
  for (SimVariable& timer : model.globalTimers) AdvanceTimer(timer, cycleTime);
  for (RaySlot& slot : model.rays) {
    if (!slot.registered) continue;
    const std::size_t limit = std::min<std::size_t>(slot.function.localTimerLimit, kVariableCount);
    for (std::size_t k = 0; k < limit; ++k) AdvanceTimer(slot.function.localTimers[k], cycleTime);
  }
}

void RunCycle(SimModel& model, EventSink& sink) {
  UpdateTimers(model);
  ForEachActiveParameter(model, [](SimParameter& p) { p.selectedThisCycle = OUT_SELECTED_NOTHING; });
  Interpret(model, model.beforeStart, 0, sink);
  for (std::size_t r = 0; r < kRayCount; ++r) {
    RaySlot& slot = model.rays[r];
    if (slot.registered) Interpret(model, slot.function.codeStart, static_cast<std::uint8_t>(r), sink);
  }
  Interpret(model, model.afterStart, 0, sink);
  ForEachActiveParameter(model, [](SimParameter& p) { p.previousState = p.state; });
  model.settings.cycleCount += 1;
  model.settings.simulatedTime += model.settings.cycleTime;
}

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
