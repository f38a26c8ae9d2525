#include "input/line_reader.h"

#include <cstdint>

#include "console/console.h"
#include "control/conversion_state.h"
#include "input/entry_fields.h"
#include "input/input_opening.h"
#include "output/bounds.h"
#include "output/output_files.h"

namespace {

// X and Y anywhere after white space; in 3D input a line of X, Y and Z, and Z
// goes no further.
// A 2D vertex of the usual form, at a field: nearly every vertex of a file.
[[gnu::always_inline]] inline bool read_vertex_quickly(InputFile& input) {
  double x;
  double y;
  CoordinateText x_text;
  CoordinateText y_text;
  if (!read_coordinate_pair_quickly(input, x, x_text, y, y_text)) return false;
  State.LineX.push_back(x);
  State.LineY.push_back(y);
  State.LineXText.push_back(x_text);
  State.LineYText.push_back(y_text);
  return true;
}

void read_vertex(InputFile& input, bool three_d, std::uint64_t LineCount, const char* note) {
  std::uint64_t vertex = State.LineX.size();
  Place next = three_d ? Place::OnSameLine : Place::AfterAnySpace;
  Expected x{"the X coordinate of vertex", vertex, "line", LineCount, note};
  State.LineX.push_back(read_coordinate(input, Place::AfterAnySpace, x, State.LineXText.emplace_back()));
  Expected y{"the Y coordinate of vertex", vertex, "line", LineCount};
  State.LineY.push_back(read_coordinate(input, next, y, State.LineYText.emplace_back()));
  if (!three_d) return;
  Expected z{"the Z value of vertex", vertex, "line", LineCount};
  read_coordinate(input, next, z);
  expect_line_end(input, z);
}

}  // namespace

void Line_Read() {
  InputFile& input = *State.Input;
  std::uint64_t LineCount = 0;
  bool three_d = false;
  while (!Look_For_End()) {
    if (LineCount == 0 && (three_d = first_line_is_3d(input))) tell_z_dropped(input);
    ++LineCount;
    console::status_text(25, console::Red, "Reading Line %llu: ", LineCount);
    Expected id{"the ID of line", LineCount, nullptr, 0, " or the final END"};
    State.Feature_ID = read_id(input, Place::AfterAnySpace, id);
    if (three_d) expect_line_end(input, id);
    // Each entry fills the vertex table again from slot 1; its capacity stays,
    // so memory is bounded by the longest line.
    State.LineX.resize(1);
    State.LineY.resize(1);
    State.LineXText.resize(1);
    State.LineYText.resize(1);
    read_vertex(input, three_d, LineCount, "");
    read_vertex(input, three_d, LineCount, " (a line has at least two vertices)");
    while (!Look_For_End()) {
      if (!three_d && read_vertex_quickly(input)) continue;
      read_vertex(input, three_d, LineCount, " or END");
    }
    std::size_t VertexCount = State.LineX.size() - 1;
    console::status_text(45, console::LightGreen, "Writing Line %llu: \r", LineCount);
    State.LineTextVertices = VertexCount;
    Line_Rite(VertexCount);
    Min_Max(VertexCount);
  }
}
