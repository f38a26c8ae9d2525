/*
 * Widens the conversion state's bounding box by folding a box's smaller corner, then its larger
 * one, so that both count even when the first starts the bounds.
 */
#include "output/bounds.h"

#include "state/conversion_state.h"

namespace {

void fold(double x, double y) {
  if (!State.BoundsStarted) {
    State.MinX = State.MaxX = x;
    State.MinY = State.MaxY = y;
    State.BoundsStarted = true;
    return;
  }
  if (x < State.MinX) State.MinX = x;
  if (y < State.MinY) State.MinY = y;
  if (x > State.MaxX) State.MaxX = x;
  if (y > State.MaxY) State.MaxY = y;
}

}  // namespace

void Fold_Bounds(double min_x, double min_y, double max_x, double max_y) {
  fold(min_x, min_y);
  fold(max_x, max_y);
}
