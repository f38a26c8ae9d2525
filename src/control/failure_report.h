// Shows the message of a run that ended early, on the screen and on
// standard error, as the ending asks for it.
#pragma once

#include <string>

#include "failure/run_end.h"

void show_ending(const RunEnd& ending);

// The message of an ending as standard error gives it, without the
// program's name; empty when there is nothing to show.
std::string ending_text(const RunEnd& ending);
