#include "input/point_reader.h"

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "input/entry_fields.h"
#include "input/entry_kernels.h"
#include "input/input_opening.h"
#include "output/bounds.h"
#include "output/output_files.h"
#include "output/vector_records.h"
#include "state/conversion_state.h"

namespace {

// An END where a coordinate belongs is most likely the closing END of a
// line, in a line file that lost its final END: its tail looks like a point
// file's.
constexpr const char* LineFileHint = " (the file looks like a line file without its final END)";

// ID, X and Y anywhere after white space, into slot 1 of the point table; a
// 3D entry is one line of ID, X, Y and Z, and Z goes no further.
void read_point(InputFile& input, bool three_d, std::uint64_t PointCount) {
  Place next = three_d ? Place::OnSameLine : Place::AfterAnySpace;
  State.Feature_ID =
      read_id(input, Place::AfterAnySpace, {"the ID of point", PointCount, nullptr, 0, " or END"});
  State.PointX[1] = read_coordinate(
      input, next, {"the X coordinate of point", PointCount, nullptr, 0, "", LineFileHint}, State.PointXText);
  State.PointY[1] = read_coordinate(
      input, next, {"the Y coordinate of point", PointCount, nullptr, 0, "", LineFileHint}, State.PointYText);
  State.PointTextSlot = 1;
  if (!three_d) return;
  Expected z{"the Z value of point", PointCount};
  read_coordinate(input, next, z);
  expect_line_end(input, z);
}

// Room for the separators in front of a point and the point itself.
constexpr std::size_t PointRoom = 16 + 2 * QuickNumberRoom + entry_detail::PairRoom;
// Points taken between two checks of the room in the vector file's buffer,
// two folds of the bounds and two status texts: a run fills the point table.
constexpr std::size_t RunLength = RunSlots;

// The 2D points of the usual form from the cursor on, each alone on its
// line, for as long as the buffer holds them: each written to the vector
// file as soon as it is read (the record Point_Rite writes), then folded
// into the bounds and shown by the status texts run by run. Stops in front of
// anything else (the END marker, a number of another form, a point spread
// over lines, the end of what is buffered), where the steps for any point go
// on. Returns the count of points read in all.
std::uint64_t read_points_quickly(InputFile& input, StagedOutput& vec, std::uint64_t PointCount) {
  const char* p = input.cursor();
  const char* const end = input.end();
  std::uint64_t line_ends = 0;
  for (bool more = true; more;) {
    double* x_slots = State.PointX.data() + 1;
    double* y_slots = State.PointY.data() + 1;
    char* out = vec.reserve(RunLength * vector_record::QuickPointRecordRoom);
    std::int32_t id = 0;
    std::size_t taken = 0;
    for (; taken < RunLength; ++taken) {
      if (!entry_detail::next_entry_line(p, end, PointRoom, line_ends)) break;
      const char* field = p;
      const char* id_stop = parse_id_quick(field, id);
      if (id_stop == nullptr || class_of(*id_stop) != CharClass::Blank) break;
      const char* x_start = entry_detail::pass_blanks_between(id_stop);
      if (x_start == nullptr) break;
      double x;
      double y;
      CoordinateText x_text;
      CoordinateText y_text;
      const char* stop = entry_detail::parse_pair(x_start, x, x_text, y, y_text);
      if (stop == nullptr) break;
      p = stop;
      x_slots[taken] = x;
      y_slots[taken] = y;
      out = vector_record::write_point_record(out, field, id_stop, id, x, x_text, y, y_text);
    }
    more = taken == RunLength;
    vec.advance(out);
    if (taken != 0) {
      Min_Max(taken);
      PointCount += taken;
      State.Feature_ID = id;
      console::status_text(25, console::Red, "Reading Point %llu: ", PointCount);
      console::status_text(45, console::LightGreen, "Writing Point %llu:\r", PointCount);
    }
  }
  input.move_to(p, line_ends);
  return PointCount;
}

}  // namespace

void Point_Read() {
  InputFile& input = *State.Input;
  std::uint64_t PointCount = 0;
  const bool three_d = State.ThreeD;
  if (three_d) tell_z_dropped(input);
  for (;;) {
    if (PointCount != 0 && !three_d && State.VecOutput)
      PointCount = read_points_quickly(input, *State.VecOutput, PointCount);
    if (Look_For_End()) break;
    ++PointCount;
    console::status_text(25, console::Red, "Reading Point %llu: ", PointCount);
    read_point(input, three_d, PointCount);
    console::status_text(45, console::LightGreen, "Writing Point %llu:\r", PointCount);
    Point_Rite(1);
    Min_Max(1);
  }
  expect_end_of_input(input, "the closing END");
  State.FeatureCount = State.VertexCount = PointCount;
}
