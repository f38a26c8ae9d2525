// Test support: the quick coordinate forms read eight characters at a time,
// as the portable entry kernels read them, on their own: the reference the
// tests hold the other readers and the record writers against.
#pragma once

#include "numbers/numbers.h"
#include "numbers/quick_numbers.h"

inline const char* parse_coordinate_quick(const char* first, double& value) {
  return number_detail::parse_coordinate_quick<false, number_detail::scan_coordinate_by_words>(first, value,
                                                                                               nullptr);
}

// The same, and the text when it was written plainly (else of no kind),
// copied: it may be kept longer than what it was read from.
inline const char* parse_coordinate_quick(const char* first, double& value, CoordinateText& text) {
  const char* stop = number_detail::parse_coordinate_quick<true, number_detail::scan_coordinate_by_words>(
      first, value, &text);
  text.own();
  return stop;
}
