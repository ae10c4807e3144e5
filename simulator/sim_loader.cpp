/*
 * Fills the simulator model from a compiled image and the names declared in its source. An image
 * with the same bytes as the last one leaves the model alone apart from the reloaded mark.
 * Otherwise commands, settings, texts, variables and function templates are rebuilt in place and
 * all rays are unregistered. The order matters: the image is copied before it is decoded, and the
 * templates are cleared, then declared, then measured.
 */
#include "simulator/sim_loader.h"

#include <algorithm>
#include <cstring>

#include "simulator/binding_rules.h"
#include "simulator/interpreter.h"
#include "compiler/parser/driver.h"

namespace t16::sim {

using namespace panel;
namespace {

using namespace layout;

// "Unchanged" means the same bytes, not merely the same CRC-16: two programs
// that collide on the checksum must not keep each other's model.
bool IsImageUnchanged(const SimModel& model, const ConfigImage& image) {
  // The checksum is the quick test and the byte comparison decides. The symbol tables are not
  // compared, so names alone do not cause a reload.
  return model.loadedOnce && model.settings.lastChecksum == image.StoredCrc() && model.image.bytes == image.bytes;
}

void ResetSettings(SimSettings& settings, std::uint16_t checksum) {
  // Run settings fall back to their defaults, such as a 100 ms cycle and no shown ray; the
  // checksum is stored for the next comparison.
  settings = SimSettings{};
  settings.lastChecksum = checksum;
  settings.reloaded = 1;
}

void CopyTexts(SimModel& model, const ConfigImage& image) {
  for (std::size_t k = 0; k < kMessageCount; ++k) {
    // The target field is one byte longer than the record's text, so a text of full length still
    // keeps its terminator.
    model.messageTexts[k].assign(image.Text(MessageRecordOffset(k) + MESSAGE_TEXT2_OFFSET, MESSAGE_TEXT2_SIZE));
  }
  for (std::size_t k = 0; k < kEventCount; ++k) {
    model.eventTexts[k].assign(image.Text(EventRecordOffset(k) + EVENT_TEXT2_OFFSET, EVENT_TEXT2_SIZE));
  }
}

// Declares one variable: used, named, stopped.
void Declare(SimVariable& variable, const std::string& name) {
  variable = SimVariable{};
  variable.used = 1;
  variable.name.assign(name);
}

void DeclareParameter(SimParameter& parameter, const DeclaredElement& element) {
  parameter = SimParameter{};
  parameter.used = 1;
  parameter.type = static_cast<std::uint8_t>(element.type);
  parameter.name.assign(element.name);
  // A bindable parameter starts as not bound, which differs from kDeviceNone, the mark of a type
  // that takes no device.
  parameter.deviceKind = IsBindable(parameter.type) ? kNotBound : kDeviceNone;
}

template <std::size_t N>
SimVariable* Slot(std::array<SimVariable, N>& variables, std::int32_t number) {
  // The sign is tested before the cast, since a negative number would become a huge index. A
  // number outside the array gives null, and the callers then drop the declaration.
  return number >= 0 && static_cast<std::size_t>(number) < N ? &variables[static_cast<std::size_t>(number)] : nullptr;
}

void DeclareGlobal(SimModel& model, const DeclaredElement& element) {
  SimVariable* variable = nullptr;
  if (element.type == kFlag) variable = Slot(model.globalFlags, element.number);
  if (element.type == kTimer) variable = Slot(model.globalTimers, element.number);
  if (variable) Declare(*variable, element.name);
}

void DeclareInFunction(RayFunctionTemplate& function, const DeclaredElement& element) {
  if (element.isParameter) {
    if (element.number >= 0 && element.number < static_cast<std::int32_t>(kParameterCount)) {
      DeclareParameter(function.parameters[static_cast<std::size_t>(element.number)], element);
    }
    // Return even when the number was out of range: a flag parameter has the same type code as a
    // local flag and would otherwise take a flag's slot below.
    return;
  }
  SimVariable* variable = nullptr;
  if (element.type == kFlag) variable = Slot(function.localFlags, element.number);
  if (element.type == kTimer) variable = Slot(function.localTimers, element.number);
  if (element.type == kSavedFlag) variable = Slot(function.localSavedFlags, element.number);
  if (variable) Declare(*variable, element.name);
}

RayFunctionTemplate* TemplateOf(SimModel& model, std::int32_t rayFunctionIndex) {
  return rayFunctionIndex >= 0 && rayFunctionIndex < static_cast<std::int32_t>(kFunctionCount)
             ? &model.templates[static_cast<std::size_t>(rayFunctionIndex)]
             : nullptr;
}

void DeclareElements(SimModel& model, const SymbolTables& symbols) {
  for (const DeclaredElement& element : symbols.elements) {
    // An element named end closes the list; entries after it are not read.
    if (element.name == "end") break;
    // Function number 0 makes a flag or timer global. Other elements go to the template of their
    // ray function, and are skipped when the index names none.
    if (element.functionNumber == 0 && (element.type == kFlag || element.type == kTimer)) {
      DeclareGlobal(model, element);
    } else if (RayFunctionTemplate* function = TemplateOf(model, element.rayFunctionIndex)) {
      DeclareInFunction(*function, element);
    }
  }
  for (const DeclaredElement& element : symbols.functions) {
    if (element.name == "end") break;
    if (RayFunctionTemplate* function = TemplateOf(model, element.rayFunctionIndex)) function->name.assign(element.name);
  }
}

template <typename Array>
std::uint8_t UsedLimit(const Array& entries) {
  std::uint8_t limit = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The limit is one past the last used entry, with gaps counted in: used entries 0 and 3 give
    // 4, and no used entry gives 0.
    if (entries[i].used) limit = static_cast<std::uint8_t>(i + 1);
  }
  return limit;
}

void UnregisterAll(SimModel& model) {
  // Goes through SetRegistered so that the slot marks and the list of registered rays are emptied
  // together. The slots' function copies are left as they are.
  for (std::size_t ray = 0; ray < kRayCount; ++ray) SetRegistered(model, ray, false);
  for (RaySlot& slot : model.rays) {
    slot.functionIndex = 0;
    for (RayStateFlag& flag : slot.rayFlags) flag.value = 0;
  }
}

}  // namespace

