// Hands a sealed image and the declared names of its compilation to the
// simulator model.
#pragma once

#include <string>

#include "compiler/frontend/compiler_state.h"
#include "image/image.h"
#include "simulator/sim_model.h"
#include "compiler/frontend/symbol_table.h"

namespace t16::sim {

// Replaces the model by the picture of this image, unless the image is the
// one loaded last: then everything (registrations, states, settings) stays and
// settings.reloaded becomes 0.
void LoadSimulatorModel(SimModel& model, const ConfigImage& image, const SymbolTables& symbols);
void LoadSimulatorModel(SimModel& model, const CompilerState& state);

// The one road from a source file to the model: Compile, then, when the image
// is sealed (status 0 or 2), LoadSimulatorModel. The compiler does not know
// the simulator, so this lives on the simulator's side.
int CompileAndLoad(SimModel& model, CompilerState& state, const std::string& sourcePath, bool forSimulation);

}  // namespace t16::sim
