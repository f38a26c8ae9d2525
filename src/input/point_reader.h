// The point file reader: the point entries up to the END marker, read span
// by span (by worker threads where the input is large) and written to the
// vector file in file order, their bounds folded as each span is bound.
#pragma once

void Point_Read();
