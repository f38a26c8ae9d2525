#include "input/entry_run.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "entries/entries.h"
#include "failure/run_end.h"
#include "numbers/record_text.h"
#include "output/bounds.h"
#include "output/output_files.h"
#include "state/conversion_state.h"

namespace {

std::string_view bytes_of(const entries::SpanResult& result, const entries::Piece& piece) {
  return result.text.text().substr(piece.begin, piece.end - piece.begin);
}

// The records of one span, in file order. A line open across spans keeps
// its vertex lines in `pending` until its END, since its first line holds
// the count of its vertices.
void write_records(const entries::SpanResult& result, RecordText& pending) {
  pending.append(bytes_of(result, result.lead));
  if (result.lead_closed) {
    State.Feature_ID = result.lead_id;
    Line_Text_Rite(result.lead_vertices, pending.text());
    pending.clear();
  }
  for (const entries::Piece& record : result.records) Records_Rite(bytes_of(result, record));
  if (result.has_open) {
    pending.clear();
    pending.append(bytes_of(result, result.open));
  }
}

binary_record::Box box_of(const entries::Box& box) { return {box.min_x, box.max_x, box.min_y, box.max_y}; }

// The records of one span for the binary pair, from the entries' values: a
// whole entry at once, one that runs across spans in pieces.
void write_values(const entries::SpanResult& result, bool points, BinaryVectorFile& binary) {
  StagedOutput& vec = *State.VecOutput;
  const double* xy = result.coordinates.data();
  if (result.lead.vertices != 0) binary.add_vertices(xy + result.lead.begin, result.lead.vertices);
  if (result.lead_closed) binary.end_entry(vec);
  for (const entries::EntryValues& entry : result.entries) {
    if (points)
      binary.point(vec, entry.id, xy[entry.first], xy[entry.first + 1]);
    else
      binary.entry(vec, entry.id, xy + entry.first, entry.vertices, box_of(entry.box));
  }
  if (result.has_open) {
    binary.start_entry(vec, result.end.id);
    binary.add_vertices(xy + result.open.begin, result.open.vertices);
  }
}

// The status texts of the last record written: the two texts show the
// same record, which lets the status line draw a frame. Shown before the
// records go out, so that a frame drawn shows them before they are written.
void show_counts(const EntryWords& words, std::uint64_t begun, std::uint64_t written) {
  if (begun != 0) console::status_text(25, console::Red, words.reading, begun);
  if (written != 0) console::status_text(45, console::LightGreen, words.writing, written);
}

// The rings of a polygon file that did not close, and were closed.
std::string closed_rings_note(std::uint64_t rings) {
  if (rings == 1) return "1 open ring closed (its first vertex repeated)";
  return std::to_string(rings) + " open rings closed (their first vertex repeated)";
}

}  // namespace

void read_entries(const EntryWords& words) {
  InputFile& input = *State.Input;
  entries::Layout layout;
  layout.lines = State.File_ID == 'L';
  layout.polygons = layout.lines && State.Polygons;
  layout.three_d = State.ThreeD;
  BinaryVectorFile* binary = binary_vector_writer();
  if (binary != nullptr) layout.form = entries::Form::Values;
  if (layout.three_d) console::error_message(input.name() + ": 3D input: Z values dropped");

  entries::SpanState state;
  state.line = input.line();
  entries::SpanResult result;
  RecordText pending;
  entries::Box bounds;
  std::uint64_t written = 0;
  std::uint64_t vertices = 0;
  std::uint64_t rings_closed = 0;
  bool stalled = false;
  for (bool last = false; !last;) {
    std::string_view span = input.next_span(last);
    entries::read_span(span, state, last, layout, result);
    written += result.entries_done;
    if (result.problem) {
      show_counts(words, result.entries_begun, written - result.entries_done);
      const entries::Problem& problem = *result.problem;
      fail_at(input.name(), problem.line, problem.expected, problem.found, problem.note);
    }
    vertices += result.vertices;
    rings_closed += result.rings_closed;
    show_counts(words, written, written);
    if (binary != nullptr)
      write_values(result, !layout.lines, *binary);
    else
      write_records(result, pending);
    bounds.fold(result.bounds);
    State.Feature_ID = result.end.id;
    input.pass(result.consumed, result.line_ends);
    state = result.end;
    // A span is read whole but for a field that may go on behind it, and
    // the next span then holds more of it.
    if (!last && result.consumed == 0) {
      if (stalled) fail(input.name() + ": Internal error: the input could not be read on");
      stalled = true;
    } else {
      stalled = false;
    }
  }
  State.FeatureCount = written;
  State.VertexCount = vertices;
  if (rings_closed != 0) console::error_message(input.name() + ": " + closed_rings_note(rings_closed));
  if (!bounds.empty()) Fold_Bounds(bounds.min_x, bounds.min_y, bounds.max_x, bounds.max_y);
}
