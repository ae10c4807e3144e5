// A simulation as a Value Change Dump, the waveform format that viewers such
// as GTKWave open: one scope for the globals and one per registered ray, one
// variable per parameter, flag and timer, simulated milliseconds as time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace.h"

namespace t16::sim {

class VcdWriter {
 public:
  // The signals of the rays registered now; later registrations are not followed.
  explicit VcdWriter(const SimModel& model);

  // Appends the values that changed since the last sample (all of them the
  // first time), stamped with the model's simulated time.
  void Sample(const SimModel& model);
  // The declarations and every sample so far.
  std::string Text() const { return header_ + body_; }

  struct Variable {
    std::size_t ray;  // kRayCount for a global
    TraceSignal signal;
    std::string id;
  };
  const std::vector<Variable>& variables() const { return variables_; }

 private:
  std::vector<Variable> variables_;
  std::vector<int> last_;  // -1 before the first sample
  std::string header_;
  std::string body_;
  bool sampled_ = false;
};

}  // namespace t16::sim
