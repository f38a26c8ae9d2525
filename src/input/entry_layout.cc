#include "input/entry_layout.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "host/host_files.h"
#include "input/kind_detection.h"
#include "numbers/numbers.h"

namespace {

// One line of the look-ahead as the layout sees it.
struct LineShape {
  bool blank = true;
  bool end_marker = false;  // it begins with END
  int numbers = 0;          // its fields, when none of them is a marker
  bool other = false;       // a field that begins with E after the first: no number
};

bool is_separator(char c) { return class_of(c) == CharClass::Blank; }

LineShape shape_of(std::string_view line) {
  LineShape shape;
  for (auto at = std::find_if_not(line.begin(), line.end(), is_separator); at != line.end();
       at = std::find_if_not(at, line.end(), is_separator)) {
    auto field_end = std::find_if(at, line.end(), is_separator);
    if (shape.blank && spells_end(std::string_view(&*at, std::min<std::size_t>(3, field_end - at)))) {
      shape.end_marker = true;
      shape.blank = false;
      return shape;
    }
    shape.blank = false;
    // No number begins with E: an END marker after numbers on the line.
    if (*at == 'E' || *at == 'e') shape.other = true;
    ++shape.numbers;
    at = field_end;
  }
  return shape;
}

// The complete lines of `text`, one after another.
class Lines {
 public:
  Lines(std::string_view text, bool whole_input) : rest_(text), whole_input_(whole_input) {}
  bool next(std::string_view& line) {
    std::size_t line_end = rest_.find('\n');
    if (line_end == std::string_view::npos) {
      if (!whole_input_ || rest_.empty()) return false;
      line = rest_;
      rest_ = {};
      return true;
    }
    line = rest_.substr(0, line_end);
    rest_.remove_prefix(line_end + 1);
    return true;
  }

 private:
  std::string_view rest_;
  bool whole_input_;
};

}  // namespace

bool has_3d_layout(std::string_view text, bool whole_input, EntryShape shape) {
  Lines lines(text, whole_input);
  bool expect_id = true;  // lines and polygons: an ID line comes next
  bool entry_seen = false;
  int looked_at = 0;
  for (std::string_view text_line; looked_at < LayoutLines && lines.next(text_line);) {
    LineShape line = shape_of(text_line);
    if (line.blank) continue;
    ++looked_at;
    if (line.other) return false;
    if (shape == EntryShape::Points) {
      if (line.end_marker) break;
      if (line.numbers != 4) return false;
      entry_seen = true;
    } else if (expect_id) {
      if (line.end_marker) break;
      bool labelled = shape == EntryShape::Polygons && line.numbers == 3;
      if (line.numbers != 1 && !labelled) return false;
      expect_id = false;
    } else if (line.end_marker) {
      expect_id = true;
    } else {
      if (line.numbers != 3) return false;
      entry_seen = true;
    }
  }
  return entry_seen;
}

bool starts_like_a_line(std::string_view text, bool whole_input) {
  Lines lines(text, whole_input);
  int looked_at = 0;
  for (std::string_view text_line; lines.next(text_line);) {
    LineShape line = shape_of(text_line);
    if (line.blank) continue;
    if (line.end_marker || line.other) return false;
    if (looked_at++ == 0) {
      if (line.numbers != 1 && line.numbers != 3) return false;
      continue;
    }
    return line.numbers == 2;
  }
  return false;
}

bool first_line_holds_three_numbers(std::string_view text, bool whole_input) {
  Lines lines(text, whole_input);
  for (std::string_view text_line; lines.next(text_line);) {
    LineShape line = shape_of(text_line);
    if (line.blank) continue;
    return !line.end_marker && !line.other && line.numbers == 3;
  }
  return false;
}

namespace {

// The numbers on the rest of the input's line, or -1 when a field there is
// no number; the input then stands at the line's end.
int numbers_on_line(InputFile& input) {
  int numbers = 0;
  for (;;) {
    input.skip_blanks();
    if (input.at_line_end()) return numbers;
    bool whole = true;
    double value = 0;
    if (parse_coordinate(input.take_field(whole), value) != NumberStatus::Ok || !whole) return -1;
    ++numbers;
  }
}

// A field of the input as a coordinate, if it is one.
bool coordinate_of(std::string_view field, double& value) {
  return parse_coordinate(field, value) == NumberStatus::Ok;
}

// Digits, one comma, digits, with an optional sign: "0,5".
bool has_decimal_comma(std::string_view field) {
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) field.remove_prefix(1);
  std::size_t comma = field.find(',');
  if (comma == 0 || comma == std::string_view::npos || comma + 1 == field.size()) return false;
  auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  };
  return digits(field.substr(0, comma)) && digits(field.substr(comma + 1));
}

