// The structural commands: end of a command list, the skips that carry IF and
// IF ... ELSE, and the logical operators of conditions. The parser's rule
// actions call these in reduction order.
#pragma once

#include "compiler/frontend/compiler_state.h"

namespace t16 {

// A function body is complete: end of its command list.
void PutCmd_EndOfCommandSet(CompilerState& state);

// The condition of an IF is complete: a conditional skip over the THEN
// branch, patched later, and one nesting level more.
void PutCmd_SkipIfFalse(CompilerState& state);

// ELSE has been read: patches the open SkipIfFalse to land after the THEN
// branch and the unconditional skip written here over the ELSE branch.
void PutCmd_SkipCommands(CompilerState& state);

// A whole IF or IF ... ELSE is complete: patches the innermost open skip
// with the number of commands written after it.
void PutJumpedCommandsCount(CompilerState& state);

// A comparison's two operands are about to be compared: they stand on the
// stack above the values of the condition still waiting for their operator.
// A condition that needs more than the stack holds is reported once, at the
// line of the comparison that goes past it.
void NoteComparisonOperands(CompilerState& state);

void PutCmd_OrOperation(CompilerState& state);
void PutCmd_AndOperation(CompilerState& state);
void PutCmd_NotOperation(CompilerState& state);

// Opens one IF level; the 25th level is refused and reported.
void EnterNestingLevel(CompilerState& state);

}  // namespace t16
