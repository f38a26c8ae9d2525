// The vertex lines of a line record held until the line's END, since the
// record's first line gives their count. Beyond a bound they go to a spill
// file, so that memory does not grow with the longest line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numbers/record_text.h"
#include "output/spill_file.h"

class PendingLine {
 public:
  // Held in memory up to this, then in the temporary file.
  static constexpr std::size_t MemoryBound = std::size_t{1} << 20;

  // The room is taken before the reading begins, with the rest of the run's
  // buffers: a line found long later never needs more memory than the run
  // had at its start (a limit on the address space is met at the start, or
  // by worker threads not made). Room only; the pages are taken as written.
  PendingLine() { text_.reserve(2 * MemoryBound); }
  PendingLine(const PendingLine&) = delete;
  PendingLine& operator=(const PendingLine&) = delete;

  void append(std::string_view bytes);
  void clear();
  // The record: `id` and `vertices`, then the vertex lines.
  void write_record(std::int32_t id, std::uint64_t vertices);

 private:
  RecordText text_;
  SpillFile spilled_;
};
