// What the first entries of an input tell about how the rest is to be read:
// whether a line file holds polygons, and whether the entries are 3D (a Z
// after every X and Y). Decided once, before the first entry is read, so
// that the readers need not ask again entry by entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/input_file.h"

// The lines looked at for the 3D layout, at most: those that are not blank,
// within the text given (the look-ahead of the input's start).
inline constexpr int LayoutLines = 100;

enum class EntryShape {
  Points,    // one entry a line: "ID X Y Z"
  Lines,     // the ID alone on its line, then a line "X Y Z" a vertex
  Polygons,  // the same, the ID line holding the ID and its label point or the ID alone
};

// Whether the lines at the start of `text` that are not blank, up to
// LayoutLines of them and up to the first END of a point list or the final
// END, all keep to the 3D layout of `shape`, and one entry at least does.
// `whole_input`: `text` is all of the input, so its last line is complete.
bool has_3d_layout(std::string_view text, bool whole_input, EntryShape shape);

// Whether the first line of `text` that is not blank holds exactly three
// numbers: the ID line of a polygon with its label point (or the ID line of
// a line that holds its first vertex too).
bool first_line_holds_three_numbers(std::string_view text, bool whole_input);

// From the start of `input`, which it reads on: whether the first entry is
// a polygon, an ID line of three numbers (the ID and its label point)
// followed by a ring (of vertices of three numbers each in 3D input): one
// of at least four vertices whose last is its first (their values as read),
// or one that does not close, of at least three vertices each alone on its
// line, whose last is not the point on the ID line either (which would make
// it a closed line whose first vertex stands on its ID line). Anything
// malformed is no polygon: the reader will say what is wrong with it.
bool first_entry_is_polygon(InputFile& input, bool three_d);

// Whether the first line of `text` that is not blank holds one number or
// three, and the next two: the start of a line or a polygon, which a point
// file's first lines hardly ever are.
bool starts_like_a_line(std::string_view text, bool whole_input);

// From the start of `input`, which it reads on: whether the input holds
// entries laid out as 2D lines' or polygons' (a first line of one number or
// three, then at least two lines of two numbers each, then END) and nothing
// else, with only white space after the last END. Read as points, such a
// file may come out as points without a fault, or fail far from the cause:
// it is a line file that lost its final END.
bool entries_are_lines(InputFile& input);

// A number written with a decimal comma ("0,5", as the locales that write
// decimals so export them) on a line of two fields or more, among the lines
// of the input up to `line` (within its first MiB), none of which holds a
// full stop: its line and its text. A comma separates numbers in these
// files, so such an input fails, if at all, far from the cause.
struct DecimalComma {
  std::uint64_t line = 0;
  std::string text;
};
std::optional<DecimalComma> decimal_comma_up_to(const InputFile& input, std::uint64_t line);
