/*
 * Text collects in memory and moves to the spill whole at the bound, so the spill holds the older
 * bytes.
 */
#include "input/pending_line.h"

#include "output/output_files.h"
#include "state/conversion_state.h"

void PendingLine::append(std::string_view bytes) {
  text_.append(bytes);
  if (text_.size() < MemoryBound) return;
  spilled_.append(text_.text());
  text_.clear();
}

void PendingLine::clear() {
  text_.clear();
  spilled_.clear();
}

void PendingLine::write_record(std::int32_t id, std::uint64_t vertices) {
  if (spilled_.size() == 0) {
    Line_Text_Rite(id, vertices, text_.text());
    clear();
    return;
  }
  Line_Text_Rite(id, vertices, {});
  // Spill before memory keeps the vertices in the order they were appended.
  spilled_.copy_to(*State.VecOutput);
  Records_Rite(text_.text());
  clear();
}
