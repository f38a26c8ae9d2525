// The entry grammar span by span: an input cut between any two lines, read
// span after span with the state carried, must give what it gives as one
// span (the records' bytes, the bounds to the sign of zero, the counts, the
// last ID, the first problem), with either set of kernels, and its values
// must be the numbers its text is written from. Some results are checked as
// they must be: records and problems, the END markers, the bounds.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entries/entries.h"
#include "entries/kernels.h"
#include "numbers/record_text.h"
#include "numbers/vector_records.h"

namespace {

using entries::Layout;
using entries::SpanResult;
using entries::SpanState;

// What a whole input gives, joined from its spans as the readers join them.
struct Joined {
  std::string records;
  entries::Box bounds;
  std::uint64_t entries_done = 0;
  std::uint64_t vertices = 0;
  std::uint64_t rings_closed = 0;
  std::uint64_t open_lines = 0;
  std::int32_t last_id = 0;
  // Once set, reading has stopped, and the other members hold whatever was joined up to then.
  std::optional<entries::Problem> problem;
  entries::Phase phase = entries::Phase::EntryStart;

  // What a span holds before a problem is never written: a problem alone
  // is compared.
  void expect_equal(const Joined& other, const std::string& where) const {
    EXPECT_EQ(problem.has_value(), other.problem.has_value()) << where;
    if (problem && other.problem) {
      EXPECT_EQ(problem->line, other.problem->line) << where;
      EXPECT_EQ(problem->expected, other.problem->expected) << where;
      EXPECT_EQ(problem->found, other.problem->found) << where;
      EXPECT_EQ(problem->note, other.problem->note) << where;
    }
    if (problem || other.problem) return;
    EXPECT_EQ(records, other.records) << where;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(bounds.min_x), std::bit_cast<std::uint64_t>(other.bounds.min_x))
        << where;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(bounds.max_y), std::bit_cast<std::uint64_t>(other.bounds.max_y))
        << where;
    EXPECT_EQ(bounds.max_x, other.bounds.max_x) << where;
    EXPECT_EQ(bounds.min_y, other.bounds.min_y) << where;
    EXPECT_EQ(entries_done, other.entries_done) << where;
    EXPECT_EQ(vertices, other.vertices) << where;
    EXPECT_EQ(rings_closed, other.rings_closed) << where;
    EXPECT_EQ(open_lines, other.open_lines) << where;
    EXPECT_EQ(last_id, other.last_id) << where;
    EXPECT_EQ(phase, other.phase) << where;
  }
};

// The records of a values result, written as the text result writes them
// from the same numbers.
void write_values(const SpanResult& result, std::vector<double>& open, std::int32_t open_id, bool points,
                  std::string& out) {
  auto write_line = [&out, points](std::int32_t id, const double* xy, std::uint64_t vertices) {
    char text[1024];
    // A values result carries doubles and not the text they were read from, so the writers get a
    // default CoordinateText beside each number.
    const CoordinateText none;
    if (points) {
      out.append(text, vector_record::write_point_record(text, id, xy[0], none, xy[1], none));
      return;
    }
    out.append(text, vector_record::write_line_header(text, id, vertices));
    // The coordinates lie flat as X, Y, X, Y: vertex 2 is at xy[4] and xy[5].
    for (std::uint64_t v = 0; v < vertices; ++v)
      out.append(text, vector_record::write_vertex_line(text, xy[2 * v], none, xy[2 * v + 1], none));
  };
  const std::vector<double>& c = result.coordinates;
  // The lead is the part of this span that continues the entry left open before it, so it is added
  // to what is held already. Lead, whole entries and open part are handled in that order because
  // it is their order in the input.
  open.insert(open.end(), c.begin() + static_cast<std::ptrdiff_t>(result.lead.begin),
              c.begin() + static_cast<std::ptrdiff_t>(result.lead.end));
  if (result.lead_closed) {
    // lead_vertices counts the entry over all its spans, not just the vertices in this one, so it
    // must match everything gathered.
    EXPECT_EQ(open.size(), 2 * result.lead_vertices);
    write_line(open_id, open.data(), result.lead_vertices);
    open.clear();
  }
  for (const entries::EntryValues& entry : result.entries) {
    write_line(entry.id, c.data() + entry.first, entry.vertices);
  }
  // assign and not insert: an open part starts a new entry. An entry that merely runs on through
  // this span comes as a lead and stays in `open`, where it keeps growing.
  if (result.has_open)
    open.assign(c.begin() + static_cast<std::ptrdiff_t>(result.open.begin),
                c.begin() + static_cast<std::ptrdiff_t>(result.open.end));
}

