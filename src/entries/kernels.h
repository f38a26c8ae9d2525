// The kernels of the entry grammar's inner loops, each in two versions: one
// with the processor's vector instructions (sixteen characters at a time:
// SSE2 on x86-64, NEON on little-endian aarch64) and one in portable code
// (eight at a time in a 64-bit word), which give the same results. The
// vector set is built where the compiler targets those instructions, which
// every x86-64 and every aarch64 processor has, and then used; the portable
// set can be forced at build time (KAVLOR_SCALAR_KERNELS), and by tests.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define KAVLOR_VECTOR_KERNELS 1
#define KAVLOR_SSE2_KERNELS 1
#elif defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The NEON set takes a character's place in a register for its place in
// memory, which holds on little-endian processors only.
#include <arm_neon.h>
#define KAVLOR_VECTOR_KERNELS 1
#define KAVLOR_NEON_KERNELS 1
#endif

#include "numbers/char_classes.h"
#include "numbers/numbers.h"
#include "numbers/quick_numbers.h"

namespace entry_kernels {

using number_detail::QuickCoordinate;

// Room for an X and a Y of the quick forms and the blanks between them.
inline constexpr std::size_t PairRoom = 3 * QuickNumberRoom + 16;

// The blanks between two numbers on the same line, from `p`: null when a
// line end or more than a number's room of blanks comes first. At least
// QuickNumberRoom + 8 characters must be readable from `p`.
[[gnu::always_inline]] inline const char* pass_blanks_between(const char* p) {
  constexpr std::uint64_t Spaces = 0x2020202020202020;
  const char* const limit = p + QuickNumberRoom;
  while (p < limit) {
    std::uint64_t differences = number_detail::load8(p) ^ Spaces;
    if (differences == 0) {
      p += 8;
      continue;
    }
    p += std::countr_zero(differences) / 8;
    CharClass c = class_of(*p);
    if (c == CharClass::Field) return p;
    if (c == CharClass::LineEnd) return nullptr;
    ++p;
  }
  return nullptr;
}

// A coordinate in any form the grammar takes at `first`: the scientific
// quick form, else the full parser within a number's room. The end, or
// null. With KeepText `text` keeps what the scientific form reads for the
// record, or nothing (a writer of values needs none).
template <typename Kernels, bool KeepText>
[[gnu::always_inline]] inline const char* coordinate_in_any_form(const char* first, double& value,
                                                                 CoordinateText& text) {
  // The scientific form sets the text's kind wherever it reads the number.
  const char* stop = Kernels::scientific(first, value, KeepText ? &text : nullptr);
  if (stop != nullptr) return stop;
  text.kind = CoordinateText::Kind::None;
  const char* limit = first + QuickNumberRoom;
  ParseResult read = parse_coordinate_prefix(first, limit, value);
  return read.status == NumberStatus::Ok && read.stop != limit ? read.stop : nullptr;
}

// An X and a Y on one line at `first` in any other form the grammar takes
// (an exponent, more digits, a plus sign): the end of the Y, or null.
// PairRoom characters must be readable from `first`.
template <typename Kernels, bool KeepText = true>
[[gnu::always_inline]] inline const char* pair_in_any_form(const char* first, double& x,
                                                           CoordinateText& x_text, double& y,
                                                           CoordinateText& y_text) {
  const char* x_stop = coordinate_in_any_form<Kernels, KeepText>(first, x, x_text);
  if (x_stop == nullptr || class_of(*x_stop) != CharClass::Blank) return nullptr;
  const char* y_start = Kernels::blanks(x_stop);
  if (y_start == nullptr) return nullptr;
  const char* y_stop = coordinate_in_any_form<Kernels, KeepText>(y_start, y, y_text);
  if (y_stop == nullptr || class_of(*y_stop) == CharClass::Field) return nullptr;
  return y_stop;
}

// The portable set.
struct ScalarKernels {
  // A coordinate of the quick forms at `first`: its end, or null.
  [[gnu::always_inline]] static const char* coordinate(const char* first, double& value,
                                                       CoordinateText& text) {
    return number_detail::parse_coordinate_quick<true, number_detail::scan_coordinate_by_words>(first, value,
                                                                                                &text);
  }

  // A coordinate in the forms of double-precision exports, or null.
  [[gnu::always_inline]] static const char* scientific(const char* first, double& value,
                                                       CoordinateText* text = nullptr) {
    return parse_coordinate_scientific(first, value, text);
  }

