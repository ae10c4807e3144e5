// A scenario: what an installer does to a program in the simulator and what
// it must then show, kept as a text file (UTF-8, ".t16test") beside the
// program so that the same trial can be run again after every change.
//
// One statement a line, `#` begins a comment. The statements are the
// options of `t16c simulate` without their dashes, so that a scenario and a
// command line say the same thing; both fill the same RunOptions through
// ApplyStatement. A ScenarioRun then runs the options over a compiled model
// and decides each expectation; a ScenarioRecorder writes a scenario from
// what a user does in the simulator window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safe_write.h"
#include "simulator/sim_model.h"
#include "simulator/trace.h"

namespace t16::sim {

// Where a statement came from, for the messages about it: a scenario's
// file and line, or a command-line option.
struct Origin {
  std::string file;       // empty for the command line
  std::size_t line = 0;
  std::string option;     // on the command line, "--set 2:3:zone=panel::SHL_OBRYV" when its messages name it

  // "FILE:LINE: ", "--set TEXT: " or "", what the statement's messages begin with.
  std::string Prefix() const;
};

struct Registration {
  std::string ray, function;  // as written (UTF-8)
  Origin origin;
};

struct StateChange {
  std::uint32_t cycle = 0;  // before this cycle, from 1
  std::string ray, parameter, state;
  Origin origin;
};

// After cycle `cycle`, NAME (of ray `ray`, or a global when ray is empty) is `state`.
struct StateExpectation {
  std::uint32_t cycle = 0;
  std::string ray, name, state;
  Origin origin;
};

// Some line (or, when !present, no line) produced in cycles from..to contains `text`.
struct LineExpectation {
  std::uint32_t from = 0, to = 0;
  std::string text;
  bool present = true;
  Origin origin;
};

struct RunOptions {
  std::optional<std::string> config;  // a UserConfiguration file; a scenario's is relative to it
  Origin configOrigin;
  std::vector<Registration> registrations;
  std::vector<StateChange> changes;
  std::optional<std::uint32_t> cycles;     // 1 when not given
  std::optional<std::uint32_t> cycleTime;  // the file's, else 100 ms
  std::optional<std::string> vcd;          // command line only
  std::vector<StateExpectation> expectations;   // scenario only
  std::vector<LineExpectation> lineExpectations;  // scenario only
};

// Where a statement may stand.
enum class StatementPlace { kCommandLine, kScenario };

// The statements' names as a scenario spells them, in the order the help lists them.
std::vector<std::string_view> StatementNames(StatementPlace place);

// Adds one statement (`name` without dashes) with its value to options.
// The problem, when it is not one, begins with the statement as spelled
// where it stood ("--set wants ...", "set wants ..."); the caller adds where.
std::optional<std::string> ApplyStatement(RunOptions& options, std::string_view name, const std::string& value,
                                          const Origin& origin, StatementPlace place);

// Reads a scenario's statements into options. `label` names the file in the
// messages, and a `config` path is taken relative to `folder`. The first
// wrong statement is the result, as "LABEL:LINE: message".
std::optional<std::string> ParseScenario(std::string_view text, const std::string& label, const std::string& folder,
                                         RunOptions& options);
// The same for a file; a file that cannot be read is a one-line result too.
std::optional<std::string> ReadScenarioFile(const std::string& path, RunOptions& options);

// The outcome of one expectation.
struct Outcome {
  Origin origin;
  std::uint32_t cycle = 0;  // the cycle after which it was decided
  std::string expected;     // "siren=OUTSTATE_ON", "a line with \"ТРЕВОГА\" in cycles 3..5"
  std::string found;        // "OUTSTATE_OFF", "none"
  // A line expectation decided by a line: the line and its cycle, so that
  // a window can say it in its own words.
  std::string foundLine;
  std::uint32_t foundIn = 0;
  bool met = false;
  bool aboutLines = false;

  // "FILE:LINE: expected siren=OUTSTATE_ON after cycle 6, found OUTSTATE_OFF".
  std::string Message() const;
};

// Why a run could not start: nothing ran.
struct SetupProblem {
  enum Kind { kNone, kBadName, kDataError, kNoInput };
  Kind kind = kNone;
  std::string message;  // one line, without the tool's name
};

// The lines a run produces, with the cycle they came in (UTF-8).
class CycleLineSink {
 public:
  virtual ~CycleLineSink() = default;
  virtual void AddLine(std::uint32_t cycle, std::string_view line) = 0;
};

class ScenarioRun {
 public:
  struct Prepared {
    std::unique_ptr<ScenarioRun> run;  // null when problem says why
    SetupProblem problem;
    std::vector<std::string> notes;  // things the user should know, one line each
  };
  // Applies the configuration file, the cycle time and the registrations to
  // a model that holds a compiled program, resolves every name, state and
  // cycle against it, and runs Init. Any problem leaves nothing run.
  static Prepared Prepare(SimModel& model, const RunOptions& options);

  ~ScenarioRun();
  ScenarioRun(const ScenarioRun&) = delete;
  ScenarioRun& operator=(const ScenarioRun&) = delete;

  std::uint32_t cycles() const;
  std::uint32_t cyclesRun() const;
  bool finished() const { return cyclesRun() >= cycles(); }

  // The next cycle: the changes due before it, the cycle, then the
  // expectations due after it. Returns the outcomes it decided.
  std::vector<Outcome> RunCycle(CycleLineSink& sink);

  // Every outcome decided so far: by the cycle after which it was decided,
  // within a cycle in the scenario's order.
  const std::vector<Outcome>& outcomes() const;
  // The first expectation that does not hold, or nullptr.
  const Outcome* FirstUnmet() const;

 private:
  struct State;
  explicit ScenarioRun(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Writes a scenario as a user acts in the simulator window: the statements
// come out in the form ParseScenario reads, the settings first, then what
// happened cycle by cycle, and `cycles` as far as the last of them.
class ScenarioRecorder {
 public:
  void Comment(std::string_view text);
  void Config(const std::string& path);
  void CycleTime(std::uint32_t ms);
  void Register(std::size_t ray, const SimModel& model);
  // The user changed a parameter before `cycle`: its state now in the model is what is recorded.
  void SetAtCycle(std::uint32_t cycle, const SimModel& model, std::size_t ray, std::size_t parameter);
  // What the signal shows now becomes an expectation after `cycle` (ray ignored for a global).
  void ExpectCurrent(std::uint32_t cycle, const SimModel& model, std::size_t ray, const TraceSignal& signal);
  void ExpectLine(std::uint32_t from, std::uint32_t to, std::string_view text, bool present = true);
  // The run went on to `cycle` after the last statement: `cycles` covers it.
  void RanTo(std::uint32_t cycle);

  std::string Text() const;
  // A configuration in the scenario's folder or below it is named relative
  // to the scenario, so that the two move together.
  WriteResult Save(const std::string& path) const;

 private:
  void Timed(std::uint32_t cycle, std::string statement);
  std::string TextWithConfig(const std::string& config) const;

  std::vector<std::string> settings_;
  std::optional<std::size_t> configLine_;  // in settings_
  std::string configPath_;
  std::vector<std::string> timed_;
  std::uint32_t lastCycle_ = 0;
};

}  // namespace t16::sim
