#include "input/entry_fields.h"

#include <cstdio>
#include <string_view>

#include "console/console.h"
#include "input/kind_detection.h"
#include "numbers/numbers.h"

namespace {

constexpr std::size_t ShownFieldLength = 40;

// A field as the message shows it: quoted, cut when long, with the bytes
// that would not print (or would confuse a terminal) as \xNN. A field that
// was not taken whole is only said to be too long: its first characters
// would read like a number that is wrong.
std::string quote(std::string_view field, bool whole) {
  if (!whole)
    return "a field too long to be read (more than " + std::to_string(InputFile::MaxFieldLength) +
           " characters)";
  std::string shown = "\"";
  bool cut = field.size() > ShownFieldLength;
  if (field.size() > ShownFieldLength) field = field.substr(0, ShownFieldLength);
  for (char c : field) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      shown += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
  }
  shown += cut ? "...\"" : "\"";
  return shown;
}

[[noreturn]] void malformed(const InputFile& input, std::uint64_t line, const Expected& expected,
                            const std::string& found) {
  input.fail_at(line, "expected " + describe(expected) + ", found " + found);
}

// Moves to where the next number must start; ends the run when nothing is
// there to be read.
void move_to_number(InputFile& input, Place place, const Expected& expected) {
  if (place == Place::AfterAnySpace) {
    input.skip_separators();
    if (input.at_end()) malformed(input, input.line(), expected, "the end of the input");
    return;
  }
  input.skip_blanks();
  if (input.at_line_end())
    malformed(input, input.line(), expected, input.at_end() ? "the end of the input" : "the end of the line");
}

// Longer than any number written in the usual way; a longer one, or one
// whose end lies beyond what the buffer holds, is taken as a whole field.
constexpr std::size_t NumberWindow = 64;

template <typename Number, typename Prefix, typename Parse>
Number read_number(InputFile& input, Place place, const Expected& expected, Prefix prefix, Parse parse,
                   const char* range) {
  move_to_number(input, place, expected);
  std::string_view window = input.ahead(NumberWindow);
  const char* window_end = window.data() + window.size();
  Number value{};
  auto [stop, status] = prefix(window.data(), window_end, value);
  bool field_ends = stop != window_end ? class_of(*stop) != CharClass::Field : window.size() < NumberWindow;
  if (status == NumberStatus::Ok && field_ends) {
    input.advance(static_cast<std::size_t>(stop - window.data()));
    return value;
  }
  std::uint64_t line = input.line();
  bool whole = true;
  std::string_view field = input.take_field(whole);
  status = whole ? parse(field, value) : NumberStatus::NotANumber;
  if (status == NumberStatus::Ok) return value;
  std::string found = quote(field, whole);
  if (status == NumberStatus::OutOfRange) found += range;
  if (whole && spells_end(field.substr(0, 3))) found += expected.if_end;
  malformed(input, line, expected, found);
}

}  // namespace

std::string describe(const Expected& expected) {
  std::string text = std::string(expected.what) + " " + std::to_string(expected.number);
  if (expected.owner != nullptr)
    text += std::string(" of ") + expected.owner + " " + std::to_string(expected.owner_number);
  return text + expected.note;
}

std::int32_t read_id_in_full(InputFile& input, Place place, const Expected& expected) {
  return read_number<std::int32_t>(input, place, expected, parse_id_prefix, parse_id,
                                   ", beyond the range of an ID (-2147483648 to 2147483647)");
}

double read_coordinate_in_full(InputFile& input, Place place, const Expected& expected) {
  return read_number<double>(input, place, expected, parse_coordinate_prefix, parse_coordinate,
                             ", beyond the range of a double");
}

void expect_line_end(InputFile& input, const Expected& after) {
  input.skip_blanks();
  if (input.at_line_end()) return;
  std::uint64_t line = input.line();
  bool whole = true;
  std::string_view field = input.take_field(whole);
  input.fail_at(line,
                "expected the end of the line after " + describe(after) + ", found " + quote(field, whole));
}

void expect_end_of_input(InputFile& input, const char* marker) {
  input.skip_separators();
  if (input.at_end()) return;
  std::uint64_t line = input.line();
  bool whole = true;
  std::string_view field = input.take_field(whole);
  input.fail_at(
      line, std::string("expected the end of the file after ") + marker + ", found " + quote(field, whole));
}

void tell_z_dropped(const InputFile& input) {
  console::error_message(input.name() + ": 3D input: Z values dropped");
}
