// The numbers of the vector file, written exactly as printf writes them:
// "%d" for IDs and counts, "%f" (six decimals) for coordinates. printf is
// too slow for millions of coordinates, so the digits are made here; the
// usual sizes inline, so that a record is written without a call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__) && !defined(KAVLOR_SCALAR_KERNELS)
#include <emmintrin.h>
#define KAVLOR_VECTOR_DIGITS 1
#endif

#include "numbers/exact_decimal.h"
#include "numbers/numbers.h"

namespace number_format {

// The longest "%f" text of a double: a sign, 309 digits, the point and six
// decimals.
inline constexpr std::size_t MaxFixedLength = 1 + 309 + 1 + 6;
// The longest integer: a sign and 20 digits.
inline constexpr std::size_t MaxIntegerLength = 21;

// Each writes its text at `out` (no terminator) and returns its end. The
// room they are given must hold MaxFixedLength or MaxIntegerLength bytes
// (those past the text may be overwritten); a text of up to eight digits
// is stored in one piece of eight bytes.
char* write_fixed6(char* out, double value);
char* write_integer(char* out, std::int64_t value);
char* write_unsigned(char* out, std::uint64_t value);

namespace detail {

// Eight digits of `value` (below 10^8), leading zeros included, as ASCII
// in a 64-bit word, the first digit in its lowest byte, with no division
// and no table: the value is split into two halves of four digits in the
// word's two 32-bit lanes, then every lane into two of half its width at
// once, by a multiplication and a shift that divide each lane by 100 (then
// 10) exactly for every value a lane can hold, which the tests check. No
// lane's product reaches the next lane.
inline std::uint64_t eight_digit_word(std::uint32_t value) {
  std::uint64_t high = value / 10'000;
  std::uint64_t word = high | ((value - high * 10'000) << 32);
  std::uint64_t hundreds = ((word * 10'486) >> 20) & 0x0000007F'0000007F;
  word = hundreds | ((word - hundreds * 100) << 16);
  std::uint64_t tens = ((word * 103) >> 10) & 0x000F000F'000F000F;
  word = tens | ((word - tens * 10) << 8);
  return word + 0x30303030'30303030;
}

// Eight bytes of `word` at `out`, its lowest byte first.
inline void store_word(char* out, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(out, &word, 8);
}

// Exactly `Digits` digits of `value` (below 10^Digits), leading zeros
// included. Eight bytes are stored at `out`: those past the digits are
// left to what is written next.
template <int Digits>
inline char* write_digits(char* out, std::uint32_t value) {
  static_assert(Digits >= 1 && Digits <= 8);
  store_word(out, eight_digit_word(value) >> (8 * (8 - Digits)));
  return out + Digits;
}

inline constexpr std::uint32_t SmallLimit = 100'000'000;

// The digits of an eight-digit word as few as its value needs: its leading
// zeros, all but the last, shifted out. Eight bytes are stored at `out`.
inline char* write_word_digits(char* out, std::uint64_t word) {
  int zeros = std::countr_zero((word - 0x30303030'30303030) | (std::uint64_t{1} << 56)) / 8;
  store_word(out, word >> (8 * zeros));
  return out + (8 - zeros);
}

// The digits of a value below SmallLimit, as few as it needs.
inline char* write_small(char* out, std::uint32_t value) {
  return write_word_digits(out, eight_digit_word(value));
}

// The eight digits of `first` and those of `second` (each below 10^8),
// leading zeros included, as eight_digit_word() makes them: with SSE2 both
// are made at once, each in one half of a vector, by the same steps.
struct DigitWords {
  std::uint64_t first;
  std::uint64_t second;
};

#if defined(KAVLOR_VECTOR_DIGITS)
inline DigitWords two_digit_words(std::uint32_t first, std::uint32_t second) {
  __m128i values = _mm_set_epi64x(second, first);
  // Each value's first four digits, then its last four, in 32-bit lanes:
  // 0xD1B71759 / 2^45 divides every 32-bit value by 10^4.
  __m128i high = _mm_srli_epi64(_mm_mul_epu32(values, _mm_set1_epi32(static_cast<int>(0xD1B71759))), 45);
  __m128i low = _mm_sub_epi32(values, _mm_mul_epu32(high, _mm_set1_epi32(10'000)));
  __m128i quads = _mm_or_si128(high, _mm_slli_epi64(low, 32));
  // Each four digits as two pairs in 16-bit lanes: 5243 / 2^19 divides
  // every value below 10^4 by 100.
  __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(quads, _mm_set1_epi16(5243)), 3);
  __m128i pairs = _mm_or_si128(
      hundreds, _mm_slli_epi32(_mm_sub_epi16(quads, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))), 16));
  // Each pair as two digits in bytes: 6554 / 2^16 divides every pair by 10.
  __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  __m128i digits =
      _mm_or_si128(tens, _mm_slli_epi16(_mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
  digits = _mm_add_epi8(digits, _mm_set1_epi8('0'));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits)),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)))};
}
#else
inline DigitWords two_digit_words(std::uint32_t first, std::uint32_t second) {
  return {eight_digit_word(first), eight_digit_word(second)};
}
#endif

// "W.DDDDDD" of a whole part below SmallLimit and its millionths, both
// made together; eight bytes are stored behind the point.
[[gnu::always_inline]] inline char* write_small_fixed6(char* out, std::uint32_t whole,
                                                       std::uint32_t millionths) {
  DigitWords words = two_digit_words(whole, millionths);
  out = write_word_digits(out, words.first);
  *out = '.';
  store_word(out + 1, words.second >> 16);
  return out + 7;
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
  if (whole >= detail::SmallLimit) {
    out = detail::write_large_unsigned(out, whole);
    *out++ = '.';
    return detail::write_digits<6>(out, static_cast<std::uint32_t>(millionths));
  }
  return detail::write_small_fixed6(out, static_cast<std::uint32_t>(whole),
                                    static_cast<std::uint32_t>(millionths));
}

// "%f" of the double nearest to a decimal of up to fifteen significant
// digits, `digits` x 10^scale (digits below 10^15, scale from -22 to 22),
// made from the decimal's own digits, whose rounding to six decimals is the
// double's. Where the decimal has no more than six decimals it is a whole
// number of millionths, and below 10^8 the double lies far closer to it
// than half a millionth. Where it has more, the point halfway between two
// millionths lies at least one unit of its last digit from it, and the
// double, of more than fifteen significant digits, lies within a quarter
// of that unit, on the same side. An exact tie is left to the double
// (whose bits decide it), as is a magnitude of 10^8 or more: null then, and
// nothing is written. Otherwise up to 16 characters, and two bytes of no
// meaning behind them, are written at `out`.
[[gnu::always_inline]] inline char* write_fixed6_of_decimal(char* out, bool negative, std::uint64_t digits,
                                                            int scale) {
  constexpr std::uint64_t Limit = 100'000'000'000'000;  // 10^8 in millionths
  using number_detail::PowersOfTen;
  std::uint64_t millionths;
  if (scale < -6) {
    std::uint64_t unit = PowersOfTen[-6 - scale];
    millionths = digits / unit;
    std::uint64_t twice_rest = 2 * (digits - millionths * unit);
    if (twice_rest == unit) return nullptr;
    millionths += twice_rest > unit;
  } else if (scale > 8 || __builtin_mul_overflow(digits, PowersOfTen[scale + 6], &millionths)) {
    return nullptr;
  }
  if (millionths >= Limit) return nullptr;
  *out = '-';
  out += negative;
  return detail::write_small_fixed6(out, static_cast<std::uint32_t>(millionths / 1'000'000),
                                    static_cast<std::uint32_t>(millionths % 1'000'000));
}

// "%f" of a coordinate written plainly: its own text, padded with zeros to
// six decimals. Its magnitude is below 10^7, so the double read from it lies
// within 2^-30 of the decimal it was written as, far less than half a
// millionth: rounded to six decimals it gives that decimal back. Writes up
// to 23 bytes at `out`.
inline char* write_fixed6(char* out, const CoordinateText& text) {
  static constexpr char Padding[16] = ".000000";
  std::memcpy(out, text.text(), sizeof text.chars);
  out += text.length;
  std::memcpy(out, Padding + text.padding, 8);
  return out + (7 - text.padding);
}

}  // namespace number_format
