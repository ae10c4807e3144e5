// Running a scenario's options over a compiled model and deciding its
// expectations cycle by cycle, for t16c and the simulator window alike.
#include <algorithm>
#include <charconv>

#include "image/text_forms.h"
#include "image/cp1251.h"
#include "platform/file_read.h"
#include "simulator/interpreter.h"
#include "simulator/scenario/scenario.h"
#include "simulator/scenario/scenario_values.h"
#include "simulator/system_config.h"

namespace t16::sim {

using namespace panel;
namespace {

using scenario::SignalValue;

// A StateChange with its names turned into indices and a state code, so that RunCycle has nothing
// left to look up or refuse.
struct ResolvedChange {
  std::uint32_t cycle;
  std::size_t ray, parameter;
  std::uint8_t state;
};

// Holds what Decide needs to sample the signal and compare it. The source pointer leads into the
// options copied into State and is valid as long as that copy is.
struct ResolvedExpectation {
  std::uint32_t cycle;
  std::size_t ray;  // kRayCount for a global
  TraceSignal signal;
  SignalValue value;
  const StateExpectation* source;
};

// A line expectation while its cycles run.
struct OpenLineExpectation {
  // Points into State's own options, like ResolvedExpectation's source. A foundIn of 0 means no
  // matching line yet, which works because cycles count from 1.
  const LineExpectation* source;
  std::string found;  // the first line that decides it, with its cycle
  std::string line;   // that line alone
  std::uint32_t foundIn = 0;
  bool decided = false;
};

std::optional<std::size_t> ParseRay(const std::string& text) {
  std::uint32_t ray = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ray);
  // The whole text must be digits: from_chars takes no sign or leading space, and "12x" fails
  // because parsing stops before its end. The range check comes first of all uses, since the
  // result indexes model.rays.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || ray >= kRayCount) return std::nullopt;
  return ray;
}

// Names in a scenario are UTF-8; the program's are Windows-1251.
std::optional<std::string> ToProgramName(const std::string& utf8) {
  // A name with a character that Windows-1251 lacks cannot be the name of anything in the program,
  // so the callers report it as unknown.
  if (FirstUnencodableUtf8(utf8)) return std::nullopt;
  return Utf8ToCp1251(utf8);
}

SetupProblem Problem(SetupProblem::Kind kind, std::string message) { return {kind, std::move(message)}; }
SetupProblem BadName(const Origin& origin, const std::string& problem) {
  return Problem(SetupProblem::kBadName, origin.Prefix() + problem);
}

// Read here rather than by the configuration's loader, so that a FIFO or a
// device named by mistake is refused at once instead of waited on.
SetupProblem ApplyConfigFile(SimModel& model, const RunOptions& options, std::vector<std::string>& notes) {
  const std::string where = options.configOrigin.Prefix() + PrintableText(*options.config) + ": ";
  // The expected size is also the read limit, so a far larger file is not taken into memory whole.
  const ReadResult read = ReadFileWhole(*options.config, kUserConfigurationSize);
  if (read.status == ReadStatus::kCannotOpen) {
    return Problem(SetupProblem::kNoInput, where + std::string(MessageOf(ConfigFileStatus::kCannotOpen)));
  }
  if (read.status == ReadStatus::kNotRegularFile) {
    return Problem(SetupProblem::kNoInput,
                   options.configOrigin.Prefix() + "'" + PrintableText(*options.config) + "' is not a regular file");
  }
  // One byte more means a file of another layout; applying it would corrupt the configuration.
  if (read.status != ReadStatus::kOk || read.bytes.size() != kUserConfigurationSize) {
    return Problem(SetupProblem::kDataError, where + std::string(MessageOf(ConfigFileStatus::kReadFailed)));
  }
  UserConfigurationBytes bytes{};
  std::copy(read.bytes.begin(), read.bytes.end(), bytes.begin());
  // The bytes go into the model before the cycle time is judged, because the check reads the
  // decoded value from the model's settings.
  const bool complete = ApplyUserConfiguration(model, bytes);
  // A cycle time of 0 would run every timer for ever. The display period
  // means nothing here and is not looked at.
  const std::uint32_t cycleTime = model.settings.cycleTime;
  // A cycle time given in the options excuses a bad one in the file: Prepare writes it over the
  // file's value right after this returns, and ApplyCycleTime has already checked its range.
  if (!options.cycleTime && !RunTimeInRange(cycleTime)) {
    return Problem(SetupProblem::kDataError, where + "the cycle time " + std::to_string(cycleTime) +
                                                 " ms is outside " + std::to_string(kMinRunTime) + " to " +
                                                 std::to_string(kMaxRunTime) + " ms; " +
                                                 (options.configOrigin.file.empty() ? "--cycle-ms" : "cycle-ms") +
                                                 " MS sets another");
  }
  // An incomplete load does not stop the run; the user gets a note and the preparation goes on.
  if (!complete) notes.push_back(where + std::string(kIncompleteLoadMessage));
  return {};
}

SetupProblem Register(SimModel& model, const Registration& registration) {
  const auto ray = ParseRay(registration.ray);
  if (!ray) return BadName(registration.origin, "unknown ray " + QuotedInput(registration.ray) + " (rays are 0 to 127)");
  const auto name = ToProgramName(registration.function);
  // The lookup happens only when the name could be converted, so an unencodable name and an absent
  // one end in the same message.
  const auto function = name ? FindFunctionByName(model, *name) : std::nullopt;
  if (!function) return BadName(registration.origin, "unknown function " + QuotedInput(registration.function));
  RegisterRay(model, *ray, *function);
  return {};
}

std::optional<std::string> LateCycle(std::uint32_t cycle, std::uint32_t cycles) {
  // A statement past the end would never take effect or be decided, so it is refused beforehand:
  // with 5 cycles, cycle 6 is a problem and cycle 5 is not.
  if (cycle <= cycles) return std::nullopt;
  return "cycle " + std::to_string(cycle) + " is after the last cycle " + std::to_string(cycles);
}

// A ray named by a statement must carry a function.
std::optional<std::size_t> RegisteredRay(const SimModel& model, const std::string& text) {
  const auto ray = ParseRay(text);
  // The number is checked before it is used as an index; a valid ray without a function is refused
  // just like a malformed one.
  return ray && model.rays[*ray].registered ? ray : std::nullopt;
}

std::string UnknownRay(const std::string& ray) { return "unknown ray " + QuotedInput(ray) + " (no function registered on it)"; }

// Works only once the registrations are in the model, because the parameters belong to the
// function the ray carries. The checks run from cycle to ray, parameter and state, each needing
// the one before it, and the first that fails gives the message.
SetupProblem Resolve(const SimModel& model, const StateChange& change, std::uint32_t cycles,
                     std::vector<ResolvedChange>& resolved) {
  if (auto late = LateCycle(change.cycle, cycles)) return BadName(change.origin, *late);
  const auto ray = RegisteredRay(model, change.ray);
  if (!ray) return BadName(change.origin, UnknownRay(change.ray));
  const auto name = ToProgramName(change.parameter);
  const auto parameter = name ? FindParameterByName(model, *ray, *name) : std::nullopt;
  if (!parameter) return BadName(change.origin, "unknown parameter " + QuotedInput(change.parameter));
  // The parameter's type goes along with the word, so the same word can be right for one parameter
  // and unknown for another.
  const auto state = ParseStateName(model.rays[*ray].function.parameters[*parameter].type, change.state);
  if (!state) return BadName(change.origin, "unknown state " + QuotedInput(change.state) + " for this parameter");
  resolved.push_back({change.cycle, *ray, *parameter, *state});
  return {};
}

SetupProblem Resolve(const SimModel& model, const StateExpectation& expectation, std::uint32_t cycles,
                     std::vector<ResolvedExpectation>& resolved) {
  if (auto late = LateCycle(expectation.cycle, cycles)) return BadName(expectation.origin, *late);
  // kRayCount, one past the last ray, stands for a global from here on: it picks the list of
  // signals, shapes the messages and is handed to SampleOf by Decide.
  std::size_t ray = kRayCount;
  if (!expectation.ray.empty()) {
    const auto registered = RegisteredRay(model, expectation.ray);
    if (!registered) return BadName(expectation.origin, UnknownRay(expectation.ray));
    ray = *registered;
  }
  const std::vector<TraceSignal> signals = ray == kRayCount ? GlobalSignals(model) : RaySignals(model, ray);
  const auto signal = std::find_if(signals.begin(), signals.end(),
                                   [&](const TraceSignal& s) { return s.name == expectation.name; });
  if (signal == signals.end()) {
    return BadName(expectation.origin, std::string(ray == kRayCount ? "no global flag or timer " : "no parameter, flag or timer ") +
                                           QuotedInput(expectation.name) +
                                           (ray == kRayCount ? "" : " on ray " + std::to_string(ray)));
  }
  // The value keeps the spelling and group the state was written in beside its code, so that
  // Decide can report what it found in the same terms.
  const auto value = scenario::ParseSignalValue(*signal, expectation.state);
  if (!value) return BadName(expectation.origin, "unknown state " + QuotedInput(expectation.state) + " for " + PrintableText(expectation.name));
  // The address is kept, so the expectation must be an element of the options held by State, not
  // of the caller's.
  resolved.push_back({expectation.cycle, ray, *signal, *value, &expectation});
  return {};
}

}  // namespace

