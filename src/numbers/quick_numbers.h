// The quick forms of the numbers, for the readers' inner loops: the usual
// texts read with no call and no loop, eight characters at a time in a
// 64-bit word, on any processor. The parsers of numbers.h read every other
// text; the entry kernels add the same forms read sixteen characters at a
// time where the processor has the vector instructions for it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/exact_decimal.h"
#include "numbers/numbers.h"

// The forms nearly every file writes, read with no call and no loop: up to
// seven whole digits, then optionally a point and up to eight decimals, for
// a coordinate; up to ten digits for an ID; each with an optional '-'.
// They give the value the parsers above give, and the end of the number, or
// null for any other text (an exponent, more digits, no digits), which the
// parsers above then read. At least QuickNumberRoom characters must be
// readable from `first`, whatever the number's length.
inline constexpr std::size_t QuickNumberRoom = 32;

namespace number_detail {

inline constexpr std::uint64_t Zeros = 0x3030303030303030;

// Eight characters, the first in the lowest byte.
inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The high bit of each byte below '0' or above '9'. Carries and borrows can
// spoil only the bytes above the lowest such byte, which itself is exact.
inline std::uint64_t non_digits(std::uint64_t word) {
  return ((word + 0x4646464646464646) | (word - Zeros)) & 0x8080808080808080;
}

// The value of eight ASCII digits, the first in the lowest byte, in three
// multiplications: each byte pair becomes a two-digit number in its lower
// byte, then two 64-bit products gather those four into one eight-digit
// number in their upper halves.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint64_t word) {
  word -= Zeros;
  word = word * 10 + (word >> 8);
  constexpr std::uint64_t Pairs = 0x000000FF000000FF;  // the pairs in bytes 0 and 4
  std::uint64_t first_and_third = word & Pairs;
  std::uint64_t second_and_fourth = (word >> 16) & Pairs;
  return (first_and_third * (100 + (std::uint64_t{1000000} << 32)) +
          second_and_fourth * (1 + (std::uint64_t{10000} << 32))) >>
         32;
}

// The value of the first `count` characters of `word`, all digits, `count`
// from 0 to 7: they move to the top bytes with '0's in front of them.
[[gnu::always_inline]] inline std::uint64_t leading_digits(std::uint64_t word, int count) {
  int shift = 8 * (8 - count);  // 8 to 64, done in two steps
  return eight_digits(((word << (shift - 8)) << 8) | (Zeros >> (8 * count)));
}

// The count of digits in front of `ends` (non_digits() of a word that holds
// at least one non-digit).
inline int digits_before(std::uint64_t ends) { return std::countr_zero(ends) / 8; }

// What the quick coordinate forms find behind the sign: the magnitude, the
// end of the number, the count of whole digits and where the padding to six
// decimals starts (-1: more than six decimals). Null `stop` for any other
// text.
struct QuickCoordinate {
  const char* stop;
  double magnitude;
  int whole_digits;
  int padding;
};

// Eight characters at a time: the whole digits and the decimals, padded
// with '0's to eight, each make one eight-digit number.
inline QuickCoordinate scan_coordinate_by_words(const char* p) {
  std::uint64_t whole_word = load8(p);
  std::uint64_t whole_ends = non_digits(whole_word);
  if (whole_ends == 0) return {};
  int whole_digits = digits_before(whole_ends);
  std::uint64_t whole = leading_digits(whole_word, whole_digits);
  const char* stop = p + whole_digits;
  if (*stop != '.') {
    if (whole_digits == 0) return {};
    return {stop, static_cast<double>(whole), whole_digits, 0};
  }
  std::uint64_t fraction_word = load8(stop + 1);
  std::uint64_t fraction_ends = non_digits(fraction_word);
  int fraction_digits = fraction_ends == 0 ? 8 : digits_before(fraction_ends);
  if (whole_digits + fraction_digits == 0) return {};
  stop += 1 + fraction_digits;
  if (fraction_ends == 0 && is_digit(*stop)) return {};
  // The decimals padded with '0's to eight: the value is the mantissa
  // over 10^8. Both are exact in a double (the mantissa stays below 10^15),
  // so the one division rounds as strtod does.
  std::uint64_t lowest_end = fraction_ends & (~fraction_ends + 1);
  std::uint64_t kept = (lowest_end >> 7) - 1;  // the bytes below it; all when there is none
  fraction_word = (fraction_word & kept) | (Zeros & ~kept);
  std::uint64_t mantissa = whole * 100'000'000 + eight_digits(fraction_word);
  return {stop, exact_decimal(static_cast<double>(mantissa), -8), whole_digits,
          fraction_digits <= 6 ? 1 + fraction_digits : -1};
}

