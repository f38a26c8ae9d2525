// Worker threads that read chunks of the input from the file and through
// the entry grammar at once, each from the state guessed for it, for a
// writer that joins their results in file order. The chunks in flight are
// a fixed set of slots, so memory is bounded by them whatever the size of
// the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "entries/entries.h"
#include "host/host_files.h"

struct Chunk {
  // Set by the writer: the bytes of the file to read, which end before the
  // end the file had when it was opened.
  off_t offset = 0;
  std::size_t length = 0;
  entries::SpanState guess;
  // Set by the worker: the characters read (up to a Ctrl-Z, which ends the
  // input), whether the input ends with them (at the Ctrl-Z, or where the
  // file has become shorter), and what they hold.
  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
  std::size_t size = 0;
  bool last = false;
  entries::SpanResult result;
  std::exception_ptr error;  // what ended its reading, rethrown by the writer
  bool done = false;
};

// A chunk that could not be read: the error and where, for the writer to
// report in file order.
struct ReadFailure {
  int error_number;
  off_t offset;
};

class ChunkWorkers {
 public:
  // Up to `threads` workers reading the file open on `fd`, with a slot for
  // a chunk of about `chunk_bytes` each and `spare_slots` more. The workers
  // block every asynchronous signal: the signals stay the main thread's, as
  // in a run without workers.
  ChunkWorkers(int fd, unsigned threads, std::size_t spare_slots, std::size_t chunk_bytes,
               const entries::Layout& layout);
  ~ChunkWorkers();
  ChunkWorkers(const ChunkWorkers&) = delete;
  ChunkWorkers& operator=(const ChunkWorkers&) = delete;

  // The threads started, which may be fewer than asked for.
  std::size_t threads() const { return threads_.size(); }
  std::size_t slots() const { return slots_.size(); }
  // The slot of chunk `k`, for the writer to set before submit(k) and to
  // read after wait(k); free again once chunk `k + slots()` is submitted.
  Chunk& slot(std::uint64_t k) { return slots_[k % slots_.size()]; }
  void submit(std::uint64_t k);
  Chunk& wait(std::uint64_t k);

 private:
  // Address space left free by the threads and their slots for what the
  // rest of the run allocates: the main thread's buffers, a long line's
  // text or values held, records beyond what a slot keeps room for.
  static constexpr std::size_t RoomForTheRun = std::size_t{4} << 20;
  // Address space that each thread after the first leaves free when it
  // starts: the threads running take a little of their own (the
  // allocator's, which has no heap of its own to give them under such a
  // limit), which the room for the run, taken by the main thread, may not
  // leave them.
  static constexpr std::size_t RoomForAThread = std::size_t{1} << 20;
  // The stack of a thread, as the usual limit makes it.
  static constexpr std::size_t ThreadStack = std::size_t{8} << 20;
  // A record or an entry takes a dozen bytes of input at the least.
  static constexpr std::size_t BytesOfAnEntry = 12;
  // A slot's bytes: past a cut's place to the line end, and a record text
  // somewhat longer than its input (a short coordinate written in full).
  static std::size_t slot_bytes(std::size_t chunk_bytes) { return chunk_bytes + chunk_bytes / 8; }
  // What reserve() makes of a slot, at most.
  std::size_t room_of_slot(std::size_t chunk_bytes) const;

  void start(unsigned threads, std::size_t spare_slots, std::size_t chunk_bytes);
  void work();
  void read(Chunk& chunk) const;
  void reserve(Chunk& chunk, std::size_t chunk_bytes) const;

  int fd_;
  entries::Layout layout_;
  std::vector<Chunk> slots_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable chunk_done_;
  std::deque<std::uint64_t> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
