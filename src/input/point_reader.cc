#include "input/point_reader.h"

#include <cstdint>

#include "console/console.h"
#include "control/conversion_state.h"
#include "input/entry_fields.h"
#include "input/input_opening.h"
#include "output/bounds.h"
#include "output/output_files.h"

namespace {

// A 2D point of the usual form on one line, at a field: nearly every point
// of a file.
[[gnu::always_inline]] inline bool read_point_quickly(InputFile& input) {
  std::int32_t id;
  double x;
  double y;
  if (!read_id_and_pair_quickly(input, id, x, State.PointXText, y, State.PointYText)) return false;
  State.Feature_ID = id;
  State.PointX.push_back(x);
  State.PointY.push_back(y);
  State.PointTextSlot = State.PointX.size() - 1;
  return true;
}

// ID, X and Y anywhere after white space; a 3D entry is one line of ID, X, Y
// and Z, and Z goes no further.
void read_point(InputFile& input, bool three_d, std::uint64_t PointCount) {
  Place next = three_d ? Place::OnSameLine : Place::AfterAnySpace;
  State.Feature_ID =
      read_id(input, Place::AfterAnySpace, {"the ID of point", PointCount, nullptr, 0, " or END"});
  State.PointX.push_back(
      read_coordinate(input, next, {"the X coordinate of point", PointCount}, State.PointXText));
  State.PointY.push_back(
      read_coordinate(input, next, {"the Y coordinate of point", PointCount}, State.PointYText));
  State.PointTextSlot = State.PointX.size() - 1;
  if (!three_d) return;
  Expected z{"the Z value of point", PointCount};
  read_coordinate(input, next, z);
  expect_line_end(input, z);
}

}  // namespace

void Point_Read() {
  InputFile& input = *State.Input;
  State.PointX.resize(1);
  State.PointY.resize(1);
  std::uint64_t PointCount = 0;
  bool three_d = false;
  while (!Look_For_End()) {
    if (PointCount == 0 && (three_d = first_point_is_3d(input))) tell_z_dropped(input);
    ++PointCount;
    console::status_text(25, console::Red, "Reading Point %llu: ", PointCount);
    if (three_d || !read_point_quickly(input)) read_point(input, three_d, PointCount);
    console::status_text(45, console::LightGreen, "Writing Point %llu:\r", PointCount);
    Point_Rite(PointCount);
  }
  Min_Max(PointCount);
}
