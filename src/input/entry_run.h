// Binding the entry grammar's results to the run: the input taken span by
// span, the records written in file order, the bounds, the status line, and
// the first problem, which ends the run.
#pragma once

// The status texts of the entries, each with one count: the reading text
// (the entries begun) and the writing text (the records written).
struct EntryWords {
  const char* reading;
  const char* writing;
};

// Reads every entry of State.Input, as State.File_ID, State.Polygons and
// State.ThreeD say they are written, up to the END that closes the file and
// the white space after it.
void read_entries(const EntryWords& words);
