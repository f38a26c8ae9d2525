// The numbers of the vector file, written exactly as printf writes them:
// "%d" for IDs and counts, "%f" (six decimals) for coordinates. printf is
// too slow for millions of coordinates, so the digits are made here; the
// usual sizes inline, so that a record is written without a call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/numbers.h"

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

namespace detail {

inline constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* write_pair(char* out, std::uint64_t two_digits) {
  std::memcpy(out, DigitPairs + 2 * two_digits, 2);
  return out + 2;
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
// for every value below 10^8, which the tests check.
template <int Digits>
inline char* write_digits(char* out, std::uint32_t value) {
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

inline constexpr std::uint32_t SmallLimit = 100'000'000;

// The digits of a value below SmallLimit, as few as it needs.
inline char* write_small(char* out, std::uint32_t value) {
  if (value < 10'000) {
    if (value < 100) return value < 10 ? write_digits<1>(out, value) : write_digits<2>(out, value);
    return value < 1'000 ? write_digits<3>(out, value) : write_digits<4>(out, value);
  }
  if (value < 1'000'000) return value < 100'000 ? write_digits<5>(out, value) : write_digits<6>(out, value);
  return value < 10'000'000 ? write_digits<7>(out, value) : write_digits<8>(out, value);
}

// The values write_fixed6 leaves to the code in number_format.cc.
char* write_large_unsigned(char* out, std::uint64_t value);
char* write_fixed6_rare(char* out, double value);

}  // namespace detail

inline char* write_unsigned(char* out, std::uint64_t value) {
  if (value < detail::SmallLimit) return detail::write_small(out, static_cast<std::uint32_t>(value));
  return detail::write_large_unsigned(out, value);
}

inline char* write_integer(char* out, std::int64_t value) {
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = ~magnitude + 1;
  }
  return write_unsigned(out, magnitude);
}

// The magnitude is exactly mantissa * 2^exponent, so the six decimals follow
// from integer arithmetic alone: the fraction's bits times 10^6, shifted
// down, the bits shifted out deciding the rounding; a tie rounds to an even
// last digit, as printf does. From 2^8 to 2^53, where nearly every
// coordinate lies, there are 1 to 44 fraction bits and the product fits in
// 64 bits; every other magnitude goes the longer way.
[[gnu::always_inline]] inline char* write_fixed6(char* out, double value) {
  constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;
  constexpr std::uint64_t MantissaBits = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t Million = 1'000'000;
  constexpr int MaxFractionBits = 44;
  auto bits = std::bit_cast<std::uint64_t>(value);
  auto exponent_field = static_cast<int>((bits & ~SignBit) >> 52);
  int shift = 1075 - exponent_field;
  if (static_cast<unsigned>(shift - 1) >= MaxFractionBits) return detail::write_fixed6_rare(out, value);
  std::uint64_t mantissa = (bits & MantissaBits) | (MantissaBits + 1);
  std::uint64_t fraction_mask = (std::uint64_t{1} << shift) - 1;
  std::uint64_t whole = mantissa >> shift;
  std::uint64_t scaled = (mantissa & fraction_mask) * Million;
  std::uint64_t millionths = scaled >> shift;
  std::uint64_t rest = scaled & fraction_mask;
  // Above half rounds up, and so does exactly half with an odd last digit.
  millionths += rest + (millionths & 1) > (std::uint64_t{1} << (shift - 1));
  if (millionths == Million) {
    ++whole;
    millionths = 0;
  }
  if ((bits & SignBit) != 0) *out++ = '-';
  out = write_unsigned(out, whole);
  *out++ = '.';
  return detail::write_digits<6>(out, static_cast<std::uint32_t>(millionths));
}

// "%f" of a coordinate written plainly: its own text, padded with zeros to
// six decimals. Its magnitude is below 10^7, so the double read from it lies
// within 2^-30 of the decimal it was written as, far less than half a
// millionth: rounded to six decimals it gives that decimal back. Writes up
// to 23 bytes at `out`.
inline char* write_fixed6(char* out, const CoordinateText& text) {
  static constexpr char Padding[16] = ".000000";
  std::memcpy(out, text.chars, sizeof text.chars);
  out += text.length;
  std::memcpy(out, Padding + text.padding, 8);
  return out + (7 - text.padding);
}

}  // namespace number_format
