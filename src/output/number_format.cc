#include "output/number_format.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace number_format {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t Million = 1'000'000;
constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t MantissaBits = (std::uint64_t{1} << 52) - 1;
// Magnitudes from 2^64 on, infinities and NaNs (whose bit patterns, sign
// cleared, sort above that of 2^64) are left to printf: the whole part would
// no longer fit in 64 bits, and no coordinate is that large.
constexpr std::uint64_t FirstPrintfMagnitude = std::bit_cast<std::uint64_t>(0x1p64);

char* write_pair(char* out, std::uint64_t two_digits) {
  std::memcpy(out, DigitPairs + 2 * two_digits, 2);
  return out + 2;
}

char* write_by_printf(char* out, double value) {
  char text[MaxFixedLength + 1];
  int length = std::snprintf(text, sizeof text, "%f", value);
  std::memcpy(out, text, static_cast<std::size_t>(length));
  return out + length;
}

constexpr std::uint64_t pow10(int exponent) {
  std::uint64_t power = 1;
  while (exponent-- > 0) power *= 10;
  return power;
}

// Exactly `Digits` digits of `value` (below 10^Digits), leading zeros
// included, with no division: the value is scaled to a fixed-point number
// with 57 fraction bits whose whole part is the first one or two digits,
// and each further pair is the whole part of 100 times the fraction. The
// scale is rounded up; its error stays below one unit of the last digit
// for every value below 10^8, which the tests check digit count by digit
// count.
template <int Digits>
[[gnu::always_inline]] inline char* write_digits(char* out, std::uint32_t value) {
  static_assert(Digits >= 1 && Digits <= 8);
  constexpr int FractionBits = 57;
  constexpr int FirstDigits = Digits % 2 == 0 ? 2 : 1;
  constexpr std::uint64_t Divisor = pow10(Digits - FirstDigits);
  constexpr std::uint64_t One = std::uint64_t{1} << FractionBits;
  constexpr std::uint64_t Scale = (One + Divisor - 1) / Divisor;
  std::uint64_t scaled = value * Scale;
  if constexpr (FirstDigits == 1)
    *out++ = static_cast<char>('0' + (scaled >> FractionBits));
  else
    out = write_pair(out, scaled >> FractionBits);
  for (int written = FirstDigits; written < Digits; written += 2) {
    scaled = (scaled & (One - 1)) * 100;
    out = write_pair(out, scaled >> FractionBits);
  }
  return out;
}

// The digits of a value below 10^8, as few as it needs.
char* write_small(char* out, std::uint32_t value) {
  if (value < 10'000) {
    if (value < 100) return value < 10 ? write_digits<1>(out, value) : write_digits<2>(out, value);
    return value < 1'000 ? write_digits<3>(out, value) : write_digits<4>(out, value);
  }
  if (value < 1'000'000) return value < 100'000 ? write_digits<5>(out, value) : write_digits<6>(out, value);
  return value < 10'000'000 ? write_digits<7>(out, value) : write_digits<8>(out, value);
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

// The magnitude is exactly mantissa * 2^exponent, so the six decimals follow
// from integer arithmetic alone: the fraction's bits times 10^6, shifted
// down, the bits shifted out deciding the rounding. A tie rounds to an even
// last digit, as printf does. Up to 44 fraction bits the product fits in
// 64 bits, which covers coordinates from about 2^8 up.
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

char* write_unsigned(char* out, std::uint64_t value) {
  constexpr std::uint64_t Small = 100'000'000;
  if (value < Small) return write_small(out, static_cast<std::uint32_t>(value));
  // Eight digits at a time from the right; 2^64 has 20.
  std::uint64_t high = value / Small;
  auto low = static_cast<std::uint32_t>(value % Small);
  if (high < Small) {
    out = write_small(out, static_cast<std::uint32_t>(high));
  } else {
    out = write_small(out, static_cast<std::uint32_t>(high / Small));
    out = write_digits<8>(out, static_cast<std::uint32_t>(high % Small));
  }
  return write_digits<8>(out, low);
}

char* write_integer(char* out, std::int64_t value) {
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = ~magnitude + 1;
  }
  return write_unsigned(out, magnitude);
}

char* write_fixed6(char* out, double value) {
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

}  // namespace number_format
