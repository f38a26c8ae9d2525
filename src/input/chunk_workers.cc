#include "input/chunk_workers.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/host_files.h"
#include "host/input_file.h"
#include "host/interrupt_hold.h"
#include "host/retry.h"

namespace {

// The slots outlive the workers, to the end of the process, and a later
// run in it takes them again. Given back to the system at the end of a run
// they cost, one buffer after another, a flush of the address translations
// of every CPU the workers ran on, in front of the outputs' moves into
// place; at the exit the whole address space goes at once.
std::vector<Chunk>& kept_slots() {
  static auto* const slots = new std::vector<Chunk>();
  return *slots;
}

}  // namespace

ChunkWorkers::ChunkWorkers(int fd, unsigned threads, std::size_t spare_slots, std::size_t chunk_bytes,
                           const entries::Layout& layout)
    : fd_(fd), layout_(layout), slots_(std::move(kept_slots())) {
  NewThreadsUninterrupted uninterrupted;
  start(threads, spare_slots, chunk_bytes);
}

// Thread after thread, each with its slot made first: a system that cannot
// give as many (a limit on processes or on the address space) gets fewer
// threads, or none, and the slots of those that started. Room for the rest
// of the run is held meanwhile, so that the last thread to start leaves it.
// Whether the first thread fits is asked once, before anything is made: a
// run that gets none leaves the heap as a run on one thread has it, and
// needs no more memory than that run.
void ChunkWorkers::start(unsigned threads, std::size_t spare_slots, std::size_t chunk_bytes) {
  // Called as functions, not by new-expressions, whose allocations of room
  // that is never used the compiler may leave out (clang does).
  struct FreeRoom {
    void operator()(void* room) const { ::operator delete(room); }
  };
  using Room = std::unique_ptr<void, FreeRoom>;
  std::size_t first = RoomForTheRun + ThreadStack + (1 + spare_slots) * room_of_slot(chunk_bytes);
  bool fits = threads != 0 && Room(::operator new(first, std::nothrow)) != nullptr;
  Room room(fits ? ::operator new(RoomForTheRun, std::nothrow) : nullptr);
  if (room == nullptr) threads = 0;
  std::size_t reserved = 0;
  try {
    for (unsigned n = 0; n < threads; ++n) {
      if (n > 0 && Room(::operator new(RoomForAThread + ThreadStack + room_of_slot(chunk_bytes),
                                       std::nothrow)) == nullptr)
        break;
      std::size_t wanted = n + 1 + spare_slots;
      if (slots_.size() < wanted) slots_.resize(wanted);
      for (; reserved < wanted; ++reserved) reserve(slots_[reserved], chunk_bytes);
      threads_.emplace_back([this] { work(); });
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  slots_.resize(threads_.empty() ? 0 : threads_.size() + spare_slots);
}

ChunkWorkers::~ChunkWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  kept_slots() = std::move(slots_);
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

// Every buffer of a slot at the size it will need, made here, before the
// workers start: grown by the workers while they read their first chunks,
// they took turns at the address space's lock (each thread's own heap is
// grown by mprotect and mmap), and the first chunk came out late. Room
// only: the pages are touched, so taken, by the worker that first fills
// them.
void ChunkWorkers::reserve(Chunk& chunk, std::size_t chunk_bytes) const {
  std::size_t bytes = slot_bytes(chunk_bytes);
  if (chunk.capacity < bytes) {
    chunk.bytes.reset(new char[bytes]);
    chunk.capacity = bytes;
  }
  chunk.error = nullptr;
  chunk.done = false;
  entries::SpanResult& result = chunk.result;
  result.clear();
  std::size_t entries = bytes / BytesOfAnEntry;
  if (layout_.form == entries::Form::Values) {
    result.coordinates.reserve(bytes / 4);
    result.entries.reserve(entries);
  } else {
    result.text.reserve(2 * bytes);
    result.records.reserve(entries);
  }
}

std::size_t ChunkWorkers::room_of_slot(std::size_t chunk_bytes) const {
  std::size_t bytes = slot_bytes(chunk_bytes);
  std::size_t entries = bytes / BytesOfAnEntry;
  if (layout_.form == entries::Form::Values)
    return bytes + bytes / 4 * sizeof(double) + entries * sizeof(entries::EntryValues);
  return bytes + 2 * bytes + entries * sizeof(entries::Piece);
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
  chunk.last = got < chunk.length || ctrl_z != nullptr;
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