  // As pass_blanks_between.
  [[gnu::always_inline]] static const char* blanks(const char* p) { return pass_blanks_between(p); }

  // An X and a Y of the quick forms on one line at `first`, which must have
  // PairRoom characters readable: the end of the Y, or null.
  [[gnu::always_inline]] static const char* pair(const char* first, double& x, CoordinateText& x_text,
                                                 double& y, CoordinateText& y_text) {
    const char* x_stop = coordinate(first, x, x_text);
    if (x_stop == nullptr || class_of(*x_stop) != CharClass::Blank) return nullptr;
    const char* y_start = pass_blanks_between(x_stop);
    if (y_start == nullptr) return nullptr;
    const char* y_stop = coordinate(y_start, y, y_text);
    if (y_stop == nullptr || class_of(*y_stop) == CharClass::Field) return nullptr;
    return y_stop;
  }

  // The separators between two entry lines from `p`, which must have 16
  // characters readable: the line ends (CR LF or LF) and the blanks that
  // indent the next line. Returns the first other character and adds the
  // line ends passed to `line_ends`; null when all 16 are such separators.
  [[gnu::always_inline]] static const char* line_separators(const char* p, std::uint64_t& line_ends) {
    std::uint64_t passed = 0;
    for (int at = 0; at < 16; ++at) {
      char c = p[at];
      if (c == '\n')
        ++passed;
      else if (c != ' ' && c != '\r') {
        line_ends += passed;
        return p + at;
      }
    }
    return nullptr;
  }
};

#if defined(KAVLOR_VECTOR_KERNELS)

namespace vector_detail {

using number_detail::keep_text;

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

// The rest of a number in the exports' form whose digits, from `p` (behind
// the sign at `first`) to `p + end`, a set has made the integer
// `digits_value` of sixteen places behind a leading 0 (below 10^15, exact),
// with `whole` of them in front of the point: the exponent that may follow,
// the one exact step, and the record's text, from the digits themselves
// where they give it in one piece, else made from their value. The end, or
// null for another text.
[[gnu::always_inline]] inline const char* finish_scientific(const char* first, const char* p, int whole,
                                                            int end, std::uint64_t digits_value,
                                                            double& magnitude, CoordinateText* text) {
  const char* q = p + end;
  int exponent = 0;
  if ((*q | 0x20) == 'e') {
    q = number_detail::read_exponent(q, exponent);
    if (q == nullptr) return nullptr;
  }
  int scale = exponent + whole - 15;
  if (!number_detail::is_exact_power(scale)) return nullptr;
  magnitude =
      number_detail::exact_decimal(static_cast<double>(static_cast<std::int64_t>(digits_value)), scale);
  if (text != nullptr && !(whole == 1 && keep_fixed6_of_scientific(first, p, p + end, exponent, *text)))
    text->keep_decimal(digits_value, scale);
  return q;
}

// An X and a Y of the quick forms on one line at `first`, which must have
// PairRoom characters readable, read by a vector set: both sets of digits
// are found first (Set::scan_digits, Set::blanks), then both values are
// made together by Set::two_values, so that one division serves both and
// the two chains of arithmetic overlap. The end of the Y, or null.
template <typename Set>
[[gnu::always_inline]] inline const char* pair_by_vector(const char* first, double& x, CoordinateText& x_text,
                                                         double& y, CoordinateText& y_text) {
  bool x_negative = *first == '-';
  const char* x_digits = first + x_negative;
  auto x_scan = Set::scan_digits(x_digits);
  const char* x_stop = x_scan.stop;
  if (x_stop == nullptr || class_of(*x_stop) != CharClass::Blank) return nullptr;
  const char* y_start = Set::blanks(x_stop);
  if (y_start == nullptr) return nullptr;
  bool y_negative = *y_start == '-';
  const char* y_digits = y_start + y_negative;
  auto y_scan = Set::scan_digits(y_digits);
  const char* y_stop = y_scan.stop;
  if (y_stop == nullptr || class_of(*y_stop) == CharClass::Field) return nullptr;
  Set::two_values(x_scan, x_negative, y_scan, y_negative, x, y);
  keep_text(first, x_digits, x_stop, x_scan.whole_digits, x_scan.padding, x_text);
  keep_text(y_start, y_digits, y_stop, y_scan.whole_digits, y_scan.padding, y_text);
  return y_stop;
}

}  // namespace vector_detail

#endif

#if defined(KAVLOR_SSE2_KERNELS)

namespace vector_detail {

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

[[gnu::always_inline]] inline ScannedDigits scan_digits_by_vector(const char* p) {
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
[[gnu::always_inline]] inline __m128d mantissa_halves(const ScannedDigits& scanned) {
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
[[gnu::always_inline]] inline QuickCoordinate scan_coordinate_by_vector(const char* p) {
  ScannedDigits scanned = scan_digits_by_vector(p);
  if (scanned.stop == nullptr) return {};
  __m128d halves = mantissa_halves(scanned);
  double mantissa = _mm_cvtsd_f64(_mm_add_sd(halves, _mm_unpackhi_pd(halves, halves)));
  return {scanned.stop, number_detail::exact_decimal(mantissa, -8), scanned.whole_digits, scanned.padding};
}

}  // namespace vector_detail

namespace vector_detail {

// Whole digits, a point and decimals (up to sixteen characters), then
// optionally an exponent, at `p` (behind the sign). The whole digits move
// one place on, over the point, so that all the digits stand together
// behind a leading 0, and make one integer of sixteen places (below 10^15,
// exact in a double) in three steps of multiplications and sums of
// neighbours: pairs, fours, eights. One multiplication or division by an
// exact power of ten then rounds it as the full parser does. The end, or
// null for any other text.
[[gnu::always_inline]] inline const char* scan_scientific_by_vector(const char* first, const char* p,
                                                                    double& magnitude, CoordinateText* text) {
  __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i values = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
  __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  auto digit_bits = static_cast<unsigned>(_mm_movemask_epi8(digits));
  int whole = std::countr_zero(~digit_bits);
  if (whole < 1 || whole > 8 || p[whole] != '.') return nullptr;
  int end = whole + 1 + std::countr_zero(~(digit_bits >> (whole + 1)));
  if (end == 16 && is_digit(p[16])) return nullptr;
  // The first n characters: 16 - n bytes on in this table.
  static constexpr signed char Prefix[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  auto prefix = [](int n) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Prefix + 16 - n)); };
  __m128i whole_part = _mm_and_si128(values, prefix(whole));
  __m128i decimals = _mm_andnot_si128(prefix(whole + 1), _mm_and_si128(values, prefix(end)));
  __m128i lined = _mm_or_si128(_mm_slli_si128(whole_part, 1), decimals);
  __m128i zero = _mm_setzero_si128();
  __m128i tens_and_ones = _mm_set1_epi32(0x0001'000A);
  __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(lined, zero), tens_and_ones),
                                  _mm_madd_epi16(_mm_unpackhi_epi8(lined, zero), tens_and_ones));
  __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x0001'0064));
  __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x0001'2710));
  auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  std::uint64_t digits_value = (both & 0xFFFF'FFFF) * 100'000'000 + (both >> 32);
  return finish_scientific(first, p, whole, end, digits_value, magnitude, text);
}

// The SSE2 set's own steps of VectorKernels. The two numbers' values from
// their scanned digits, made side by side.
[[gnu::always_inline]] inline void two_values_by_vector(const ScannedDigits& x_scan, bool x_negative,
                                                        const ScannedDigits& y_scan, bool y_negative,
                                                        double& x, double& y) {
  __m128d x_halves = mantissa_halves(x_scan);
  __m128d y_halves = mantissa_halves(y_scan);
  __m128d mantissas = _mm_add_pd(_mm_unpacklo_pd(x_halves, y_halves), _mm_unpackhi_pd(x_halves, y_halves));
  __m128d values = _mm_div_pd(mantissas, _mm_set1_pd(number_detail::ExactPowersOfTen[8]));
  __m128d signs = _mm_castsi128_pd(_mm_set_epi64x(static_cast<std::int64_t>(y_negative) << 63,
                                                  static_cast<std::int64_t>(x_negative) << 63));
  values = _mm_xor_pd(values, signs);
  x = _mm_cvtsd_f64(values);
  y = _mm_cvtsd_f64(_mm_unpackhi_pd(values, values));
}

// As pass_blanks_between, the usual spaces in front of a number found
// sixteen at a time.
[[gnu::always_inline]] inline const char* blanks_by_vector(const char* p) {
  __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8(' '))));
  if (spaces != 0xFFFF) {
    const char* first = p + std::countr_zero(~spaces);
    if (class_of(*first) == CharClass::Field) return first;
  }
  return pass_blanks_between(p);
}

