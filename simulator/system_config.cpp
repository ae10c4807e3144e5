/*
 * Edits which function each ray of a SimModel runs and how that function's parameters are set, and
 * converts this choice to and from a fixed-size byte image on disk. A ray gets its function
 * through RegisterRay, which copies a template into the slot; copying a ray and loading a file
 * both go through it and then lay the configured fields over the fresh copy. Loading checks the
 * size, then decodes the records, then checks the run times, so a file refused for its size leaves
 * the model as it was. All state lives in the model passed in.
 */
#include "simulator/system_config.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "simulator/binding_rules.h"
#include "platform/file_read.h"
#include "image/format_text.h"
#include "simulator/parameter_display.h"
#include "platform/safe_write.h"
#include "platform/utf8_path.h"

namespace t16::sim {

using namespace panel;
namespace {

// A record is four header bytes (function number, registered mark, two left zero) and then one
// 12-byte entry per parameter. kUserConfigurationSize in the header spells out the same
// arithmetic, so the two must change together.
constexpr std::size_t kRayRecordSize = 4 + kParameterCount * 12;
constexpr std::size_t kParameterEntrySize = 12;
constexpr std::size_t kRecordsOffset = 8;


// The fields that travel with a parameter when a ray is copied or loaded.
void CopyConfiguredFields(SimParameter& to, const SimParameter& from) {
  // Name, previous state, commanded mode and sound are not copied; the target keeps those from the
  // template it was just registered with.
  to.used = from.used;
  to.type = from.type;
  to.deviceKind = from.deviceKind;
  to.state = from.state;
  to.deviceNumber = from.deviceNumber;
  to.value = from.value;
}

// A number past the table and an entry with an empty name both count as no function, which keeps
// RegisterRay's template lookup within bounds.
bool FunctionExists(const SimModel& model, std::size_t function) {
  return function < kFunctionCount && !model.templates[function].name.empty();
}

// Shifting byte by byte fixes the order whatever the host's own is: 500 (0x1F4) is stored as F4 01
// 00 00.
void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Bytes 5 to 7 are not written here; they are zero because EncodeUserConfiguration starts from a
// zeroed array. DecodeParameter must read the same offsets.
void EncodeParameter(std::uint8_t* entry, const SimParameter& p) {
  entry[0] = p.used;
  entry[1] = p.type;
  entry[2] = p.deviceKind;
  entry[3] = p.state;
  entry[4] = p.deviceNumber;
  PutU32(entry + 8, p.value);
}

// Fields without a place in the entry keep SimParameter's defaults, so the result serves as a
// source for CopyConfiguredFields, not as a full parameter.
SimParameter DecodeParameter(const std::uint8_t* entry) {
  SimParameter p;
  p.used = entry[0];
  p.type = entry[1];
  p.deviceKind = entry[2];
  p.state = entry[3];
  p.deviceNumber = entry[4];
  p.value = GetU32(entry + 8);
  return p;
}

// Applies one ray record; false when it could not be applied whole.
bool ApplyRayRecord(SimModel& model, std::size_t ray, const std::uint8_t* record) {
  // Unregistering first means that a record marked empty, or one whose function does not exist,
  // leaves the ray without a function instead of with its earlier one.
  SetRegistered(model, ray, false);
  if (record[1] == 0) return true;
  if (!RegisterRay(model, ray, record[0])) return false;
  bool complete = true;
  auto& parameters = model.rays[ray].function.parameters;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    const SimParameter entry = DecodeParameter(record + 4 + k * kParameterEntrySize);
    // The template just copied decides what the parameter is. An entry that disagrees on use or
    // type is skipped, since its value would be read under another meaning; the parameter keeps
    // its template values and the later entries are still applied.
    if (entry.used == parameters[k].used && entry.type == parameters[k].type) {
      CopyConfiguredFields(parameters[k], entry);
    } else {
      complete = false;
    }
  }
  return complete;
}

constexpr const char* kCycleTimeRange =
    "Продолжительность одного цикла опроса должна \nбыть в диапазоне от %d до %d мс";
constexpr const char* kDisplayPeriodRange =
    "Продолжительность отображения цикла опроса должна \nбыть в диапазоне от %d до %d мс";

// Empty text means that the value was already in range. Otherwise it moves to the nearer limit: 20
// becomes 50 and 60000 becomes 50000. The limits are cast to int because the formats print them
// with %d.
std::string ClampMessage(const char* format, std::uint32_t& value) {
  if (RunTimeInRange(value)) return {};
  value = value < kMinRunTime ? kMinRunTime : kMaxRunTime;
  return FormatText(format, static_cast<int>(kMinRunTime), static_cast<int>(kMaxRunTime));
}

}  // namespace

