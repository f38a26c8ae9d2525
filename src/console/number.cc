#include "console/number.h"

#include "numbers/numbers.h"

namespace console {

NumberScan scan_decimal(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  double value = 0;
  auto [stop, status] = parse_coordinate_prefix(first, last, value);
  if (status != NumberStatus::Ok) return {};
  // scanf would go on reading "0x..." as a hexadecimal number: refused here
  // rather than taken as a zero.
  const char* digits = first != last && (*first == '+' || *first == '-') ? first + 1 : first;
  if (stop == digits + 1 && *digits == '0' && stop != last && (*stop == 'x' || *stop == 'X')) return {};
  return {true, static_cast<std::size_t>(stop - first), value};
}

}  // namespace console
