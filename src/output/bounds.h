// The bounding box of every converted coordinate: the readers fold their
// tables into MinX, MinY, MaxX and MaxY of the conversion state.
#pragma once

#include <cstddef>

// Folds slots 1 to NumElements of the table that File_ID selects (points or
// the current line's vertices) into the bounds; strict comparisons, so an
// equal coordinate leaves a bound as it was.
void Min_Max(std::size_t NumElements);
