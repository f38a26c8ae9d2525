#include "numbers/numbers.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "numbers/exact_decimal.h"
#include "numbers/quick_numbers.h"

namespace {

constexpr std::ptrdiff_t MaxMantissaDigits = 19;  // any 19 digits fit in 64 bits
// Written exponents are clamped here: far beyond any double, far from
// overflowing the arithmetic on them.
constexpr std::int64_t ExponentClamp = 1'000'000;

// Appends the digits at `p` to `mantissa`, up to eight at a time where the
// buffer allows; beyond 19 digits the mantissa wraps, and the caller, which
// counts the digits, does not use it then. Inlined: a call would cost as
// much as the digits of a typical coordinate.
[[gnu::always_inline]] inline void take_digits(const char*& p, const char* last, std::uint64_t& mantissa) {
  while (last - p >= 8) {
    int count = number_detail::append_digits(p, mantissa);
    p += count;
    if (count < 8) return;
  }
  for (; p != last && is_digit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
}

// "e" or "E", an optional sign and at least one digit, clamped; otherwise
// `p` stays where it was and the exponent is 0.
std::int64_t take_exponent(const char*& p, const char* end) {
  const char* q = p + 1;
  bool negative = false;
  if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
  if (q == end || !is_digit(*q)) return 0;
  std::int64_t value = 0;
  for (; q != end && is_digit(*q); ++q)
    if (value < ExponentClamp) value = value * 10 + (*q - '0');
  p = q;
  return negative ? -value : value;
}

// The digits from the first one that is not zero, over the integer digits
// [a, a_end) and the fraction digits [b, b_end).
std::ptrdiff_t significant_digits(const char* a, const char* a_end, const char* b, const char* b_end) {
  while (a != a_end && *a == '0') ++a;
  if (a != a_end) return (a_end - a) + (b_end - b);
  while (b != b_end && *b == '0') ++b;
  return b_end - b;
}

}  // namespace

ParseResult parse_coordinate_prefix(const char* first, const char* last, double& value) {
  const char* p = first;
  bool negative = false;
  if (p != last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // std::from_chars takes no '+', so the fallback starts behind the sign.
  const char* const unsigned_start = p;

  // Every digit goes into the mantissa; beyond 19 significant digits it has
  // wrapped, and the fallback takes over.
  std::uint64_t mantissa = 0;
  const char* const whole_start = p;
  take_digits(p, last, mantissa);
  const char* const whole_end = p;
  const char* fraction_start = p;
  if (p != last && *p == '.') {
    fraction_start = ++p;
    take_digits(p, last, mantissa);
  }
  const char* const fraction_end = p;
  if (whole_start == whole_end && fraction_start == fraction_end) return {first, NumberStatus::NotANumber};
  std::int64_t exponent = -(fraction_end - fraction_start);
  if (p != last && (*p == 'e' || *p == 'E')) exponent += take_exponent(p, last);

  std::ptrdiff_t digits = (whole_end - whole_start) + (fraction_end - fraction_start);
  if (digits > MaxMantissaDigits)
    digits = significant_digits(whole_start, whole_end, fraction_start, fraction_end);
  if (digits == 0) {
    value = negative ? -0.0 : 0.0;
    return {p, NumberStatus::Ok};
  }
  if (digits <= MaxMantissaDigits && number_detail::is_exact_step(mantissa, exponent)) {
    double magnitude =
        number_detail::exact_decimal(static_cast<double>(mantissa), static_cast<int>(exponent));
    value = negative ? -magnitude : magnitude;
    return {p, NumberStatus::Ok};
  }

  double magnitude = 0;
  auto [stop, error] = std::from_chars(unsigned_start, p, magnitude, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // The magnitude lies below 10^(digits + exponent): a power that is not
    // positive means an underflow, which strtod rounds to zero.
    if (digits + exponent > 0) return {p, NumberStatus::OutOfRange};
    magnitude = 0;
  } else if (error != std::errc{} || stop != p) {
    return {first, NumberStatus::NotANumber};  // a guard: the grammar was checked above
  }
  value = negative ? -magnitude : magnitude;
  return {p, NumberStatus::Ok};
}

ParseResult parse_id_prefix(const char* first, const char* last, std::int32_t& value) {
  const char* p = first;
  bool negative = false;
  if (p != last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* digits_start = p;
  std::uint64_t magnitude = 0;
  take_digits(p, last, magnitude);
  if (p == digits_start) return {first, NumberStatus::NotANumber};
  if (p - digits_start > MaxMantissaDigits) {
    // Only leading zeros can keep so many digits in range.
    while (*digits_start == '0') ++digits_start;
    if (p - digits_start > MaxMantissaDigits) return {p, NumberStatus::OutOfRange};
    magnitude = 0;
    take_digits(digits_start, p, magnitude);
  }
  constexpr std::uint64_t Limit = std::uint64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  if (magnitude > (negative ? Limit : Limit - 1)) return {p, NumberStatus::OutOfRange};
  auto signed_magnitude = static_cast<std::int64_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? -signed_magnitude : signed_magnitude);
  return {p, NumberStatus::Ok};
}

namespace {

template <typename Number, typename Prefix>
NumberStatus parse_whole(std::string_view field, Number& value, Prefix prefix) {
  const char* end = field.data() + field.size();
  Number parsed{};
  auto [stop, status] = prefix(field.data(), end, parsed);
  if (stop != end) return NumberStatus::NotANumber;
  if (status == NumberStatus::Ok) value = parsed;
  return status;
}

}  // namespace

NumberStatus parse_coordinate(std::string_view field, double& value) {
  return parse_whole(field, value, parse_coordinate_prefix);
}

NumberStatus parse_id(std::string_view field, std::int32_t& value) {
  return parse_whole(field, value, parse_id_prefix);
}
