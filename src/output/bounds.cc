#include "output/bounds.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "state/conversion_state.h"

namespace {

// The bounds are held in locals meanwhile: the tables' doubles might alias
// the State's as far as the compiler knows, which would cost a load and a
// store of each bound per slot.
void fold_run(const double* x, const double* y, std::size_t count) {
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

// Slot 0 is never occupied; a count beyond the tables folds what is there.
std::size_t occupied(std::size_t count, std::size_t x_size, std::size_t y_size) {
  if (x_size == 0 || y_size == 0) return 0;
  return std::min({count, x_size - 1, y_size - 1});
}

void fold(const std::vector<double>& xs, const std::vector<double>& ys, std::size_t count) {
  fold_run(xs.data() + 1, ys.data() + 1, occupied(count, xs.size(), ys.size()));
}

// Block by block, each a run of adjacent slots.
void fold(const PointTable& xs, const PointTable& ys, std::size_t count) {
  std::size_t last = occupied(count, xs.size(), ys.size());
  for (std::size_t first = 1; first <= last;) {
    std::size_t run = std::min(PointTable::BlockSlots - first % PointTable::BlockSlots, last + 1 - first);
    fold_run(&xs[first], &ys[first], run);
    first += run;
  }
}

}  // namespace

void Min_Max(std::size_t NumElements) {
  if (State.File_ID == 'P') fold(State.PointX, State.PointY, NumElements);
  if (State.File_ID == 'L') fold(State.LineX, State.LineY, NumElements);
}
