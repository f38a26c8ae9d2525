// Min_Max folds each run of a point table or of a line's vertices, in turn,
// into the four bounds.
#include "output/bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "state/conversion_state.h"

namespace {

using Table = std::vector<std::pair<double, double>>;

struct BoundsCase {
  const char* name;
  char file_id;
  std::vector<Table> folds;  // one Min_Max call each
  double min_x, max_x, min_y, max_y;
};

void fill(const Table& table, char file_id) {
  auto fill_pair = [&table](CoordinateTable& xs, CoordinateTable& ys) {
    ASSERT_LE(table.size(), RunSlots);
    std::size_t slot = 0;
    for (auto [x, y] : table) {
      xs[++slot] = x;
      ys[slot] = y;
    }
  };
  if (file_id == 'P')
    fill_pair(State.PointX, State.PointY);
  else
    fill_pair(State.LineX, State.LineY);
}

TEST(MinMax, FoldsEveryCoordinateOfTheRun) {
  const ConversionState start;
  const BoundsCase cases[] = {
      {"two points", 'P', {{{1000.5, 2000.25}, {-3.75, 0.125}}}, -3.75, 1000.5, 0.125, 2000.25},
      {"single point", 'P', {{{5, -7}}}, 5, 5, -7, -7},
      {"two lines", 'L', {{{0, 0}, {10, 5}}, {{-2, 3}, {4, 8}}}, -2, 10, 0, 8},
      {"no coordinates", 'P', {{}}, start.MinX, start.MaxX, start.MinY, start.MaxY},
      // The first coordinate starts the bounds, whatever its value.
      {"all above the starting minima", 'L', {{{1e19, 1e19}, {2e19, 3e19}}}, 1e19, 2e19, 1e19, 3e19},
      {"all below the starting maxima", 'L', {{{-1e21, -1e19}, {-2e21, -2e19}}}, -2e21, -1e21, -2e19, -1e19},
      {"unknown kind", 'X', {{{1, 1}}}, start.MinX, start.MaxX, start.MinY, start.MaxY},
  };
  for (const BoundsCase& c : cases) {
    State = ConversionState{};
    State.File_ID = c.file_id;
    for (const Table& table : c.folds) {
      fill(table, c.file_id);
      Min_Max(table.size());
    }
    EXPECT_EQ(State.MinX, c.min_x) << c.name;
    EXPECT_EQ(State.MaxX, c.max_x) << c.name;
    EXPECT_EQ(State.MinY, c.min_y) << c.name;
    EXPECT_EQ(State.MaxY, c.max_y) << c.name;
  }
}

// Strict comparisons: -0.0 equals 0.0, so the bound keeps the sign it has.
// Slot 0 and slots past the count are never folded.
TEST(MinMax, FoldsOnlyTheCountedSlotsAndKeepsEqualBounds) {
  State = ConversionState{};
  State.File_ID = 'L';
  State.LineX = {-100, 0.0, -0.0, -50};
  State.LineY = {-100, 0.0, -0.0, -50};
  Min_Max(2);
  EXPECT_FALSE(std::signbit(State.MinX));
  EXPECT_FALSE(std::signbit(State.MaxY));
  EXPECT_EQ(State.MinX, 0.0);
  EXPECT_EQ(State.MinY, 0.0);
  Min_Max(0);
  EXPECT_EQ(State.MinX, 0.0);
  // A count past the table's end folds what is there, and reads nothing else.
  Min_Max(RunSlots + 10);
  EXPECT_EQ(State.MinX, -50);
  State = ConversionState{};
}

// A table is folded run by run: extremes in its first and last slot counted
// are folded, the slot after the count not.
TEST(MinMax, FoldsAFullRunToItsLastSlot) {
  for (std::size_t count : {std::size_t{1}, RunSlots - 1, RunSlots}) {
    for (std::size_t extreme : {std::size_t{1}, count}) {
      State = ConversionState{};
      State.File_ID = 'P';
      for (std::size_t slot = 1; slot <= RunSlots; ++slot) {
        double offset = slot == extreme ? 1000.0 : slot == count + 1 ? 5000.0 : 0.0;
        State.PointX[slot] = offset;
        State.PointY[slot] = -offset;
      }
      Min_Max(count);
      EXPECT_EQ(State.MaxX, 1000.0) << count << " " << extreme;
      EXPECT_EQ(State.MinY, -1000.0) << count << " " << extreme;
      EXPECT_EQ(State.MinX, count == 1 ? 1000.0 : 0.0) << count << " " << extreme;
    }
  }
  State = ConversionState{};
}

}  // namespace
