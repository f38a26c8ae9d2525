// The characters of an ungenerate file as its grammar sees them: the
// separators between fields (the white space of scanf, the comma that
// other tools write, and a CR, which is a blank wherever it stands, so that
// CR LF ends a line as LF does), the line end, and the characters of fields.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

enum class CharClass : unsigned char { Field, Blank, LineEnd };
inline constexpr std::array<CharClass, 256> CharClasses = [] {
  std::array<CharClass, 256> classes{};
  for (unsigned char c : {' ', '\t', '\v', '\f', '\r', ','}) classes[c] = CharClass::Blank;
  classes['\n'] = CharClass::LineEnd;
  return classes;
}();
inline CharClass class_of(char c) { return CharClasses[static_cast<unsigned char>(c)]; }

// Whether `text` begins with the three characters of an END marker, in any
// case.
inline bool spells_end(std::string_view text) {
  return text.size() >= 3 && (text[0] | 0x20) == 'e' && (text[1] | 0x20) == 'n' && (text[2] | 0x20) == 'd';
}

// The separators from `p` on while eight characters or more stand before
// `end`: the blanks that pad the columns of most files go eight at a time.
// Returns where it stopped, at the first character of a field or with
// fewer than eight left, and adds the line ends passed to `line_ends`.
inline const char* pass_separators_by_words(const char* p, const char* end, std::uint64_t& line_ends) {
  constexpr std::uint64_t Spaces = 0x2020202020202020;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::uint64_t differences = word ^ Spaces;
    if (differences == 0) {
      p += 8;
      continue;
    }
    p += std::countr_zero(differences) / 8;
    CharClass c = class_of(*p);
    if (c == CharClass::Field) return p;
    line_ends += c == CharClass::LineEnd;
    ++p;
  }
  return p;
}

// The separators from `p` on, up to the first character of a field or
// `end`, adding the line ends passed to `line_ends`.
inline const char* pass_separators(const char* p, const char* end, std::uint64_t& line_ends) {
  p = pass_separators_by_words(p, end, line_ends);
  // With eight or more left, it stopped at a field.
  if (end - p < 8)
    for (; p != end; ++p) {
      CharClass c = class_of(*p);
      if (c == CharClass::Field) break;
      line_ends += c == CharClass::LineEnd;
    }
  return p;
}

// The blanks from `p` on: where a field, a line end or `end` comes.
inline const char* pass_blanks(const char* p, const char* end) {
  while (p != end && class_of(*p) == CharClass::Blank) ++p;
  return p;
}

// The end of the field at `p`: its first separator, line end or `end`.
inline const char* pass_field(const char* p, const char* end) {
  while (p != end && class_of(*p) == CharClass::Field) ++p;
  return p;
}
