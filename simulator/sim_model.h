// The simulator's picture of one compiled configuration: globals, the ten ray
// function templates, 128 ray slots with their private copies, the texts the
// program can show and the run settings. One object, owned by whoever runs the
// simulator (the application, t16c), alive across recompilations so that an
// unchanged program keeps its system configuration.
//
// Every field that a cycle touches comes first in its record and the names
// last, so that a cycle over 128 rays stays within a few cache lines per ray.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/image.h"
#include "simulator/sim_states.h"

namespace t16::sim {

// The counts (rays, functions, parameters, variables, flags, messages,
// events) are the panel's, from panel_codes.h.
inline constexpr std::size_t kFunctionCount = panel::kRayFunctionCount;
inline constexpr std::size_t kNameSize = 91;          // 90 characters and the terminator
inline constexpr std::size_t kFunctionNameSize = 92;
inline constexpr std::size_t kMessageTextSize = layout::MESSAGE_TEXT2_SIZE + 1;
inline constexpr std::size_t kEventTextSize = layout::EVENT_TEXT2_SIZE + 1;

// A zero-terminated Windows-1251 text in a fixed field.
template <std::size_t N>
struct FixedName {
  std::array<char, N> bytes{};

  std::string_view view() const {
    std::size_t n = 0;
    while (n < N && bytes[n] != 0) ++n;
    return {bytes.data(), n};
  }
  void assign(std::string_view text) {
    bytes.fill(0);
    for (std::size_t i = 0; i < text.size() && i + 1 < N; ++i) bytes[i] = text[i];
  }
  void clear() { bytes.fill(0); }
  bool empty() const { return bytes[0] == 0; }
};

struct SimSettings {
  std::uint32_t cycleTime = 100;       // ms of simulated time per cycle
  std::uint32_t displayPeriod = 1000;  // ms between window-timer ticks
  std::uint32_t cycleCount = 0;
  std::uint32_t simulatedTime = 0;  // ms
  std::int32_t shownRay = -1;
  std::int32_t rayListSelection = 0;
  std::uint8_t configured = 0;
  std::uint8_t reloaded = 0;
  std::uint16_t lastChecksum = 0;
};

struct SimVariable {
  std::uint8_t used = 0;
  std::uint8_t value = 0;       // panel::FLAG_OFF/panel::FLAG_ON, or panel::TIMER_OFF/panel::TIMER_ON
  std::uint32_t remaining = 0;  // timers: ms until the timer stops
  FixedName<kNameSize> name;
};

struct SimParameter {
  std::uint8_t state = 0;  // state code; a flag parameter's value
  std::uint8_t previousState = 0;
  std::uint8_t selectedThisCycle = 0;  // panel::OutSelected; panel::OUT_SELECTED_NOTHING at the start of each cycle
  std::uint8_t selected = 0;           // last commanded mode
  std::uint8_t sound = 0;              // panel::VkSound
  std::uint8_t deviceKind = 0;         // DeviceKind
  std::uint8_t type = 0;               // ParamType
  std::uint8_t used = 0;
  std::uint8_t deviceNumber = 0;
  std::uint32_t value = 0;  // number on the device (low byte), a code, or seconds (low 16 bits)
  FixedName<kNameSize> name;
};

struct RayFunctionTemplate {
  std::uint16_t codeStart = 0;
  // One past the highest used parameter and local timer: the bounds of the
  // per-cycle passes (the compiler numbers both from 0).
  std::uint8_t parameterLimit = 0;
  std::uint8_t localTimerLimit = 0;
  std::array<SimParameter, panel::kParameterCount> parameters{};
  std::array<SimVariable, panel::kVariableCount> localTimers{};
  std::array<SimVariable, panel::kVariableCount> localFlags{};
  std::array<SimVariable, panel::kVariableCount> localSavedFlags{};
  FixedName<kFunctionNameSize> name;  // empty: no such function
};

struct RayStateFlag {
  std::uint8_t value = 0;
};

struct RaySlot {
  std::uint8_t registered = 0;
  std::int32_t functionIndex = 0;
  std::array<RayStateFlag, panel::kRayFlagCount> rayFlags{};
  RayFunctionTemplate function;  // the private copy made at registration
};

// One command record as the interpreter runs it, decoded once when the image
// is loaded: the step it takes (a single command's, or a fused sequence's that
// starts here), its data bytes, and where control goes on, resolved. The
// image stays the truth; this is rebuilt from it by DecodeCommands. Sixteen
// bytes, so that finding an entry by its number is a shift.
struct alignas(16) DecodedCommand {
  std::uint8_t step = 0;  // 0: the end of the list
  std::uint8_t a = 0, b = 0, c = 0, d = 0;
  std::uint16_t w1 = 0, w2 = 0;
  // Entries on from this one: to the command after it (or after the fused
  // sequence), and to where a skip goes.
  std::int16_t next = 0;
  std::int16_t target = 0;
};

// One entry per command record, and one more past the last: the end on which
// every jump beyond the command area lands.
inline constexpr std::size_t kDecodedEnd = layout::COMMAND_RECORD_COUNT;
using DecodedCommands = std::array<DecodedCommand, kDecodedEnd + 1>;

// The registered rays in ascending order, beside each slot's own mark, so that
// a cycle visits those rays and not all 128 slots. Changed only through
// SetRegistered, which keeps the two in step.
struct RayList {
  std::array<std::uint8_t, panel::kRayCount> rays{};
  std::size_t count = 0;

  const std::uint8_t* begin() const { return rays.data(); }
  const std::uint8_t* end() const { return rays.data() + count; }
};

struct SimModel {
  SimSettings settings;
  bool loadedOnce = false;
  ConfigImage image;  // a copy of the last loaded image
  DecodedCommands commands{};  // the image's command area as the interpreter runs it
  RayList registered;
  std::uint16_t beforeStart = 0;
  std::uint16_t afterStart = 0;
  std::array<FixedName<kMessageTextSize>, panel::kMessageCount> messageTexts{};
  std::array<FixedName<kEventTextSize>, panel::kEventCount> eventTexts{};
  std::array<SimVariable, panel::kVariableCount> globalFlags{};
  std::array<SimVariable, panel::kVariableCount> globalTimers{};
  std::array<RayFunctionTemplate, kFunctionCount> templates{};
  std::array<RaySlot, panel::kRayCount> rays{};
};

// Registers or unregisters the slot's ray in both the slot and the list.
inline void SetRegistered(SimModel& model, std::size_t ray, bool registered) {
  if (ray >= panel::kRayCount || (model.rays[ray].registered != 0) == registered) return;
  model.rays[ray].registered = registered ? 1 : 0;
  RayList& list = model.registered;
  std::size_t at = 0;
  while (at < list.count && list.rays[at] < ray) ++at;
  if (registered) {
    for (std::size_t k = list.count; k > at; --k) list.rays[k] = list.rays[k - 1];
    list.rays[at] = static_cast<std::uint8_t>(ray);
    ++list.count;
  } else {
    for (std::size_t k = at; k + 1 < list.count; ++k) list.rays[k] = list.rays[k + 1];
    --list.count;
  }
}

}  // namespace t16::sim