// The fields of a line as its writer meant them: between blanks, tabs and
// the like, a comma inside one.
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The first field with a decimal comma on `line`, when it has two fields or
// more; empty otherwise.
std::string_view decimal_comma_field(std::string_view line) {
  std::string_view found;
  int fields = 0;
  for (auto at = std::find_if_not(line.begin(), line.end(), is_white); at != line.end();
       at = std::find_if_not(at, line.end(), is_white)) {
    auto field_end = std::find_if(at, line.end(), is_white);
    std::string_view field(&*at, static_cast<std::size_t>(field_end - at));
    if (found.empty() && has_decimal_comma(field)) found = field;
    ++fields;
    at = field_end;
  }
  return fields >= 2 ? found : std::string_view();
}

}  // namespace

std::optional<DecimalComma> decimal_comma_up_to(const InputFile& input, std::uint64_t line) {
  constexpr std::size_t Looked = std::size_t{1} << 20;
  const std::size_t size = static_cast<std::size_t>(std::min<off_t>(input.byte_size(), Looked));
  std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
  ssize_t count = host_files().pread(input.descriptor(), buffer.get(), size, 0);
  std::string_view text(buffer.get(), count > 0 ? static_cast<std::size_t>(count) : 0);
  text = text.substr(0, text.find(CtrlZ));
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  for (std::uint64_t number = 1; number <= line && !text.empty(); ++number) {
    std::size_t end = text.find('\n');
    std::string_view this_line = text.substr(0, end);
    if (this_line.find('.') != std::string_view::npos) return std::nullopt;
    std::string_view field = decimal_comma_field(this_line);
    if (!field.empty()) return DecimalComma{number, std::string(field)};
    // A line cut by the end of what was read is not looked at whole.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool first_entry_is_polygon(InputFile& input, bool three_d) {
  // The ID line: the ID and the label point, and nothing more.
  input.skip_separators();
  std::string label[2];
  for (int field = 0; field < 3; ++field) {
    input.skip_blanks();
    if (input.at_line_end()) return false;
    bool whole = true;
    std::string_view text = input.take_field(whole);
    if (field > 0) label[field - 1].assign(text);
  }
  input.skip_blanks();
  if (!input.at_line_end()) return false;
  // The vertices up to the closing END. Only the first and the last are
  // made values; of the others their fields are passed over.
  const std::size_t numbers_a_vertex = three_d ? 3 : 2;
  double first[2] = {0, 0};
  std::string last[2];
  std::size_t vertices = 0;
  bool one_a_line = true;  // each vertex alone on its line
  for (;;) {
    input.skip_separators();
    if (input.at_end()) return false;
    if (spells_end(input.ahead(3))) break;
    for (std::size_t number = 0; number < numbers_a_vertex; ++number) {
      if (number > 0) {
        input.skip_blanks();
        if (input.at_line_end()) one_a_line = false;
        input.skip_separators();
      }
      if (input.at_end()) return false;
      bool whole = true;
      std::string_view field = input.take_field(whole);
      if (!whole) return false;
      if (number >= 2) continue;
      if (vertices == 0 && !coordinate_of(field, first[number])) return false;
      last[number].assign(field);
    }
    input.skip_blanks();
    if (!input.at_line_end()) one_a_line = false;
    ++vertices;
  }
  double last_x = 0;
  double last_y = 0;
  if (!coordinate_of(last[0], last_x) || !coordinate_of(last[1], last_y)) return false;
  // A closed ring behind the ID line.
  if (last_x == first[0] && last_y == first[1]) return vertices >= 4;
  // A ring that does not close, as the export writes one: at least three
  // vertices, one a line. Unless the point on the ID line closes them: a
  // closed line whose first vertex stands on its ID line.
  double label_x = 0;
  double label_y = 0;
  if (vertices < 3 || !one_a_line || !coordinate_of(label[0], label_x) || !coordinate_of(label[1], label_y))
    return false;
  return last_x != label_x || last_y != label_y;
}

bool entries_are_lines(InputFile& input) {
  input.skip_separators();
  do {
    int id_line = numbers_on_line(input);
    if (id_line != 1 && id_line != 3) return false;
    int vertex_lines = 0;
    for (;;) {
      input.skip_separators();
      if (input.at_end()) return false;
      if (spells_end(input.ahead(3))) break;
      if (numbers_on_line(input) != 2) return false;
      ++vertex_lines;
    }
    if (vertex_lines < 2) return false;
    input.pass_over_line();
    input.skip_separators();
  } while (!input.at_end());
  return true;
}