// The separators in front of the next field, sixteen characters at a time,
// with the line ends among them added to `line_ends`: null where all sixteen
// are separators.
[[gnu::always_inline]] inline const char* line_separators_by_vector(const char* p, std::uint64_t& line_ends) {
  __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i lf = _mm_cmpeq_epi8(chars, _mm_set1_epi8('\n'));
  __m128i others =
      _mm_or_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chars, _mm_set1_epi8('\r')));
  auto separators = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lf, others)));
  auto lfs = static_cast<unsigned>(_mm_movemask_epi8(lf));
  if (separators == 0xFFFF) return nullptr;
  int at = std::countr_zero(~separators);
  unsigned passed = lfs & ((1U << at) - 1);
  // Nearly always one line end, seldom more: no call for a count of bits.
  line_ends += passed != 0;
  if ((passed & (passed - 1)) != 0) [[unlikely]]
    for (passed &= passed - 1; passed != 0; passed &= passed - 1) ++line_ends;
  return p + at;
}

}  // namespace vector_detail

#endif

#if defined(KAVLOR_NEON_KERNELS)

namespace vector_detail {

// What SSE2's byte mask of a comparison gives, made NEON's way: each
// 16-bit lane narrowed by a shift of four keeps four bits of each of its
// two bytes, so the sixteen results fit one 64-bit word, character i in
// bits 4i to 4i + 3.
[[gnu::always_inline]] inline std::uint64_t nibble_mask(uint8x16_t comparison) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(comparison), 4)), 0);
}

