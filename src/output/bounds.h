// The bounding box of every converted coordinate, in MinX, MinY, MaxX and
// MaxY of the conversion state: the first coordinate folded starts it, and
// each one after moves a bound only when it passes it.
#pragma once

#include <cstddef>

// Folds slots 1 to NumElements of the table that File_ID selects (a run of
// points or of a line's vertices) into the bounds; strict comparisons, so an
// equal coordinate leaves a bound as it was. Runs folded in the order they
// were read give the bounds that folding every coordinate at the end would
// give.
void Min_Max(std::size_t NumElements);

// Folds a box of coordinates read after those folded so far, its smaller
// corner first: what folding each of its coordinates would give.
void Fold_Bounds(double min_x, double min_y, double max_x, double max_y);
