// The numbers of the entries as the readers take them, and the one way a
// malformed entry ends the run: "FILE:LINE: expected ..., found ...", LINE
// being where the offending text starts.
#pragma once

#include <cstdint>
#include <string>

#include "input/input_file.h"

// What a reader expects next, put in words only when it is not found:
// "the X coordinate of vertex 3 of line 7", then `note`.
struct Expected {
  const char* what;  // "the X coordinate of vertex"
  std::uint64_t number;
  const char* owner = nullptr;  // "line", or none
  std::uint64_t owner_number = 0;
  const char* note = "";  // " or END"
};

// Where a number may stand: anywhere after white space and line ends, or
// further along the line it shares with the entry's number before it (the
// entry lines of 3D input).
enum class Place { AfterAnySpace, OnSameLine };

std::int32_t read_id(InputFile& input, Place place, const Expected& expected);
double read_coordinate(InputFile& input, Place place, const Expected& expected);
// Only blanks may follow on the line `after` ends, before its line end.
void expect_line_end(InputFile& input, const Expected& after);

// The entries of 3D input: "<ID> <X> <Y> <Z>" for a point, the ID alone and
// then "<X> <Y> <Z>" lines for a line. Decided from the first entry, which
// the input stands at.
bool first_point_is_3d(InputFile& input);
bool first_line_is_3d(InputFile& input);
// Said once on standard error for a 3D input.
void tell_z_dropped(const InputFile& input);

// The text of `expected`, for messages.
std::string describe(const Expected& expected);
