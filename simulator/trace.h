// Traces of a simulation: which values of a ray are followed cycle by cycle
// (its parameters, flags and timers), what each value is called, and the
// last few hundred cycles of one ray kept for the window's timeline. The
// Value Change Dump that t16c writes follows the same signals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/parameter_display.h"
#include "simulator/sim_model.h"

namespace t16::sim {

enum class SignalKind : std::uint8_t {
  kParameter,   // a loop's or key's state; an output's commanded mode; a flag parameter's value
  kLocalFlag,
  kSavedFlag,
  kLocalTimer,  // running or stopped
  kGlobalFlag,
  kGlobalTimer,
  kRayFlag,  // one of the ray's eight state flags
  kSound,    // the sounder of an output bound to a ВК-40
};

struct TraceSignal {
  SignalKind kind;
  std::uint8_t index;      // parameter, variable or flag number
  std::uint8_t paramType;  // for parameters
  std::string name;        // UTF-8
};

// The ray's parameters (time parameters have no state and are left out),
// then its local flags, saved flags and timers, in number order.
std::vector<TraceSignal> RaySignals(const SimModel& model, std::size_t ray);
std::vector<TraceSignal> GlobalSignals(const SimModel& model);
// What the window's timeline follows of a ray: its signals above, then the
// sounder of every output bound to a ВК-40, then the eight ray state flags
// under the names the locals list gives them.
std::vector<TraceSignal> TimelineSignals(const SimModel& model, std::size_t ray);

// Where a signal's value lies in any model: the byte at `offset` from the
// model's start, or for a timer whether the 32-bit time left there is not 0.
struct SignalProbe {
  std::size_t offset;
  bool timer;
};
SignalProbe ProbeOf(const SimModel& model, std::size_t ray, const TraceSignal& signal);
inline std::uint8_t Sample(const SimModel& model, SignalProbe probe) {
  const auto* at = reinterpret_cast<const std::uint8_t*>(&model) + probe.offset;
  return probe.timer ? *reinterpret_cast<const std::uint32_t*>(at) != 0 : *at;
}

// The value a signal has now (for globals the ray is not looked at).
std::uint8_t SampleOf(const SimModel& model, std::size_t ray, const TraceSignal& signal);
// What the value is called, as the dialogs call it (UTF-8).
std::string ValueName(const TraceSignal& signal, std::uint8_t value);
// The icon of the value, whose colour the timeline paints.
StateIcon ValueIcon(const TraceSignal& signal, std::uint8_t value);
// Bits a signal needs in a dump.
int SignalWidth(const TraceSignal& signal);

// The last `capacity` cycles of one ray's signals.
class Timeline {
 public:
  explicit Timeline(std::size_t capacity) : capacity_(capacity) {}

  // Follows another ray (or none, -1) from now on, with its timeline's
  // signals; forgets what was kept.
  void Follow(const SimModel& model, int ray);
  // Takes this cycle's values; an older cycle than the last kept starts over.
  void Record(const SimModel& model, std::uint64_t cycle);
  // Forgets the kept cycles, not the signals.
  void Clear();

  int ray() const { return ray_; }
  const std::vector<TraceSignal>& tracks() const { return signals_; }
  std::size_t size() const { return rows_; }
  std::size_t capacity() const { return capacity_; }
  // Sample i, 0 the oldest kept.
  std::uint64_t CycleAt(std::size_t i) const { return cycles_[Slot(i)]; }
  std::uint8_t ValueAt(std::size_t i, std::size_t signal) const { return samples_[Slot(i) * signals_.size() + signal]; }

 private:
  std::size_t Slot(std::size_t i) const {
    const std::size_t slot = first_ + i;
    return slot < capacity_ ? slot : slot - capacity_;
  }

  std::size_t capacity_;
  int ray_ = -1;
  std::vector<TraceSignal> signals_;
  // Where each signal's value lies in a model, found once when it is followed.
  std::vector<SignalProbe> probes_;
  // A ring of `capacity_` rows once full; first_ is the oldest row.
  std::vector<std::uint8_t> samples_;
  std::vector<std::uint64_t> cycles_;
  std::size_t rows_ = 0;
  std::size_t first_ = 0;
  std::uint64_t last_ = 0;  // the newest row's cycle, when there is a row: the ring's own is not in cache
};

// A timeline for every registered ray, all recorded every cycle, so that a
// ray shows its history whichever ray was shown before.
class RayTimelines {
 public:
  explicit RayTimelines(std::size_t capacity);

  // Follows the rays registered now, each from scratch: after the
  // configuration changed, a ray may run another function.
  void Rebuild(const SimModel& model);
  void Record(const SimModel& model, std::uint64_t cycle);
  // The timeline of a ray; an empty one for -1 or a ray not registered at the last rebuild.
  const Timeline& Of(int ray) const;

 private:
  std::vector<Timeline> rays_;  // by ray number
  Timeline none_{0};
};

}  // namespace t16::sim
