// The readers' runs of entries of the usual form, one after another with
// a pointer of their own: the separators and numbers of an entry line
// taken with SSE2 and 64-bit words, with no call.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "host/input_file.h"
#include "numbers/numbers.h"
#include "numbers/quick_numbers.h"

namespace entry_detail {

// Room for an X and a Y of the usual form and the blanks between them.
inline constexpr std::size_t PairRoom = 3 * QuickNumberRoom;

// The blanks between an X and a Y on the same line, from `p`: null when a
// line end or more than a number's room of blanks comes first.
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

// An X and a Y of the usual form on one line at `first`, which must have
// PairRoom characters readable: the end of the Y, or null.
[[gnu::always_inline]] inline const char* parse_pair(const char* first, double& x, CoordinateText& x_text,
                                                     double& y, CoordinateText& y_text) {
  // Both sets of digits are found first and both values made together, so
  // that one division serves both and the two chains of arithmetic overlap.
  using number_detail::ScannedDigits;
  bool x_negative = *first == '-';
  const char* x_digits = first + x_negative;
  ScannedDigits x_scan = number_detail::scan_digits_by_vector(x_digits);
  const char* x_stop = x_scan.stop;
  if (x_stop == nullptr || class_of(*x_stop) != CharClass::Blank) return nullptr;
  const char* y_start = pass_blanks_between(x_stop);
  if (y_start == nullptr) return nullptr;
  bool y_negative = *y_start == '-';
  const char* y_digits = y_start + y_negative;
  ScannedDigits y_scan = number_detail::scan_digits_by_vector(y_digits);
  const char* y_stop = y_scan.stop;
  if (y_stop == nullptr || class_of(*y_stop) == CharClass::Field) return nullptr;
  __m128d x_halves = number_detail::mantissa_halves(x_scan);
  __m128d y_halves = number_detail::mantissa_halves(y_scan);
  __m128d mantissas = _mm_add_pd(_mm_unpacklo_pd(x_halves, y_halves), _mm_unpackhi_pd(x_halves, y_halves));
  __m128d values = _mm_div_pd(mantissas, _mm_set1_pd(1e8));
  __m128d signs = _mm_castsi128_pd(_mm_set_epi64x(static_cast<std::int64_t>(y_negative) << 63,
                                                  static_cast<std::int64_t>(x_negative) << 63));
  values = _mm_xor_pd(values, signs);
  x = _mm_cvtsd_f64(values);
  y = _mm_cvtsd_f64(_mm_unpackhi_pd(values, values));
  number_detail::keep_text(first, x_digits, x_stop, x_scan.whole_digits, x_scan.padding, x_text);
  number_detail::keep_text(y_start, y_digits, y_stop, y_scan.whole_digits, y_scan.padding, y_text);
  return y_stop;
}

// The separators that stand between two entry lines of the usual form, from
// `p`, which must have 16 characters readable: the line end (CR LF or LF)
// and the blanks that indent the next line. Returns the first other
// character and adds the line ends passed to `line_ends`; null when all 16
// are such separators.
[[gnu::always_inline]] inline const char* pass_line_separators(const char* p, std::uint64_t& line_ends) {
  __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i lf = _mm_cmpeq_epi8(chars, _mm_set1_epi8('\n'));
  __m128i others =
      _mm_or_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chars, _mm_set1_epi8('\r')));
  auto separators = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lf, others)));
  auto lfs = static_cast<unsigned>(_mm_movemask_epi8(lf));
  if (separators == 0xFFFF) return nullptr;
  int at = std::countr_zero(~separators);
  unsigned passed = lfs & ((1U << at) - 1);
  line_ends += passed != 0;
  if ((passed & (passed - 1)) != 0) [[unlikely]]
    for (passed &= passed - 1; passed != 0; passed &= passed - 1) ++line_ends;
  return p + at;
}

// The start of the next entry line of a run, from `p`, when at least `room`
// characters are buffered from there to `end`: `p` moves over the line end
// and the indent to the first field, and the line ends passed are counted.
// False, with nothing moved, where the run must stop.
[[gnu::always_inline]] inline bool next_entry_line(const char*& p, const char* end, std::size_t room,
                                                   std::uint64_t& line_ends) {
  if (static_cast<std::size_t>(end - p) < room) return false;
  const char* field = pass_line_separators(p, line_ends);
  if (field == nullptr) return false;
  p = field;
  return true;
}

}  // namespace entry_detail
