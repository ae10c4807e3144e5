// Writing a scenario from what a user does in the simulator.
#include <algorithm>
#include <filesystem>

#include "image/cp1251.h"
#include "simulator/scenario/scenario.h"
#include "simulator/scenario/scenario_values.h"
#include "platform/utf8_path.h"

namespace t16::sim {

using namespace panel;
namespace {

// A line text in double quotes, as the parser reads it back.
std::string Quoted(std::string_view text) {
  // Both characters that get a backslash are those ParseLineExpectation unescapes: the text say
  // "a\b" is written as "say \"a\\b\"". A bare quote inside would make the parser refuse the
  // statement, and a # needs no escape because WithoutComment ignores it between quotes.
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Samples the signal as the model stands at the call and spells the code, with the timer word for
// both timer kinds and the English spelling for the rest.
std::string SignalValueText(const SimModel& model, std::size_t ray, const TraceSignal& signal) {
  const bool timer = signal.kind == SignalKind::kLocalTimer || signal.kind == SignalKind::kGlobalTimer;
  return scenario::SpellSignalValue(signal, SampleOf(model, ray, signal),
                                    timer ? scenario::Spelling::kTimerWord : scenario::Spelling::kEnglish);
}

}  // namespace

void ScenarioRecorder::Comment(std::string_view text) { settings_.push_back("# " + std::string(text)); }

void ScenarioRecorder::Config(const std::string& path) {
  // The index is taken before the push, so it points at the line just added; TextWithConfig later
  // puts another path there without touching the recorded one.
  configLine_ = settings_.size();
  configPath_ = path;
  settings_.push_back("config " + path);
}

void ScenarioRecorder::CycleTime(std::uint32_t ms) { settings_.push_back("cycle-ms " + std::to_string(ms)); }

void ScenarioRecorder::Register(std::size_t ray, const SimModel& model) {
  // The name is read from the function the ray carries now, so the ray has to be registered in the
  // model before this is called.
  settings_.push_back("register " + std::to_string(ray) + "=" + Cp1251ToUtf8(model.rays[ray].function.name.view()));
}

void ScenarioRecorder::SetAtCycle(std::uint32_t cycle, const SimModel& model, std::size_t ray, std::size_t parameter) {
  const SimParameter& p = model.rays[ray].function.parameters[parameter];
  Timed(cycle, "set " + std::to_string(cycle) + ":" + std::to_string(ray) + ":" + Cp1251ToUtf8(p.name.view()) + "=" +
                   scenario::SpellParameterState(p.type, p.state));
}

void ScenarioRecorder::ExpectCurrent(std::uint32_t cycle, const SimModel& model, std::size_t ray,
                                     const TraceSignal& signal) {
  // A global is written without a ray, as 6:siren=..., and ApplyExpect tells the two forms apart
  // by the second colon. The signal's name needs no conversion here: Resolve compares it directly
  // with the scenario's text.
  const bool global = signal.kind == SignalKind::kGlobalFlag || signal.kind == SignalKind::kGlobalTimer;
  const std::string where = global ? "" : std::to_string(ray) + ":";
  Timed(cycle, "expect " + std::to_string(cycle) + ":" + where + signal.name + "=" +
                   SignalValueText(model, global ? kRayCount : ray, signal));
}

void ScenarioRecorder::ExpectLine(std::uint32_t from, std::uint32_t to, std::string_view text, bool present) {
  // Timed gets the end of the range, so a text expected in 3..9 makes the recorded run at least 9
  // cycles long.
  Timed(to, std::string(present ? "expect-line " : "expect-no-line ") + std::to_string(from) + ".." +
                std::to_string(to) + " " + Quoted(text));
}

// Statements stay in the order of the user's acts and are not sorted by cycle, which a run does
// for itself. The last cycle only grows, so an act recorded for an earlier cycle cannot shorten
// the scenario.
void ScenarioRecorder::Timed(std::uint32_t cycle, std::string statement) {
  timed_.push_back(std::move(statement));
  if (cycle > lastCycle_) lastCycle_ = cycle;
}

void ScenarioRecorder::RanTo(std::uint32_t cycle) {
  if (cycle > lastCycle_) lastCycle_ = cycle;
}

std::string ScenarioRecorder::Text() const { return TextWithConfig(configPath_); }

std::string ScenarioRecorder::TextWithConfig(const std::string& config) const {
  std::string text;
  for (std::size_t i = 0; i < settings_.size(); ++i) {
    // Without a configuration configLine_ is empty and equals no index, so every setting comes out
    // as recorded.
    text += (configLine_ == i ? "config " + config : settings_[i]) + "\n";
  }
  // At least one cycle is written even when nothing timed was recorded.
  text += "cycles " + std::to_string(lastCycle_ == 0 ? 1 : lastCycle_) + "\n";
  for (const std::string& line : timed_) text += line + "\n";
  return text;
}

namespace {

// The configuration as the scenario at `scenario` names it: relative when it
// lies in the scenario's folder or below, otherwise as it was given.
std::string ConfigSeenFrom(const std::string& config, const std::string& scenario) {
  const std::filesystem::path folder = std::filesystem::absolute(PathFromUtf8(scenario)).parent_path();
  const std::filesystem::path file = std::filesystem::absolute(PathFromUtf8(config)).lexically_normal();
  // Purely textual, so neither path has to exist. With the scenario in /a/b, /a/b/c/user.bin
  // becomes c/user.bin, while /a/user.bin becomes ../user.bin and is kept as given. The result is
  // empty when no relative path can be formed, as between two Windows drives.
  const std::filesystem::path relative = file.lexically_relative(folder.lexically_normal());
  if (relative.empty() || *relative.begin() == "..") return config;
  // Forward slashes, which both systems read; a backslash is never part of
  // a UTF-8 sequence, so swapping them leaves the names whole.
  std::string text = PathToUtf8(relative);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

WriteResult ScenarioRecorder::Save(const std::string& path) const {
  // The path is worked out anew for each target and configPath_ stays as it was, so one recording
  // can be saved into several folders.
  const std::string text = TextWithConfig(configLine_ ? ConfigSeenFrom(configPath_, path) : configPath_);
  return WriteFileReplacing(path, text.data(), text.size());
}

}  // namespace t16::sim
