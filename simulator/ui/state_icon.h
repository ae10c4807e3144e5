// The state icons as Qt icons, drawn from the SVG files of this folder so that
// they stay sharp at every scale.
#pragma once

#include <QIcon>

#include "parameter_display.h"

namespace t16::simui {

// A null icon for StateIcon::kNone.
QIcon StateIconOf(sim::StateIcon icon);

}  // namespace t16::simui
