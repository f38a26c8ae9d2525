#include "input/entry_layout.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "host/host_files.h"
#include "numbers/char_classes.h"
#include "numbers/numbers.h"

namespace {

// The fields of `text` as the grammar splits them: take(field, line ends
// in front of it) for each, while it returns true. Returns the line ends
// behind the last field taken.
template <typename Take>
std::uint64_t for_each_field(std::string_view text, Take take) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    std::uint64_t line_ends = 0;
    p = pass_separators(p, end, line_ends);
    if (p == end) return line_ends;
    const char* field_end = pass_field(p, end);
    if (!take(std::string_view(p, static_cast<std::size_t>(field_end - p)), line_ends)) return 0;
    p = field_end;
  }
}

bool is_number(std::string_view field, double& value) {
  return field.size() <= entries::MaxFieldLength && parse_coordinate(field, value) == NumberStatus::Ok;
}

// One line of the look-ahead as the layout sees it.
struct LineShape {
  bool blank = true;
  bool end_marker = false;  // it begins with END
  int numbers = 0;          // its fields, when none of them is a marker
  bool other = false;       // a field that begins with E after the first: no number
};

LineShape shape_of(std::string_view line) {
  LineShape shape;
  for_each_field(line, [&](std::string_view field, std::uint64_t) {
    if (shape.blank && spells_end(field)) {
      shape.end_marker = true;
      shape.blank = false;
      return false;
    }
    shape.blank = false;
    // No number begins with E: an END marker after numbers on the line.
    if (field[0] == 'E' || field[0] == 'e') shape.other = true;
    ++shape.numbers;
    return true;
  });
  return shape;
}

// The shapes of the lines of `text`, one after another (its last line too,
// though no line end follows it).
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool next(LineShape& shape) {
    if (rest_.empty()) return false;
    std::size_t line_end = std::min(rest_.find('\n'), rest_.size());
    shape = shape_of(rest_.substr(0, line_end));
    rest_.remove_prefix(std::min(line_end + 1, rest_.size()));
    return true;
  }

 private:
  std::string_view rest_;
};

enum class EntryShape {
  Points,    // one entry a line: "ID X Y Z"
  Lines,     // the ID alone on its line, then a line "X Y Z" a vertex
  Polygons,  // the same, the ID line holding the ID and its label point or the ID alone
};

