#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "entries/entries.h"
#include "entries/kernels.h"
#include "entries/record_sinks.h"
#include "numbers/char_classes.h"
#include "numbers/vector_records.h"

namespace entries {
namespace {

using entry_kernels::PairRoom;
using sinks::TextSink;
using sinks::ValuesSink;

constexpr std::size_t ShownFieldLength = 40;

// A field as the message shows it: quoted, cut when long, with the bytes
// that would not print (or would confuse a terminal) as \xNN. A field that
// was not taken whole is only said to be too long: its first characters
// would read like a number that is wrong.
std::string quote(std::string_view field, bool whole) {
  if (!whole)
    return "a field too long to be read (more than " + std::to_string(MaxFieldLength) + " characters)";
  std::string shown = "\"";
  bool cut = field.size() > ShownFieldLength;
  if (cut) field = field.substr(0, ShownFieldLength);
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

// What is expected next, put in words only when it is not found: "the X
// coordinate of vertex 3 of line 7", then `note`.
struct Expected {
  const char* what;
  std::uint64_t number;
  const char* owner = nullptr;
  std::uint64_t owner_number = 0;
  const char* note = "";
  // Said after what was found when that is an END marker.
  const char* if_end = "";
};

std::string describe(const Expected& expected) {
  std::string text = std::string(expected.what) + " " + std::to_string(expected.number);
  if (expected.owner != nullptr)
    text += std::string(" of ") + expected.owner + " " + std::to_string(expected.owner_number);
  return text + expected.note;
}

// Where a number may stand: anywhere after white space and line ends, or
// further along the line it shares with the number before it.
enum class Place { AfterAnySpace, OnSameLine };

// How a step of the grammar went.
enum class Went { On, Suspended, Failed };

// Room for the separators in front of a point of the usual form and the
// point itself, and the same for a vertex.
constexpr std::size_t PointRoom = 16 + 2 * QuickNumberRoom + PairRoom;
constexpr std::size_t VertexRoom = 16 + PairRoom;
// Entries of the usual form taken between two requests for room.
constexpr std::size_t RunLength = 256;

template <typename Kernels, typename Sink>
class Reader {
 public:
  Reader(std::string_view span, const SpanState& start, bool last, const Layout& layout, SpanResult& result)
      : begin_(span.data()),
        p_(span.data()),
        end_(span.data() + span.size()),
        last_(last),
        layout_(layout),
        r_(result),
        sink_(result),
        s_(start),
        word_(entry_word(layout)) {
    id_text_ = std::string("the ID of ") + word_;
    fewest_note_ = std::string(" (a ") + word_ + " has at least two vertices)";
    if (layout_.lines && inside_line(s_.phase)) {
      in_lead_ = true;
      r_.lead_id = s_.id;
    }
  }

  void run() {
    std::uint64_t first_line = s_.line;
    Went went = Went::On;
    while (went == Went::On) went = step();
    if (layout_.lines && inside_line(s_.phase) && went != Went::Failed) {
      Piece& piece = in_lead_ ? r_.lead : r_.open;
      piece.end = storage_size();
      r_.has_open = !in_lead_;
    }
    sink_.finish();
    r_.entries_begun = s_.entries;
    r_.line_ends = s_.line - first_line;
    r_.consumed = static_cast<std::size_t>(p_ - begin_);
    r_.end = s_;
  }

 private:
  static bool inside_line(Phase phase) {
    return phase != Phase::EntryStart && phase != Phase::RestOfEndLine && phase != Phase::SecondEnd &&
           phase != Phase::FileEnd;
  }

  std::size_t storage_size() const { return sink_.size(); }

  // --- moving over the span ---

  void skip_separators() {
    std::uint64_t line_ends = 0;
    p_ = pass_separators(p_, end_, line_ends);
    s_.line += line_ends;
  }

  void skip_blanks() { p_ = pass_blanks(p_, end_); }

  // The end of the field at the cursor.
  const char* field_end() const { return pass_field(p_, end_); }

  // A field that reaches the end of a span that is not the last may go on
  // in the next: it is read there, unless it is too long in any case.
  bool field_may_go_on(const char* q) const {
    return q == end_ && !last_ && static_cast<std::size_t>(q - p_) <= MaxFieldLength;
  }

  Went fail(std::uint64_t line, std::string expected, std::string found, std::string note = {}) {
    r_.problem = Problem{line, std::move(expected), std::move(found), std::move(note)};
    return Went::Failed;
  }

  // The field at the cursor where `expected` should have been.
  Went fail_on_field(const std::string& expected, const char* q, std::string note = {}) {
    bool whole = static_cast<std::size_t>(q - p_) <= MaxFieldLength;
    std::string_view field(p_, whole ? static_cast<std::size_t>(q - p_) : MaxFieldLength);
    return fail(s_.line, expected, quote(field, whole), std::move(note));
  }

  // Moves to where a number must start.
  Went move_to_number(Place place, const Expected& expected) {
    if (place == Place::AfterAnySpace) {
      skip_separators();
      if (p_ != end_) return Went::On;
      if (!last_) return Went::Suspended;
      return fail(s_.line, describe(expected), "the end of the input");
    }
    skip_blanks();
    if (p_ == end_) {
      if (!last_) return Went::Suspended;
      return fail(s_.line, describe(expected), "the end of the input");
    }
    if (*p_ == '\n') return fail(s_.line, describe(expected), "the end of the line");
    return Went::On;
  }

  // A number at `place`; `text` (for a coordinate) keeps how it was
  // written when it was written plainly.
  template <typename Number>
  Went number(Place place, const Expected& expected, Number& value, CoordinateText* text) {
    Went went = move_to_number(place, expected);
    if (went != Went::On) return went;
    if (static_cast<std::size_t>(end_ - p_) >= QuickNumberRoom) {
      const char* stop;
      if constexpr (std::is_same_v<Number, double>) {
        stop = Kernels::coordinate(p_, value, *text);
        // The text may be written after the span it stands in is gone.
        text->own();
      } else {
        stop = parse_id_quick(p_, value);
      }
      if (stop != nullptr && class_of(*stop) != CharClass::Field) {
        p_ = stop;
        return Went::On;
      }
    }
    const char* q = field_end();
    if (field_may_go_on(q)) return Went::Suspended;
    bool whole = static_cast<std::size_t>(q - p_) <= MaxFieldLength;
    std::string_view field(p_, whole ? static_cast<std::size_t>(q - p_) : MaxFieldLength);
    Number parsed{};
    NumberStatus status = NumberStatus::NotANumber;
    if (whole) {
      if constexpr (std::is_same_v<Number, double>)
        status = parse_coordinate(field, parsed);
      else
        status = parse_id(field, parsed);
    }
    if (status == NumberStatus::Ok) {
      value = parsed;
      if constexpr (std::is_same_v<Number, double>) text->kind = CoordinateText::Kind::None;
      p_ = q;
      return Went::On;
    }
    std::string note;
    if (status == NumberStatus::OutOfRange) {
      if constexpr (std::is_same_v<Number, double>)
        note = ", beyond the range of a double";
      else
        note = ", beyond the range of an ID (-2147483648 to 2147483647)";
    }
    if (whole && spells_end(field)) note += expected.if_end;
    return fail(s_.line, describe(expected), quote(field, whole), note);
  }

  Went coordinate(Place place, const Expected& expected, double& value, CoordinateText& text) {
    return number(place, expected, value, &text);
  }

  // Only blanks may follow on the line `after` ends, before its line end.
  Went line_end_after(const Expected& after) {
    skip_blanks();
    if (p_ == end_) return last_ ? Went::On : Went::Suspended;
    if (*p_ == '\n') return Went::On;
    const char* q = field_end();
    if (field_may_go_on(q)) return Went::Suspended;
    return fail_on_field("the end of the line after " + describe(after), q);
  }

  // At a place where an END marker may stand, after the separators: whether
  // one does. Suspended when the span ends before that is known.
  Went at_marker(bool& found) {
    skip_separators();
    found = false;
    if (p_ == end_) return last_ ? Went::On : Went::Suspended;
    if ((*p_ | 0x20) != 'e') return Went::On;
    if (field_may_go_on(field_end()) && end_ - p_ < 3) return Went::Suspended;
    found = spells_end({p_, static_cast<std::size_t>(end_ - p_)});
    return Went::On;
  }

  // --- what the entries give ---

  Piece& piece() { return in_lead_ ? r_.lead : r_.open; }

  void begin_line() {
    in_lead_ = false;
    r_.open = Piece{};
    sink_.begin_line(s_.id, r_.open);
  }

  [[gnu::always_inline]] void add_vertex(double x, const CoordinateText& x_text, double y,
                                         const CoordinateText& y_text) {
    ++s_.vertices;
    ++r_.vertices;
    Piece& part = piece();
    ++part.vertices;
    part.box.fold(x, y);
    r_.bounds.fold(x, y);
    sink_.vertex(x, x_text, y, y_text);
    if (s_.vertices == 1) s_.first = {x, y};
    s_.last = {x, y};
    s_.last_vertex_line = s_.line;
  }

  [[gnu::always_inline]] void add_point(double x, const CoordinateText& x_text, double y,
                                        const CoordinateText& y_text) {
    ++r_.vertices;
    ++r_.entries_done;
    r_.bounds.fold(x, y);
    sink_.point(s_.id, x, x_text, y, y_text);
  }

  // The closing END of a line. A polygon's ring that does not close is
  // closed by repeating its first vertex, as the readers of these exports
  // do; a ring too short to be one even then is refused. A line that is no
  // closed ring is counted. The record is then complete.
  Went close_line() {
    if (in_lead_ && s_.guessed) {
      // Its first vertex is not known here: continue_from checks the ring.
      r_.lead_last = s_.last;
      r_.lead_last_line = s_.last_vertex_line;
    } else if (!layout_.polygons) {
      bool ring = s_.vertices >= 4 && s_.last.x == s_.first.x && s_.last.y == s_.first.y;
      if (!ring) ++r_.open_lines;
    } else {
      bool closed = s_.last.x == s_.first.x && s_.last.y == s_.first.y;
      if (s_.vertices < (closed ? 4U : 3U))
        return fail(s_.last_vertex_line, {}, {},
                    "the ring of polygon " + std::to_string(s_.entries) + " has " +
                        std::to_string(s_.vertices) + " vertices; a closed ring has at least 4");
      if (!closed) {
        ++r_.rings_closed;
        add_vertex(s_.first.x, {}, s_.first.y, {});
      }
    }
    ++r_.entries_done;
    Piece& part = piece();
    part.end = storage_size();
    if (in_lead_) {
      r_.lead_closed = true;
      r_.lead_vertices = s_.vertices;
      in_lead_ = false;
    } else {
      sink_.close_line(s_.id, s_.vertices, part, layout_.polygons && s_.id == IslandId);
    }
    r_.open = Piece{};
    s_.vertices = 0;
    return Went::On;
  }

  // --- the steps ---

  Place next_place() const { return layout_.three_d ? Place::OnSameLine : Place::AfterAnySpace; }

  Went step() {
    switch (s_.phase) {
      case Phase::EntryStart:
        return entry_start();
      case Phase::PointX: {
        std::uint64_t line = s_.line;
        Went went = coordinate(next_place(), point_expected("the X coordinate of point"), s_.x, s_.x_text);
        s_.point_spread |= s_.line != line;
        if (went == Went::On) s_.phase = Phase::PointY;
        return went;
      }
      case Phase::PointY: {
        std::uint64_t line = s_.line;
        Went went = coordinate(next_place(), point_expected("the Y coordinate of point"), s_.y, s_.y_text);
        s_.point_spread |= s_.line != line;
        if (went != Went::On) return went;
        if (layout_.three_d) {
          s_.phase = Phase::PointZ;
          return went;
        }
        add_point(s_.x, s_.x_text, s_.y, s_.y_text);
        s_.phase = Phase::EntryStart;
        return went;
      }
      case Phase::PointZ: {
        double z;
        CoordinateText z_text;
        Went went = coordinate(Place::OnSameLine, {"the Z value of point", s_.entries}, z, z_text);
        if (went == Went::On) s_.phase = Phase::PointLineEnd;
        return went;
      }
      case Phase::PointLineEnd: {
        Went went = line_end_after({"the Z value of point", s_.entries});
        if (went != Went::On) return went;
        add_point(s_.x, s_.x_text, s_.y, s_.y_text);
        s_.phase = Phase::EntryStart;
        return went;
      }
      case Phase::IdLineEnd: {
        Went went = line_end_after(id_expected());
        if (went == Went::On) s_.phase = Phase::VertexX;
        return went;
      }
      case Phase::LabelX:
        return label_x();
      case Phase::LabelY: {
        Went went = coordinate(Place::OnSameLine, label_y_expected(), s_.y, s_.y_text);
        if (went == Went::On) s_.phase = Phase::LabelLineEnd;
        return went;
      }
      case Phase::LabelLineEnd: {
        Went went = line_end_after(label_y_expected());
        if (went == Went::On) s_.phase = Phase::VertexX;
        return went;
      }
      case Phase::VertexX: {
        std::uint64_t vertex = s_.vertices + 1;
        const char* note = vertex == 1 ? "" : vertex == 2 ? fewest_note_.c_str() : " or END";
        Went went =
            coordinate(Place::AfterAnySpace, {"the X coordinate of vertex", vertex, word_, s_.entries, note},
                       s_.x, s_.x_text);
        if (went == Went::On) s_.phase = Phase::VertexY;
        return went;
      }
      case Phase::VertexY: {
        Went went = coordinate(next_place(), vertex_expected("the Y coordinate of vertex"), s_.y, s_.y_text);
        if (went != Went::On) return went;
        if (layout_.three_d) {
          s_.phase = Phase::VertexZ;
          return went;
        }
        add_vertex(s_.x, s_.x_text, s_.y, s_.y_text);
        s_.phase = s_.vertices < 2 ? Phase::VertexX : Phase::VertexOrEnd;
        return went;
      }
      case Phase::VertexZ: {
        double z;
        CoordinateText z_text;
        Went went = coordinate(Place::OnSameLine, vertex_expected("the Z value of vertex"), z, z_text);
        if (went == Went::On) s_.phase = Phase::VertexLineEnd;
        return went;
      }
      case Phase::VertexLineEnd: {
        Went went = line_end_after(vertex_expected("the Z value of vertex"));
        if (went != Went::On) return went;
        add_vertex(s_.x, s_.x_text, s_.y, s_.y_text);
        s_.phase = s_.vertices < 2 ? Phase::VertexX : Phase::VertexOrEnd;
        return went;
      }
      case Phase::VertexOrEnd:
        return vertex_or_end();
      case Phase::RestOfEndLine:
        return rest_of_end_line();
      case Phase::SecondEnd: {
        bool found;
        Went went = at_marker(found);
        if (went != Went::On) return went;
        if (found) {
          s_.phase = Phase::RestOfEndLine;
          s_.after_end_line = Phase::FileEnd;
        } else {
          s_.phase = Phase::FileEnd;
        }
        return went;
      }
      case Phase::FileEnd:
        return file_end();
    }
    return Went::Failed;
  }

  Expected point_expected(const char* what) const { return {what, s_.entries, nullptr, 0, "", LineFileHint}; }
  Expected id_expected() const {
    return {id_text_.c_str(), s_.entries, nullptr, 0, layout_.lines ? " or the final END" : " or END"};
  }
  Expected vertex_expected(const char* what) const { return {what, s_.vertices + 1, word_, s_.entries}; }
  Expected label_y_expected() const { return {"the Y coordinate of the label point of polygon", s_.entries}; }

  Went entry_start() {
    if (!layout_.lines && !layout_.three_d) read_points_quickly();
    bool found;
    Went went = at_marker(found);
    if (went != Went::On) return went;
    if (found) {
      s_.phase = Phase::RestOfEndLine;
      s_.after_end_line = layout_.lines && s_.entries == 0 ? Phase::SecondEnd : Phase::FileEnd;
      return went;
    }
    std::int32_t id = 0;
    ++s_.entries;
    went = number(Place::AfterAnySpace, id_expected(), id, nullptr);
    if (went == Went::Suspended) --s_.entries;
    if (went != Went::On) return went;
    s_.id = id;
    if (!layout_.lines) {
      s_.point_spread = false;
      s_.phase = Phase::PointX;
      return went;
    }
    s_.vertices = 0;
    begin_line();
    s_.phase = layout_.polygons ? Phase::LabelX : layout_.three_d ? Phase::IdLineEnd : Phase::VertexX;
    return went;
  }

  // The rest of a polygon's ID line: nothing, or the X and Y of its label
  // point, which is no vertex and goes no further.
  Went label_x() {
    skip_blanks();
    if (p_ == end_ && !last_) return Went::Suspended;
    if (p_ == end_ || *p_ == '\n') {
      s_.phase = Phase::VertexX;
      return Went::On;
    }
    Went went = coordinate(Place::OnSameLine, {"the X coordinate of the label point of polygon", s_.entries},
                           s_.x, s_.x_text);
    if (went == Went::On) s_.phase = Phase::LabelY;
    return went;
  }

  Went vertex_or_end() {
    if (!layout_.three_d) read_vertices_quickly();
    bool found;
    Went went = at_marker(found);
    if (went != Went::On) return went;
    if (!found) {
      s_.phase = Phase::VertexX;
      return went;
    }
    went = close_line();
    if (went != Went::On) return went;
    s_.phase = Phase::RestOfEndLine;
    s_.after_end_line = Phase::EntryStart;
    return went;
  }

  Went rest_of_end_line() {
    const void* line_end = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
    if (line_end == nullptr) {
      p_ = end_;
      if (!last_) return Went::Suspended;
    } else {
      p_ = static_cast<const char*>(line_end) + 1;
      ++s_.line;
    }
    s_.phase = s_.after_end_line;
    return Went::On;
  }

  // Only white space may follow the END that closes the file: a Ctrl-Z, or
  // the end of the file.
  Went file_end() {
    skip_separators();
    if (p_ == end_) return Went::Suspended;
    const char* q = field_end();
    if (field_may_go_on(q)) return Went::Suspended;
    const char* marker = layout_.lines ? "the final END" : "the closing END";
    // Entries behind a point list whose last point was spread over lines:
    // that END most likely closed a line.
    bool hint = !layout_.lines && s_.point_spread && !spells_end({p_, static_cast<std::size_t>(q - p_)});
    return fail_on_field(std::string("the end of the file after ") + marker, q, hint ? LineFileHint : "");
  }

  // The end of an ID of up to nine digits at `first` (so within the range
  // of an ID) whose text is its record's (no leading zero but a lone one),
  // with no value made; null for any other, which parse_id_quick reads.
  [[gnu::always_inline]] static const char* id_of_few_digits(const char* first) {
    const char* digits = first + (*first == '-');
    std::uint64_t ends = number_detail::non_digits(number_detail::load8(digits));
    int count = ends != 0                                     ? number_detail::digits_before(ends)
                : is_digit(digits[8]) && !is_digit(digits[9]) ? 9
                                                              : 0;
    const char* stop = digits + count;
    if (count == 0 || (*digits == '0' && stop - first != 1)) return nullptr;
    return stop;
  }

  // An X and a Y on one line in any form the runs take, at `first`: the
  // generator's form first, unless the last pair of the run was in another
  // (`exports_form`), which is then tried first. Either way gives the same
  // values and the same record bytes; the order only saves the other try.
  [[gnu::always_inline]] static const char* any_pair(const char* first, double& x, CoordinateText& x_text,
                                                     double& y, CoordinateText& y_text, bool& exports_form) {
    if (!exports_form) {
      const char* stop = Kernels::pair(first, x, x_text, y, y_text);
      if (stop != nullptr) return stop;
    }
    const char* stop = entry_kernels::pair_in_any_form<Kernels, Sink::KeepsText>(first, x, x_text, y, y_text);
    if (stop != nullptr || !exports_form) {
      exports_form = stop != nullptr;
      return stop;
    }
    exports_form = false;
    return Kernels::pair(first, x, x_text, y, y_text);
  }

  // What the pairs of a fast run share: whether the last was in the
  // exports' form, and the texts each pair read sets for its writing.
  struct RunPairs {
    bool exports_form = false;
    CoordinateText x_text;
    CoordinateText y_text;
  };

  struct Taken {
    std::uint64_t entries = 0;
    std::uint64_t line_ends = 0;
  };

  // Entries of the usual form, each alone on its line, one after another
  // with a pointer of their own, for as long as the span holds them (at
  // least `input_room` characters from each entry's line on): `take` reads
  // the entry at the first field of its line into the run, given the line
  // ends passed so far, and returns its end, or null in front of anything
  // else (the END marker, a number of another form, an entry spread over
  // lines), where the steps for any entry go on. Each record may take up
  // to `most_room` bytes, one of the quick forms `quick_room`. The cursor,
  // the counts and what `take` adds up stay in locals while records are
  // written, which the compiler must otherwise assume they alias.
  template <typename Take>
  [[gnu::always_inline]] Taken take_quickly(std::size_t input_room, std::size_t quick_room,
                                            std::size_t most_room, Take take) {
    std::uint64_t taken_in_all = 0;
    const char* q = p_;
    std::uint64_t ends = 0;
    for (bool more = true; more;) {
      typename Sink::Run run = sink_.run(RunLength * quick_room + most_room, most_room);
      RunPairs pairs;
      std::size_t taken = 0;
      for (; taken < RunLength; ++taken) {
        if (static_cast<std::size_t>(end_ - q) < input_room || !run.has_room()) break;
        const char* field = Kernels::line_separators(q, ends);
        if (field == nullptr) break;
        q = field;
        const char* stop = take(field, run, pairs, ends);
        if (stop == nullptr) break;
        q = stop;
      }
      sink_.end_run(run);
      taken_in_all += taken;
      // A run cut short by its room goes on in a new one; one that stopped
      // for any other reason with too little room left finds so again.
      more = taken == RunLength || !run.has_room();
    }
    p_ = q;
    return {taken_in_all, ends};
  }

  // The 2D points of the usual form, in fast runs.
  void read_points_quickly() {
    std::int32_t id = s_.id;
    const char* last_id = nullptr;
    entries::Box box;
    const std::size_t first_record = storage_size();
    auto point = [&](const char* field, typename Sink::Run& run, RunPairs& pairs,
                     std::uint64_t /*line_ends*/) -> const char* {
      // The record copies the ID's own text: its value is made only where
      // the text is not the record's (a leading zero) or may be out of
      // range (eight digits or more), and for the run's last ID.
      const char* id_stop = Sink::KeepsText ? id_of_few_digits(field) : nullptr;
      if (id_stop == nullptr) id_stop = parse_id_quick(field, id);
      if (id_stop == nullptr || class_of(*id_stop) != CharClass::Blank) return nullptr;
      const char* x_start = Kernels::blanks(id_stop);
      if (x_start == nullptr) return nullptr;
      double x;
      double y;
      const char* stop = any_pair(x_start, x, pairs.x_text, y, pairs.y_text, pairs.exports_form);
      if (stop == nullptr) return nullptr;
      box.fold(x, y);
      run.point(field, id_stop, id, x, pairs.x_text, y, pairs.y_text);
      last_id = field;
      return stop;
    };
    Taken taken =
        take_quickly(PointRoom, vector_record::QuickPointRecordRoom, vector_record::PointRecordRoom, point);
    s_.line += taken.line_ends;
    if (taken.entries == 0) return;
    if constexpr (Sink::KeepsText) parse_id_quick(last_id, id);
    s_.id = id;
    s_.point_spread = false;
    s_.entries += taken.entries;
    r_.entries_done += taken.entries;
    r_.vertices += taken.entries;
    r_.bounds.fold(box);
    sink_.end_points(first_record);
  }

  // The 2D vertices of a line after its second, in fast runs.
  [[gnu::noinline]] void read_vertices_quickly() {
    std::uint64_t line_ends_at_last = 0;
    entries::Box box;
    Vertex last = s_.last;
    auto vertex = [&](const char* field, typename Sink::Run& run, RunPairs& pairs,
                      std::uint64_t ends) -> const char* {
      double x;
      double y;
      const char* stop = any_pair(field, x, pairs.x_text, y, pairs.y_text, pairs.exports_form);
      if (stop == nullptr) return nullptr;
      last = {x, y};
      line_ends_at_last = ends;
      box.fold(x, y);
      run.vertex(x, pairs.x_text, y, pairs.y_text);
      return stop;
    };
    Taken taken =
        take_quickly(VertexRoom, vector_record::QuickVertexLineRoom, vector_record::VertexLineRoom, vertex);
    if (taken.entries != 0) {
      s_.vertices += taken.entries;
      r_.vertices += taken.entries;
      Piece& part = piece();
      part.vertices += taken.entries;
      part.box.fold(box);
      r_.bounds.fold(box);
      s_.last = last;
      s_.last_vertex_line = s_.line + line_ends_at_last;
    }
    s_.line += taken.line_ends;
  }

  const char* const begin_;
  const char* p_;
  const char* const end_;
  const bool last_;
  const Layout& layout_;
  SpanResult& r_;
  Sink sink_;
  SpanState s_;
  const char* const word_;
  std::string id_text_;
  std::string fewest_note_;
  // The vertices read go to the lead (the line began before the span) or
  // to the open line.
  bool in_lead_ = false;
};

template <typename Kernels>
void read_with(std::string_view span, const SpanState& start, bool last, const Layout& layout,
               SpanResult& result) {
  if (layout.form == Form::Values)
    Reader<Kernels, ValuesSink>(span, start, last, layout, result).run();
  else
    Reader<Kernels, TextSink>(span, start, last, layout, result).run();
}

// The vector set wherever it was built and not forced off: its
// instructions are part of every processor the build targets.
entry_kernels::KernelSet& kernels_in_use() {
#if defined(KAVLOR_VECTOR_KERNELS) && !defined(KAVLOR_SCALAR_KERNELS)
  static entry_kernels::KernelSet set = entry_kernels::KernelSet::Vector;
#else
  static entry_kernels::KernelSet set = entry_kernels::KernelSet::Scalar;
#endif
  return set;
}

}  // namespace

SpanState guess_state(std::string_view before, const Layout& layout, const SpanState& earlier) {
  SpanState guess;
  guess.guessed = true;
  if (!layout.lines) return guess;
  // Some line before: an END now would be the final one.
  guess.entries = 1;
  // The last line that is not blank.
  std::size_t end = before.size();
  while (end > 0 && class_of(before[end - 1]) != CharClass::Field) --end;
  if (end == 0) {
    SpanState kept = earlier;
    kept.guessed = true;
    return kept;
  }
  std::size_t start = before.rfind('\n', end - 1);
  start = start == std::string_view::npos ? 0 : start + 1;
  while (class_of(before[start]) == CharClass::Blank) ++start;
  if (spells_end(before.substr(start, end - start))) return guess;
  guess.phase = Phase::VertexOrEnd;
  guess.vertices = 2;
  guess.entries = 1;
  return guess;
}

namespace {

// A line whose lead closes it in the span, read from a guess of how many
// vertices came before: its whole count, and the check of its ring, which
// needs the first vertex. Whether the lead stands.
bool close_lead(SpanResult& result, const SpanState& guessed, const SpanState& actual, const Layout& layout) {
  std::uint64_t whole = actual.vertices + (result.lead_vertices - guessed.vertices);
  // A lead of no vertices ends the line whose last vertex came before.
  Vertex last = result.lead.vertices == 0 ? actual.last : result.lead_last;
  bool closed = last.x == actual.first.x && last.y == actual.first.y;
  if (!layout.polygons && !(closed && whole >= 4)) ++result.open_lines;
  // A ring that does not close is closed by repeating its first vertex,
  // which the writer adds behind the lead.
  if (layout.polygons) {
    if (whole < (closed ? 4U : 3U)) return false;
    if (!closed) {
      result.lead_repeats_first = true;
      result.lead_first = actual.first;
      ++whole;
      ++result.vertices;
      ++result.rings_closed;
    }
  }
  result.lead_vertices = whole;
  return true;
}

// The state a span read from `guessed` ends in, read from `actual`: the
// lines and entries are the real start's and what the span added; what the
// span read itself stands, but for what belongs to an entry begun before
// it while the span is still in it, which is the real start's.
SpanState joined_end(const SpanResult& result, const SpanState& guessed, const SpanState& actual,
                     bool inside) {
  SpanState end = result.end;
  const std::uint64_t line_shift = actual.line - guessed.line;
  end.line += line_shift;
  end.last_vertex_line += line_shift;
  end.entries = actual.entries + (result.end.entries - guessed.entries);
  end.guessed = false;
  if (result.end.entries != guessed.entries) return end;
  end.id = actual.id;
  end.point_spread = actual.point_spread;
  if (inside && !result.lead_closed) {
    end.first = actual.first;
    end.vertices = actual.vertices + (result.end.vertices - guessed.vertices);
    if (result.vertices == 0) {
      end.last = actual.last;
      end.last_vertex_line = actual.last_vertex_line;
    }
  }
  return end;
}

}  // namespace

bool continue_from(SpanResult& result, const SpanState& guessed, const SpanState& actual,
                   const Layout& layout) {
  // The span reads otherwise where the grammar would expect something else
  // next: another phase, an END that would (not) close the file, another
  // step after an END line, a line too short to end here.
  if (result.problem || guessed.phase != actual.phase) return false;
  if (layout.lines && (guessed.entries == 0) != (actual.entries == 0)) return false;
  if (guessed.phase == Phase::RestOfEndLine && guessed.after_end_line != actual.after_end_line) return false;
  const bool inside = layout.lines && guessed.phase != Phase::EntryStart;
  if (inside && actual.vertices < 2 && guessed.phase == Phase::VertexOrEnd) return false;
  if (result.lead_closed && !close_lead(result, guessed, actual, layout)) return false;
  if (inside) result.lead_id = actual.id;
  result.end = joined_end(result, guessed, actual, inside);
  result.entries_begun = result.end.entries;
  return true;
}

void read_span(std::string_view span, const SpanState& start, bool last, const Layout& layout,
               SpanResult& result) {
  result.clear();
#if defined(KAVLOR_VECTOR_KERNELS)
  if (kernels_in_use() == entry_kernels::KernelSet::Vector) {
    read_with<entry_kernels::VectorKernels>(span, start, last, layout, result);
    return;
  }
#endif
  read_with<entry_kernels::ScalarKernels>(span, start, last, layout, result);
}

const char* entry_word(const Layout& layout) {
  if (!layout.lines) return "point";
  return layout.polygons ? "polygon" : "line";
}

}  // namespace entries

namespace entry_kernels {

void choose_kernels(KernelSet set) {
#if !defined(KAVLOR_VECTOR_KERNELS) || defined(KAVLOR_SCALAR_KERNELS)
  set = KernelSet::Scalar;
#endif
  entries::kernels_in_use() = set;
}

}  // namespace entry_kernels
