// The named-constant groups that the checks of assignments, comparisons and
// actions decide by (element kinds are the symbol table's ElementType), and
// the rest of the panel's codes, all kept in image/panel_codes.h.
#pragma once

#include "image/panel_codes.h"

namespace t16::codegen {

using namespace ::t16::panel;

}  // namespace t16::codegen