// Whether the lines of `text` that are not blank, up to LayoutLines of them
// and up to the first END of a point list or the final END, all keep to
// the 3D layout of `shape`, and one entry at least does.
bool has_3d_layout(std::string_view text, EntryShape shape) {
  Lines lines(text);
  bool expect_id = true;  // lines and polygons: an ID line comes next
  bool entry_seen = false;
  int looked_at = 0;
  for (LineShape line; looked_at < LayoutLines && lines.next(line);) {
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

// Whether the first line of `text` that is not blank holds one number or
// three, and the next two: the start of a line or a polygon, which a point
// file's first lines hardly ever are.
bool starts_like_a_line(std::string_view text) {
  Lines lines(text);
  int looked_at = 0;
  for (LineShape line; lines.next(line);) {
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

// Whether the first line of `text` that is not blank holds exactly three
// numbers: the ID line of a polygon with its label point (or the ID line of
// a line that holds its first vertex too).
bool first_line_holds_three_numbers(std::string_view text) {
  Lines lines(text);
  for (LineShape line; lines.next(line);) {
    if (line.blank) continue;
    return !line.end_marker && !line.other && line.numbers == 3;
  }
  return false;
}

// The answer to `question` from `text`, the start of the input up to a
// line end (`whole_input`: all of it), unless given already; none when the
// text ends before it is known.
std::optional<EntryFinding> finding_of(EntryQuestion question, bool three_d, std::string_view text,
                                       bool whole_input, const GivenLayout& given) {
  if (given.found) return given.found;
  EntryCheck check(question, three_d);
  check.read(text, whole_input);
  if (!check.settled()) return std::nullopt;
  return check.finding();
}

}  // namespace

LayoutDecision decide_layout(std::string_view start, bool whole_input, const GivenLayout& given) {
  // Only whole lines tell: the last one the look-ahead cuts is left out.
  std::string_view text = whole_input ? start : start.substr(0, start.rfind('\n') + 1);
  auto three_d = [&](EntryShape shape) {
    return given.three_d ? *given.three_d : has_3d_layout(text, shape);
  };
  LayoutDecision decision;
  entries::Layout& layout = decision.layout;
  layout.lines = given.kind ? *given.kind != InputKind::Points : given.tail_lines;
  if (!layout.lines) {
    layout.three_d = three_d(EntryShape::Points);
    if (given.kind || !starts_like_a_line(text)) return decision;
    auto found = finding_of(EntryQuestion::EntriesAreLines, false, text, whole_input, given);
    if (!found)
      decision.ask = EntryQuestion::EntriesAreLines;
    else if (found->holds)
      decision.lost_final_end = found;
    return decision;
  }
  if (given.kind) {
    layout.polygons = *given.kind == InputKind::Polygons;
    layout.three_d = three_d(layout.polygons ? EntryShape::Polygons : EntryShape::Lines);
    return decision;
  }
  if (first_line_holds_three_numbers(text)) {
    bool polygons_3d = three_d(EntryShape::Polygons);
    auto found = finding_of(EntryQuestion::FirstEntryIsPolygon, polygons_3d, text, whole_input, given);
    if (!found) {
      decision.ask = EntryQuestion::FirstEntryIsPolygon;
      decision.ask_three_d = polygons_3d;
      return decision;
    }
    if (found->holds) {
      layout.polygons = true;
      layout.three_d = polygons_3d;
      return decision;
    }
  }
  layout.three_d = three_d(EntryShape::Lines);
  return decision;
}

void EntryCheck::read(std::string_view text, bool last) {
  if (settled_) return;
  std::uint64_t line_ends_behind =
      for_each_field(text, [&](std::string_view field, std::uint64_t line_ends_before) {
        take(field, line_ends_before);
        return !settled_;
      });
  line_ends_ += line_ends_behind;
  // The next text's first field stands on a line of its own.
  if (line_ends_behind != 0) line_end_behind_ = true;
  if (last && !settled_) finish();
}

void EntryCheck::take(std::string_view field, std::uint64_t line_ends_before) {
  line_ends_ += line_ends_before;
  const bool after_line_end = line_ends_before != 0 || line_end_behind_;
  line_end_behind_ = false;
  if (question_ == EntryQuestion::FirstEntryIsPolygon)
    take_polygon_field(field, after_line_end);
  else
    take_lines_field(field, after_line_end);
}

void EntryCheck::finish() {
  if (question_ == EntryQuestion::EntriesAreLines) {
    if (line_fields_ > 0) end_lines_line();
    if (!settled_) settle(!in_vertices_ && entries_ > 0);
    return;
  }
  // The input ends inside the first entry.
  settle(false);
}

void EntryCheck::take_polygon_field(std::string_view field, bool after_line_end) {
  if (!in_ring_) {
    if (!after_line_end || line_fields_ == 0) {
      // The ID line: the ID and the label point, and nothing more. A field
      // longer than MaxFieldLength, which the reader refuses whatever the
      // layout, counts as one for every MaxFieldLength characters of it.
      for (std::size_t at = 0; at == 0 || at < field.size(); at += entries::MaxFieldLength) {
        if (line_fields_ == 3) return settle(false);
        if (line_fields_ > 0) {
          std::string_view piece = field.substr(at, entries::MaxFieldLength);
          label_is_number_[line_fields_ - 1] =
              parse_coordinate(piece, label_[line_fields_ - 1]) == NumberStatus::Ok;
        }
        ++line_fields_;
      }
      return;
    }
    if (line_fields_ != 3) return settle(false);
    in_ring_ = true;
  }
  // The vertices up to the closing END.
  if (number_ == 0) {
    if (vertex_just_read_ && !after_line_end) one_a_line_ = false;
    vertex_just_read_ = false;
    if (spells_end(field)) return settle(ring_is_polygon());
  } else if (after_line_end) {
    one_a_line_ = false;
  }
  take_vertex_number(field);
}

void EntryCheck::take_vertex_number(std::string_view field) {
  if (field.size() > entries::MaxFieldLength) return settle(false);
  // Only the first vertex and the last count: of the others, and of every
  // Z, the fields are passed over.
  if (number_ < 2) {
    double value = 0;
    bool number = parse_coordinate(field, value) == NumberStatus::Ok;
    if (vertices_ == 0) {
      if (!number) return settle(false);
      first_[number_] = value;
    }
    last_is_number_[number_] = number;
    last_[number_] = value;
  }
  if (++number_ < (three_d_ ? 3 : 2)) return;
  number_ = 0;
  ++vertices_;
  vertex_just_read_ = true;
}

bool EntryCheck::ring_is_polygon() const {
  if (!last_is_number_[0] || !last_is_number_[1]) return false;
  // A closed ring behind the ID line.
  if (last_[0] == first_[0] && last_[1] == first_[1]) return vertices_ >= 4;
  // A ring that does not close, as the export writes one: at least three
  // vertices, one a line. Unless the point on the ID line closes them: a
  // closed line whose first vertex stands on its ID line.
  if (vertices_ < 3 || !one_a_line_ || !label_is_number_[0] || !label_is_number_[1]) return false;
  return last_[0] != label_[0] || last_[1] != label_[1];
}

void EntryCheck::take_lines_field(std::string_view field, bool after_line_end) {
  if (after_line_end && line_fields_ > 0) end_lines_line();
  if (settled_) return;
  if (line_fields_ == 0 && in_vertices_ && spells_end(field)) {
    // A closing END: the rest of its line is passed over.
    if (vertex_lines_ < 2) return settle(false);
    in_vertices_ = false;
    in_end_line_ = true;
    ++entries_;
    line_fields_ = 1;
    return;
  }
  if (in_end_line_) return;
  double value = 0;
  if (!is_number(field, value)) return settle(false);
  ++line_fields_;
}

void EntryCheck::end_lines_line() {
  const int fields = line_fields_;
  line_fields_ = 0;
  if (in_end_line_) {
    in_end_line_ = false;
    return;
  }
  if (!in_vertices_) {
    // An ID line: the ID, and a label point or not.
    if (fields != 1 && fields != 3) return settle(false);
    in_vertices_ = true;
    vertex_lines_ = 0;
    return;
  }
  if (fields != 2) return settle(false);
  ++vertex_lines_;
}

namespace {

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
