// Worker threads that read chunks of the input with the entry grammar at
// once, each from the state guessed for it, for a writer that joins their
// results in file order. The chunks in flight are a fixed set of slots, so
// memory is bounded by them whatever the size of the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "entries/entries.h"

struct Chunk {
  std::string bytes;  // the span and, behind it, what goes to the next chunk
  std::size_t size = 0;
  bool last = false;  // the chunk reaches the end of the input
  entries::SpanState guess;
  entries::SpanResult result;
  std::exception_ptr error;  // what ended its reading, rethrown by the writer
  bool done = false;
};

class ChunkWorkers {
 public:
  // `threads` workers for `slots` chunks of about `chunk_size` bytes each.
  // The workers block every asynchronous signal: the signals stay the main
  // thread's, as in a run without workers.
  ChunkWorkers(unsigned threads, std::size_t slots, std::size_t chunk_size, const entries::Layout& layout);
  ~ChunkWorkers();
  ChunkWorkers(const ChunkWorkers&) = delete;
  ChunkWorkers& operator=(const ChunkWorkers&) = delete;

  // The threads started, which may be fewer than asked for.
  std::size_t threads() const { return threads_.size(); }
  std::size_t slots() const { return slots_.size(); }
  // The slot of chunk `k`, for the writer to fill before submit(k) and to
  // read after wait(k); free again once chunk `k + slots()` is filled.
  Chunk& slot(std::uint64_t k) { return slots_[k % slots_.size()]; }
  void submit(std::uint64_t k);
  Chunk& wait(std::uint64_t k);

 private:
  void work();

  entries::Layout layout_;
  std::vector<Chunk> slots_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable chunk_done_;
  std::deque<std::uint64_t> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
