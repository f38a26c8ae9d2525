#include "output/bounds.h"

#include <algorithm>
#include <cstddef>

#include "state/conversion_state.h"

namespace {

// The bounds are held in locals meanwhile: the tables' doubles might alias
// the State's as far as the compiler knows, which would cost a load and a
// store of each bound per slot.
void fold(const CoordinateTable& xs, const CoordinateTable& ys, std::size_t count) {
  // Slot 0 is never occupied; a count beyond the tables folds what is there.
  const double* x = xs.data() + 1;
  const double* y = ys.data() + 1;
  count = std::min(count, RunSlots);
  double MinX = State.MinX;
  double MinY = State.MinY;
  double MaxX = State.MaxX;
  double MaxY = State.MaxY;
  for (std::size_t Counter = 0; Counter < count; ++Counter) {
    if (x[Counter] < MinX) MinX = x[Counter];
    if (y[Counter] < MinY) MinY = y[Counter];
    if (x[Counter] > MaxX) MaxX = x[Counter];
    if (y[Counter] > MaxY) MaxY = y[Counter];
  }
  State.MinX = MinX;
  State.MinY = MinY;
  State.MaxX = MaxX;
  State.MaxY = MaxY;
}

}  // namespace

void Min_Max(std::size_t NumElements) {
  if (State.File_ID == 'P') fold(State.PointX, State.PointY, NumElements);
  if (State.File_ID == 'L') fold(State.LineX, State.LineY, NumElements);
}
