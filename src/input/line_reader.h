// The line file reader: the line (or polygon) entries up to the final END,
// read span by span (by worker threads where the input is large) and written
// to the vector file in file order, a line open across spans held until its
// END; their bounds folded as each span is bound.
#pragma once

void Line_Read();
