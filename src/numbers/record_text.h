// The text of records put together while their entries are read, so that
// the writer copies it whole.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "numbers/write_room.h"

// A buffer that grows as text is added to its end and is emptied for the
// next records; its room stays, so it costs as much as the most it held.
class RecordText : public WriteRoom<RecordText> {
 public:
  void clear() { next_ = data_.get(); }
  std::size_t size() const { return static_cast<std::size_t>(next_ - data_.get()); }
  std::string_view text() const { return {data_.get(), size()}; }
  char* data() { return data_.get(); }
  void append(std::string_view bytes) {
    if (bytes.empty()) return;
    char* out = reserve(bytes.size());
    std::memcpy(out, bytes.data(), bytes.size());
    advance(out + bytes.size());
  }

 private:
  friend class WriteRoom<RecordText>;
  void make_room(std::size_t size);

  struct Free {
    void operator()(char* data) const { std::free(data); }
  };
  std::unique_ptr<char, Free> data_;
};
