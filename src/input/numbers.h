// The numbers of an ungenerate file: IDs as "%d" reads them (32-bit) and
// coordinates as "%lf" reads them, decimal only. The parsers allocate nothing;
// coordinates are rounded exactly as strtod rounds them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

enum class NumberStatus {
  Ok,
  NotANumber,  // nothing of the expected form stands there
  OutOfRange,  // a well-formed number beyond the range of the type
};

// Where a parse stopped: behind the number (one out of range too), or at
// the start when no number stands there.
struct ParseResult {
  const char* stop;
  NumberStatus status;
};

// The longest number of the grammar at the start of [first, last): an
// optional sign ('+' or '-'), digits with an optional decimal point and an
// optional exponent. A value too small for a double becomes zero of its sign,
// as strtod gives it; one too large is OutOfRange.
ParseResult parse_coordinate_prefix(const char* first, const char* last, double& value);
// An optional sign and decimal digits, from -2147483648 to 2147483647.
ParseResult parse_id_prefix(const char* first, const char* last, std::int32_t& value);

// The same for a whole field: anything after the number makes it NotANumber.
NumberStatus parse_coordinate(std::string_view field, double& value);
NumberStatus parse_id(std::string_view field, std::int32_t& value);

// The forms nearly every file writes, read with no call and no loop: up to
// seven whole digits, then optionally a point and up to eight decimals, for
// a coordinate; up to seven digits for an ID; each with an optional sign.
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
inline std::uint64_t eight_digits(std::uint64_t word) {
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
inline std::uint64_t leading_digits(std::uint64_t word, int count) {
  int shift = 8 * (8 - count);  // 8 to 64, done in two steps
  return eight_digits(((word << (shift - 8)) << 8) | (Zeros >> (8 * count)));
}

// The count of digits in front of `ends` (non_digits() of a word that holds
// at least one non-digit).
inline int digits_before(std::uint64_t ends) { return std::countr_zero(ends) / 8; }

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

}  // namespace number_detail

// A coordinate as it was written, when written plainly: an optional '-',
// one to seven whole digits with no leading zero (a lone 0 apart), then
// optionally a point and up to six decimals. Such a text tells its value
// to the millionth, so the writer can take its digits in place of the value.
struct CoordinateText {
  char chars[16] = {};                          // the first `length` are the number's
  std::uint8_t length = 0;                      // 0: not written plainly
  // Where the zeros that make six decimals start in ".000000": at 0 for a
  // number with no point, 1 + decimals for one with a point.
  std::uint8_t padding = 0;
};

namespace number_detail {

template <bool KeepText>
[[gnu::always_inline]] inline const char* parse_coordinate_quick(const char* first, double& value,
                                                                 CoordinateText* text) {
  const char* p = first;
  bool negative = *p == '-';
  p += negative || *p == '+';
  std::uint64_t whole_word = load8(p);
  std::uint64_t whole_ends = non_digits(whole_word);
  if (whole_ends == 0) return nullptr;
  int whole_digits = digits_before(whole_ends);
  std::uint64_t whole = leading_digits(whole_word, whole_digits);
  const char* stop = p + whole_digits;
  double magnitude;
  int padding = 0;
  if (*stop == '.') {
    std::uint64_t fraction_word = load8(stop + 1);
    std::uint64_t fraction_ends = non_digits(fraction_word);
    int fraction_digits = fraction_ends == 0 ? 8 : digits_before(fraction_ends);
    if (whole_digits + fraction_digits == 0) return nullptr;
    stop += 1 + fraction_digits;
    if (is_digit(*stop)) return nullptr;
    // The decimals padded with '0's to eight: the value is the mantissa
    // over 10^8. Both are exact in a double (the mantissa stays below 10^15),
    // so the one division rounds as strtod does.
    std::uint64_t lowest_end = fraction_ends & (~fraction_ends + 1);
    std::uint64_t kept = (lowest_end >> 7) - 1;  // the bytes below it; all when there is none
    fraction_word = (fraction_word & kept) | (Zeros & ~kept);
    std::uint64_t mantissa = whole * 100'000'000 + eight_digits(fraction_word);
    magnitude = static_cast<double>(mantissa) / 1e8;
    padding = fraction_digits <= 6 ? 1 + fraction_digits : -1;
  } else {
    if (whole_digits == 0) return nullptr;
    magnitude = static_cast<double>(whole);
  }
  if ((*stop | 0x20) == 'e') return nullptr;
  value = negative ? -magnitude : magnitude;
  if constexpr (KeepText) {
    bool plain = *first != '+' && whole_digits != 0 && (whole_digits == 1 || *p != '0') && padding >= 0;
    std::memcpy(text->chars, first, sizeof text->chars);
    text->length = plain ? static_cast<std::uint8_t>(stop - first) : 0;
    text->padding = static_cast<std::uint8_t>(padding);
  }
  return stop;
}

}  // namespace number_detail

inline const char* parse_coordinate_quick(const char* first, double& value) {
  return number_detail::parse_coordinate_quick<false>(first, value, nullptr);
}

// The same, and the text when it was written plainly (else its length is 0).
inline const char* parse_coordinate_quick(const char* first, double& value, CoordinateText& text) {
  return number_detail::parse_coordinate_quick<true>(first, value, &text);
}

inline const char* parse_id_quick(const char* first, std::int32_t& value) {
  using namespace number_detail;
  const char* p = first;
  bool negative = *p == '-';
  p += negative || *p == '+';
  std::uint64_t word = load8(p);
  std::uint64_t ends = non_digits(word);
  if (ends == 0) return nullptr;
  int digits = digits_before(ends);
  if (digits == 0) return nullptr;
  auto magnitude = static_cast<std::int32_t>(leading_digits(word, digits));
  value = negative ? -magnitude : magnitude;
  return p + digits;
}
