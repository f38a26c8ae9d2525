#include "console/utf8.h"

#include <algorithm>

namespace console::utf8 {

std::size_t character_at(std::string_view text, char32_t& code) {
  if (text.empty()) return 0;
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = length_after_lead(lead);
  if (length == 0 || text.size() < length) return 0;
  char32_t value = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (!is_continuation(byte)) return 0;
    value = (value << 6) | (byte & 0x3f);
  }
  constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < Smallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  code = value;
  return length;
}

bool one_column(char32_t code) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range Narrow[] = {
      {0x00a0, 0x02ff},  // Latin-1 Supplement, Latin Extended-A and -B, IPA, modifier letters
      {0x0370, 0x0482},  // Greek and Coptic, Cyrillic letters
      {0x048a, 0x052f},  // Cyrillic letters beyond the combining signs
      {0x1e00, 0x1fff},  // Latin Extended Additional, Greek Extended
      {0x2010, 0x2027},  // dashes, quotation marks, bullets
      {0x2030, 0x205e},  // per mille, primes, other punctuation
      {0x20a0, 0x20c0},  // currency symbols
      {0x2100, 0x214f},  // letterlike symbols
  };
  return std::ranges::any_of(
      Narrow, [code](const Range& range) { return code >= range.first && code <= range.last; });
}

}  // namespace console::utf8