// Where the text of a coordinate read from `first` (its digits from
// `digits`) to `stop` stands, and whether it was written plainly.
[[gnu::always_inline]] inline void keep_text(const char* first, const char* digits, const char* stop,
                                             int whole_digits, int padding, CoordinateText& text) {
  bool plain = whole_digits != 0 && (whole_digits == 1 || *digits != '0') && padding >= 0;
  text.kind = plain ? CoordinateText::Kind::Plain : CoordinateText::Kind::None;
  text.source = first;
  text.length = static_cast<std::uint8_t>(stop - first);
  text.padding = static_cast<std::uint8_t>(padding);
}

template <bool KeepText, QuickCoordinate (*Scan)(const char*)>
[[gnu::always_inline]] inline const char* parse_coordinate_quick(const char* first, double& value,
                                                                 CoordinateText* text) {
  bool negative = *first == '-';
  const char* p = first + negative;
  // The scans stop at a character that is not a digit; an exponent there
  // is left to the full parser.
  QuickCoordinate found = Scan(p);
  const char* stop = found.stop;
  if (stop == nullptr || (*stop | 0x20) == 'e') return nullptr;
  value = negative ? -found.magnitude : found.magnitude;
  if constexpr (KeepText) keep_text(first, p, stop, found.whole_digits, found.padding, *text);
  return stop;
}

}  // namespace number_detail

namespace number_detail {

// Up to eight digits at `p`, appended to `mantissa`: how many.
[[gnu::always_inline]] inline int append_digits(const char* p, std::uint64_t& mantissa) {
  std::uint64_t word = load8(p);
  std::uint64_t ends = non_digits(word);
  int count = ends == 0 ? 8 : digits_before(ends);
  if (count == 0) return 0;
  std::uint64_t value = count == 8 ? eight_digits(word) : leading_digits(word, count);
  mantissa = mantissa * PowersOfTen[count] + value;
  return count;
}

// The exponent of up to three digits that follows the 'e' or 'E' at `q`,
// with an optional sign: its end, or null for another text. Nearly always
// a sign and two digits, which are read at once.
[[gnu::always_inline]] inline const char* read_exponent(const char* q, int& exponent) {
  auto tens = static_cast<unsigned>(q[2] - '0');
  auto ones = static_cast<unsigned>(q[3] - '0');
  if ((q[1] == '+' || q[1] == '-') && tens < 10 && ones < 10 && !is_digit(q[4])) {
    exponent = static_cast<int>(tens * 10 + ones);
    if (q[1] == '-') exponent = -exponent;
    return q + 4;
  }
  ++q;
  bool negative = *q == '-';
  q += negative || *q == '+';
  if (!is_digit(*q)) return nullptr;
  exponent = 0;
  for (int n = 0; n < 3 && is_digit(*q); ++n, ++q) exponent = exponent * 10 + (*q - '0');
  if (is_digit(*q)) return nullptr;
  if (negative) exponent = -exponent;
  return q;
}

}  // namespace number_detail

