/*
 * Lists the values of a model that can be followed, locates each as a byte offset, and keeps their
 * recent history in ring buffers. The signal lists feed ProbeOf, which turns a signal into an
 * offset once; Timeline stores these probes beside its signals, so that recording a cycle is a
 * plain loop of reads. RayTimelines holds one Timeline per ray. Rebuild has to follow a change of
 * the registered functions and precede recording, since the stored signals and offsets describe
 * the functions found at that time.
 */
#include "simulator/trace.h"

#include "image/cp1251.h"

namespace t16::sim {

using namespace panel;
namespace {

std::string NameOf(const FixedName<kNameSize>& name) { return Cp1251ToUtf8(name.view()); }

void AddVariables(std::vector<TraceSignal>& signals, const std::array<SimVariable, kVariableCount>& variables,
                  SignalKind kind) {
  for (std::size_t k = 0; k < kVariableCount; ++k) {
    // Unused variables are skipped, so a signal's place in the list can differ from its index;
    // ProbeOf needs the index k, which is why it is stored.
    if (variables[k].used) signals.push_back({kind, static_cast<std::uint8_t>(k), 0, NameOf(variables[k].name)});
  }
}

bool IsTimer(SignalKind kind) { return kind == SignalKind::kLocalTimer || kind == SignalKind::kGlobalTimer; }

// ProbeOf forms a reference to a ray's function before it looks at the kind, so a global signal
// passed with a ray such as -1 still needs a valid slot; ray 0 stands in.
std::size_t RayIndex(std::size_t ray) { return ray < kRayCount ? ray : 0; }

}  // namespace

std::vector<TraceSignal> RaySignals(const SimModel& model, std::size_t ray) {
  std::vector<TraceSignal> signals;
  if (ray >= kRayCount || !model.rays[ray].registered) return signals;
  const RayFunctionTemplate& function = model.rays[ray].function;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    const SimParameter& p = function.parameters[k];
    if (!p.used || p.type == kParamTime) continue;
    signals.push_back({SignalKind::kParameter, static_cast<std::uint8_t>(k), p.type, NameOf(p.name)});
  }
  AddVariables(signals, function.localFlags, SignalKind::kLocalFlag);
  AddVariables(signals, function.localSavedFlags, SignalKind::kSavedFlag);
  AddVariables(signals, function.localTimers, SignalKind::kLocalTimer);
  return signals;
}

std::vector<TraceSignal> GlobalSignals(const SimModel& model) {
  std::vector<TraceSignal> signals;
  AddVariables(signals, model.globalFlags, SignalKind::kGlobalFlag);
  AddVariables(signals, model.globalTimers, SignalKind::kGlobalTimer);
  return signals;
}

std::vector<TraceSignal> TimelineSignals(const SimModel& model, std::size_t ray) {
  std::vector<TraceSignal> signals = RaySignals(model, ray);
  // An unregistered or nonexistent ray yields an empty list, so the indexing of model.rays below
  // is not reached for it.
  if (signals.empty()) return signals;
  const RayFunctionTemplate& function = model.rays[ray].function;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    const SimParameter& p = function.parameters[k];
    if (!p.used || p.type != kParamOutput || p.deviceKind != kOutVk) continue;
    // The output already has a kParameter signal for its mode; this second one has the same index
    // and is told apart by its kind and the suffix in its name.
    signals.push_back({SignalKind::kSound, static_cast<std::uint8_t>(k), p.type, NameOf(p.name) + ": звук"});
  }
  for (std::size_t k = 0; k < kRayFlagCount; ++k) {
    const ListItem flag{ListItemKind::kRayFlag, static_cast<std::uint8_t>(k)};
    signals.push_back({SignalKind::kRayFlag, flag.index, 0, ItemName(model, static_cast<int>(ray), flag)});
  }
  return signals;
}

SignalProbe ProbeOf(const SimModel& model, std::size_t ray, const TraceSignal& signal) {
  const RayFunctionTemplate& function = model.rays[RayIndex(ray)].function;
  // The argument must be a field inside this model, taken by reference: the offset is the distance
  // between the two addresses, and a local copy would give a meaningless one.
  const auto byte = [&model](const std::uint8_t& field) {
    return SignalProbe{static_cast<std::size_t>(reinterpret_cast<const char*>(&field) -
                                                reinterpret_cast<const char*>(&model)),
                       false};
  };
  // Marks the probe as a timer, so Sample reads all four bytes and reduces them to 0 or 1; a
  // single byte would read 256 left as stopped.
  const auto timer = [&model](const std::uint32_t& remaining) {
    return SignalProbe{static_cast<std::size_t>(reinterpret_cast<const char*>(&remaining) -
                                                reinterpret_cast<const char*>(&model)),
                       true};
  };
  switch (signal.kind) {
    case SignalKind::kParameter: {
      const SimParameter& p = function.parameters[signal.index];
      // What a program does to an output is its commanded mode; its state is the circuit's.
      return byte(p.type == kParamOutput ? p.selected : p.state);
    }
    case SignalKind::kLocalFlag: return byte(function.localFlags[signal.index].value);
    case SignalKind::kSavedFlag: return byte(function.localSavedFlags[signal.index].value);
    case SignalKind::kLocalTimer: return timer(function.localTimers[signal.index].remaining);
    case SignalKind::kGlobalFlag: return byte(model.globalFlags[signal.index].value);
    case SignalKind::kGlobalTimer: return timer(model.globalTimers[signal.index].remaining);
    case SignalKind::kRayFlag: return byte(model.rays[RayIndex(ray)].rayFlags[signal.index].value);
    case SignalKind::kSound: return byte(function.parameters[signal.index].sound);
  }
  return byte(model.rays[0].registered);
}

