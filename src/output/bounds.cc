#include "output/bounds.h"

#include <algorithm>

#include "control/conversion_state.h"

namespace {

template <typename Table>
void fold(const Table& xs, const Table& ys, std::size_t count) {
  // Slot 0 is never occupied; a count beyond the table folds what is there.
  count = std::min({count, xs.size() - 1, ys.size() - 1});
  auto x = xs.begin() + 1;
  auto y = ys.begin() + 1;
  for (std::size_t Counter = 1; Counter <= count; ++Counter, ++x, ++y) {
    if (*x < State.MinX) State.MinX = *x;
    if (*y < State.MinY) State.MinY = *y;
    if (*x > State.MaxX) State.MaxX = *x;
    if (*y > State.MaxY) State.MaxY = *y;
  }
}

}  // namespace

void Min_Max(std::size_t NumElements) {
  if (State.File_ID == 'P') fold(State.PointX, State.PointY, NumElements);
  if (State.File_ID == 'L') fold(State.LineX, State.LineY, NumElements);
}