// The model is held by reference and must outlive the run; the options are copied, so the caller's
// may go. State lives on the heap, which keeps the pointers into its options valid when the
// unique_ptr is moved.
struct ScenarioRun::State {
  State(SimModel& m, const RunOptions& o) : model(m), options(o) {}
  SimModel& model;
  RunOptions options;  // the expectations' texts live here
  std::uint32_t cycles = 1;
  std::uint32_t cyclesRun = 0;
  // Both in cycle order, each walked once.
  std::vector<ResolvedChange> changes;
  std::vector<ResolvedExpectation> expectations;
  // Positions of the first change and expectation not yet handled. They only move forward, which
  // needs both lists sorted by cycle.
  std::size_t nextChange = 0, nextExpectation = 0;
  std::vector<OpenLineExpectation> lines;
  std::vector<Outcome> outcomes;
};

namespace {

template <typename T>
void SortByCycle(std::vector<T>& items) {
  // Stable, so that changes due before the same cycle are applied in the scenario's order; when
  // two set the same parameter, the later statement has the last word.
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.cycle < b.cycle; });
}

std::string LineExpected(const LineExpectation& line) {
  return std::string(line.present ? "a line" : "no line") + " with \"" + line.text + "\" in cycles " +
         std::to_string(line.from) + ".." + std::to_string(line.to);
}