// The place of the first character whose comparison failed in a
// nibble_mask (16 when none did).
[[gnu::always_inline]] inline int first_clear(std::uint64_t nibbles) {
  return std::countr_zero(~nibbles) / 4;
}

[[gnu::always_inline]] inline uint8x16_t load16(const char* p) {
  return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p));
}

// The first n characters of sixteen: 16 - n bytes on in this table.
inline constexpr std::uint8_t Prefix[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

[[gnu::always_inline]] inline uint8x16_t prefix(int n) { return vld1q_u8(Prefix + 16 - n); }

// As the SSE2 set's: the digits' values, 0 beyond the number.
struct ScannedDigits {
  const char* stop;
  int whole_digits;
  int padding;
  uint8x16_t values;
};

[[gnu::always_inline]] inline ScannedDigits scan_digits_by_vector(const char* p) {
  uint8x16_t values = vsubq_u8(load16(p), vdupq_n_u8('0'));
  std::uint64_t digit_bits = nibble_mask(vcleq_u8(values, vdupq_n_u8(9)));
  int whole_digits = first_clear(digit_bits);
  if (whole_digits > 7) return {nullptr, 0, 0, vdupq_n_u8(0)};
  int end = whole_digits;
  int padding = 0;
  if (p[whole_digits] == '.') {
    // The decimals end at a character that is not a digit, or at the end of
    // the sixteen, which only seven whole digits and eight decimals reach.
    int fraction_digits = first_clear(digit_bits >> (4 * (whole_digits + 1)));
    if (fraction_digits > 8 || (whole_digits | fraction_digits) == 0) return {nullptr, 0, 0, vdupq_n_u8(0)};
    end += 1 + fraction_digits;
    if (end == 16 && is_digit(p[16])) return {nullptr, 0, 0, vdupq_n_u8(0)};
    padding = fraction_digits <= 6 ? 1 + fraction_digits : -1;
  } else if (whole_digits == 0) {
    return {nullptr, 0, 0, vdupq_n_u8(0)};
  }
  return {p + end, whole_digits, padding, vandq_u8(values, prefix(end))};
}

// Each digit times its weight within its pair, the pairs' sums widened to
// doubles and multiplied by the pairs' powers of ten, summed into two
// halves of the mantissa: integers below 2^53 throughout, so exact in any
// order, and the same sums as the SSE2 set's.
[[gnu::always_inline]] inline float64x2_t mantissa_halves(const ScannedDigits& scanned) {
  const PairWeights& weights = CoordinateWeights.by_whole_digits[scanned.whole_digits];
  int16x8_t low = vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(scanned.values)));
  int16x8_t high = vreinterpretq_s16_u16(vmovl_high_u8(scanned.values));
  int32x4_t low_pairs = vpaddlq_s16(vmulq_s16(low, vld1q_s16(weights.within_pair)));
  int32x4_t high_pairs = vpaddlq_s16(vmulq_s16(high, vld1q_s16(weights.within_pair + 8)));
  auto doubles = [](int32x2_t pairs) { return vcvtq_f64_s64(vmovl_s32(pairs)); };
  const double* of_pair = weights.of_pair;
  return vaddq_f64(vaddq_f64(vmulq_f64(doubles(vget_low_s32(low_pairs)), vld1q_f64(of_pair)),
                             vmulq_f64(doubles(vget_high_s32(low_pairs)), vld1q_f64(of_pair + 2))),
                   vaddq_f64(vmulq_f64(doubles(vget_low_s32(high_pairs)), vld1q_f64(of_pair + 4)),
                             vmulq_f64(doubles(vget_high_s32(high_pairs)), vld1q_f64(of_pair + 6))));
}

