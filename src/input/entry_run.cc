#include "input/entry_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "entries/entries.h"
#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/retry.h"
#include "host/system.h"
#include "host/usable_cpus.h"
#include "input/chunk_workers.h"
#include "input/entry_layout.h"
#include "input/pending_line.h"
#include "numbers/char_classes.h"
#include "numbers/vector_records.h"
#include "output/bounds.h"
#include "output/output_files.h"
#include "state/conversion_state.h"

namespace {

#if defined(KAVLOR_CHUNK_BYTES)
constexpr std::size_t DefaultChunkSize = KAVLOR_CHUNK_BYTES;
#else
// Small enough that a slot's bytes and records stay in a core's own cache
// and that the first records come out soon after the start; large enough
// that cutting and joining cost nothing next to the reading. A MiB took
// four times the memory, faulted in fresh, for no speed.
constexpr std::size_t DefaultChunkSize = std::size_t{256} << 10;
#endif
std::size_t chunk_size = DefaultChunkSize;
ChunkCounts chunk_counts;
// An input of fewer chunks than this is read by the main thread alone.
constexpr std::uint64_t FewestChunks = 4;
// The threads used at most, whatever the processor has: with two chunks
// more in flight than threads, a chunk's bytes and its records' text stay
// within the memory bound.
constexpr unsigned MostThreads = 16;
// An entry's box in the order the binary records keep it.
binary_record::RecordBox box_of(const entries::Box& box) {
  return {box.min_x, box.max_x, box.min_y, box.max_y};
}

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
      // A decimal comma reads as two numbers, and the fault it makes is
      // found where the count goes wrong: the comma is the cause to name.
      if (auto comma = decimal_comma_up_to(input_, problem.line))
        fail_at(input_.name(), comma->line, "a number with a decimal point", "\"" + comma->text + "\"",
                " (a decimal comma: a comma separates the numbers of an ungenerate file)");
      fail_at(input_.name(), problem.line, problem.expected, problem.found, problem.note);
    }
    vertices_ += result.vertices;
    rings_closed_ += result.rings_closed;
    open_lines_ += result.open_lines;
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
    // Told as a line file, since no ID line held a label point.
    if (!points_ && !polygons_ && !State.Options.kind && written_ != 0 && open_lines_ == 0)
      console::error_message(input_.name() +
                             ": every line is a closed ring of 4 vertices or more: it may be a "
                             "polygon export, which --kind polygon reads as polygons");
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
    if (result.lead_repeats_first) {
      char line[vector_record::VertexLineRoom];
      const CoordinateText none;
      char* end =
          vector_record::write_vertex_line(line, result.lead_first.x, none, result.lead_first.y, none);
      pending_.append({line, static_cast<std::size_t>(end - line)});
    }
    if (result.lead_closed) {
      State.Feature_ID = result.lead_id;
      pending_.write_record(result.lead_id, result.lead_vertices);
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
    if (result.lead_repeats_first) {
      const double first[2] = {result.lead_first.x, result.lead_first.y};
      binary_->add_vertices(first, 1);
    }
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
  std::uint64_t open_lines_ = 0;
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
void read_in_spans(InputFile& input, const entries::Layout& layout, entries::SpanState state, Binder& binder,
                   entries::SpanResult& result) {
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

// The main thread cuts the input into chunks, looking at a few KiB around
// each cut only; the workers read the chunks from the file themselves.
class ChunkCutter {
 public:
  ChunkCutter(const InputFile& input, const entries::Layout& layout, const entries::SpanState& state)
      : fd_(input.descriptor()),
        end_(input.byte_size()),
        start_(input.position()),
        layout_(layout),
        guess_(state),
        window_(new char[2 * Window]) {}

  // Every chunk but the tail has been cut.
  bool done() const { return at_tail_; }
  // Where the tail begins, once done().
  off_t tail() const { return start_; }

  // The next chunk: from the last cut to the first line end at or after
  // about chunk_size on (else the first blank; else, past any field the
  // grammar takes, wherever), with the state guessed for it. False, and
  // done(), when that chunk would reach the end the file had when it was
  // opened: the tail is the main thread's, which reads it as far as the
  // file then goes, as a run on one thread does.
  bool next(Chunk& chunk) {
    chunk.error = nullptr;
    off_t nominal = start_ + static_cast<off_t>(chunk_size);
    off_t cut = nominal >= end_ ? end_ : cut_after(nominal);
    if (cut >= end_) {
      at_tail_ = true;
      return false;
    }
    chunk.offset = start_;
    chunk.guess = guess_;
    chunk.length = static_cast<std::size_t>(cut - start_);
    start_ = cut;
    guess_ = next_guess_;
    return true;
  }

 private:
  static constexpr std::size_t Window = 4096;
  // How far a cut may move past its place looking for a line end or a
  // blank: further than any field the grammar takes whole, so that a field
  // cut there is one too long in any case.
  static constexpr off_t Reach = 2 * static_cast<off_t>(entries::MaxFieldLength) + 2;

  std::size_t read_window(off_t from, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
      ssize_t count = retry_interrupted([&] {
        return host_files().pread(fd_, window_.get() + got, length - got, from + static_cast<off_t>(got));
      });
      if (count < 0) throw ReadFailure{errno, from + static_cast<off_t>(got)};
      if (count == 0) break;
      got += static_cast<std::size_t>(count);
    }
    return got;
  }

  // The first line end (or, failing one, blank) at or after nominal - 1,
  // and the state guessed from the text in front of it.
  off_t cut_after(off_t nominal) {
    for (bool line_end : {true, false}) {
      off_t first = std::max(start_, nominal - static_cast<off_t>(Window));
      off_t from = nominal - 1;
      while (from < end_ && from < nominal - 1 + Reach) {
        std::size_t got = read_window(first, 2 * Window);
        if (got == 0) break;
        std::string_view text(window_.get(), got);
        for (auto at = static_cast<std::size_t>(from - first); at < text.size(); ++at) {
          bool found = line_end ? text[at] == '\n' : class_of(text[at]) != CharClass::Field;
          if (!found) continue;
          next_guess_ = entries::guess_state(text.substr(0, at + 1), layout_, guess_);
          return first + static_cast<off_t>(at) + 1;
        }
        from = first + static_cast<off_t>(got);
        first = from;
      }
    }
    next_guess_ = entries::guess_state({}, layout_, guess_);
    return std::min(end_, nominal - 1 + Reach);
  }

  int fd_;
  off_t end_;
  off_t start_;
  bool at_tail_ = false;
  const entries::Layout& layout_;
  entries::SpanState guess_;
  entries::SpanState next_guess_;
  std::unique_ptr<char[]> window_;
};

// Worker threads read the chunks, each from the state guessed for it; the
// main thread cuts the input into them and joins their results in file
// order, reading a chunk again where its guess does not stand, and reads
// the tail itself.
void read_in_chunks(InputFile& input, const entries::Layout& layout, entries::SpanState state,
                    unsigned threads, Binder& binder) {
  ChunkWorkers workers(input.descriptor(), threads, 2, chunk_size, layout);
  if (workers.threads() == 0) {
    entries::SpanResult result;
    read_in_spans(input, layout, state, binder, result);
    return;
  }
  ChunkCutter cutter(input, layout, state);
  std::uint64_t submitted = 0;
  for (std::uint64_t k = 0;; ++k) {
    while (!cutter.done() && submitted < k + workers.slots()) {
      Chunk& chunk = workers.slot(submitted);
      try {
        if (!cutter.next(chunk)) break;
      } catch (const ReadFailure&) {
        chunk.error = std::current_exception();
      }
      workers.submit(submitted++);
    }
    if (k == submitted) {
      // In the room of a slot that is free by now: the memory the run has
      // taken for its threads is all it needs.
      input.resume_at(cutter.tail(), state.line);
      read_in_spans(input, layout, state, binder, workers.slot(k).result);
      return;
    }
    Chunk& chunk = workers.wait(k);
    if (chunk.error) {
      try {
        std::rethrow_exception(chunk.error);
      } catch (const ReadFailure& failure) {
        input.fail_at(state.line, std::string("the input cannot be read on from here: ") +
                                      error_text(failure.error_number));
      }
    }
    std::string_view span(chunk.bytes.get(), chunk.size);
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
  if (State.Options.threads != 0) return State.Options.threads;
  return usable_cpus();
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
  if (threads > 1 && left >= FewestChunks * chunk_size) {
    read_in_chunks(input, layout, state, threads, binder);
  } else {
    entries::SpanResult result;
    read_in_spans(input, layout, state, binder, result);
  }
  binder.finish();
}
