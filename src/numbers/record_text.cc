#include "numbers/record_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

void RecordText::grow(std::size_t size) {
  std::size_t capacity = std::max({capacity_ * 2, size_ + size, std::size_t{4096}});
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}
