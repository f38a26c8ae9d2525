// The program's road through one conversion: the arguments decide the mode,
// the paths are filled from them or through the dialogue, then the phases run
// in their fixed order and Finalize ends the run.
#pragma once

#include "console/console.h"

// One whole run with the given arguments (argv[0] names the program);
// returns the exit status. Every ending, early or not, comes back here.
int run(int argc, const char* const* argv, const console::Streams& streams = {});

// The end of a completed run: screen reset and cleared, the input closed,
// the terminator record written and both output files put in place.
void Finalize();
