#include "input/entry_run.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "entries/entries.h"
#include "failure/run_end.h"
#include "input/chunk_workers.h"
#include "input/pending_line.h"
#include "output/bounds.h"
#include "output/output_files.h"
#include "state/conversion_state.h"

namespace {

#if defined(KAVLOR_CHUNK_BYTES)
constexpr std::size_t DefaultChunkSize = KAVLOR_CHUNK_BYTES;
#else
constexpr std::size_t DefaultChunkSize = std::size_t{1} << 20;
#endif
std::size_t chunk_size = DefaultChunkSize;
ChunkCounts chunk_counts;
// An input of fewer chunks than this is read by the main thread alone.
constexpr std::uint64_t FewestChunks = 4;
// The threads used at most, whatever the processor has: with two chunks
// more in flight than threads, a chunk's bytes and its records' text stay
// within the memory bound.
constexpr unsigned MostThreads = 16;
// Longer than any field the grammar takes whole.
constexpr std::size_t MaxFieldLength = InputFile::MaxFieldLength;

// An entry's box in the order the binary records keep it.
binary_record::Box box_of(const entries::Box& box) { return {box.min_x, box.max_x, box.min_y, box.max_y}; }

// The rings of a polygon file that did not close, and were closed.
std::string closed_rings_note(std::uint64_t rings) {
  if (rings == 1) return "1 open ring closed (its first vertex repeated)";
  return std::to_string(rings) + " open rings closed (their first vertex repeated)";
}

// What the spans give, bound to the run in file order: the records written,
// a line open across spans held until its END, the bounds, the counts and
// the status line; the first problem ends the run.
class Binder {
 public:
  Binder(const EntryWords& words, const InputFile& input, const entries::Layout& layout,
         BinaryVectorFile* binary)
      : words_(words), input_(input), points_(!layout.lines), polygons_(layout.polygons), binary_(binary) {}

  void bind(const entries::SpanResult& result) {
    written_ += result.entries_done;
    if (result.problem) {
      show_counts(result.entries_begun, written_ - result.entries_done);
      const entries::Problem& problem = *result.problem;
      fail_at(input_.name(), problem.line, problem.expected, problem.found, problem.note);
    }
    vertices_ += result.vertices;
    rings_closed_ += result.rings_closed;
    show_counts(written_, written_);
    if (binary_ != nullptr)
      write_values(result);
    else
      write_records(result);
    bounds_.fold(result.bounds);
    State.Feature_ID = result.end.id;
  }

  void finish() {
    State.FeatureCount = written_;
    State.VertexCount = vertices_;
    if (rings_closed_ != 0) console::error_message(input_.name() + ": " + closed_rings_note(rings_closed_));
    if (!bounds_.empty()) Fold_Bounds(bounds_.min_x, bounds_.min_y, bounds_.max_x, bounds_.max_y);
  }

 private:
  // The status texts of the last record written: the two texts show the
  // same record, which lets the status line draw a frame. Shown before the
  // records go out, so that a frame drawn shows them before they are
  // written.
  void show_counts(std::uint64_t begun, std::uint64_t written) const {
    if (begun != 0) console::status_text(25, console::Red, words_.reading, begun);
    if (written != 0) console::status_text(45, console::LightGreen, words_.writing, written);
  }

  static std::string_view bytes_of(const entries::SpanResult& result, const entries::Piece& piece) {
    return result.text.text().substr(piece.begin, piece.end - piece.begin);
  }

  void write_records(const entries::SpanResult& result) {
    pending_.append(bytes_of(result, result.lead));
    if (result.lead_closed) {
      State.Feature_ID = result.lead_id;
      pending_.write_record(result.lead_vertices);
    }
    for (const entries::Piece& record : result.records) Records_Rite(bytes_of(result, record));
    if (result.has_open) {
      pending_.clear();
      pending_.append(bytes_of(result, result.open));
    }
  }

  // The records of one span for the binary pair, from the entries' values:
  // a whole entry at once, one that runs across spans in pieces.
  void write_values(const entries::SpanResult& result) {
    StagedOutput& vec = *State.VecOutput;
    const double* xy = result.coordinates.data();
    // A point comes whole, in the span that reads its last field.
    if (points_) {
      binary_->points(vec, result.entries, xy, box_of(result.bounds));
      return;
    }
    if (result.lead.vertices != 0) binary_->add_vertices(xy + result.lead.begin, result.lead.vertices);
    if (result.lead_closed) binary_->end_entry(vec);
    for (const entries::EntryValues& entry : result.entries)
      binary_->entry(vec, entry.id, entry.island, xy + entry.first, entry.vertices, box_of(entry.box));
    if (result.has_open) {
      binary_->start_entry(vec, result.end.id, polygons_ && result.end.id == entries::IslandId);
      binary_->add_vertices(xy + result.open.begin, result.open.vertices);
    }
  }

