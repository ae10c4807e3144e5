// The state icons as Qt icons, drawn in code at the size a view asks for, so
// that they stay sharp at every scale and need no image plugin.
#pragma once

#include <QIcon>

#include "simulator/parameter_display.h"

namespace t16::simui {

// A null icon for StateIcon::kNone.
QIcon StateIconOf(sim::StateIcon icon);

}  // namespace t16::simui
