#include "interpreter.h"

#include <array>
#include <cstring>

#include "cp1251.h"
#include "opcodes.h"

namespace t16::sim {
namespace {

using namespace layout;

constexpr std::size_t kStackCapacity = 200;

struct Command {
  std::uint16_t opcode;
  std::uint8_t a, b, c, d;
  std::uint16_t w1() const { return static_cast<std::uint16_t>(a | (b << 8)); }
  std::uint16_t w2() const { return static_cast<std::uint16_t>(c | (d << 8)); }
};

Command Fetch(const ConfigImage& image, std::size_t index) {
  const std::uint8_t* record = image.bytes.data() + CommandRecordOffset(index);
  return Command{static_cast<std::uint16_t>(record[0] | (record[1] << 8)), record[COMMAND_DATA_OFFSET],
                 record[COMMAND_DATA_OFFSET + 1], record[COMMAND_DATA_OFFSET + 2], record[COMMAND_DATA_OFFSET + 3]};
}

bool IsEnd(const ConfigImage& image, std::size_t index) { return image.U16(CommandRecordOffset(index)) == EndOfCommandSet; }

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

// One execution of one block. Every accessor returns nullptr for an index
// outside the model, and every caller then ends the block.
class Execution {
 public:
  Execution(SimModel& model, std::uint8_t ray, EventSink& sink)
      : model_(model), slot_(model.rays[ray]), ray_(ray), sink_(sink) {}

  void Run(std::uint16_t start) {
    const ConfigImage& image = model_.image;
    std::size_t index = start;
    if (index > LAST_COMMAND_INDEX) return;
    while (!IsEnd(image, index)) {
      std::size_t next = index + 1;
      if (!Execute(Fetch(image, index), next) || next > LAST_COMMAND_INDEX) return;
      index = next;
    }
  }

 private:
  SimParameter* Param(std::size_t k) {
    return k < kParameterCount ? &slot_.function.parameters[k] : nullptr;
  }
  template <std::size_t N>
  static SimVariable* At(std::array<SimVariable, N>& variables, std::size_t k) {
    return k < N ? &variables[k] : nullptr;
  }
  RayStateFlag* RayFlagOf(std::size_t ray, std::size_t flag) {
    return ray < kRayCount && flag < kRayFlagCount ? &model_.rays[ray].rayFlags[flag] : nullptr;
  }

  bool Push(std::uint8_t value) {
    if (depth_ == kStackCapacity) return false;
    stack_[depth_++] = value;
    return true;
  }
  bool Pop(std::uint8_t& value) {
    if (depth_ == 0) return false;
    value = stack_[--depth_];
    return true;
  }
  bool PushOf(const SimVariable* variable) { return variable && Push(variable->value); }
  template <typename Field>
  bool PushParam(std::size_t k, Field field) {
    const SimParameter* p = Param(k);
    return p && Push(p->*field);
  }
  template <typename Combine>
  bool Binary(Combine combine) {
    std::uint8_t b = 0, a = 0;
    return Pop(b) && Pop(a) && Push(combine(a, b) ? 1 : 0);
  }
  bool SkipIf(std::uint8_t wanted, std::uint16_t distance, std::size_t& next) {
    std::uint8_t value = 0;
    if (!Pop(value)) return false;
    if (value == wanted) next += distance;
    return true;
  }
  static bool Set(SimVariable* variable, std::uint8_t value) {
    if (!variable) return false;
    variable->value = value;
    return true;
  }
  static bool Start(SimVariable* timer, std::uint32_t seconds) {
    if (!timer) return false;
    StartTimer(*timer, seconds * 1000u);
    return true;
  }
  bool StartFromParam(SimVariable* timer, std::size_t k) {
    const SimParameter* p = Param(k);
    return p && Start(timer, p->value & 0xFFFFu);
  }
  bool SetRayFlag(RayStateFlag* flag, std::uint8_t value) {
    if (!flag) return false;
    flag->value = value;
    return true;
  }
  bool PushRayFlag(const RayStateFlag* flag) { return flag && Push(flag->value); }

  bool ReportChange(std::size_t k, const char* prefix, const char* suffix, bool onlyKeyOnLoop) {
    const SimParameter* p = Param(k);
    if (!p) return false;
    const bool onLoop = p->deviceKind == kKeyShlKm2 || p->deviceKind == kKeyShlKm6;
    if (p->state != p->previousState && (!onlyKeyOnLoop || onLoop)) {
      LineBuilder line;
      sink_.AddLine(line.Text(prefix).Quoted(p->name.view()).Text(suffix).view());
    }
    return true;
  }

  bool ShowEventLine(const Command& cmd) {
    if (cmd.a >= kEventCount) return false;
    const std::string_view text = model_.eventTexts[cmd.a].view();
    LineBuilder line;
    if (cmd.b < kRayCount) {
      line.Text("Событие по лучу №").Number(cmd.b).Text(": ").Quoted(text);
    } else if (cmd.b == kCurrentRay) {
      line.Text("Событие по лучу №").Number(ray_).Text(" (текущий): ").Cp1251(text);
    } else if (cmd.b == kNotRay) {
      line.Text("Событие (луча нет): ").Quoted(text);
    } else {
      return false;
    }
    sink_.AddLine(line.view());
    return true;
  }

