// Runs the compiled command lists over the simulator model, one polling cycle
// at a time, the way the panel does. Keeps nothing between calls.
//
// The image is not trusted: a command that names a parameter, variable,
// message, event or ray outside the model, jumps past the command area, or
// overflows or underflows the evaluation stack ends its block, and the cycle
// goes on with the next block. A compiled program never does any of these.
#pragma once

#include <cstdint>
#include <string_view>

#include "simulator/sim_model.h"

namespace t16::sim {

// Where the lines that a program produces go (events, messages and state
// change reports), UTF-8, one call per line. The simulator window puts each
// line on top; a headless run appends.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void AddLine(std::string_view line) = 0;
};

// Decodes the command area of model.image into model.commands, which the
// interpreter runs; after every change of the image.
void DecodeCommands(SimModel& model);

// Executes commands from `start` with `ray` as the current ray until an end
// command. Nothing happens when the command at `start` is an end command.
void Interpret(SimModel& model, std::uint16_t start, std::uint8_t ray, EventSink& sink);

// Advances the running global timers and the local timers of registered rays
// by one cycle time.
void UpdateTimers(SimModel& model);

// One polling cycle: timers, Before, every registered ray, After, then every
// state becomes the previous state. Allocates nothing.
void RunCycle(SimModel& model, EventSink& sink);

// Init: counters, globals, states of bound parameters, local flags and timers
// and ray flags back to their start; saved flags and configured flag and time
// parameters stay.
void ResetSimulation(SimModel& model);

}  // namespace t16::sim
