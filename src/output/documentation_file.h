// The documentation file: the span and unit asked of the operator, then the
// ten labelled lines naming the source, the object type and the bounds.
#pragma once

#include <string>
#include <string_view>

// Asks for the span and the unit and writes the ten lines to DvcOutput.
// Those given on the command line (GivenSpan, GivenUnit) are not asked.
void Make_DVC();

// A whole answer to the span question, blanks around it allowed: one decimal
// number and nothing else. Returns the message that refuses it, quoting it,
// or an empty text with `span` set.
std::string read_span(std::string_view answer, double& span);
// A whole answer to the unit question: a unit's key (m f k i d r) or its
// name (m ft km mi deg rad), in any case, blanks around it allowed. The unit
// as the file writes it, or null.
const char* unit_named(std::string_view answer);
// The message that refuses an answer naming no unit, quoting it.
std::string unit_refusal(std::string_view answer);

// A number as printf's "%E" writes it, the form of the span and the bounds.
std::string scientific(double value);
