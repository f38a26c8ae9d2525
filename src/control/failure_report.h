// Shows the message of a run that ended early, on the screen and on
// standard error, as the ending asks for it.
#pragma once

#include "failure/run_end.h"

void show_ending(const RunEnd& ending);
