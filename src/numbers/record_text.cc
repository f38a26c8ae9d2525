#include "numbers/record_text.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// realloc moves a large buffer by remapping its pages, not by copying them,
// and the room it adds takes no memory until it is written: the text costs
// what it holds, not twice that while it grows.
void RecordText::grow(std::size_t size) {
  std::size_t capacity = std::max({capacity_ * 2, size_ + size, std::size_t{4096}});
  void* grown = std::realloc(data_.get(), capacity);
  if (grown == nullptr) throw std::bad_alloc();
  static_cast<void>(data_.release());
  data_.reset(static_cast<char*>(grown));
  capacity_ = capacity;
}
