#include "input/line_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "input/entry_fields.h"
#include "input/entry_kernels.h"
#include "input/input_opening.h"
#include "output/bounds.h"
#include "output/output_files.h"
#include "output/vector_records.h"
#include "state/conversion_state.h"

namespace {

// Adds a vertex's coordinate line to the text of the line record.
void add_vertex_text(double x, const CoordinateText& x_text, double y, const CoordinateText& y_text) {
  char* out = State.LineText.reserve(vector_record::VertexLineRoom);
  State.LineText.advance(vector_record::write_vertex_line(out, x, x_text, y, y_text));
}

// What the entries of the file are called, in the messages and on the
// status line.
struct EntryWords {
  const char* entry;    // "line"
  const char* reading;  // the reading text, then the writing text
  const char* writing;
};
constexpr EntryWords LineWords{"line", "Reading Line %llu: ", "Writing Line %llu: \r"};
constexpr EntryWords PolygonWords{"polygon", "Reading Polygon %llu: ", "Writing Polygon %llu:\r"};

// The first and the latest vertex of the current entry, as read.
struct Vertex {
  double x;
  double y;
};

// X and Y anywhere after white space, as vertex `vertex`: its line goes into
// the record text and the vertex into the bounds. In 3D input a line of X, Y
// and Z, and Z goes no further.
Vertex read_vertex(InputFile& input, bool three_d, const char* entry, std::uint64_t LineCount,
                   std::uint64_t vertex, const char* note) {
  Place next = three_d ? Place::OnSameLine : Place::AfterAnySpace;
  CoordinateText x_text;
  CoordinateText y_text;
  Expected x{"the X coordinate of vertex", vertex, entry, LineCount, note};
  double x_value = read_coordinate(input, Place::AfterAnySpace, x, x_text);
  Expected y{"the Y coordinate of vertex", vertex, entry, LineCount};
  double y_value = read_coordinate(input, next, y, y_text);
  State.LineX[1] = x_value;
  State.LineY[1] = y_value;
  add_vertex_text(x_value, x_text, y_value, y_text);
  Min_Max(1);
  if (three_d) {
    Expected z{"the Z value of vertex", vertex, entry, LineCount};
    read_coordinate(input, next, z);
    expect_line_end(input, z);
  }
  return {x_value, y_value};
}

// The rest of a polygon's ID line: nothing, or the X and Y of its label
// point, which is no vertex and goes no further.
void pass_label_point(InputFile& input, std::uint64_t LineCount) {
  input.skip_blanks();
  if (input.at_line_end()) return;
  read_coordinate(input, Place::OnSameLine, {"the X coordinate of the label point of polygon", LineCount});
  Expected y{"the Y coordinate of the label point of polygon", LineCount};
  read_coordinate(input, Place::OnSameLine, y);
  expect_line_end(input, y);
}

// A polygon's vertices must close its ring: at least four, the last equal
// to the first as read. `line` is where the last one was read.
void check_ring(const InputFile& input, std::uint64_t LineCount, std::size_t VertexCount, Vertex first,
                Vertex last, std::uint64_t line) {
  std::string polygon = "polygon " + std::to_string(LineCount);
  if (VertexCount < 4)
    input.fail_at(line, "the ring of " + polygon + " has " + std::to_string(VertexCount) +
                            " vertices; a closed ring has at least 4");
  if (last.x != first.x || last.y != first.y)
    input.fail_at(line, "the ring of " + polygon + " is not closed: its last vertex, vertex " +
                            std::to_string(VertexCount) + ", is not its first");
}

// Room for the separators in front of a vertex and the vertex itself.
constexpr std::size_t VertexRoom = 16 + entry_detail::PairRoom;
// Vertices taken between two checks of the record text's room and two
// folds of the bounds: a run fills the vertex table.
constexpr std::size_t RunLength = RunSlots;

// The 2D vertices of the usual form from the cursor on, each alone on its
// line, for as long as the buffer holds them: their lines added to the
// record text, and the vertices folded into the bounds run by run. Stops in
// front of anything else (an END, a number of another form, a vertex spread
// over lines, the end of what is buffered), where the steps for any vertex
// go on. The loop keeps its place in a pointer of its own and writes
// nothing but the table and the text until it stops. Returns the count of
// vertices taken; `last` becomes the last of them. Never inlined: how the
// steps of an entry around it are compiled must not change how its loop is.
[[gnu::noinline]] std::size_t read_vertices_quickly(InputFile& input, Vertex& last) {
  const char* p = input.cursor();
  const char* const end = input.end();
  std::uint64_t line_ends = 0;
  double* x_slots = State.LineX.data() + 1;
  double* y_slots = State.LineY.data() + 1;
  std::size_t taken_in_all = 0;
  for (bool more = true; more;) {
    char* out = State.LineText.reserve(RunLength * vector_record::QuickVertexLineRoom);
    std::size_t taken = 0;
    for (; taken < RunLength; ++taken) {
      if (!entry_detail::next_entry_line(p, end, VertexRoom, line_ends)) break;
      double x;
      double y;
      CoordinateText x_text;
      CoordinateText y_text;
      const char* stop = entry_detail::parse_pair(p, x, x_text, y, y_text);
      if (stop == nullptr) break;
      p = stop;
      x_slots[taken] = x;
      y_slots[taken] = y;
      out = vector_record::write_vertex_line(out, x, x_text, y, y_text);
    }
    more = taken == RunLength;
    State.LineText.advance(out);
    Min_Max(taken);
    if (taken != 0) last = {x_slots[taken - 1], y_slots[taken - 1]};
    taken_in_all += taken;
  }
  input.move_to(p, line_ends);
  return taken_in_all;
}

}  // namespace

