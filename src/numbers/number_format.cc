#include "numbers/number_format.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace number_format {
namespace {

__extension__ using Uint128 = unsigned __int128;

constexpr std::uint64_t Million = 1'000'000;
constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t MantissaBits = (std::uint64_t{1} << 52) - 1;
// Magnitudes from 2^64 on, infinities and NaNs (whose bit patterns, sign
// cleared, sort above that of 2^64) are left to printf: the whole part would
// no longer fit in 64 bits, and no coordinate is that large.
constexpr std::uint64_t FirstPrintfMagnitude = std::bit_cast<std::uint64_t>(0x1p64);

char* write_by_printf(char* out, double value) {
  // A NaN's sign is written as glibc writes it, on every host (the C
  // runtime of Windows leaves it out).
  if (value != value) {
    const char* nan = std::signbit(value) ? "-nan" : "nan";
    std::size_t length = std::strlen(nan);
    std::memcpy(out, nan, length);
    return out + length;
  }
  char text[MaxFixedLength + 1];
  int length = std::snprintf(text, sizeof text, "%f", value);
  std::memcpy(out, text, static_cast<std::size_t>(length));
  return out + length;
}

struct FixedParts {
  std::uint64_t whole = 0;
  std::uint64_t millionths = 0;
};

// `scaled` shifted right, rounded to the nearest, a tie to even.
template <typename Unsigned>
std::uint64_t round_shifted(Unsigned scaled, int shift) {
  Unsigned one = 1;
  auto quotient = static_cast<std::uint64_t>(scaled >> shift);
  Unsigned rest = scaled & ((one << shift) - 1);
  Unsigned half = one << (shift - 1);
  if (rest > half || (rest == half && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

// The whole part and the six decimals of mantissa * 2^exponent, rounded as
// write_fixed6 rounds them, for any exponent: beyond 44 fraction bits the
// product takes 128 bits.
FixedParts split_fixed6(std::uint64_t mantissa, int exponent) {
  if (exponent >= 0) return {mantissa << exponent, 0};
  int shift = -exponent;
  // Below 2^-27 even the largest mantissa is far less than half a millionth.
  if (shift > 80) return {};
  FixedParts parts;
  std::uint64_t fraction = mantissa;
  if (shift < 64) {
    parts.whole = mantissa >> shift;
    fraction = mantissa & ((std::uint64_t{1} << shift) - 1);
  }
  std::uint64_t millionths = shift <= 44 ? round_shifted(fraction * Million, shift)
                                         : round_shifted(Uint128{fraction} * Million, shift);
  if (millionths == Million) {
    ++parts.whole;
    millionths = 0;
  }
  parts.millionths = millionths;
  return parts;
}

}  // namespace

namespace detail {

char* write_large_unsigned(char* out, std::uint64_t value) {
  // Eight digits at a time from the right; 2^64 has 20.
  std::uint64_t high = value / SmallLimit;
  auto low = static_cast<std::uint32_t>(value % SmallLimit);
  if (high < SmallLimit) {
    out = write_small(out, static_cast<std::uint32_t>(high));
  } else {
    out = write_small(out, static_cast<std::uint32_t>(high / SmallLimit));
    out = write_digits<8>(out, static_cast<std::uint32_t>(high % SmallLimit));
  }
  return write_digits<8>(out, low);
}

// Magnitudes below 2^8 or from 2^53 on, zeros, subnormals, infinities and NaNs.
char* write_fixed6_rare(char* out, double value) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  std::uint64_t magnitude_bits = bits & ~SignBit;
  if (magnitude_bits >= FirstPrintfMagnitude) return write_by_printf(out, value);

  auto exponent_field = static_cast<int>(magnitude_bits >> 52);
  std::uint64_t mantissa = magnitude_bits & MantissaBits;
  int exponent = -1074;  // subnormal
  if (exponent_field != 0) {
    mantissa |= MantissaBits + 1;
    exponent = exponent_field - 1075;
  }
  FixedParts parts = split_fixed6(mantissa, exponent);

  // printf writes the sign of every negative value, -0.0 and those that
  // round to zero included.
  if ((bits & SignBit) != 0) *out++ = '-';
  out = write_unsigned(out, parts.whole);
  *out++ = '.';
  return write_digits<6>(out, static_cast<std::uint32_t>(parts.millionths));
}

}  // namespace detail
}  // namespace number_format
