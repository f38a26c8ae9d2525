// Test support: coordinates as files may write them, of any magnitude a
// double holds and any length its texts take, with the value strtod reads
// from each and the record text printf writes of it. The number generators
// of the other tests stay near the values maps hold; these reach the far
// ends: 1.7976931348623157e308, whose "%f" text is 316 characters, 1e-330,
// which reads as zero, and everything between, in every written form.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace testing_support {

struct WrittenCoordinate {
  std::string text;
  double value;
};

// "%f" of `value`, as the vector file's records hold it.
inline std::string fixed6(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// A number of 0 to 17 significant digits (0: a zero), with no sign, '-' or
// '+', written plainly (up to 309 whole digits or 330 zeros behind the
// point) or with an exponent of either case and one to three digits, its
// first digit in any place from 10^-330 to 10^308. Those that read beyond
// the largest double are drawn again: the grammar refuses them.
inline WrittenCoordinate coordinate_of_any_size(std::mt19937_64& random) {
  for (;;) {
    auto significant = static_cast<int>(random() % 18);
    std::string digits(1, significant == 0 ? '0' : static_cast<char>('1' + random() % 9));
    for (int n = 1; n < significant; ++n) digits += static_cast<char>('0' + random() % 10);
    int place = static_cast<int>(random() % 639) - 330;  // of the first digit
    static const char* const Signs[] = {"", "", "-", "+"};
    std::string text = Signs[random() % 4];
    auto length = static_cast<int>(digits.size());
    switch (random() % 3) {
      case 0: {
        // d.ddde-XX, or with the point anywhere among the digits.
        int point = 1 + static_cast<int>(random() % static_cast<unsigned>(length));
        text += digits.substr(0, static_cast<std::size_t>(point));
        if (point < length) text += "." + digits.substr(static_cast<std::size_t>(point));
        text += random() % 2 == 0 ? 'e' : 'E';
        int exponent = place - (point - 1);
        text += exponent < 0 ? "-" : random() % 2 == 0 ? "+" : "";
        char written[8];
        std::snprintf(written, sizeof written, random() % 2 == 0 ? "%d" : "%02d", std::abs(exponent));
        text += written;
        break;
      }
      default:
        if (place >= 0) {
          // The digits, then zeros up to the units, then maybe decimals.
          std::string whole = digits.substr(0, std::min(length, place + 1));
          whole.append(static_cast<std::size_t>(std::max(0, place + 1 - length)), '0');
          text += whole;
          if (length > place + 1) text += "." + digits.substr(static_cast<std::size_t>(place + 1));
        } else {
          text += "0." + std::string(static_cast<std::size_t>(-place - 1), '0') + digits;
        }
    }
    double value = std::strtod(text.c_str(), nullptr);
    if (std::isfinite(value)) return {text, value};
  }
}

}  // namespace testing_support
