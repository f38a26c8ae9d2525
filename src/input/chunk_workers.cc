#include "input/chunk_workers.h"

#include <signal.h>

#include <string_view>
#include <system_error>

ChunkWorkers::ChunkWorkers(unsigned threads, std::size_t slots, std::size_t chunk_size,
                           const entries::Layout& layout)
    : layout_(layout), slots_(slots) {
  for (Chunk& chunk : slots_) chunk.bytes.reserve(chunk_size);
  // Threads start with the mask of the thread that makes them.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  // A system that cannot start as many threads (a limit on processes or on
  // the address space) gets fewer, or none.
  try {
    for (unsigned n = 0; n < threads; ++n) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ChunkWorkers::~ChunkWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ChunkWorkers::submit(std::uint64_t k) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot(k).done = false;
    queue_.push_back(k);
  }
  work_ready_.notify_one();
}

Chunk& ChunkWorkers::wait(std::uint64_t k) {
  Chunk& chunk = slot(k);
  std::unique_lock<std::mutex> lock(mutex_);
  chunk_done_.wait(lock, [&chunk] { return chunk.done; });
  return chunk;
}

void ChunkWorkers::work() {
  for (;;) {
    std::uint64_t k = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      k = queue_.front();
      queue_.pop_front();
    }
    Chunk& chunk = slot(k);
    try {
      entries::read_span(std::string_view(chunk.bytes.data(), chunk.size), chunk.guess, chunk.last, layout_,
                         chunk.result);
    } catch (...) {
      chunk.error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chunk.done = true;
    }
    chunk_done_.notify_all();
  }
}
