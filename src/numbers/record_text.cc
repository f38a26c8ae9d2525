#include "numbers/record_text.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// realloc moves a large buffer by remapping its pages, not by copying them,
// and the room it adds takes no memory until it is written: the text costs
// what it holds, not twice that while it grows.
void RecordText::make_room(std::size_t size) {
  std::size_t used = this->size();
  auto capacity = static_cast<std::size_t>(limit_ - data_.get());
  capacity = std::max({capacity * 2, used + size, std::size_t{4096}});
  void* grown = std::realloc(data_.get(), capacity);
  if (grown == nullptr) throw std::bad_alloc();
  static_cast<void>(data_.release());
  data_.reset(static_cast<char*>(grown));
  next_ = data_.get() + used;
  limit_ = data_.get() + capacity;
}
