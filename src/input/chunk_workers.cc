#include "input/chunk_workers.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "host/host_files.h"
#include "host/input_file.h"
#include "host/retry.h"

ChunkWorkers::ChunkWorkers(int fd, unsigned threads, std::size_t slots, const entries::Layout& layout)
    : fd_(fd), layout_(layout), slots_(slots) {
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

void ChunkWorkers::read(Chunk& chunk) const {
  if (chunk.capacity < chunk.length) {
    chunk.bytes.reset(new char[chunk.length]);
    chunk.capacity = chunk.length;
  }
  std::size_t got = 0;
  while (got < chunk.length) {
    ssize_t count = retry_interrupted([&] {
      return host_files().pread(fd_, chunk.bytes.get() + got, chunk.length - got,
                                chunk.offset + static_cast<off_t>(got));
    });
    if (count < 0) throw ReadFailure{errno, chunk.offset + static_cast<off_t>(got)};
    if (count == 0) break;  // the file has become shorter: its input ends here
    got += static_cast<std::size_t>(count);
  }
  const void* ctrl_z = std::memchr(chunk.bytes.get(), CtrlZ, got);
  chunk.size = ctrl_z == nullptr
                   ? got
                   : static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - chunk.bytes.get());
  chunk.last = chunk.reaches_end || got < chunk.length || ctrl_z != nullptr;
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
      if (chunk.error) std::rethrow_exception(chunk.error);
      read(chunk);
      entries::read_span(std::string_view(chunk.bytes.get(), chunk.size), chunk.guess, chunk.last, layout_,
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
