#include "output/bounds.h"

#include <algorithm>
#include <cstddef>

#include "state/conversion_state.h"

namespace {

// The bounds are held in locals meanwhile: the tables' doubles might alias
// the State's as far as the compiler knows, which would cost a load and a
// store of each bound per slot.
void fold(const double* x, const double* y, std::size_t count) {
  if (count == 0) return;
  std::size_t Counter = 0;
  if (!State.BoundsStarted) {
    State.MinX = State.MaxX = x[0];
    State.MinY = State.MaxY = y[0];
    State.BoundsStarted = true;
    Counter = 1;
  }
  double MinX = State.MinX;
  double MinY = State.MinY;
  double MaxX = State.MaxX;
  double MaxY = State.MaxY;
  for (; Counter < count; ++Counter) {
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
  // Slot 0 is never occupied; a count beyond the tables folds what is there.
  NumElements = std::min(NumElements, RunSlots);
  if (State.File_ID == 'P') fold(State.PointX.data() + 1, State.PointY.data() + 1, NumElements);
  if (State.File_ID == 'L') fold(State.LineX.data() + 1, State.LineY.data() + 1, NumElements);
}

void Fold_Bounds(double min_x, double min_y, double max_x, double max_y) {
  const double x[2] = {min_x, max_x};
  const double y[2] = {min_y, max_y};
  fold(x, y, 2);
}
