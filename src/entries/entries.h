// The grammar of an ungenerate file's entries, on a floor of its own: a span
// of the input's bytes and the state it starts in give what the span holds
// (the records, their bounds and counts, the last ID, the state it ends in
// and its first problem) as plain data. Nothing here knows the run, the
// console or the output files. Spans cut anywhere between two lines give,
// merged in order, what one span gives.
//
// A writer that is not text selects Form::Values in the Layout at the start
// of the run. No record text is made then; each whole entry of a span
// comes as an EntryValues in `entries` (its ID, its vertex count, its own
// box, whether a polygon's ID is the island marker) with its vertices in
// `coordinates` from `first`, X then Y. An entry that runs past the span's
// end is in `open` (its first vertices) and its rest in the next span's
// `lead`, which `lead_closed` says is its end; the ID and the whole count are
// in that span's `lead_id` and `lead_vertices`, its whole box is the boxes
// of the two pieces folded together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/numbers.h"
#include "numbers/record_text.h"

namespace entries {

// Fields longer than this are not taken in one piece (no number is): the
// grammar says they are too long to be read.
inline constexpr std::size_t MaxFieldLength = 64 * 1024;

// The ID that marks a polygon as an island of the one before it.
inline constexpr std::int32_t IslandId = -99999;

// Said of a point file whose entries read as a line's: an END where a
// coordinate belongs is most likely the closing END of a line, in a line
// file that lost its final END, whose tail looks like a point file's.
inline constexpr const char* LineFileHint = " (the file looks like a line file without its final END)";

enum class Form { Text, Values };

// How the entries of a file are read, decided once per run.
struct Layout {
  bool lines = false;     // a line file (else a point file)
  bool polygons = false;  // a line file of closed rings, an ID line that may carry a label point
  bool three_d = false;   // a Z after every X and Y, one entry line of numbers each
  Form form = Form::Text;
};

// The smallest box around the coordinates folded into it, by strict
// comparisons in the order they come, so that of equal values (0 and -0)
// the first stays. Empty until the first coordinate.
struct Box {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  bool empty() const { return !(min_x <= max_x); }
  void fold(double x, double y) {
    if (x < min_x) min_x = x;
    if (y < min_y) min_y = y;
    if (x > max_x) max_x = x;
    if (y > max_y) max_y = y;
  }
  // The box of what `later` folded after what this one did.
  void fold(const Box& later) {
    if (later.empty()) return;
    fold(later.min_x, later.min_y);
    fold(later.max_x, later.max_y);
  }
};

// Where the grammar stands between two spans.
enum class Phase : std::uint8_t {
  EntryStart,  // an entry's ID, or an END marker
  PointX,      // the rest of a point: X, Y, in 3D Z and the line end
  PointY,
  PointZ,
  PointLineEnd,
  IdLineEnd,  // a 3D line's ID line ends after the ID
  LabelX,     // a polygon's ID line: its label point, or its end
  LabelY,
  LabelLineEnd,
  VertexX,  // vertex `vertices` + 1: X, Y, in 3D Z and the line end
  VertexY,
  VertexZ,
  VertexLineEnd,
  VertexOrEnd,    // after the second vertex: the next X, or the closing END
  RestOfEndLine,  // the rest of an END marker's line, then `after_end_line`
  SecondEnd,      // a line file of no lines: the END that closes it may follow
  FileEnd,        // only white space, after the END that closes the file
};

struct Vertex {
  double x = 0;
  double y = 0;
};

// The state a span starts in and ends in; the first span starts in the
// default one.
struct SpanState {
  Phase phase = Phase::EntryStart;
  Phase after_end_line = Phase::EntryStart;
  std::uint64_t line = 1;      // the line the span's first byte stands on
  std::uint64_t entries = 0;   // entries begun (the current one counted)
  std::uint64_t vertices = 0;  // vertices of the current line read so far
  std::int32_t id = 0;         // the ID of the current (or last) entry
  // The X (and in 3D the Y) of a point or vertex whose rest is still to
  // come, and their texts.
  double x = 0;
  double y = 0;
  CoordinateText x_text;
  CoordinateText y_text;
  // A polygon's first and latest vertex, and the line of the latest.
  Vertex first;
  Vertex last;
  std::uint64_t last_vertex_line = 0;
  // The current (or last) point's numbers did not all stand on its ID's
  // line.
  bool point_spread = false;
  // The state is a guess from the text in front of the span (see
  // guess_state): its numbers are placeholders, and a polygon's ring that
  // ends in the span's lead is checked by continue_from, which knows its
  // first vertex.
  bool guessed = false;
};

// What went wrong, as data: where and the parts of its message ("expected
// `expected`, found `found``note`", or `note` alone).
struct Problem {
  std::uint64_t line = 0;
  std::string expected;
  std::string found;
  std::string note;
};

// Part of an entry's vertices: its vertex lines (Text) or coordinates
// (Values) in the span's storage, from `begin` to `end`.
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint64_t vertices = 0;
  Box box;
};

