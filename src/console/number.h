// The typed number of the span prompt: scanf's %lf decimal grammar, and no
// more of it, read by the same parser as the coordinates of the input. The
// special forms scanf also takes (inf, nan, hexadecimal) are refused, and so
// is a number too large for a double.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

struct NumberScan {
  bool ok = false;
  std::size_t length = 0;  // characters taken by the number when ok
  double value = 0;
};

// Reads a number at the start of `text`: an optional sign, digits with an
// optional decimal point and fraction, an optional exponent (E or e, an
// optional sign, digits). An exponent marker without digits is not part of
// the number. A number whose magnitude is too small for a double reads as
// that double's nearest value, as strtod gives it.
NumberScan scan_decimal(std::string_view text);

}  // namespace console
