// Hands a sealed image and the declared names of its compilation to the
// simulator model. Hooked into Compile through CompileStages::loadSimulatorModel
// by whoever owns the model.
#pragma once

#include "compiler_state.h"
#include "image.h"
#include "sim_model.h"
#include "symbol_table.h"

namespace t16::sim {

// Replaces the model by the picture of this image, unless the image is the
// one loaded last: then everything (registrations, states, settings) stays and
// settings.reloaded becomes 0.
void LoadSimulatorModel(SimModel& model, const ConfigImage& image, const SymbolTables& symbols);
void LoadSimulatorModel(SimModel& model, const CompilerState& state);

}  // namespace t16::sim
