// Test support for the number readers' random proofs.
#pragma once

#include <random>
#include <string>

namespace input_testing {

// `count` random decimal digits.
inline std::string digits(std::mt19937_64& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

}  // namespace input_testing
