// The bounding box of every converted coordinate, in MinX, MinY, MaxX and
// MaxY of the conversion state: the first coordinate folded starts it, and
// each one after moves a bound only when it passes it.
#pragma once

// Folds a box of coordinates read after those folded so far, its smaller
// corner first: what folding each of its coordinates would give.
void Fold_Bounds(double min_x, double min_y, double max_x, double max_y);
