// A simulation as a Value Change Dump, the waveform format that viewers such
// as GTKWave open: one scope for the globals and one per registered ray, one
// variable per parameter, flag and timer, simulated milliseconds as time.
// Names are written as the format's identifiers: Cyrillic transliterated
// (the table is in the README), each unique in its scope, the program's own
// spelling in a $comment before it. The dump ends with a stamp at the end
// of the last cycle sampled.
//
// The dump is handed on in pieces as the run goes, so that a run of millions
// of cycles needs no more memory than a short one.
#pragma once

#include <cstdint>
#include <functional>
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
    std::size_t ray;  // kRayCount for a global
    TraceSignal signal;
    std::string id;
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

}  // namespace t16::sim
