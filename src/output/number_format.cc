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

constexpr std::uint64_t PowersOfTen[20] = {1,
                                           10,
                                           100,
                                           1'000,
                                           10'000,
                                           100'000,
                                           1'000'000,
                                           10'000'000,
                                           100'000'000,
                                           1'000'000'000,
                                           10'000'000'000,
                                           100'000'000'000,
                                           1'000'000'000'000,
                                           10'000'000'000'000,
                                           100'000'000'000'000,
                                           1'000'000'000'000'000,
                                           10'000'000'000'000'000,
                                           100'000'000'000'000'000,
                                           1'000'000'000'000'000'000,
                                           10'000'000'000'000'000'000U};

int digit_count(std::uint64_t value) {
  // 1233 / 4096 is just above log10(2): the estimate is exact or one too
  // high. Or-ing in 1 crosses no power of ten but makes 0 count as 1.
  value |= 1;
  int estimate = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
  return estimate + 1 - (value < PowersOfTen[estimate] ? 1 : 0);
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
  char* const end = out + digit_count(value);
  char* first = end;
  while (value >= 100) {
    first -= 2;
    write_pair(first, value % 100);
    value /= 100;
  }
  if (value >= 10)
    write_pair(first - 2, value);
  else
    first[-1] = static_cast<char>('0' + value);
  return end;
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
  out = write_pair(out, parts.millionths / 10'000);
  out = write_pair(out, parts.millionths / 100 % 100);
  return write_pair(out, parts.millionths % 100);
}

}  // namespace number_format
