// The models the simulator benchmarks run: an example compiled for
// simulation, its function on every ray, every parameter bound.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "compiler/parser/driver.h"
#include "simulator/sim_loader.h"
#include "simulator/system_config.h"

namespace t16::sim {

// The example compiled for simulation, or nullptr after a message.
inline std::unique_ptr<SimModel> LoadExample(const std::string& example) {
  auto state = std::make_unique<CompilerState>();
  auto model = std::make_unique<SimModel>();
  const std::string path = std::string(T16_EXAMPLES_DIR) + "/" + example;
  if (CompileAndLoad(*model, *state, path, true) != kCompiledOk) {
    std::fprintf(stderr, "%s does not compile for simulation\n", path.c_str());
    return nullptr;
  }
  return model;
}

inline void BindEverything(SimModel& model, std::size_t ray) {
  for (std::size_t k = 0; k < panel::kParameterCount; ++k) {
    const SimParameter& p = model.rays[ray].function.parameters[k];
    if (!p.used) continue;
    if (p.type == kParamLoop) ApplySetting(model, ray, k, {kLoopKm6, static_cast<std::uint8_t>(ray % 64), 1});
    if (p.type == kParamKey) ApplySetting(model, ray, k, {kKeyShlKm2, static_cast<std::uint8_t>(ray % 64), 0});
    if (p.type == kParamOutput) ApplySetting(model, ray, k, {kOutSb, static_cast<std::uint8_t>(ray % 32), 2});
    if (p.type == kParamTime) ApplySetting(model, ray, k, {0, 0, 0, 0, 0, 5});
  }
}

}  // namespace t16::sim