// The forms of the exports written with more digits or an exponent, as
// "%.14E" and "%.16g" write them: a sign, up to eight whole digits, a point
// and up to sixteen decimals, and an exponent of up to three digits, with
// no more than nineteen digits in all. Where the digits make at most 2^53
// and the power of ten is one a double holds exactly, the value is one
// multiplication or division, correctly rounded: the full parser's fast
// path, to the bit. Null for any other text. QuickNumberRoom characters
// must be readable from `first`.
//
// With `text`, the number's digits and power of ten are kept there where
// there are no more than fifteen significant digits.
[[gnu::always_inline]] inline const char* parse_coordinate_scientific(const char* first, double& value,
                                                                      CoordinateText* text = nullptr) {
  using namespace number_detail;
  bool negative = *first == '-';
  const char* p = first + (negative || *first == '+');
  std::uint64_t mantissa = 0;
  int whole = append_digits(p, mantissa);
  if (whole == 8 && is_digit(p[8])) return nullptr;
  p += whole;
  int decimals = 0;
  if (*p == '.') {
    ++p;
    decimals = append_digits(p, mantissa);
    if (decimals == 8) decimals += append_digits(p + 8, mantissa);
    if (decimals == 16 && is_digit(p[16])) return nullptr;
    p += decimals;
  }
  if (whole + decimals == 0 || whole + decimals > 19) return nullptr;
  int exponent = -decimals;
  if ((*p | 0x20) == 'e') {
    int written;
    p = read_exponent(p, written);
    if (p == nullptr) return nullptr;
    exponent += written;
  }
  if (!is_exact_step(mantissa, exponent)) return nullptr;
  double magnitude = exact_decimal(static_cast<double>(mantissa), exponent);
  value = negative ? -magnitude : magnitude;
  if (text != nullptr) {
    if (mantissa < 1'000'000'000'000'000)
      text->keep_decimal(mantissa, exponent);
    else
      text->kind = CoordinateText::Kind::None;
  }
  return p;
}

// The text "%f" writes of a number in E notation with one whole digit at
// `digits` (behind the sign at `first`, if any), a point and up to
// fourteen decimals up to `end`, scaled by 10^exponent: the digits with
// the point moved `exponent` places on, cut at six decimals, the sixth
// raised by one where what is cut is more than half a unit of it. With
// at most fifteen significant digits that is the rounding of the double
// read from them, as for write_fixed6_of_decimal. False, and nothing
// kept, where the text alone does not give it in one piece: no digits to
// cut, a whole part of more than eight digits, a cut of exactly half (the
// double decides) or a sixth decimal of 9 to raise.
[[gnu::always_inline]] inline bool keep_fixed6_of_scientific(const char* first, const char* digits,
                                                             const char* end, int exponent,
                                                             CoordinateText& text) {
  auto decimals = static_cast<int>(end - digits) - 2;
  if (exponent < 0 || exponent > 7 || decimals > 14 || decimals - exponent <= 6 ||
      (digits[0] == '0' && exponent > 0))
    return false;
  const char* cut = digits + 2 + exponent + 6;
  bool up = *cut > '5';
  if (*cut == '5') {
    for (const char* q = cut + 1; q != end && !up; ++q) up = *q != '0';
    if (!up) return false;
  }
  if (up && cut[-1] == '9') return false;
  char made[24];
  char* out = made;
  *out = '-';
  out += *first == '-';
  *out++ = digits[0];
  std::memcpy(out, digits + 2, 8);
  out += exponent;
  *out = '.';
  std::memcpy(out + 1, digits + 2 + exponent, 8);
  out[6] = static_cast<char>(out[6] + up);
  std::memcpy(text.chars, made, sizeof text.chars);
  text.kind = CoordinateText::Kind::Plain;
  text.source = nullptr;
  text.length = static_cast<std::uint8_t>(out + 7 - made);
  text.padding = 7;  // six decimals already
  return true;
}

// Up to ten digits, the whole range of an ID: eight at a time, then up to
// two more; a value beyond the range is left to the full parser, which
// says so.
inline const char* parse_id_quick(const char* first, std::int32_t& value) {
  using namespace number_detail;
  bool negative = *first == '-';
  const char* p = first + negative;
  std::uint64_t word = load8(p);
  std::uint64_t ends = non_digits(word);
  if (ends != 0) [[likely]] {
    int digits = digits_before(ends);
    if (digits == 0) return nullptr;
    auto magnitude = static_cast<std::int32_t>(leading_digits(word, digits));
    value = negative ? -magnitude : magnitude;
    return p + digits;
  }
  std::uint64_t magnitude = eight_digits(word);
  const char* stop = p + 8;
  for (int more = 0; more < 2 && is_digit(*stop); ++more, ++stop)
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(*stop - '0');
  if (is_digit(*stop)) return nullptr;
  constexpr std::uint64_t Largest = 2147483647;
  if (magnitude > Largest + (negative ? 1 : 0)) return nullptr;
  auto signed_magnitude = static_cast<std::int64_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? -signed_magnitude : signed_magnitude);
  return stop;
}