// Finds the offset anew on every call, which suits single lookups; Timeline keeps its probes
// instead.
std::uint8_t SampleOf(const SimModel& model, std::size_t ray, const TraceSignal& signal) {
  return Sample(model, ProbeOf(model, ray, signal));
}

std::string ValueName(const TraceSignal& signal, std::uint8_t value) {
  // The order of the tests matters: timers and sounds are not parameters either, and would get the
  // flag wording if the third test came first.
  if (IsTimer(signal.kind)) return value ? "запущен" : "остановлен";
  if (signal.kind == SignalKind::kSound) return SoundName(value);
  if (signal.kind != SignalKind::kParameter) return value ? "установлен" : "сброшен";
  if (signal.paramType == kParamOutput) return OutputModeName(value);
  return StateName(signal.paramType, value);
}

StateIcon ValueIcon(const TraceSignal& signal, std::uint8_t value) {
  if (IsTimer(signal.kind)) return value ? StateIcon::kTimerRunning : StateIcon::kTimerStopped;
  if (signal.kind == SignalKind::kSound) return value != VKSOUND_OFF ? StateIcon::kOutputOn : StateIcon::kOutputOff;
  // A flag parameter shares its icons with the flag variables, so it is taken out before the
  // code-based lookup at the end.
  if (signal.kind != SignalKind::kParameter || signal.paramType == kParamFlag) return FlagIcon(value);
  if (signal.paramType == kParamOutput) return value != OUT_SELECTED_OFF ? StateIcon::kOutputOn : StateIcon::kOutputOff;
  return StateCodeIcon(signal.paramType, value);
}

int SignalWidth(const TraceSignal& signal) {
  if (signal.kind == SignalKind::kSound) return 2;
  // Timers fit in one bit as well, because Sample has already reduced the time left to 0 or 1.
  if (signal.kind != SignalKind::kParameter || signal.paramType == kParamFlag) return 1;
  return signal.paramType == kParamLoop ? 4 : 3;  // loop codes up to 8; keys and output modes up to 4
}

void Timeline::Follow(const SimModel& model, int ray) {
  ray_ = ray;
  // With -1 the list is empty, so the loop below never uses the ray number cast from a negative
  // value.
  signals_ = ray < 0 ? std::vector<TraceSignal>{} : TimelineSignals(model, static_cast<std::size_t>(ray));
  probes_.clear();
  for (const TraceSignal& signal : signals_) probes_.push_back(ProbeOf(model, static_cast<std::size_t>(ray), signal));
  // Rows are as wide as the signal list, so rows kept from the previous ray would be cut at the
  // wrong places under the new width.
  Clear();
}

// last_ may stay stale, since Record compares it only when there is a row. first_ must return to
// 0, because a ring that is still filling is read from row 0.
void Timeline::Clear() {
  samples_.clear();
  cycles_.clear();
  rows_ = 0;
  first_ = 0;
}

// Called for every registered ray every cycle: no division, no look at a
// signal's kind.
void Timeline::Record(const SimModel& model, std::uint64_t cycle) {
  // A capacity of 0 has to stop here: it would count as a full ring and write into empty vectors.
  if (ray_ < 0 || signals_.empty() || capacity_ == 0) return;
  // An equal cycle number starts over too, so the kept cycles are strictly ascending.
  if (rows_ > 0 && cycle <= last_) Clear();  // Init went back to cycle 0
  const std::size_t n = probes_.size();
  std::size_t row;
  if (rows_ < capacity_) {
    row = rows_++;
    cycles_.resize(rows_);
    samples_.resize(rows_ * n);
  } else {
    // The ring is full, so the oldest row is reused. With capacity 3, cycles 0 to 2 fill rows 0 to
    // 2; cycle 3 then goes to row 0 and first_ becomes 1, so CycleAt(0) gives 1 and CycleAt(2)
    // wraps to row 0 and gives 3.
    row = first_;
    if (++first_ == capacity_) first_ = 0;
  }
  cycles_[row] = cycle;
  last_ = cycle;
  // Taken after the resize above, which may move the buffer.
  std::uint8_t* out = samples_.data() + row * n;
  for (std::size_t s = 0; s < n; ++s) out[s] = Sample(model, probes_[s]);
}

}  // namespace t16::sim

namespace t16::sim {

RayTimelines::RayTimelines(std::size_t capacity) : rays_(kRayCount, Timeline(capacity)) {}

void RayTimelines::Rebuild(const SimModel& model) {
  // Unregistered rays are told to follow -1 instead of being passed over, which drops the history
  // of a ray that has since been deleted.
  for (std::size_t r = 0; r < kRayCount; ++r) rays_[r].Follow(model, model.rays[r].registered ? static_cast<int>(r) : -1);
}

void RayTimelines::Record(const SimModel& model, std::uint64_t cycle) {
  for (Timeline& timeline : rays_) {
    if (timeline.ray() >= 0) timeline.Record(model, cycle);
  }
}

const Timeline& RayTimelines::Of(int ray) const {
  // The reference stays valid as long as this object, because rays_ keeps its size, but Rebuild
  // and Record change what it shows.
  if (ray < 0 || static_cast<std::size_t>(ray) >= kRayCount) return none_;
  return rays_[static_cast<std::size_t>(ray)];
}

}  // namespace t16::sim
