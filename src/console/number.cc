#include "console/number.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace console {
namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) ++at;
  return at;
}

bool is_sign(char ch) { return ch == '+' || ch == '-'; }

// Where the number that starts `text` ends, or 0 when none starts there.
std::size_t decimal_length(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && is_sign(text[at])) ++at;
  std::size_t int_start = at;
  at = skip_digits(text, at);
  std::size_t int_digits = at - int_start;
  // scanf would go on reading "0x..." as a hexadecimal number: refused here
  // rather than taken as a zero.
  if (int_digits == 1 && text[int_start] == '0' && at < text.size() && (text[at] == 'x' || text[at] == 'X'))
    return 0;
  std::size_t fraction_digits = 0;
  if (at < text.size() && text[at] == '.') {
    std::size_t fraction_start = ++at;
    at = skip_digits(text, at);
    fraction_digits = at - fraction_start;
  }
  if (int_digits + fraction_digits == 0) return 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && is_sign(text[exponent])) ++exponent;
    std::size_t exponent_end = skip_digits(text, exponent);
    if (exponent_end > exponent) at = exponent_end;
  }
  return at;
}

}  // namespace

NumberScan scan_decimal(std::string_view text) {
  std::size_t length = decimal_length(text);
  if (length == 0) return {};
  // strtod sees only characters of the grammar above, so it stops where the
  // grammar does and cannot meet a special form.
  std::string digits(text.substr(0, length));
  double value = std::strtod(digits.c_str(), nullptr);
  if (std::isinf(value)) return {};
  return {true, length, value};
}

}  // namespace console
