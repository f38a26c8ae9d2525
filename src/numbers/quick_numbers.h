// The quick forms of the numbers, for the readers' inner loops: the usual
// texts read with no call and no loop, eight characters at a time in a
// 64-bit word or sixteen at a time with SSE2, which every x86-64 processor
// has. The parsers of numbers.h read every other text.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/numbers.h"

#if !defined(__SSE2__)
#error "the quick number forms need SSE2"
#endif

// The forms nearly every file writes, read with no call and no loop: up to
// seven whole digits, then optionally a point and up to eight decimals, for
// a coordinate; up to seven digits for an ID; each with an optional '-'.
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
  return {stop, static_cast<double>(mantissa) / 1e8, whole_digits,
          fraction_digits <= 6 ? 1 + fraction_digits : -1};
}

// For each count of whole digits, 0 to 7, with the point right behind them:
// the weight of each of the 16 characters within its pair (10 or 1; 0 for
// the point and beyond the last decimal place), and the power of ten of
// each pair in the mantissa, the whole digits counting from 10^8.
struct PairWeights {
  alignas(16) std::int16_t within_pair[16];
  alignas(16) double of_pair[8];
};

inline constexpr auto CoordinateWeights = [] {
  struct Table {
    PairWeights by_whole_digits[8];
  } table{};
  for (int whole = 0; whole < 8; ++whole) {
    PairWeights& weights = table.by_whole_digits[whole];
    int exponents[16];
    for (int at = 0; at < 16; ++at) {
      if (at < whole)
        exponents[at] = 8 + whole - 1 - at;
      else if (at == whole || at > whole + 8)
        exponents[at] = -1;  // the point, or past the eighth decimal
      else
        exponents[at] = whole + 8 - at;
    }
    for (int pair = 0; pair < 8; ++pair) {
      int first = exponents[2 * pair];
      int second = exponents[2 * pair + 1];
      int base = first < 0 ? second : second < 0 ? first : (first < second ? first : second);
      double power = 1;
      for (int i = 0; i < base; ++i) power *= 10;
      weights.of_pair[pair] = base < 0 ? 0.0 : power;
      int within[2] = {first, second};
      for (int i = 0; i < 2; ++i) {
        std::int16_t weight = 0;
        if (within[i] >= 0) weight = within[i] == base ? 1 : 10;
        weights.within_pair[2 * pair + i] = weight;
      }
    }
  }
  return table;
}();

// A coordinate's digits found, sixteen characters at a time, before its
// value is made of them: the end of the number (null for another form), the
// count of whole digits, the padding as QuickCoordinate has it, and the
// digits' values, 0 beyond the number.
struct ScannedDigits {
  const char* stop;
  int whole_digits;
  int padding;
  __m128i values;
};

inline ScannedDigits scan_digits_by_vector(const char* p) {
  __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i values = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
  __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  auto digit_bits = static_cast<unsigned>(_mm_movemask_epi8(digits));
  int whole_digits = std::countr_zero(~digit_bits);
  if (whole_digits > 7) return {nullptr, 0, 0, _mm_setzero_si128()};
  int end = whole_digits;
  int padding = 0;
  if (p[whole_digits] == '.') {
    // The decimals end at a character that is not a digit, or at the end of
    // the sixteen, which only seven whole digits and eight decimals reach.
    int fraction_digits = std::countr_zero(~(digit_bits >> (whole_digits + 1)));
    if (fraction_digits > 8 || (whole_digits | fraction_digits) == 0)
      return {nullptr, 0, 0, _mm_setzero_si128()};
    end += 1 + fraction_digits;
    if (end == 16 && is_digit(p[16])) return {nullptr, 0, 0, _mm_setzero_si128()};
    padding = fraction_digits <= 6 ? 1 + fraction_digits : -1;
  } else if (whole_digits == 0) {
    return {nullptr, 0, 0, _mm_setzero_si128()};
  }
  // The first `end` characters; the point among them has weight 0.
  static constexpr signed char Prefix[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Prefix + 16 - end));
  return {p + end, whole_digits, padding, _mm_and_si128(values, kept)};
}

// Each digit multiplied by its weight in the mantissa, whole digits and
// decimals alike, summed into two halves of the mantissa. The products and
// their sums are integers below 2^53, so exact in doubles in any order.
inline __m128d mantissa_halves(const ScannedDigits& scanned) {
  const PairWeights& weights = CoordinateWeights.by_whole_digits[scanned.whole_digits];
  const auto* within = reinterpret_cast<const __m128i*>(weights.within_pair);
  __m128i zero = _mm_setzero_si128();
  __m128i low_pairs = _mm_madd_epi16(_mm_unpacklo_epi8(scanned.values, zero), _mm_load_si128(within));
  __m128i high_pairs = _mm_madd_epi16(_mm_unpackhi_epi8(scanned.values, zero), _mm_load_si128(within + 1));
  const double* of_pair = weights.of_pair;
  return _mm_add_pd(
      _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(low_pairs), _mm_load_pd(of_pair)),
                 _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(low_pairs, 0xEE)), _mm_load_pd(of_pair + 2))),
      _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(high_pairs), _mm_load_pd(of_pair + 4)),
                 _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(high_pairs, 0xEE)), _mm_load_pd(of_pair + 6))));
}

// Sixteen characters at a time: one comparison finds the digits, and one
// division by 10^8 of the mantissa rounds as strtod does.
inline QuickCoordinate scan_coordinate_by_vector(const char* p) {
  ScannedDigits scanned = scan_digits_by_vector(p);
  if (scanned.stop == nullptr) return {};
  __m128d halves = mantissa_halves(scanned);
  double mantissa = _mm_cvtsd_f64(_mm_add_sd(halves, _mm_unpackhi_pd(halves, halves)));
  return {scanned.stop, mantissa / 1e8, scanned.whole_digits, scanned.padding};
}

// The text of a coordinate read from `first` (its digits from `digits`) to
// `stop`, and whether it was written plainly.
[[gnu::always_inline]] inline void keep_text(const char* first, const char* digits, const char* stop,
                                             int whole_digits, int padding, CoordinateText& text) {
  bool plain = whole_digits != 0 && (whole_digits == 1 || *digits != '0') && padding >= 0;
  std::memcpy(text.chars, first, sizeof text.chars);
  text.length = plain ? static_cast<std::uint8_t>(stop - first) : 0;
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

inline const char* parse_coordinate_quick(const char* first, double& value) {
  return number_detail::parse_coordinate_quick<false, number_detail::scan_coordinate_by_vector>(first, value,
                                                                                                nullptr);
}

// The same, and the text when it was written plainly (else its length is 0).
inline const char* parse_coordinate_quick(const char* first, double& value, CoordinateText& text) {
  return number_detail::parse_coordinate_quick<true, number_detail::scan_coordinate_by_vector>(first, value,
                                                                                               &text);
}

inline const char* parse_id_quick(const char* first, std::int32_t& value) {
  using namespace number_detail;
  bool negative = *first == '-';
  const char* p = first + negative;
  std::uint64_t word = load8(p);
  std::uint64_t ends = non_digits(word);
  if (ends == 0) return nullptr;
  int digits = digits_before(ends);
  if (digits == 0) return nullptr;
  auto magnitude = static_cast<std::int32_t>(leading_digits(word, digits));
  value = negative ? -magnitude : magnitude;
  return p + digits;
}
