// Writing a scenario from what a user does in the simulator.
#include "cp1251.h"
#include "scenario.h"
#include "scenario_values.h"

namespace t16::sim {
namespace {

// A line text in double quotes, as the parser reads it back.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // The backslash is escaped as well, or one at the end of the text would swallow the closing
    // quote.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A timer is written as RUNNING or STOPPED, other signals by their English constant, or as a
// number when no group names the code.
std::string SignalValueText(const SimModel& model, std::size_t ray, const TraceSignal& signal) {
  const bool timer = signal.kind == SignalKind::kLocalTimer || signal.kind == SignalKind::kGlobalTimer;
  return scenario::SpellSignalValue(signal, SampleOf(model, ray, signal),
                                    timer ? scenario::Spelling::kTimerWord : scenario::Spelling::kEnglish);
}

}  // namespace

void ScenarioRecorder::Comment(std::string_view text) { settings_.push_back("# " + std::string(text)); }

void ScenarioRecorder::Config(const std::string& path) { settings_.push_back("config " + path); }

void ScenarioRecorder::CycleTime(std::uint32_t ms) { settings_.push_back("cycle-ms " + std::to_string(ms)); }

void ScenarioRecorder::Register(std::size_t ray, const SimModel& model) {
  // The name comes from the slot's own copy of the function, so the ray has to be registered in
  // the model before this call.
  settings_.push_back("register " + std::to_string(ray) + "=" + Cp1251ToUtf8(model.rays[ray].function.name.view()));
}

// Records the state the parameter holds in the model now, so the change must be made before this
// call.
void ScenarioRecorder::SetAtCycle(std::uint32_t cycle, const SimModel& model, std::size_t ray, std::size_t parameter) {
  const SimParameter& p = model.rays[ray].function.parameters[parameter];
  Timed(cycle, "set " + std::to_string(cycle) + ":" + std::to_string(ray) + ":" + Cp1251ToUtf8(p.name.view()) + "=" +
                   scenario::SpellParameterState(p.type, p.state));
}

void ScenarioRecorder::ExpectCurrent(std::uint32_t cycle, const SimModel& model, std::size_t ray,
                                     const TraceSignal& signal) {
  // A global signal belongs to no ray: its line reads expect 12:NAME=... instead of expect
  // 12:3:NAME=..., and the sampler gets kRayCount, one past the last ray.
  const bool global = signal.kind == SignalKind::kGlobalFlag || signal.kind == SignalKind::kGlobalTimer;
  const std::string where = global ? "" : std::to_string(ray) + ":";
  Timed(cycle, "expect " + std::to_string(cycle) + ":" + where + signal.name + "=" +
                   SignalValueText(model, global ? kRayCount : ray, signal));
}

void ScenarioRecorder::ExpectLine(std::uint32_t from, std::uint32_t to, std::string_view text, bool present) {
  // The window counts by its last cycle: 5..20 makes the scenario run for at least 20 cycles.
  Timed(to, std::string(present ? "expect-line " : "expect-no-line ") + std::to_string(from) + ".." +
                std::to_string(to) + " " + Quoted(text));
}

void ScenarioRecorder::Timed(std::uint32_t cycle, std::string statement) {
  timed_.push_back(std::move(statement));
  // Keeps the highest cycle, so statements may arrive out of cycle order; they are still written
  // in call order.
  if (cycle > lastCycle_) lastCycle_ = cycle;
}

std::string ScenarioRecorder::Text() const {
  std::string text;
  for (const std::string& line : settings_) text += line + "\n";
  // The length is settled only when the text is built: a set at 3 and an expect at 8 give cycles
  // 8. A highest cycle of 0 is written as 1.
  text += "cycles " + std::to_string(lastCycle_ == 0 ? 1 : lastCycle_) + "\n";
  for (const std::string& line : timed_) text += line + "\n";
  return text;
}

WriteResult ScenarioRecorder::Save(const std::string& path) const {
  const std::string text = Text();
  return WriteFileReplacing(path, text.data(), text.size());
}

}  // namespace t16::sim
