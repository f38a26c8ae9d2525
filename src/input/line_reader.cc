/*
 * Reads all entries with polygon or line status texts, chosen by State.Polygons, which must
 * already be set.
 */
#include "input/line_reader.h"

#include "input/entry_run.h"
#include "state/conversion_state.h"

void Line_Read() {
  if (State.Polygons)
    read_entries({"Reading Polygon %llu: ", "Writing Polygon %llu:\r"});
  else
    read_entries({"Reading Line %llu: ", "Writing Line %llu: \r"});
}