struct EntryValues {
  std::int32_t id = 0;
  std::uint64_t vertices = 0;
  Box box;
  bool island = false;
  std::size_t first = 0;  // index into `coordinates` of its first X
};

// What a span gives besides its records' storage: where its entries'
// pieces lie in it, its counts, the state it ends in and its first
// problem. A new span starts from `= {}`, so that nothing of the last one
// stays.
struct SpanTally {
  // The vertices that end an entry begun before the span (the state it
  // started in was inside a line), its end when `lead_closed`.
  Piece lead;
  bool lead_closed = false;
  std::int32_t lead_id = 0;
  std::uint64_t lead_vertices = 0;  // the entry's whole count, when closed
  // A lead read from a guessed state: its last vertex and line.
  Vertex lead_last;
  std::uint64_t lead_last_line = 0;
  // Set by continue_from: the lead's ring did not close and is closed by
  // repeating its first vertex, which the writer adds behind the lead (it
  // is counted in lead_vertices, vertices and rings_closed already).
  bool lead_repeats_first = false;
  Vertex lead_first;
  // The vertices of an entry begun in the span that is still open at its
  // end (its ID in `end.id`).
  Piece open;
  bool has_open = false;

  Box bounds;                       // every coordinate of the span
  std::uint64_t entries_begun = 0;  // state.entries at the end
  std::uint64_t entries_done = 0;   // records closed in the span (the lead's too)
  std::uint64_t vertices = 0;       // vertices (points) in the span's records
  std::uint64_t rings_closed = 0;   // polygons' rings closed by repeating their first vertex
  // Lines of a line file that are no closed ring of 4 vertices or more: a
  // file without any may be a polygon export whose ID lines lack the label
  // point.
  std::uint64_t open_lines = 0;
  std::uint64_t line_ends = 0;
  SpanState end;
  std::optional<Problem> problem;
  std::size_t consumed = 0;  // bytes read: all of them, unless a problem stopped it
};

struct SpanResult : SpanTally {
  // Text: the bytes of the records, in pieces of `text`.
  RecordText text;
  // The whole records in the order written, as [begin, end) of `text`.
  std::vector<Piece> records;
  // Values.
  std::vector<EntryValues> entries;
  std::vector<double> coordinates;

  // Empty for the next span; the storage keeps its room.
  void clear() {
    text.clear();
    records.clear();
    entries.clear();
    coordinates.clear();
    static_cast<SpanTally&>(*this) = {};
  }
};

// Reads `span`, which starts in `start`, into `result` (cleared first).
// `last`: nothing follows the span, so its end is the end of the input;
// otherwise the span must end right after a line end or a blank. Bytes
// behind the span are never read.
void read_span(std::string_view span, const SpanState& start, bool last, const Layout& layout,
               SpanResult& result);

// Spans read at once, each from a state guessed from the text in front of
// it, then joined in file order with the state each really starts in.

// The state a span most likely starts in, from `before`, the text in front
// of it (the end of the span before): between entries after an END line (or
// anywhere in a point file), else within a line's vertices. `earlier` is
// the guess for the span before, kept when `before` holds no line.
SpanState guess_state(std::string_view before, const Layout& layout, const SpanState& earlier);

// Whether `result`, read from `guessed`, is what reading the same span from
// `actual` gives; if so its numbers (counts, lines, IDs, the end state) are
// made those of `actual`. Otherwise, or when it holds a problem (whose
// message would carry placeholders), the span must be read again from
// `actual`.
bool continue_from(SpanResult& result, const SpanState& guessed, const SpanState& actual,
                   const Layout& layout);

// The entry counts' words, for messages and the status line: "point", "line"
// or "polygon".
const char* entry_word(const Layout& layout);

}  // namespace entries
