// The diagnostics a test's compiler state holds, one "line(kind): text" each.
#pragma once

#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"

namespace t16 {

// Reports put three lines into the message list (file, message, separator);
// a test that reports before any progress line finds its messages from slot 2.
inline std::vector<std::string> ReportedMessages(const CompilerState& state, std::size_t firstSlot = 2) {
  std::vector<std::string> out;
  for (std::size_t slot = firstSlot; slot < MessageList::kSlots && state.messages[slot] != MessageList::kUnused; slot += 3) {
    out.push_back(state.messages[slot]);
  }
  return out;
}

}  // namespace t16
