#include "input/numbers.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that a double holds exactly.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int64_t MaxExactPower = 22;
constexpr std::uint64_t MaxExactMantissa = std::uint64_t{1} << 53;
constexpr int MaxMantissaDigits = 19;  // any 19 digits fit in 64 bits
// Exponents are clamped here: far beyond any double, far from overflowing.
constexpr std::int64_t ExponentClamp = 1'000'000;

// The decimal digits of a coordinate: up to 19 significant digits, and the
// power of ten of the last one kept.
struct Decimal {
  std::uint64_t mantissa = 0;
  int significant_digits = 0;
  bool digits_dropped = false;
  std::int64_t exponent = 0;
};

void take_digit(Decimal& d, char c, bool in_fraction) {
  if (d.significant_digits == 0 && c == '0') {
    if (in_fraction) --d.exponent;
    return;
  }
  if (d.significant_digits < MaxMantissaDigits) {
    d.mantissa = d.mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    ++d.significant_digits;
    if (in_fraction) --d.exponent;
    return;
  }
  d.digits_dropped = true;
  if (!in_fraction) ++d.exponent;
}

// "e" or "E", an optional sign and at least one digit; the value is clamped.
bool take_exponent(const char*& p, const char* end, std::int64_t& exponent) {
  ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end || !is_digit(*p)) return false;
  std::int64_t value = 0;
  for (; p != end && is_digit(*p); ++p)
    if (value < ExponentClamp) value = value * 10 + (*p - '0');
  exponent = negative ? -value : value;
  return true;
}

}  // namespace

NumberStatus parse_coordinate(std::string_view field, double& value) {
  const char* p = field.data();
  const char* const end = p + field.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // std::from_chars takes no '+', so the fallback starts behind the sign.
  const char* const unsigned_start = p;

  Decimal d;
  const char* digits_start = p;
  for (; p != end && is_digit(*p); ++p) take_digit(d, *p, false);
  std::ptrdiff_t digit_count = p - digits_start;
  if (p != end && *p == '.') {
    digits_start = ++p;
    for (; p != end && is_digit(*p); ++p) take_digit(d, *p, true);
    digit_count += p - digits_start;
  }
  if (digit_count == 0) return NumberStatus::NotANumber;
  std::int64_t written_exponent = 0;
  if (p != end && (*p == 'e' || *p == 'E') && !take_exponent(p, end, written_exponent))
    return NumberStatus::NotANumber;
  if (p != end) return NumberStatus::NotANumber;

  if (d.mantissa == 0) {
    value = negative ? -0.0 : 0.0;
    return NumberStatus::Ok;
  }
  std::int64_t exponent = d.exponent + written_exponent;
  // Clinger's fast path: an exact mantissa times or divided by an exact power
  // of ten is one correctly rounded operation.
  if (!d.digits_dropped && d.mantissa <= MaxExactMantissa && exponent >= -MaxExactPower &&
      exponent <= MaxExactPower) {
    double m = static_cast<double>(d.mantissa);
    double magnitude = exponent >= 0 ? m * ExactPowersOfTen[exponent] : m / ExactPowersOfTen[-exponent];
    value = negative ? -magnitude : magnitude;
    return NumberStatus::Ok;
  }

  double magnitude = 0;
  auto [stop, error] = std::from_chars(unsigned_start, end, magnitude, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // The magnitude lies below 10^(digits + exponent): a non-positive power
    // means an underflow, which strtod rounds to zero.
    if (d.significant_digits + exponent > 0) return NumberStatus::OutOfRange;
    magnitude = 0;
  } else if (error != std::errc{} || stop != end) {
    return NumberStatus::NotANumber;
  }
  value = negative ? -magnitude : magnitude;
  return NumberStatus::Ok;
}

NumberStatus parse_id(std::string_view field, std::int32_t& value) {
  const char* p = field.data();
  const char* const end = p + field.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return NumberStatus::NotANumber;
  constexpr std::int64_t Limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  bool too_large = false;
  for (; p != end; ++p) {
    if (!is_digit(*p)) return NumberStatus::NotANumber;
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > Limit) {
      too_large = true;
      magnitude = Limit + 1;  // stays out of range, never overflows
    }
  }
  if (too_large || magnitude > (negative ? Limit : Limit - 1)) return NumberStatus::OutOfRange;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return NumberStatus::Ok;
}
