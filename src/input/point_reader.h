// The point file reader: point entries up to the END marker, each written to
// the vector file as soon as it is read, the bounds folded once at the end.
#pragma once

void Point_Read();