  const EntryWords& words_;
  const InputFile& input_;
  const bool points_;
  const bool polygons_;
  BinaryVectorFile* const binary_;
  std::uint64_t rings_closed_ = 0;
  PendingLine pending_;
  entries::Box bounds_;
  std::uint64_t written_ = 0;
  std::uint64_t vertices_ = 0;
};

entries::Layout layout_of_input() {
  entries::Layout layout;
  layout.lines = State.File_ID == 'L';
  layout.polygons = layout.lines && State.Polygons;
  layout.three_d = State.ThreeD;
  return layout;
}

// The main thread alone: span after span of the input's buffer.
void read_in_spans(InputFile& input, const entries::Layout& layout, entries::SpanState state,
                   Binder& binder) {
  entries::SpanResult result;
  bool stalled = false;
  for (bool last = false; !last;) {
    std::string_view span = input.next_span(last);
    entries::read_span(span, state, last, layout, result);
    binder.bind(result);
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
}

// Where a chunk of `text` ends: after its last line end, else after its
// last blank; 0 when it holds neither.
std::size_t cut_of(std::string_view text) {
  std::size_t line_end = text.rfind('\n');
  if (line_end != std::string_view::npos) return line_end + 1;
  std::size_t cut = text.size();
  while (cut > 0 && class_of(text[cut - 1]) != CharClass::Blank) --cut;
  return cut;
}

// Fills `chunk` with the next bytes of the input, after `carry` (what the
// chunk before left behind its cut), and cuts it; what follows the cut
// becomes the carry. A chunk holds at least one whole field: one longer
// than the field limit stands in it cut, and is reported as too long.
void fill_chunk(InputFile& input, Chunk& chunk, std::string& carry) {
  std::string& bytes = chunk.bytes;
  bytes.assign(carry);
  std::size_t cut = 0;
  for (std::size_t wanted = chunk_size;; wanted += chunk_size) {
    std::size_t size = bytes.size();
    bytes.resize(std::max(wanted, size));
    size += input.take_into(bytes.data() + size, bytes.size() - size);
    bytes.resize(size);
    chunk.last = size < wanted;
    if (chunk.last) {
      cut = size;
      break;
    }
    cut = cut_of(bytes);
    if (cut != 0) break;
    if (size > MaxFieldLength) {
      cut = size;
      break;
    }
  }
  carry.assign(bytes, cut);
  chunk.size = cut;
  chunk.error = nullptr;
}

// Worker threads read the chunks, each from the state guessed for it; the
// main thread reads the input into them and joins their results in file
// order, reading a chunk again where its guess does not stand.
void read_in_chunks(InputFile& input, const entries::Layout& layout, entries::SpanState state,
                    unsigned threads, Binder& binder) {
  ChunkWorkers workers(threads, threads + 2, chunk_size, layout);
  if (workers.threads() == 0) {
    read_in_spans(input, layout, state, binder);
    return;
  }
  std::string carry;
  carry.reserve(chunk_size);
  entries::SpanState guess = state;
  std::uint64_t filled = 0;
  bool input_read = false;
  for (std::uint64_t k = 0;; ++k) {
    while (!input_read && filled < k + workers.slots()) {
      Chunk& chunk = workers.slot(filled);
      fill_chunk(input, chunk, carry);
      chunk.guess = guess;
      guess = entries::guess_state({chunk.bytes.data(), chunk.size}, layout, guess);
      input_read = chunk.last;
      workers.submit(filled++);
    }
    Chunk& chunk = workers.wait(k);
    if (chunk.error) std::rethrow_exception(chunk.error);
    std::string_view span(chunk.bytes.data(), chunk.size);
    ++chunk_counts.chunks;
    if (!entries::continue_from(chunk.result, chunk.guess, state, layout)) {
      ++chunk_counts.read_again;
      entries::read_span(span, state, chunk.last, layout, chunk.result);
    }
    binder.bind(chunk.result);
    if (!chunk.last && chunk.result.consumed != chunk.size)
      fail(input.name() + ": Internal error: a chunk of the input was not read to its end");
    state = chunk.result.end;
    if (chunk.last) return;
  }
}

unsigned threads_for_run() {
  if (State.Threads != 0) return State.Threads;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
}

}  // namespace

ChunkCounts last_chunk_counts() { return chunk_counts; }

void use_chunk_size(std::size_t bytes) { chunk_size = bytes == 0 ? DefaultChunkSize : bytes; }

void read_entries(const EntryWords& words) {
  InputFile& input = *State.Input;
  entries::Layout layout = layout_of_input();
  BinaryVectorFile* binary = binary_vector_writer();
  if (binary != nullptr) layout.form = entries::Form::Values;
  if (layout.three_d) console::error_message(input.name() + ": 3D input: Z values dropped");

  entries::SpanState state;
  state.line = input.line();
  chunk_counts = {};
  Binder binder(words, input, layout, binary);
  unsigned threads = std::min(threads_for_run(), MostThreads);
  auto left = static_cast<std::uint64_t>(input.byte_size() - input.position());
  if (threads > 1 && left >= FewestChunks * chunk_size)
    read_in_chunks(input, layout, state, threads, binder);
  else
    read_in_spans(input, layout, state, binder);
  binder.finish();
}