// As the SSE2 set's: one comparison finds the digits, and one division by
// 10^8 of the mantissa rounds as strtod does.
[[gnu::always_inline]] inline QuickCoordinate scan_coordinate_by_vector(const char* p) {
  ScannedDigits scanned = scan_digits_by_vector(p);
  if (scanned.stop == nullptr) return {};
  return {scanned.stop, number_detail::exact_decimal(vaddvq_f64(mantissa_halves(scanned)), -8),
          scanned.whole_digits, scanned.padding};
}

// As the SSE2 set's: the whole digits moved one place on, over the point,
// and the sixteen digits made one integer by pairs, fours and eights, here
// by multiplying the even places and adding the odd ones.
[[gnu::always_inline]] inline const char* scan_scientific_by_vector(const char* first, const char* p,
                                                                    double& magnitude, CoordinateText* text) {
  uint8x16_t values = vsubq_u8(load16(p), vdupq_n_u8('0'));
  std::uint64_t digit_bits = nibble_mask(vcleq_u8(values, vdupq_n_u8(9)));
  int whole = first_clear(digit_bits);
  if (whole < 1 || whole > 8 || p[whole] != '.') return nullptr;
  int end = whole + 1 + first_clear(digit_bits >> (4 * (whole + 1)));
  if (end == 16 && is_digit(p[16])) return nullptr;
  uint8x16_t whole_part = vandq_u8(values, prefix(whole));
  uint8x16_t decimals = vbicq_u8(vandq_u8(values, prefix(end)), prefix(whole + 1));
  uint8x16_t lined = vorrq_u8(vextq_u8(vdupq_n_u8(0), whole_part, 15), decimals);
  uint8x16_t pairs = vmlaq_u8(vuzp2q_u8(lined, lined), vuzp1q_u8(lined, lined), vdupq_n_u8(10));
  uint16x8_t pairs16 = vmovl_u8(vget_low_u8(pairs));
  uint16x8_t fours = vmlaq_u16(vuzp2q_u16(pairs16, pairs16), vuzp1q_u16(pairs16, pairs16), vdupq_n_u16(100));
  uint32x4_t fours32 = vmovl_u16(vget_low_u16(fours));
  uint32x4_t eights =
      vmlaq_u32(vuzp2q_u32(fours32, fours32), vuzp1q_u32(fours32, fours32), vdupq_n_u32(10'000));
  std::uint64_t digits_value =
      std::uint64_t{vgetq_lane_u32(eights, 0)} * 100'000'000 + vgetq_lane_u32(eights, 1);
  return finish_scientific(first, p, whole, end, digits_value, magnitude, text);
}

// The NEON set's own steps of VectorKernels, the SSE2 set's in NEON's
// instructions. The two numbers' values from their scanned digits, made side
// by side.
[[gnu::always_inline]] inline void two_values_by_vector(const ScannedDigits& x_scan, bool x_negative,
                                                        const ScannedDigits& y_scan, bool y_negative,
                                                        double& x, double& y) {
  float64x2_t mantissas = vpaddq_f64(mantissa_halves(x_scan), mantissa_halves(y_scan));
  float64x2_t values = vdivq_f64(mantissas, vdupq_n_f64(number_detail::ExactPowersOfTen[8]));
  uint64x2_t signs = vcombine_u64(vcreate_u64(std::uint64_t{x_negative} << 63),
                                  vcreate_u64(std::uint64_t{y_negative} << 63));
  values = vreinterpretq_f64_u64(veorq_u64(vreinterpretq_u64_f64(values), signs));
  x = vgetq_lane_f64(values, 0);
  y = vgetq_lane_f64(values, 1);
}

// As pass_blanks_between, the usual spaces in front of a number found
// sixteen at a time.
[[gnu::always_inline]] inline const char* blanks_by_vector(const char* p) {
  std::uint64_t spaces = nibble_mask(vceqq_u8(load16(p), vdupq_n_u8(' ')));
  if (spaces != ~std::uint64_t{0}) {
    const char* first = p + first_clear(spaces);
    if (class_of(*first) == CharClass::Field) return first;
  }
  return pass_blanks_between(p);
}

// The separators in front of the next field, sixteen characters at a time,
// with the line ends among them added to `line_ends`: null where all sixteen
// are separators.
[[gnu::always_inline]] inline const char* line_separators_by_vector(const char* p, std::uint64_t& line_ends) {
  uint8x16_t chars = load16(p);
  uint8x16_t lf = vceqq_u8(chars, vdupq_n_u8('\n'));
  uint8x16_t others = vorrq_u8(vceqq_u8(chars, vdupq_n_u8(' ')), vceqq_u8(chars, vdupq_n_u8('\r')));
  std::uint64_t separators = nibble_mask(vorrq_u8(lf, others));
  if (separators == ~std::uint64_t{0}) return nullptr;
  // One bit a line end, the lowest of its character's four.
  std::uint64_t lfs = nibble_mask(lf) & 0x1111'1111'1111'1111;
  int bits_before = std::countr_zero(~separators);
  std::uint64_t passed = lfs & ((std::uint64_t{1} << bits_before) - 1);
  // Nearly always one line end, seldom more: no call for a count of bits.
  line_ends += passed != 0;
  if ((passed & (passed - 1)) != 0) [[unlikely]]
    for (passed &= passed - 1; passed != 0; passed &= passed - 1) ++line_ends;
  return p + bits_before / 4;
}

}  // namespace vector_detail

#endif

#if defined(KAVLOR_VECTOR_KERNELS)

// The vector set: the steps common to SSE2 and NEON over each one's
// scans and values.
struct VectorKernels {
  [[gnu::always_inline]] static const char* coordinate(const char* first, double& value,
                                                       CoordinateText& text) {
    return number_detail::parse_coordinate_quick<true, vector_detail::scan_coordinate_by_vector>(first, value,
                                                                                                 &text);
  }

  [[gnu::always_inline]] static const char* pair(const char* first, double& x, CoordinateText& x_text,
                                                 double& y, CoordinateText& y_text) {
    return vector_detail::pair_by_vector<VectorKernels>(first, x, x_text, y, y_text);
  }

  // The steps of pair_by_vector.
  [[gnu::always_inline]] static vector_detail::ScannedDigits scan_digits(const char* p) {
    return vector_detail::scan_digits_by_vector(p);
  }
  [[gnu::always_inline]] static void two_values(const vector_detail::ScannedDigits& x_scan, bool x_negative,
                                                const vector_detail::ScannedDigits& y_scan, bool y_negative,
                                                double& x, double& y) {
    vector_detail::two_values_by_vector(x_scan, x_negative, y_scan, y_negative, x, y);
  }

  // A coordinate in the forms of double-precision exports, or null.
  [[gnu::always_inline]] static const char* scientific(const char* first, double& value,
                                                       CoordinateText* text = nullptr) {
    bool negative = *first == '-';
    double magnitude;
    const char* stop =
        vector_detail::scan_scientific_by_vector(first, first + (negative || *first == '+'), magnitude, text);
    if (stop == nullptr) return nullptr;
    value = negative ? -magnitude : magnitude;
    return stop;
  }

  // As pass_blanks_between, the usual spaces in front of a number found
  // sixteen at a time.
  [[gnu::always_inline]] static const char* blanks(const char* p) {
    return vector_detail::blanks_by_vector(p);
  }

  [[gnu::always_inline]] static const char* line_separators(const char* p, std::uint64_t& line_ends) {
    return vector_detail::line_separators_by_vector(p, line_ends);
  }
};

#endif

// The kernel sets a run may use.
enum class KernelSet { Scalar, Vector };

// For tests and benchmarks: makes every later run use `set` (Scalar always
// works; Vector only where it was built and not forced off). Runs use the
// vector set where it was built and not forced off.
void choose_kernels(KernelSet set);

}  // namespace entry_kernels