void LoadSimulatorModel(SimModel& model, const ConfigImage& image, const SymbolTables& symbols) {
  if (IsImageUnchanged(model, image)) {
    model.settings.reloaded = 0;
    return;
  }
  model.loadedOnce = true;
  model.image = image;
  // Decoding is given only the model, so the new image must already be in it.
  DecodeCommands(model);
  ResetSettings(model.settings, image.StoredCrc());
  CopyTexts(model, image);
  model.beforeStart = image.U16(BEFORE_START_OFFSET);
  model.afterStart = image.U16(AFTER_START_OFFSET);

  // Whole records are cleared, not only the used marks, so that an unused
  // parameter looks the same whatever an earlier program declared there.
  model.globalFlags.fill(SimVariable{});
  model.globalTimers.fill(SimVariable{});
  model.templates.fill(RayFunctionTemplate{});
  DeclareElements(model, symbols);
  for (std::size_t k = 0; k < kFunctionCount; ++k) {
    RayFunctionTemplate& function = model.templates[k];
    function.codeStart = image.U16(RayBlockOffset(k) + RAY_START_OFFSET);
    // The limits are taken from the used marks, so this has to follow DeclareElements.
    function.parameterLimit = UsedLimit(function.parameters);
    function.localTimerLimit = UsedLimit(function.localTimers);
  }
  // Each slot holds a private copy of a template, made at registration. Those copies belong to the
  // previous program, so its registrations end here.
  UnregisterAll(model);
}

void LoadSimulatorModel(SimModel& model, const CompilerState& state) {
  LoadSimulatorModel(model, state.image, state.symbols);
}

int CompileAndLoad(SimModel& model, CompilerState& state, const std::string& sourcePath, bool forSimulation) {
  const int status = Compile(state, sourcePath, forSimulation);
  // When the image was not sealed, the model keeps the program it had; the caller learns of it
  // from the status.
  if (ImageSealed(status)) LoadSimulatorModel(model, state);
  return status;
}

}  // namespace t16::sim
