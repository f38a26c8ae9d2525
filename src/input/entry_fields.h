// The numbers of the entries as the readers take them, and the one way a
// malformed entry ends the run: "FILE:LINE: expected ..., found ...", LINE
// being where the offending text starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/input_file.h"
#include "numbers/numbers.h"
#include "numbers/quick_numbers.h"

// What a reader expects next, put in words only when it is not found:
// "the X coordinate of vertex 3 of line 7", then `note`.
struct Expected {
  const char* what;  // "the X coordinate of vertex"
  std::uint64_t number;
  const char* owner = nullptr;  // "line", or none
  std::uint64_t owner_number = 0;
  const char* note = "";  // " or END"
  // Said after what was found when that is an END marker.
  const char* if_end = "";
};

// Where a number may stand: anywhere after white space and line ends, or
// further along the line it shares with the entry's number before it (the
// entry lines of 3D input).
enum class Place { AfterAnySpace, OnSameLine };

std::int32_t read_id(InputFile& input, Place place, const Expected& expected);
double read_coordinate(InputFile& input, Place place, const Expected& expected);
// The same, and its text when the number was written plainly (else the
// text's length is 0).
double read_coordinate(InputFile& input, Place place, const Expected& expected, CoordinateText& text);
// The readers in full, behind the quick paths of the two above: any form of
// number, a number across a refill of the buffer, and the messages.
std::int32_t read_id_in_full(InputFile& input, Place place, const Expected& expected);
double read_coordinate_in_full(InputFile& input, Place place, const Expected& expected);
// Only blanks may follow on the line `after` ends, before its line end.
void expect_line_end(InputFile& input, const Expected& after);
// Only white space may follow `marker` ("the final END"), which closes the
// file: a Ctrl-Z, or the end of the file.
void expect_end_of_input(InputFile& input, const char* marker);

// Said once on standard error for a 3D input.
void tell_z_dropped(const InputFile& input);

// The text of `expected`, for messages.
std::string describe(const Expected& expected);

namespace entry_detail {

// A number of the usual form at the next field, when the buffer holds it
// and what follows it ends the field: taken with no call per number.
template <typename Number, typename Quick>
[[gnu::always_inline]] inline bool read_quickly(InputFile& input, Place place, Number& value, Quick quick) {
  if (place == Place::AfterAnySpace)
    input.skip_separators();
  else
    input.skip_blanks();
  const char* text = input.buffered(QuickNumberRoom);
  if (text == nullptr) return false;
  const char* stop = quick(text, value);
  if (stop == nullptr || class_of(*stop) == CharClass::Field) return false;
  input.advance(static_cast<std::size_t>(stop - text));
  return true;
}

}  // namespace entry_detail

[[gnu::always_inline]] inline std::int32_t read_id(InputFile& input, Place place, const Expected& expected) {
  std::int32_t value;
  if (entry_detail::read_quickly(input, place, value, parse_id_quick)) return value;
  return read_id_in_full(input, place, expected);
}

[[gnu::always_inline]] inline double read_coordinate(InputFile& input, Place place,
                                                     const Expected& expected) {
  double value;
  if (entry_detail::read_quickly(input, place, value, [](const char* first, double& number) {
        return parse_coordinate_quick(first, number);
      }))
    return value;
  return read_coordinate_in_full(input, place, expected);
}

[[gnu::always_inline]] inline double read_coordinate(InputFile& input, Place place, const Expected& expected,
                                                     CoordinateText& text) {
  double value;
  if (entry_detail::read_quickly(input, place, value, [&text](const char* first, double& number) {
        return parse_coordinate_quick(first, number, text);
      }))
    return value;
  text.length = 0;
  return read_coordinate_in_full(input, place, expected);
}
