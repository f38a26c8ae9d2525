// The coordinate lines of the vector file's records, as "%f %f\r\n" writes
// them, and the text of a line record put together while its vertices are
// read, so that the writer copies it whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "numbers/number_format.h"
#include "numbers/numbers.h"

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

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

namespace record_text {

// The most a coordinate line of values read by the quick paths takes: a
// blank, two coordinates of up to 16 characters with the room their
// padding is copied in, a blank, CR LF.
inline constexpr std::size_t QuickLineRoom = 64;
// The most any coordinate line takes.
inline constexpr std::size_t LineRoom = 2 * number_format::MaxFixedLength + 4;

// A coordinate as "%f" writes it: its own text where it was written
// plainly, else its value formatted.
[[gnu::always_inline]] inline char* write_coordinate(char* out, double value, const CoordinateText& text) {
  return text.length != 0 ? number_format::write_fixed6(out, text) : number_format::write_fixed6(out, value);
}

// "X Y\r\n".
[[gnu::always_inline]] inline char* write_coordinates(char* out, double x, const CoordinateText& x_text,
                                                      double y, const CoordinateText& y_text) {
  out = write_coordinate(out, x, x_text);
  *out++ = ' ';
  out = write_coordinate(out, y, y_text);
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

}  // namespace record_text