// A line sink that also holds the lines up to the line expectations.
class WatchingSink : public EventSink {
 public:
  // Made anew for each cycle, while the open expectations it marks belong to State and carry their
  // findings from cycle to cycle.
  WatchingSink(std::vector<OpenLineExpectation>& lines, std::uint32_t cycle, CycleLineSink& out)
      : lines_(lines), cycle_(cycle), out_(out) {}
  void AddLine(std::string_view line) override {
    const std::uint32_t cycle = cycle_;
    out_.AddLine(cycle, line);
    // The expectations are few: each line is held up to all that are open.
    for (OpenLineExpectation& open : lines_) {
      const LineExpectation& want = *open.source;
      // Only the first matching line inside the range is kept. For 3..5, a match in cycle 2 is
      // passed over, and after one in cycle 4 another in cycle 5 changes nothing.
      if (open.decided || open.foundIn != 0 || cycle < want.from || cycle > want.to) continue;
      if (line.find(want.text) == std::string_view::npos) continue;
      open.foundIn = cycle;
      open.line = std::string(line);
      open.found = "\"" + std::string(line) + "\" in cycle " + std::to_string(cycle);
    }
  }

 private:
  std::vector<OpenLineExpectation>& lines_;
  std::uint32_t cycle_;
  CycleLineSink& out_;
};

Outcome Decide(const ResolvedExpectation& want, const SimModel& model) {
  // Reads the model as it is now, so it has to be called after the cycle and before the next one
  // changes the signals.
  const std::uint8_t found = SampleOf(model, want.ray, want.signal);
  Outcome outcome{want.source->origin, want.cycle, want.signal.name + "=" + want.source->state,
                  scenario::SpellSignalValue(want.signal, found, want.value.spelling, want.value.group),
                  "", 0, found == want.value.code, false};
  return outcome;
}

// A line expectation is decided after its last cycle, or as soon as a line it forbids comes.
std::optional<Outcome> DecideLine(OpenLineExpectation& open, std::uint32_t cycle) {
  const LineExpectation& want = *open.source;
  if (open.decided) return std::nullopt;
  const bool seen = open.foundIn != 0;
  if (!(cycle == want.to || (seen && !want.present))) return std::nullopt;
  open.decided = true;
  return Outcome{want.origin, cycle, LineExpected(want), seen ? open.found : "none", open.line, open.foundIn,
                 seen == want.present, true};
}

}  // namespace

