// The characters of an ungenerate file as its grammar sees them: the
// separators between fields (the white space of scanf, the comma that
// other tools write, and a CR, which is a blank wherever it stands, so that
// CR LF ends a line as LF does), the line end, and the characters of fields.
#pragma once

#include <array>

enum class CharClass : unsigned char { Field, Blank, LineEnd };
inline constexpr std::array<CharClass, 256> CharClasses = [] {
  std::array<CharClass, 256> classes{};
  for (unsigned char c : {' ', '\t', '\v', '\f', '\r', ','}) classes[c] = CharClass::Blank;
  classes['\n'] = CharClass::LineEnd;
  return classes;
}();
inline CharClass class_of(char c) { return CharClasses[static_cast<unsigned char>(c)]; }
