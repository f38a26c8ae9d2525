// Fold_Bounds folds the box of what a run read, or of each part of it in
// turn, into the four bounds.
#include "output/bounds.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "state/conversion_state.h"

namespace {

struct Folded {
  double min_x, min_y, max_x, max_y;
};

std::vector<std::uint64_t> bits_of(double min_x, double min_y, double max_x, double max_y) {
  return {std::bit_cast<std::uint64_t>(min_x), std::bit_cast<std::uint64_t>(min_y),
          std::bit_cast<std::uint64_t>(max_x), std::bit_cast<std::uint64_t>(max_y)};
}

// Strict comparisons: of equal bounds (-0 and 0) the first folded stays.
TEST(FoldBounds, FoldsEachBoxInTurn) {
  const ConversionState start;
  struct Case {
    const char* name;
    std::vector<Folded> folds;  // one Fold_Bounds call each
    Folded bounds;
  };
  const Case cases[] = {
      {"two points", {{-3.75, 0.125, 1000.5, 2000.25}}, {-3.75, 0.125, 1000.5, 2000.25}},
      {"single point", {{5, -7, 5, -7}}, {5, -7, 5, -7}},
      {"two lines", {{0, 0, 10, 5}, {-2, 3, 4, 8}}, {-2, 0, 10, 8}},
      {"a box within the bounds", {{-2, 0, 10, 8}, {0, 1, 4, 5}}, {-2, 0, 10, 8}},
      {"no coordinates", {}, {start.MinX, start.MinY, start.MaxX, start.MaxY}},
      // The first box starts the bounds, whatever its values.
      {"all above the starting minima", {{1e19, 1e19, 2e19, 3e19}}, {1e19, 1e19, 2e19, 3e19}},
      {"all below the starting maxima", {{-2e21, -2e19, -1e21, -1e19}}, {-2e21, -2e19, -1e21, -1e19}},
      {"0 before -0", {{0.0, 0.0, 0.0, 0.0}, {-0.0, -0.0, -0.0, -0.0}}, {0.0, 0.0, 0.0, 0.0}},
      {"-0 before 0", {{-0.0, -0.0, -0.0, -0.0}, {0.0, 0.0, 0.0, 0.0}}, {-0.0, -0.0, -0.0, -0.0}},
  };
  for (const Case& c : cases) {
    State = ConversionState{};
    for (const Folded& box : c.folds) Fold_Bounds(box.min_x, box.min_y, box.max_x, box.max_y);
    EXPECT_EQ(bits_of(State.MinX, State.MinY, State.MaxX, State.MaxY),
              bits_of(c.bounds.min_x, c.bounds.min_y, c.bounds.max_x, c.bounds.max_y))
        << c.name;
  }
  State = ConversionState{};
}

}  // namespace
