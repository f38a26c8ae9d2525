// How the record writers put text into a buffer with no call per record:
// reserve() gives room for so many bytes at a position, the writer writes
// there and hands the end of what it wrote to advance(). What is done when
// the room runs out is the owner's: a record text grows, an output file
// writes its buffer out.
#pragma once

#include <cstddef>

template <typename Owner>
class WriteRoom {
 public:
  // Room for `size` more bytes at the returned position.
  char* reserve(std::size_t size) {
    if (static_cast<std::size_t>(limit_ - next_) < size) static_cast<Owner*>(this)->make_room(size);
    return next_;
  }
  void advance(char* end) { next_ = end; }

 protected:
  // The owner's make_room(size) leaves at least `size` bytes between them.
  char* next_ = nullptr;
  char* limit_ = nullptr;
};
