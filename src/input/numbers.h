// The numbers of an ungenerate file, each the whole of a field: IDs as "%d"
// reads them (32-bit) and coordinates as "%lf" reads them, decimal only. The
// coordinate parser allocates nothing and rounds exactly as strtod does.
#pragma once

#include <cstdint>
#include <string_view>

enum class NumberStatus {
  Ok,
  NotANumber,  // the field is not (only) a number of the expected form
  OutOfRange,  // a well-formed number beyond the range of the type
};

// An optional sign ('+' or '-'), digits with an optional decimal point and an
// optional exponent. A value too small for a double becomes zero of its sign,
// as strtod gives it; one too large is OutOfRange.
NumberStatus parse_coordinate(std::string_view field, double& value);

// An optional sign and decimal digits, from -2147483648 to 2147483647.
NumberStatus parse_id(std::string_view field, std::int32_t& value);
