// The text of a record put together while its entry is read, so that the
// writer copies it whole.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

// A buffer that grows as text is added to its end and is emptied for the
// next record; its room stays, so it costs as much as the longest record.
class RecordText {
 public:
  // Room for `size` more bytes at the returned position; the writer then
  // hands the end of what it wrote to advance().
  char* reserve(std::size_t size) {
    if (capacity_ - size_ < size) grow(size);
    return data_.get() + size_;
  }
  void advance(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void clear() { size_ = 0; }
  std::string_view text() const { return {data_.get(), size_}; }

 private:
  void grow(std::size_t size);

  struct Free {
    void operator()(char* data) const { std::free(data); }
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
