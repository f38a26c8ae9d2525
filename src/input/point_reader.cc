/*
 * Runs read_entries() with the two message formats for points.
 */
#include "input/point_reader.h"

#include "input/entry_run.h"

void Point_Read() { read_entries({"Reading Point %llu: ", "Writing Point %llu:\r"}); }