bool RegisterRay(SimModel& model, std::size_t ray, std::size_t function) {
  // Both checks come before any change, so a refused call leaves the slot and its registration as
  // they were.
  if (ray >= kRayCount || !FunctionExists(model, function)) return false;
  RaySlot& slot = model.rays[ray];
  // AnyRayRegistered reads a count kept apart from the slots, so registration is changed through
  // SetRegistered and not by writing the slot's flag.
  SetRegistered(model, ray, true);
  slot.functionIndex = static_cast<std::int32_t>(function);
  slot.function = model.templates[function];
  return true;
}

void ClearConfiguration(SimModel& model) {
  for (std::size_t ray = 0; ray < kRayCount; ++ray) SetRegistered(model, ray, false);
  const SimSettings defaults;
  model.settings.cycleTime = defaults.cycleTime;
  model.settings.displayPeriod = defaults.displayPeriod;
}

bool AnyRayRegistered(const SimModel& model) {
  return model.registered.count != 0;
}

void DeleteRay(SimModel& model, std::size_t ray) {
  SetRegistered(model, ray, false);
}

bool CopyRay(SimModel& model, std::size_t source, std::size_t target) {
  if (source >= kRayCount || target >= kRayCount || !model.rays[source].registered) return false;
  // Without this exit, RegisterRay would overwrite the ray with its template before its own
  // bindings could be copied.
  if (source == target) return true;
  // The function comes from its template again, so the target's local variables start fresh
  // instead of taking the source's current values.
  if (!RegisterRay(model, target, static_cast<std::size_t>(model.rays[source].functionIndex))) return false;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    CopyConfiguredFields(model.rays[target].function.parameters[k], model.rays[source].function.parameters[k]);
  }
  return true;
}

SimParameter* FindParameter(SimModel& model, std::size_t ray, std::size_t parameter) {
  // The pointer leads into the model, so writes through it change the ray. Once the ray is
  // registered again, the same address holds a parameter of the new function, so look it up anew
  // rather than keep it.
  if (ray >= kRayCount || parameter >= kParameterCount || !model.rays[ray].registered) return nullptr;
  SimParameter& p = model.rays[ray].function.parameters[parameter];
  return p.used ? &p : nullptr;
}