  bool ShowMessageLine(const Command& cmd) {
    if (cmd.a >= kMessageCount) return false;
    LineBuilder line;
    line.Text("Сообщение: ");
    if (cmd.b < kRayCount) line.Text("луч №").Number(cmd.b).Text(" ");
    if (cmd.b == kCurrentRay) line.Text("луч №").Number(ray_).Text(" (текущий) ");
    if (cmd.c < 8) {
      line.Text("терминал №").Number(cmd.c).Text(": ");
    } else if (cmd.c == kAllTerminals) {
      line.Text("на всех терминалах: ");
    } else if (cmd.c >= kKeyTerminalBase) {
      const SimParameter* key = Param(cmd.c - kKeyTerminalBase);
      if (!key) return false;
      if (key->deviceKind != kKeyCode || key->state != KEY_PRESSED) return true;
      line.Quoted(key->name.view()).Text(": ");
    } else {
      return true;
    }
    sink_.AddLine(line.Quoted(model_.messageTexts[cmd.a].view()).view());
    return true;
  }

  // Returns false to end the block; `next` is the index after this command.
  bool Execute(const Command& cmd, std::size_t& next) {
    RayFunctionTemplate& fn = slot_.function;
    switch (cmd.opcode) {
      case SkipCommands: next += cmd.w1(); return true;
      case SkipIfTrue: return SkipIf(1, cmd.w1(), next);
      case SkipIfFalse: return SkipIf(0, cmd.w1(), next);
      case ShlParamState:
      case KeyParamState:
      case OutParamState:
      case ParamFlagValue: return PushParam(cmd.a, &SimParameter::state);
      case OutParamSoundState: return PushParam(cmd.a, &SimParameter::sound);
      case ShlParamPrevState:
      case KeyParamPrevState:
      case OutParamPrevState: return PushParam(cmd.a, &SimParameter::previousState);
      case OutParamSelectedState: return PushParam(cmd.a, &SimParameter::selectedThisCycle);
      case KeyType:
      case OutType: return PushParam(cmd.a, &SimParameter::deviceKind);
      case LocalFlagValue: return PushOf(At(fn.localFlags, cmd.w1()));
      case GlobalFlagValue: return PushOf(At(model_.globalFlags, cmd.w1()));
      case SavedFlagValue: return PushOf(At(fn.localSavedFlags, cmd.w1()));
      case LocalTimerState: return PushOf(At(fn.localTimers, cmd.w1()));
      case GlobalTimerState: return PushOf(At(model_.globalTimers, cmd.w1()));
      case ShlStateConst:
      case KeyStateConst:
      case OutStateConst:
      case OutSelectedConst:
      case VkSoundConst:
      case TermStateConst:
      case FlagConst:
      case TimerConst:
      case KeyTypeConst:
      case OutTypeConst: return Push(cmd.a);
      case SetOutParam: {
        SimParameter* p = Param(cmd.a);
        if (!p) return false;
        p->selected = p->selectedThisCycle = cmd.b;
        return true;
      }
      case SetParamVkSound: {
        SimParameter* p = Param(cmd.a);
        if (!p) return false;
        if (p->deviceKind == kOutVk) p->sound = cmd.b;
        return true;
      }
      case SetLocalTimerParam: return StartFromParam(At(fn.localTimers, cmd.w1()), cmd.w2());
      case SetGlobalTimerParam: return StartFromParam(At(model_.globalTimers, cmd.w1()), cmd.w2());
      case SetLocalTimer: return Start(At(fn.localTimers, cmd.w1()), cmd.w2());
      case SetGlobalTimer: return Start(At(model_.globalTimers, cmd.w1()), cmd.w2());
      case SetLocalFlag: return Set(At(fn.localFlags, cmd.w1()), cmd.c);
      case SetGlobalFlag: return Set(At(model_.globalFlags, cmd.w1()), cmd.c);
      case SetSavedFlag: return Set(At(fn.localSavedFlags, cmd.w1()), cmd.c);
      case SaveEventShlChangeParam:
        return ReportChange(cmd.a, "Событие: Шлейф ", " изменил свое состояние", false);
      case SaveEventKeyChangeParam:
        return ReportChange(cmd.a, "Событие: Кнопка ", " изменила свое состояние", true);
      case ShowEvent: return ShowEventLine(cmd);
      case ShowMessage: return ShowMessageLine(cmd);
      case SetCurrentRayFlagState: return SetRayFlag(RayFlagOf(ray_, cmd.w1()), cmd.c);
      case GetCurrentRayFlagState: return PushRayFlag(RayFlagOf(ray_, cmd.w1()));
      case SetDirectRayFlagState: return SetRayFlag(RayFlagOf(cmd.d, cmd.w1()), cmd.c);
      case GetDirectRayFlagState: return PushRayFlag(RayFlagOf(cmd.d, cmd.w1()));
      case EqualOperation: return Binary([](std::uint8_t a, std::uint8_t b) { return a == b; });
      case NotEqualOperation: return Binary([](std::uint8_t a, std::uint8_t b) { return a != b; });
      case OrOperation: return Binary([](std::uint8_t a, std::uint8_t b) { return a != 0 || b != 0; });
      case AndOperation: return Binary([](std::uint8_t a, std::uint8_t b) { return a != 0 && b != 0; });
      case NotOperation: {
        std::uint8_t v = 0;
        return Pop(v) && Push(v != 1 ? 1 : 0);
      }
      default: return true;  // device queries and actions, SetPcnState, unknown opcodes
    }
  }

  SimModel& model_;
  RaySlot& slot_;
  std::uint8_t ray_;
  EventSink& sink_;
  std::array<std::uint8_t, kStackCapacity> stack_;
  std::size_t depth_ = 0;
};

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
  if (ray >= kRayCount) return;
  Execution(model, ray, sink).Run(start);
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
      if (p.type == kParamLoop || p.type == kParamKey || p.type == kParamOutput) {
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
