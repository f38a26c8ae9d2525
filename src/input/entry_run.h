// Binding the entry grammar's results to the run: the input taken span by
// span, or in chunks read by worker threads at once, the records written in
// file order, the bounds, the status line, and the first problem, which ends
// the run.
#pragma once

#include <cstddef>
#include <cstdint>

// The status texts of the entries, each with one count: the reading text
// (the entries begun) and the writing text (the records written).
struct EntryWords {
  const char* reading;
  const char* writing;
};

// Chunks of `bytes` for the threads that read a large input (0: the usual
// size, a quarter of a MiB), for tests.
void use_chunk_size(std::size_t bytes);

// How the last run's entries were read: the chunks the worker threads read
// (0 when the main thread read it alone), and those read again because the
// state guessed for them did not stand.
struct ChunkCounts {
  std::uint64_t chunks = 0;
  std::uint64_t read_again = 0;
};
ChunkCounts last_chunk_counts();

// Reads every entry of State.Input, as State.File_ID, State.Polygons and
// State.ThreeD say they are written, up to the END that closes the file and
// the white space after it.
void read_entries(const EntryWords& words);
