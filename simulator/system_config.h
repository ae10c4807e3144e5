// The system configuration: which ray runs which function, what each
// parameter is bound to, and the UserConfiguration file that keeps it. The
// dialogs ask their questions and call these; the rules live here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/sim_model.h"

namespace t16::sim {

// Binds `function` to `ray` with a fresh copy of its template: every parameter
// unbound with its initial value, every local variable cleared. Replaces an
// earlier registration (the dialog asks first). False when the ray or the
// function does not exist.
bool RegisterRay(SimModel& model, std::size_t ray, std::size_t function);

// No ray registered and the run times at their defaults: the model as a
// compilation leaves it, where a scenario starts.
void ClearConfiguration(SimModel& model);

// Whether some ray carries a function: only then can the simulation run.
bool AnyRayRegistered(const SimModel& model);

// The slot keeps its contents until the next registration.
void DeleteRay(SimModel& model, std::size_t ray);

// Registers `target` with the function of `source` and copies the bindings,
// states and values of every parameter. Copying a ray onto itself does
// nothing; false when source is not registered or either ray does not exist.
bool CopyRay(SimModel& model, std::size_t source, std::size_t target);

// The parameter of a registered ray by number; nullptr when there is none.
SimParameter* FindParameter(SimModel& model, std::size_t ray, std::size_t parameter);
// The used parameter of a registered ray by its declared name (Windows-1251).
std::optional<std::size_t> FindParameterByName(const SimModel& model, std::size_t ray, std::string_view name);
// The defined ray function by its name (Windows-1251).
std::optional<std::size_t> FindFunctionByName(const SimModel& model, std::string_view name);

// A user's change of a state while the simulation runs: the old state becomes
// the previous state. False when nothing changed.
bool ChangeParameterState(SimModel& model, std::size_t ray, std::size_t parameter, std::uint8_t state);

// What the binding dialogs edit, preset from a parameter and written back to it.
struct ParameterSetting {
  std::uint8_t deviceKind = kNotBound;  // loops, keys, outputs
  std::uint8_t deviceNumber = 0;
  std::uint8_t number = 0;  // loop, key or output number on the device
  std::uint32_t code = 0;   // keys bound to a code
  std::uint8_t flagValue = 0;
  std::uint16_t seconds = 0;
};

ParameterSetting SettingOf(const SimParameter& parameter);
// Writes the fields that the parameter's type uses; false when there is no
// such used parameter.
bool ApplySetting(SimModel& model, std::size_t ray, std::size_t parameter, const ParameterSetting& setting);

// A device channel (a loop, a key, an output, a LED) that parameters of more
// than one registered ray are bound to. Keys bound to a code are not
// devices: several rays may well share a code.
struct SharedDevice {
  std::string device;  // as the "Сконфигурировано:" column names it, UTF-8
  std::vector<std::pair<std::size_t, std::size_t>> users;  // ray and parameter, in ray order
};
std::vector<SharedDevice> FindSharedDevices(const SimModel& model);

// The range both run times must lie in when the configuration is closed,
// saved or loaded, and a scenario's cycle time.
inline constexpr std::uint32_t kMinRunTime = 50;
inline constexpr std::uint32_t kMaxRunTime = 50000;
inline constexpr bool RunTimeInRange(std::uint32_t ms) { return ms >= kMinRunTime && ms <= kMaxRunTime; }
// Brings both times into range; one message per time that was out of range.
std::vector<std::string> ClampRunTimes(std::uint32_t& cycleTime, std::uint32_t& displayPeriod);

// UserConfiguration: the two run times and 128 ray records, little-endian.
inline constexpr std::size_t kUserConfigurationSize = 8 + panel::kRayCount * (4 + panel::kParameterCount * 12);
using UserConfigurationBytes = std::array<std::uint8_t, kUserConfigurationSize>;

UserConfigurationBytes EncodeUserConfiguration(const SimModel& model);
// Applies a whole file; returns false when it was applied only in part (a
// function or a parameter that this program no longer has).
bool ApplyUserConfiguration(SimModel& model, const UserConfigurationBytes& bytes);

enum class ConfigFileStatus {
  kOk,
  kCannotCreate,
  kWriteFailed,
  kCannotOpen,
  kNotRegularFile,  // a folder, device, FIFO or socket: refused before it is opened for reading
  kReadFailed,
  kNotAConfiguration,
};
// The message box text of a failed file operation.
std::string_view MessageOf(ConfigFileStatus status);
inline constexpr std::string_view kIncompleteLoadMessage = "Конфигурирование выполнено не полностью.";

// Written to a temporary file that replaces the old one only when complete.
// An existing file is replaced only when it is a configuration itself (of its
// size): a source program or a code file under the same name stays as it was.
// Paths are UTF-8.
ConfigFileStatus SaveUserConfiguration(const SimModel& model, const std::string& path);

struct LoadResult {
  ConfigFileStatus status = ConfigFileStatus::kOk;
  bool complete = true;
  // One message for each time of the file outside the range above; the
  // model keeps its previous value of that time.
  std::vector<std::string> keptTimes;
};
// A file that cannot be read whole, or is not exactly of the size above,
// changes nothing; neither does a time out of range, which would stall the
// window's timers (0xFFFFFFFF ms) or run every timer at once (0 ms).
LoadResult LoadUserConfiguration(SimModel& model, const std::string& path);

}  // namespace t16::sim