// Reads `input` in the spans that end at `cuts` (offsets after line ends).
Joined read_in_spans(const std::string& input, const std::vector<std::size_t>& cuts, Layout layout) {
  Joined joined;
  SpanState state;
  SpanResult result;
  RecordText pending;
  std::vector<double> open_values;
  std::int32_t open_id = 0;
  std::size_t at = 0;
  for (std::size_t n = 0; n <= cuts.size(); ++n) {
    std::size_t end = n < cuts.size() ? cuts[n] : input.size();
    bool last = n == cuts.size();
    entries::read_span(std::string_view(input).substr(at, end - at), state, last, layout, result);
    joined.entries_done += result.entries_done;
    joined.vertices += result.vertices;
    joined.rings_closed += result.rings_closed;
    joined.open_lines += result.open_lines;
    if (result.problem) {
      joined.problem = result.problem;
      return joined;
    }
    EXPECT_EQ(result.consumed, end - at) << "span " << n;
    if (layout.form == entries::Form::Text) {
      auto bytes = [&result](const entries::Piece& piece) {
        return result.text.text().substr(piece.begin, piece.end - piece.begin);
      };
      pending.append(bytes(result.lead));
      if (result.lead_closed) {
        char header[64];
        joined.records.append(header,
                              vector_record::write_line_header(header, result.lead_id, result.lead_vertices));
        joined.records += pending.text();
        pending.clear();
      }
      for (const entries::Piece& record : result.records) joined.records += bytes(record);
      if (result.has_open) {
        pending.clear();
        pending.append(bytes(result.open));
      }
    } else {
      if (result.lead_closed) {
        EXPECT_EQ(result.lead_id, open_id);
      }
      write_values(result, open_values, open_id, !layout.lines, joined.records);
      if (result.has_open) open_id = result.end.id;
    }
    joined.bounds.fold(result.bounds);
    joined.last_id = result.end.id;
    joined.phase = result.end.phase;
    state = result.end;
    at = end;
  }
  return joined;
}

// Offsets just behind each LF: "7\n1 2\n" gives 2 and 6. A CR alone makes no cut, so CR LF stays
// together.
std::vector<std::size_t> line_ends_of(const std::string& input) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < input.size(); ++at)
    if (input[at] == '\n') cuts.push_back(at + 1);
  return cuts;
}

struct Case {
  const char* name;
  std::string input;
  Layout layout;
};

// The flags are, in order, lines, closed rings and a Z for each coordinate pair; polygons are
// lines with rings. The form keeps its default unless a test sets it.
Layout points() { return {}; }
Layout points_3d() { return {false, false, true}; }
Layout lines() { return {true, false, false}; }
Layout lines_3d() { return {true, false, true}; }
Layout polygons() { return {true, true, false}; }

// Vertex 2 is written "6.25 -2.5". With "\n" as `between`, X and Y stand on lines of their own, so
// a cut can fall inside a vertex. The END here closes the line; the caller adds the one that
// closes the file.
std::string long_line(int vertices, const char* between) {
  std::string text = "12\n";
  for (int v = 0; v < vertices; ++v)
    text += std::to_string(v * 3) + ".25" + between + "-" + std::to_string(v) + ".5\n";
  return text + "END\n";
}

// Enough entries of the usual form for the runs that take them one after
// another.
std::string many_points(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n)
    text += std::to_string(n) + "  " + std::to_string(n * 7) + ".125 -" + std::to_string(n) + "\r\n";
  return text + "END\r\n";
}

// The forms of double-precision exports: E notation with 15 significant
// digits and IDs of up to ten digits, and coordinates of 17 digits.
std::string exported_points(int count) {
  std::string text;
  char line[128];
  for (int n = 1; n <= count; ++n) {
    // Even entries are shifted to negative IDs: 2 gives 42949672 - 2147483647 = -2104533975. The
    // product is computed in int, so count must not go beyond 100.
    std::snprintf(line, sizeof line, "%10d  %.14E  %.16g\r\n", n * 21474836 - (n % 2 == 0 ? 2147483647 : 0),
                  n * 1234.5678901234567, -n / 7.0);
    text += line;
  }
  return text + "END\r\n";
}
std::string exported_line(int vertices) {
  std::string text = "123456789\n";
  char line[128];
  for (int v = 0; v < vertices; ++v) {
    // -v is an int, so the first Y is a plain zero, written with the plus that %+ asks for; the
    // others are negative.
    std::snprintf(line, sizeof line, "  %.14E  %+.16e\n", v * 1.0e5 / 3.0, -v * 2.5e-3);
    text += line;
  }
  return text + "END\nEND\n";
}

