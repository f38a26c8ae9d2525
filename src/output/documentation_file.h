// The documentation file: the span and unit asked of the operator, then the
// ten labelled lines naming the source, the object type and the bounds.
#pragma once

#include <string>

// Asks for the span and the unit and writes the ten lines to DvcOutput.
// Those given on the command line (GivenSpan, GivenUnit) are not asked.
void Make_DVC();

// A number as printf's "%E" writes it, the form of the span and the bounds.
std::string scientific(double value);