std::optional<std::size_t> FindParameterByName(const SimModel& model, std::size_t ray, std::string_view name) {
  if (ray >= kRayCount || !model.rays[ray].registered) return std::nullopt;
  const auto& parameters = model.rays[ray].function.parameters;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    // When two used parameters share a name, the lower number is found.
    if (parameters[k].used && parameters[k].name.view() == name) return k;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindFunctionByName(const SimModel& model, std::string_view name) {
  // The first empty name ends the search, so templates must fill the table from 0 without gaps to
  // be found by name. An empty name therefore finds nothing.
  for (std::size_t k = 0; k < kFunctionCount && !model.templates[k].name.empty(); ++k) {
    if (model.templates[k].name.view() == name) return k;
  }
  return std::nullopt;
}

bool ChangeParameterState(SimModel& model, std::size_t ray, std::size_t parameter, std::uint8_t state) {
  SimParameter* p = FindParameter(model, ray, parameter);
  // Refusing an equal state protects previousState: with state 1 and previous state 0, a second
  // request for 1 would otherwise make both 1 and lose the last real change.
  if (!p || p->state == state) return false;
  p->previousState = p->state;
  p->state = state;
  return true;
}

ParameterSetting SettingOf(const SimParameter& parameter) {
  ParameterSetting setting;
  setting.deviceKind = parameter.deviceKind;
  // A parameter has one value field, and its meaning depends on type and kind: a whole 32-bit code
  // for a key bound to a code, a channel number in the low byte for other bindings, seconds for a
  // time.
  if (parameter.type == kParamKey && parameter.deviceKind == kKeyCode) {
    setting.code = parameter.value;
  } else {
    setting.deviceNumber = parameter.deviceNumber;
    setting.number = static_cast<std::uint8_t>(parameter.value & 0xFF);
  }
  setting.flagValue = parameter.state;
  // Filled whatever the type is; the type decides which field counts. A time of 300 gives seconds
  // 300 and a meaningless number of 44 (300 - 256), which ApplySetting ignores for a time
  // parameter.
  setting.seconds = static_cast<std::uint16_t>(parameter.value & 0xFFFF);
  return setting;
}

bool ApplySetting(SimModel& model, std::size_t ray, std::size_t parameter, const ParameterSetting& setting) {
  SimParameter* p = FindParameter(model, ray, parameter);
  if (!p) return false;
  if (IsBindable(p->type)) {
    p->deviceKind = setting.deviceKind;
    // The test uses the new kind, which was stored just above. In the code case the old
    // deviceNumber stays in place, unused by SettingOf as long as the key is bound to a code.
    if (p->type == kParamKey && setting.deviceKind == kKeyCode) {
      p->value = setting.code;
    } else {
      p->deviceNumber = setting.deviceNumber;
      p->value = setting.number;
    }
  } else if (p->type == kParamFlag) {
    p->state = setting.flagValue;
  } else if (p->type == kParamTime) {
    p->value = setting.seconds;
  }
  return true;
}

std::vector<SharedDevice> FindSharedDevices(const SimModel& model) {
  // Two parameters on one channel are described alike: the same КМ-2 loop
  // reads "КМ2 №N  шлейф №n" whether a loop or a key is bound to it.
  std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> byDevice;
  // The map sorts by text, so this list keeps the devices in the order in which the scan first met
  // them.
  std::vector<std::string> order;
  for (std::size_t r = 0; r < kRayCount; ++r) {
    if (!model.rays[r].registered) continue;
    const auto& parameters = model.rays[r].function.parameters;
    for (std::size_t k = 0; k < kParameterCount; ++k) {
      const SimParameter& p = parameters[k];
      // Not bound (also a kind no device has) shows the not-used icon.
      if (!p.used || !IsBindable(p.type) || BindingIcon(p) == StateIcon::kNotUsed) continue;
      if (p.type == kParamKey && p.deviceKind == kKeyCode) continue;
      const std::string device = DescribeParameter(p);
      auto& users = byDevice[device];
      if (users.empty()) order.push_back(device);
      users.emplace_back(r, k);
    }
  }
  // One ray may use a channel twice on purpose (a loop that is also a key);
  // two rays on one channel are what a copied ray left behind.
  std::vector<SharedDevice> shared;
  for (const std::string& device : order) {
    const auto& users = byDevice[device];
    // Users were added in ascending ray order, so comparing the two ends is enough: rays 3, 3 are
    // not reported, while 3, 3, 7 are, with all three users.
    if (users.front().first != users.back().first) shared.push_back({device, users});
  }
  return shared;
}

std::vector<std::string> ClampRunTimes(std::uint32_t& cycleTime, std::uint32_t& displayPeriod) {
  std::vector<std::string> messages;
  std::string cycle = ClampMessage(kCycleTimeRange, cycleTime);
  std::string display = ClampMessage(kDisplayPeriodRange, displayPeriod);
  if (!cycle.empty()) messages.push_back(std::move(cycle));
  if (!display.empty()) messages.push_back(std::move(display));
  return messages;
}

UserConfigurationBytes EncodeUserConfiguration(const SimModel& model) {
  // Zeroing matters: the spare bytes of records and entries are never written, and without it
  // equal configurations could give different files.
  UserConfigurationBytes bytes{};
  PutU32(&bytes[0], model.settings.cycleTime);
  PutU32(&bytes[4], model.settings.displayPeriod);
  for (std::size_t r = 0; r < kRayCount; ++r) {
    const RaySlot& slot = model.rays[r];
    std::uint8_t* record = &bytes[kRecordsOffset + r * kRayRecordSize];
    // One byte holds the function number. A deleted ray's old number and parameters are written
    // too, but the zero mark in the next byte makes loading ignore them.
    record[0] = static_cast<std::uint8_t>(slot.functionIndex & 0xFF);
    record[1] = slot.registered ? 1 : 0;
    for (std::size_t k = 0; k < kParameterCount; ++k) {
      EncodeParameter(record + 4 + k * kParameterEntrySize, slot.function.parameters[k]);
    }
  }
  return bytes;
}

bool ApplyUserConfiguration(SimModel& model, const UserConfigurationBytes& bytes) {
  // The times are taken as they stand; LoadUserConfiguration checks their range after this call,
  // and any other caller has to do so itself.
  model.settings.cycleTime = GetU32(&bytes[0]);
  model.settings.displayPeriod = GetU32(&bytes[4]);
  bool complete = true;
  for (std::size_t r = 0; r < kRayCount; ++r) {
    // The call stands before && so that it runs for every ray; the other way round, the first
    // incomplete ray would stop the rest from being applied.
    complete = ApplyRayRecord(model, r, &bytes[kRecordsOffset + r * kRayRecordSize]) && complete;
  }
  return complete;
}

std::string_view MessageOf(ConfigFileStatus status) {
  switch (status) {
    case ConfigFileStatus::kOk: return {};
    case ConfigFileStatus::kCannotCreate: return kCannotCreateFileText;
    case ConfigFileStatus::kWriteFailed: return kFileWriteFailedText;
    case ConfigFileStatus::kCannotOpen: return "Не могу открыть файл";
    case ConfigFileStatus::kNotRegularFile: return "Не могу открыть файл: это не файл";
    case ConfigFileStatus::kReadFailed: return "Ошибка при чтении файла";
    case ConfigFileStatus::kNotAConfiguration:
      return "Файл не является файлом конфигурации системы и не может быть ею заменен.";
  }
  // Reached by a value outside the enumeration. With no default case, compilers can warn about an
  // enumerator that lacks a text.
  return {};
}

ConfigFileStatus SaveUserConfiguration(const SimModel& model, const std::string& path) {
  // One "Заменить его?" in the save dialog must not turn a program into
  // binary bytes: only a file of a configuration's size is taken for one.
  const ReadResult existing = ReadFileWhole(path, kUserConfigurationSize);
  // A path that cannot be opened, such as a new file's, passes this test and goes on to the write,
  // which reports its own failure.
  if (existing.status == ReadStatus::kTooLarge || existing.status == ReadStatus::kNotRegularFile ||
      (existing.status == ReadStatus::kOk && existing.bytes.size() != kUserConfigurationSize)) {
    return ConfigFileStatus::kNotAConfiguration;
  }
  const UserConfigurationBytes bytes = EncodeUserConfiguration(model);
  const WriteResult written = WriteFileReplacing(path, bytes.data(), bytes.size());
  if (written.ok) return ConfigFileStatus::kOk;
  return written.created ? ConfigFileStatus::kWriteFailed : ConfigFileStatus::kCannotCreate;
}

LoadResult LoadUserConfiguration(SimModel& model, const std::string& path) {
  const ReadResult read = ReadFileWhole(path, kUserConfigurationSize);
  switch (read.status) {
    case ReadStatus::kOk: break;
    case ReadStatus::kCannotOpen: return {ConfigFileStatus::kCannotOpen, false, {}};
    case ReadStatus::kNotRegularFile: return {ConfigFileStatus::kNotRegularFile, false, {}};
    case ReadStatus::kTooLarge:
    case ReadStatus::kReadError: return {ConfigFileStatus::kReadFailed, false, {}};
  }
  // One byte more or less means a file of another layout; applying it would
  // corrupt the configuration.
  if (read.bytes.size() != kUserConfigurationSize) return {ConfigFileStatus::kReadFailed, false, {}};
  UserConfigurationBytes bytes{};
  std::copy(read.bytes.begin(), read.bytes.end(), bytes.begin());
  // Applying the file overwrites both times, so the old ones are kept here in case a loaded one
  // has to be put back.
  const SimSettings before = model.settings;
  LoadResult result{ConfigFileStatus::kOk, ApplyUserConfiguration(model, bytes), {}};
  const struct {
    std::uint32_t SimSettings::*time;
    const char* range;
  } kTimes[] = {{&SimSettings::cycleTime, kCycleTimeRange}, {&SimSettings::displayPeriod, kDisplayPeriodRange}};
  for (const auto& t : kTimes) {
    // An out-of-range time is put back, not clamped: with 200 in the model and 10 in the file, 200
    // stays and a message names both. The rays of the file remain applied, and neither status nor
    // complete is affected.
    const std::uint32_t loaded = model.settings.*t.time;
    if (RunTimeInRange(loaded)) continue;
    model.settings.*t.time = before.*t.time;
    result.keptTimes.push_back(FormatText(t.range, static_cast<int>(kMinRunTime), static_cast<int>(kMaxRunTime)) +
                               "; в файле " + std::to_string(loaded) + " мс, оставлено " +
                               std::to_string(before.*t.time) + " мс.");
  }
  return result;
}

}  // namespace t16::sim