ScenarioRun::ScenarioRun(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is complete; the header only declares it, and a unique_ptr cannot
// destroy an incomplete type.
ScenarioRun::~ScenarioRun() = default;

// The order matters: the configuration, then the cycle time that overrides it, then the
// registrations, and only then the names that depend on them. A problem returns before
// ResetSimulation, so no program code has run, but settings and registrations made up to then stay
// in the model.
ScenarioRun::Prepared ScenarioRun::Prepare(SimModel& model, const RunOptions& options) {
  Prepared prepared;
  auto state = std::make_unique<State>(model, options);
  // Everything below reads this copy and not the caller's options, because the resolved
  // expectations keep pointers into it.
  const RunOptions& own = state->options;
  state->cycles = own.cycles.value_or(1);
  auto fail = [&](SetupProblem problem) {
    prepared.problem = std::move(problem);
    // The lambda holds prepared by reference, so it is not moved implicitly, and its unique_ptr
    // rules out a copy. Notes gathered before the problem go along with it.
    return std::move(prepared);
  };
  if (own.config) {
    if (SetupProblem problem = ApplyConfigFile(model, own, prepared.notes); problem.kind != SetupProblem::kNone) {
      return fail(problem);
    }
  }
  if (own.cycleTime) model.settings.cycleTime = *own.cycleTime;
  for (const Registration& registration : own.registrations) {
    if (SetupProblem problem = Register(model, registration); problem.kind != SetupProblem::kNone) return fail(problem);
  }
  for (const StateChange& change : own.changes) {
    if (SetupProblem problem = Resolve(model, change, state->cycles, state->changes); problem.kind != SetupProblem::kNone) {
      return fail(problem);
    }
  }
  for (const StateExpectation& expectation : own.expectations) {
    SetupProblem problem = Resolve(model, expectation, state->cycles, state->expectations);
    if (problem.kind != SetupProblem::kNone) return fail(problem);
  }
  for (const LineExpectation& line : own.lineExpectations) {
    // Checking the end is enough, since the parser lets no range begin after it ends. It also
    // ensures that every line expectation is decided before the run finishes.
    if (auto late = LateCycle(line.to, state->cycles)) return fail(BadName(line.origin, *late));
    state->lines.push_back({&line, "", "", 0, false});
  }
  SortByCycle(state->changes);
  SortByCycle(state->expectations);
  // Comes after the last check and after all registrations, so that Init runs on the finished
  // setup.
  ResetSimulation(model);
  // The constructor is private, which std::make_unique could not reach.
  prepared.run.reset(new ScenarioRun(std::move(state)));
  return prepared;
}

std::uint32_t ScenarioRun::cycles() const { return state_->cycles; }
std::uint32_t ScenarioRun::cyclesRun() const { return state_->cyclesRun; }
const std::vector<Outcome>& ScenarioRun::outcomes() const { return state_->outcomes; }

// The pointer leads into the stored outcomes, which the next RunCycle may reallocate; use it
// before running on.
const Outcome* ScenarioRun::FirstUnmet() const {
  for (const Outcome& outcome : state_->outcomes) {
    if (!outcome.met) return &outcome;
  }
  return nullptr;
}

std::vector<Outcome> ScenarioRun::RunCycle(CycleLineSink& sink) {
  State& s = *state_;
  std::vector<Outcome> decided;
  // Once the run is finished a further call does nothing and returns no outcomes, so a caller may
  // loop without counting.
  if (finished()) return decided;
  const std::uint32_t cycle = s.cyclesRun + 1;
  // Comparing for equality is enough: the parser gives no cycle 0, Prepare refuses late ones, and
  // the list is sorted, so no entry is left behind.
  for (; s.nextChange < s.changes.size() && s.changes[s.nextChange].cycle == cycle; ++s.nextChange) {
    const ResolvedChange& change = s.changes[s.nextChange];
    ChangeParameterState(s.model, change.ray, change.parameter, change.state);
  }
  WatchingSink watching(s.lines, cycle, sink);
  // Qualified, because inside the class the plain name would find this method and not the
  // interpreter's function.
  sim::RunCycle(s.model, watching);
  s.cyclesRun = cycle;
  // Sampled after the cycle, so a change set before cycle 4 and an expectation for cycle 4 see the
  // effect of that same cycle.
  for (; s.nextExpectation < s.expectations.size() && s.expectations[s.nextExpectation].cycle == cycle;
       ++s.nextExpectation) {
    decided.push_back(Decide(s.expectations[s.nextExpectation], s.model));
  }
  for (OpenLineExpectation& open : s.lines) {
    if (auto outcome = DecideLine(open, cycle)) decided.push_back(std::move(*outcome));
  }
  // Within a cycle in the order the scenario states them.
  std::stable_sort(decided.begin(), decided.end(),
                   [](const Outcome& a, const Outcome& b) { return a.origin.line < b.origin.line; });
  // Kept as well as returned: the caller can show this cycle's outcomes at once, and FirstUnmet
  // can search all of them later.
  s.outcomes.insert(s.outcomes.end(), decided.begin(), decided.end());
  return decided;
}

}  // namespace t16::sim
