// The numbers of the vector file, written exactly as printf writes them:
// "%d" for IDs and counts, "%f" (six decimals) for coordinates. printf is
// too slow for millions of coordinates, so the digits are made here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace number_format {

// The longest "%f" text of a double: a sign, 309 digits, the point and six
// decimals.
inline constexpr std::size_t MaxFixedLength = 1 + 309 + 1 + 6;
// The longest integer: a sign and 20 digits.
inline constexpr std::size_t MaxIntegerLength = 21;

// Each writes its text at `out` (no terminator) and returns its end.
char* write_fixed6(char* out, double value);
char* write_integer(char* out, std::int64_t value);
char* write_unsigned(char* out, std::uint64_t value);

}  // namespace number_format
