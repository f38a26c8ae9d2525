// The bounding box of every converted coordinate: the readers fold each run
// of their tables into MinX, MinY, MaxX and MaxY of the conversion state as
// soon as it is read.
#pragma once

#include <cstddef>

// Folds slots 1 to NumElements of the table that File_ID selects (the
// current run of points or of a line's vertices) into the bounds; strict
// comparisons, so an equal coordinate leaves a bound as it was. Runs folded
// in the order they were read give the bounds that folding every
// coordinate at the end would give.
void Min_Max(std::size_t NumElements);