void Line_Read() {
  InputFile& input = *State.Input;
  std::uint64_t LineCount = 0;
  const bool three_d = State.ThreeD;
  const bool polygons = State.Polygons;
  const EntryWords& words = polygons ? PolygonWords : LineWords;
  const std::string id_text = std::string("the ID of ") + words.entry;
  const std::string fewest_note = std::string(" (a ") + words.entry + " has at least two vertices)";
  if (three_d) tell_z_dropped(input);
  while (!Look_For_End()) {
    ++LineCount;
    console::status_text(25, console::Red, words.reading, LineCount);
    Expected id{id_text.c_str(), LineCount, nullptr, 0, " or the final END"};
    State.Feature_ID = read_id(input, Place::AfterAnySpace, id);
    if (polygons)
      pass_label_point(input, LineCount);
    else if (three_d)
      expect_line_end(input, id);
    // The record text is all that is kept of a line until its END: its
    // room stays, so memory is bounded by the longest line.
    State.LineText.clear();
    Vertex first = read_vertex(input, three_d, words.entry, LineCount, 1, "");
    Vertex last = read_vertex(input, three_d, words.entry, LineCount, 2, fewest_note.c_str());
    std::size_t VertexCount = 2;
    std::uint64_t last_vertex_line;
    for (;;) {
      if (!three_d) VertexCount += read_vertices_quickly(input, last);
      last_vertex_line = input.line();
      if (Look_For_End()) break;
      last = read_vertex(input, three_d, words.entry, LineCount, ++VertexCount, " or END");
    }
    if (polygons) check_ring(input, LineCount, VertexCount, first, last, last_vertex_line);
    console::status_text(45, console::LightGreen, words.writing, LineCount);
    State.LineTextVertices = VertexCount;
    Line_Rite(VertexCount);
    State.VertexCount += VertexCount;
  }
  // A file of no lines at all is END twice: the second is the final END.
  if (LineCount == 0) Look_For_End();
  expect_end_of_input(input, "the final END");
  State.FeatureCount = LineCount;
}