// Every form one after another, so that nothing one number kept of its
// text is taken for the next's: E notation of 15 significant digits, the
// generator's form, a plain form with a leading zero, 17 digits, an exact
// tie at the sixth decimal, a magnitude of 10^9, a value with no decimals.
std::string mixed_forms(bool points) {
  static const char* const Pairs[] = {"1.29192344766000E+05 -4.21107726848400E+06",
                                      "129192.344 4211077.2684",
                                      "007.25 -0.5",
                                      "1.2345678901234567E+05 2.5",
                                      "1.00000050000000E+00 -2.00000150000000E+00",
                                      "1.23456789012345E+09 -9.87654321098765E+08",
                                      "5.00000000000000E+00 -1.5E-07",
                                      "-0.00000000000000E+00 0.0E+00"};
  std::string text = points ? "" : "42\n";
  for (int n = 0; n < 40; ++n) {
    if (points) text += std::to_string(n + 1) + " ";
    text += std::string(Pairs[n % std::size(Pairs)]) + (n % 3 == 0 ? "\r\n" : "\n");
  }
  return text + (points ? "END\n" : "END\nEND\n");
}

const Case Cases[] = {
    {"many points", many_points(60), points()},
    {"points of every form in turn", mixed_forms(true), points()},
    {"a line of every form in turn", mixed_forms(false), lines()},
    {"exported points", exported_points(40), points()},
    {"exported line", exported_line(50), lines()},
    {"points", "1 100.5 200.25\r\n2 -0 0\r\n3 0 -0\r\n4 1e3 +7\r\nEND\r\n", points()},
    {"points spread over lines", "1\n100.5\n200.25 2 3\n4 5\r6\n7\nend of the points\n\n", points()},
    {"points 3D", "1,1,2,3\n2,4,5,6\nEND\n", points_3d()},
    {"point files of no points", "END\n", points()},
    {"lines", long_line(40, " ") + long_line(3, "\n") + "7 1 2 3 4\nEND\nEND\n", lines()},
    {"lines 3D", "7\n10,20,1\n10.5,21.25,2\nEND\n8\n0 0 3\n\n1 -1 4\nEND\nEND\n", lines_3d()},
    {"line file of no lines", "END\nEND\n\n", lines()},
    {"closed rings read as lines",
     "1\n0 0\n5 0\n5 5\n0 0\nEND\n2\n1 1\n2 1\n1 1\nEND\n3\n0 0\n1 0\n1 1\n0 0.5\nEND\nEND\n", lines()},
    {"polygons", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 5\n0 0\nEND\n-99999\n1 1\n1 2\n2 2\n1 1\nEND\nEND\n",
     polygons()},
    // Problems in the first, a middle and the last line, and behind the END.
    {"text for a Y", "1 2 abc\nEND\n", points()},
    {"an ID out of range", "1 2 3\n2 3 4\n2147483648 1 2\nEND\n", points()},
    {"an END for a Y", "1 2 3\n2 5\nEND\n", points()},
    {"a line of one vertex", "7\n10 20\nEND\nEND\n", lines()},
    {"a ring not closed", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 6\nEND\n2\n1 1\n2 2\n-0 3\nEND\nEND\n", polygons()},
    {"a ring of three", "1\n0 0\n5 5\n0 0\nEND\nEND\n", polygons()},
    {"a label point without its Y", "1 2.5\n0 0\n5 0\n5 5\n0 0\nEND\nEND\n", polygons()},
    {"a 3D point without its Z", "1 2 3 4\n2 3 4\nEND\n", points_3d()},
    {"the end of the input in a line", long_line(30, " ").substr(0, 200), lines()},
    {"points after the closing END", "1 2 3\nEND\n4 5 6\n", points()},
    {"text after the final END", "7\n1 2\n3 4\nEND\nEND\n\n  roads\n", lines()},
};

TEST(EntryGrammar, AnyCutBetweenLinesGivesWhatOneSpanGives) {
  for (entry_kernels::KernelSet set : {entry_kernels::KernelSet::Vector, entry_kernels::KernelSet::Scalar}) {
    // The choice holds for the whole process, so it is made once before all cases of a set.
    entry_kernels::choose_kernels(set);
    for (const Case& c : Cases) {
      for (entries::Form form : {entries::Form::Text, entries::Form::Values}) {
        Layout layout = c.layout;
        layout.form = form;
        std::string what = std::string(c.name) + (form == entries::Form::Text ? " (text)" : " (values)");
        Joined whole = read_in_spans(c.input, {}, layout);
        std::vector<std::size_t> ends = line_ends_of(c.input);
        // A span for each line is the hardest case, as entries and even vertices are carried over
        // many spans; the loop below then tries each line end as the only cut.
        read_in_spans(c.input, ends, layout).expect_equal(whole, what + ", every line a span");
        for (std::size_t cut : ends)
          read_in_spans(c.input, {cut}, layout).expect_equal(whole, what + ", cut at " + std::to_string(cut));
        // Cuts compare a form with itself. This compares the two forms, so a number read
        // differently from its text shows up.
        if (form == entries::Form::Values) {
          layout.form = entries::Form::Text;
          Joined text = read_in_spans(c.input, {}, layout);
          if (!text.problem) {
            EXPECT_EQ(whole.records, text.records) << what;
          }
        }
      }
    }
  }
  // Later tests in the same process would otherwise run on the scalar kernels.
  entry_kernels::choose_kernels(entry_kernels::KernelSet::Vector);
}

// A result as it must be: the records of an input read whole, or its first
// problem.
struct Expectation {
  const char* name;
  std::string input;
  Layout layout;
  std::string records;
  std::uint64_t problem_line = 0;
  std::string message = "";
};

void expect_result(const Expectation& c, const std::vector<std::size_t>& cuts, const std::string& where) {
  Joined joined = read_in_spans(c.input, cuts, c.layout);
  if (c.problem_line == 0) {
    EXPECT_FALSE(joined.problem) << where;
    EXPECT_EQ(joined.records, c.records) << where;
    EXPECT_EQ(joined.phase, entries::Phase::FileEnd) << where;
    return;
  }
  ASSERT_TRUE(joined.problem) << where;
  EXPECT_EQ(joined.problem->line, c.problem_line) << where;
  std::string message = joined.problem->expected.empty()
                            ? joined.problem->note
                            : "expected " + joined.problem->expected + ", found " + joined.problem->found +
                                  joined.problem->note;
  EXPECT_EQ(message, c.message) << where;
}

// A few of the results as they must be, which the cuts above only compare.
TEST(EntryGrammar, ReadsTheEntriesAndTheirProblems) {
  const Expectation cases[] = {
      {"points", "1 100.5 200.25\n2 -3.75 0.125\nEND\n", points(),
       "1 1\r\n100.500000 200.250000\r\n2 1\r\n-3.750000 0.125000\r\n"},
      {"a lone CR is a blank", "1 10 20\r11 21\rEND\n", points(),
       "1 1\r\n10.000000 20.000000\r\n11 1\r\n21.000000 0.000000\r\n", 1,
       "expected the Y coordinate of point 2, found \"END\" (the file looks like a line file without its "
       "final "
       "END)"},
      {"line", "7\n10 20\n10.5 21.25\n12.125 -4\nEND\nEND\n", lines(),
       "7 3\r\n 10.000000 20.000000\r\n 10.500000 21.250000\r\n 12.125000 -4.000000\r\n"},
      {"vertex without Y", "7\n1 2\n3 4\n5\nEND\nEND\n", lines(), "", 5,
       "expected the Y coordinate of vertex 3 of line 1, found \"END\""},
      {"a ring that does not close is closed", "1 2.5 2.5\n0 0\n5 0\n5 5\nEND\nEND\n", polygons(),
       "1 4\r\n 0.000000 0.000000\r\n 5.000000 0.000000\r\n 5.000000 5.000000\r\n 0.000000 0.000000\r\n"},
      {"a ring of two", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 0\nEND\n2\n0 0\n5 0\nEND\nEND\n", polygons(), "", 9,
       "the ring of polygon 2 has 2 vertices; a closed ring has at least 4"},
      {"a closed ring of three", "1\n0 0\n5 5\n0 0\nEND\nEND\n", polygons(), "", 4,
       "the ring of polygon 1 has 3 vertices; a closed ring has at least 4"},
  };
  for (const Expectation& c : cases) expect_result(c, {}, c.name);
}

// An END marker stands wherever white space (blanks, commas, blank lines,
// CR LF) ends in front of an entry's ID or of a line's next vertex: three
// letters in any case, the rest of whose line is passed over. Anything else
// there is read as the number that would follow, so "E" or "EN" is a
// problem, and so is the input's end.
TEST(EntryGrammar, AnEndMarkerInAnyCaseAfterAnyWhiteSpace) {
  const std::string point = "1 2 3\n";
  const std::string point_record = "1 1\r\n2.000000 3.000000\r\n";
  const std::string line = "1\n0 0\n1 1\n";
  const std::string next_line = "7\n2 2\n3 3\nEND\nEND\n";
  const std::string two_lines =
      "1 2\r\n 0.000000 0.000000\r\n 1.000000 1.000000\r\n"
      "7 2\r\n 2.000000 2.000000\r\n 3.000000 3.000000\r\n";
  const Expectation cases[] = {
      // After a point.
      {"END", point + "END\n", points(), point_record},
      {"end, the rest of its line passed over", point + "end of the points, 12\n", points(), point_record},
      {"eNd at the input's end", point + "eNd", points(), point_record},
      {"End after blank lines, CR LF and tabs", point + "  \r\n\n\t End\r\n", points(), point_record},
      {"END beginning a word", point + "ENDING 5\n", points(), point_record},
      {"END after a comma", point + ", END\n", points(), point_record},
      {"END cut by a line end", point + "E\r\nND\n", points(), "", 2,
       "expected the ID of point 2 or END, found \"E\""},
      {"EN", point + "EN\n", points(), "", 2, "expected the ID of point 2 or END, found \"EN\""},
      {"END after an ID", point + "\n 5 END\n", points(), "", 3,
       std::string("expected the X coordinate of point 2, found \"END\"") + entries::LineFileHint},
      {"an empty input", "", points(), "", 1,
       "expected the ID of point 1 or END, found the end of the input"},
      {"blank lines alone", "\n\n", points(), "", 3,
       "expected the ID of point 1 or END, found the end of the input"},
      // After a line's vertices, and the final END.
      {"end, the rest of its line passed over", line + "end of the line, 12\n" + next_line, lines(),
       two_lines},
      {"eNd after blank lines, CR LF and tabs", line + "\r\n  \r\n\n\t eNd\r\n" + next_line, lines(),
       two_lines},
      {"END beginning a word", line + "ENDING 5\n" + next_line, lines(), two_lines},
      {"End after a comma", line + ", End\n" + next_line, lines(), two_lines},
      {"the final End at the input's end", line + "END\n7\n2 2\n3 3\nEND\n\n\t End", lines(), two_lines},
      {"a line file of no lines", "end\r\n\r\n  eNd", lines(), ""},
      {"END cut by a line end", line + "E\r\nND\n" + next_line, lines(), "", 4,
       "expected the X coordinate of vertex 3 of line 1 or END, found \"E\""},
      {"EN", line + "EN\n" + next_line, lines(), "", 4,
       "expected the X coordinate of vertex 3 of line 1 or END, found \"EN\""},
      {"END after an X", line + "\n 5 END\n" + next_line, lines(), "", 5,
       "expected the Y coordinate of vertex 3 of line 1, found \"END\""},
      {"the input's end", line, lines(), "", 4,
       "expected the X coordinate of vertex 3 of line 1 or END, found the end of the input"},
      {"blank lines, then the input's end", line + "\n\n", lines(), "", 6,
       "expected the X coordinate of vertex 3 of line 1 or END, found the end of the input"},
  };
  for (entry_kernels::KernelSet set : {entry_kernels::KernelSet::Vector, entry_kernels::KernelSet::Scalar}) {
    entry_kernels::choose_kernels(set);
    for (const Expectation& c : cases) {
      std::string what = std::string(c.name) + (c.layout.lines ? " (line)" : " (point)");
      expect_result(c, {}, what);
      expect_result(c, line_ends_of(c.input), what + ", every line a span");
    }
  }
  entry_kernels::choose_kernels(entry_kernels::KernelSet::Vector);
}

// The bits of a box's bounds, so that -0 and 0 differ.
std::vector<std::uint64_t> bits_of(const entries::Box& box) {
  return {std::bit_cast<std::uint64_t>(box.min_x), std::bit_cast<std::uint64_t>(box.min_y),
          std::bit_cast<std::uint64_t>(box.max_x), std::bit_cast<std::uint64_t>(box.max_y)};
}

// Of equal values the first folded stays, -0 or 0; folding an empty box
// changes nothing, and a box folded into an empty one is itself.
TEST(EntryBox, FoldsInOrderAndTheFirstOfEqualValuesStays) {
  entries::Box box;
  EXPECT_TRUE(box.empty());
  box.fold(entries::Box{});
  EXPECT_TRUE(box.empty());
  box.fold(0.0, -0.0);
  box.fold(-0.0, 0.0);
  EXPECT_FALSE(box.empty());
  EXPECT_EQ(bits_of(box), bits_of({0.0, -0.0, 0.0, -0.0}));
  entries::Box later;
  later.fold(-0.0, 0.0);
  later.fold(5, -7);
  box.fold(later);
  EXPECT_EQ(bits_of(box), bits_of({0.0, -7.0, 5.0, -0.0}));
  entries::Box folded;
  folded.fold(later);
  EXPECT_EQ(bits_of(folded), bits_of(later));
  folded.fold(entries::Box{});
  EXPECT_EQ(bits_of(folded), bits_of(later));
}

// The bounds of what was read are the box of every coordinate in the order
// read, whether a coordinate is read alone or in a run of entries, and
// however the input is cut into spans.
TEST(EntryGrammar, TheBoundsAreTheBoxOfEveryCoordinate) {
  struct BoundsCase {
    std::string name;
    std::string input;
    Layout layout;
    entries::Box box;  // empty when there are no coordinates
  };
  std::vector<BoundsCase> cases = {
      {"two points", "1 1000.5 2000.25\n2 -3.75 0.125\nEND\n", points(), {-3.75, 0.125, 1000.5, 2000.25}},
      {"a single point", "1 5 -7\nEND\n", points(), {5, -7, 5, -7}},
      {"two lines", "1\n0 0\n10 5\nEND\n2\n-2 3\n4 8\nEND\nEND\n", lines(), {-2, 0, 10, 8}},
      {"no points", "END\n", points(), {}},
      {"no lines", "END\nEND\n", lines(), {}},
      {"0 before -0", "1 0 0\n2 -0 -0\nEND\n", points(), {0.0, 0.0, 0.0, 0.0}},
      {"-0 before 0", "1 -0 -0\n2 0 0\nEND\n", points(), {-0.0, -0.0, -0.0, -0.0}},
      {"points spread over lines", "1\n0\n-0\n2 -0 0\nEND\n", points(), {0.0, -0.0, 0.0, -0.0}},
      {"a line's zeros", "1\n0 -0\n-0 0\n-0 -0\nEND\nEND\n", lines(), {0.0, -0.0, 0.0, -0.0}},
  };
  // Extremes in the first or the last entry of runs of about the length the
  // grammar takes them in.
  for (int count : {1, 255, 256, 257, 600}) {
    for (int extreme : {1, count}) {
      std::string listed;
      std::string line = "1\n";
      for (int n = 1; n <= count; ++n) {
        std::string xy = n == extreme ? "1000 -1000" : "0 0";
        listed += std::to_string(n) + " " + xy + "\n";
        line += xy + "\n";
      }
      double min_x = count == 1 ? 1000 : 0;
      double max_y = count == 1 ? -1000 : 0;
      std::string name = std::to_string(count) + " entries, the extreme in " + std::to_string(extreme);
      cases.push_back({name + " (points)", listed + "END\n", points(), {min_x, -1000, 1000, max_y}});
      if (count > 1)
        cases.push_back({name + " (vertices)", line + "END\nEND\n", lines(), {min_x, -1000, 1000, max_y}});
    }
  }
  for (entry_kernels::KernelSet set : {entry_kernels::KernelSet::Vector, entry_kernels::KernelSet::Scalar}) {
    entry_kernels::choose_kernels(set);
    for (const BoundsCase& c : cases) {
      for (entries::Form form : {entries::Form::Text, entries::Form::Values}) {
        Layout layout = c.layout;
        layout.form = form;
        std::string what = c.name + (form == entries::Form::Text ? " (text)" : " (values)");
        for (const std::vector<std::size_t>& cuts : {std::vector<std::size_t>{}, line_ends_of(c.input)}) {
          Joined joined = read_in_spans(c.input, cuts, layout);
          ASSERT_FALSE(joined.problem) << what;
          EXPECT_EQ(joined.bounds.empty(), c.box.empty()) << what;
          if (!c.box.empty()) {
            EXPECT_EQ(bits_of(joined.bounds), bits_of(c.box)) << what << (cuts.empty() ? "" : ", cut");
          }
        }
      }
    }
  }
  entry_kernels::choose_kernels(entry_kernels::KernelSet::Vector);
}

}  // namespace
