// A simulation as a Value Change Dump, the waveform format that viewers such
// as GTKWave open: one scope for the globals and one per registered ray, one
// variable per parameter, flag and timer, simulated milliseconds as time.
// Names are written as the format's identifiers: Cyrillic transliterated
// (the table is in the README), each unique in its scope, the program's own
// spelling in a $comment before it, in ASCII with \u escapes: the whole dump
// is ASCII, as the readers need. The dump ends with a stamp at the end
// of the last cycle sampled.
//
// The dump is handed on in pieces as the run goes, so that a run of millions
// of cycles needs no more memory than a short one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/trace.h"

namespace t16::sim {

// Takes the next piece of the dump; false when it could not be kept.
using VcdOutput = std::function<bool(std::string_view)>;

class VcdWriter {
 public:
  // The signals of the rays registered now; later registrations are not followed.
  VcdWriter(const SimModel& model, VcdOutput output);

  // Adds the values that changed since the last sample (all of them the
  // first time). The first sample is stamped 0, each later one a cycle time
  // after the one before: the dump keeps its own 64-bit time, since the
  // model's 32-bit milliseconds wrap after 49 days of simulated time.
  // False once the output has failed; nothing more is written then.
  bool Sample(const SimModel& model);
  // Hands on what is still held; false when the output failed at any time.
  bool Finish();

  std::uint64_t time() const { return time_; }

  struct Variable {
    std::size_t ray;  // panel::kRayCount for a global
    TraceSignal signal;
    std::string id;
    SignalProbe probe;  // where its value lies, found once: the window samples every cycle
  };
  const std::vector<Variable>& variables() const { return variables_; }

 private:
  bool Flush();

  VcdOutput output_;
  std::vector<Variable> variables_;
  std::vector<int> last_;  // -1 before the first sample
  std::string pending_;    // not yet handed on
  std::uint64_t time_ = 0;
  std::uint64_t stamped_ = 0;  // the last time stamp written
  bool sampled_ = false;
  bool failed_ = false;
};

// A run kept as a dump in memory from its start, for a window that saves it
// when asked: the same writer, its pieces held instead of written. Past the
// limit the rest of the run is not kept; what is held stays a whole dump.
class VcdRecording {
 public:
  static constexpr std::size_t kDefaultLimit = 64u << 20;

  explicit VcdRecording(std::size_t limitBytes = kDefaultLimit) : limit_(limitBytes) {}

  // Starts over from the model as it is now, after Init or when other rays
  // are registered: its values are the dump's time 0.
  void Start(const SimModel& model);
  // After each cycle.
  void Sample(const SimModel& model);

  bool started() const { return writer_.has_value(); }
  // Whether the limit cut the run short.
  bool cut() const { return cut_; }
  // The dump so far, ended with the stamp of the last cycle sampled.
  const std::string& Text();

 private:
  std::size_t limit_;
  std::string held_;
  std::optional<VcdWriter> writer_;
  bool cut_ = false;
};

}  // namespace t16::sim
