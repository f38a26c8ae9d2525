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

  PendingLine() = default;
  PendingLine(const PendingLine&) = delete;
  PendingLine& operator=(const PendingLine&) = delete;

  void append(std::string_view bytes);
  void clear();
  // The record: State.Feature_ID and `vertices`, then the vertex lines.
  void write_record(std::uint64_t vertices);

 private:
  RecordText text_;
  SpillFile spilled_;
};
