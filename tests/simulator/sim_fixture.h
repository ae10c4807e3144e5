// A model with a hand-built image: command lists written record by record,
// templates declared as the loader would declare them, and a sink that keeps
// every produced line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "simulator/interpreter.h"
#include "image/opcodes.h"
#include "simulator/sim_model.h"

namespace t16::sim::testing {

struct Cmd {
  std::uint32_t opcode;
  std::uint8_t a = 0xFF, b = 0xFF, c = 0xFF, d = 0xFF;
};

inline Cmd Op(std::uint32_t opcode, std::uint8_t a = 0xFF, std::uint8_t b = 0xFF, std::uint8_t c = 0xFF,
              std::uint8_t d = 0xFF) {
  return {opcode, a, b, c, d};
}
// W1 and W2 as the compiler writes them: low byte first.
inline Cmd OpW(std::uint32_t opcode, std::uint16_t w1, std::uint16_t w2 = 0xFFFF) {
  return {opcode, static_cast<std::uint8_t>(w1), static_cast<std::uint8_t>(w1 >> 8), static_cast<std::uint8_t>(w2),
          static_cast<std::uint8_t>(w2 >> 8)};
}
// W1 with C (and D) beside it: the variable and ray-flag assignments.
inline Cmd OpWC(std::uint32_t opcode, std::uint16_t w1, std::uint8_t c, std::uint8_t d = 0xFF) {
  return {opcode, static_cast<std::uint8_t>(w1), static_cast<std::uint8_t>(w1 >> 8), c, d};
}

class LineSink : public EventSink {
 public:
  void AddLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class SimFixture {
 public:
  SimFixture() : model_(std::make_unique<SimModel>()) { InitImage(model_->image); }

  SimModel& model() { return *model_; }
  // Written through Put, which decodes the commands again as a load does.
  const ConfigImage& image() { return model_->image; }

  // Writes the commands at `start` followed by an end command; returns the
  // index after that end command.
  std::uint16_t Block(std::uint16_t start, const std::vector<Cmd>& commands) {
    std::uint16_t n = start;
    for (const Cmd& cmd : commands) Put(n++, cmd);
    Put(n++, Op(EndOfCommandSet));
    return n;
  }
  void Put(std::uint16_t n, const Cmd& cmd) {
    CommandRecordRef record = model_->image.Command(n);
    record.SetOpcode(cmd.opcode);
    record.SetA(cmd.a);
    record.SetB(cmd.b);
    record.SetC(cmd.c);
    record.SetD(cmd.d);
    DecodeCommands(*model_);
  }

  RayFunctionTemplate& Function(std::size_t k, const char* name, std::uint16_t codeStart) {
    RayFunctionTemplate& f = model_->templates[k];
    f.name.assign(name);
    f.codeStart = codeStart;
    return f;
  }
  static SimParameter& Param(RayFunctionTemplate& f, std::size_t k, std::uint8_t type, const char* name) {
    SimParameter& p = f.parameters[k];
    p = SimParameter{};
    p.used = 1;
    p.type = type;
    p.name.assign(name);
    p.deviceKind = type <= kParamOutput ? kNotBound : kDeviceNone;
    if (k + 1u > f.parameterLimit) f.parameterLimit = static_cast<std::uint8_t>(k + 1);
    return p;
  }
  static SimVariable& Var(std::array<SimVariable, panel::kVariableCount>& list, std::size_t k, const char* name) {
    list[k] = SimVariable{};
    list[k].used = 1;
    list[k].name.assign(name);
    return list[k];
  }
  static SimVariable& LocalTimer(RayFunctionTemplate& f, std::size_t k, const char* name) {
    if (k + 1u > f.localTimerLimit) f.localTimerLimit = static_cast<std::uint8_t>(k + 1);
    return Var(f.localTimers, k, name);
  }
  // The slot's own copy of the function, after registration.
  SimParameter& RayParam(std::size_t ray, std::size_t k) { return model_->rays[ray].function.parameters[k]; }

  std::vector<std::string> Cycle() {
    sink.lines.clear();
    RunCycle(*model_, sink);
    return sink.lines;
  }

  LineSink sink;

 private:
  std::unique_ptr<SimModel> model_;
};

}  // namespace t16::sim::testing
