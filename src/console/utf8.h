// UTF-8 as the console shows it: a character is one cell when it is whole
// and a terminal draws it in one column; anything else is never sent to the
// terminal as it stands.
#pragma once

#include <cstddef>
#include <string_view>

namespace console::utf8 {

inline bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xbf; }

// How many bytes a character with this lead byte takes: 2 to 4, or 0 for a
// byte that cannot begin one (a continuation byte, an overlong lead, a lead
// beyond U+10FFFF). ASCII is not asked about.
inline std::size_t length_after_lead(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

// The length of the whole, well-formed character at the start of `text`
// (no overlong form, no surrogate, nothing beyond U+10FFFF), or 0; its code
// point in `code`.
std::size_t character_at(std::string_view text, char32_t& code);

// Characters that terminals draw in exactly one column: Latin, Greek and
// Cyrillic letters with their signs, punctuation, currency and letterlike
// symbols. Wide, combining and right-to-left characters are not among them.
bool one_column(char32_t code);

}  // namespace console::utf8
