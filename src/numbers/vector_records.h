// The bytes of the vector file's records, spelt here and nowhere else: the
// point record "ID 1\r\nX Y\r\n", the first line of a line record "ID n\r\n"
// and its vertex lines " X Y\r\n", the numbers as "%d" and "%f" write them.
// The record writers and the readers' runs of entries write through these.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/number_format.h"
#include "numbers/numbers.h"

namespace vector_record {

// The most a vertex line of values read by the quick forms takes: a blank,
// two coordinates of up to 16 characters with the room their padding is
// copied in, a blank, CR LF.
inline constexpr std::size_t QuickVertexLineRoom = 64;
// The most any vertex line takes.
inline constexpr std::size_t VertexLineRoom = 2 * number_format::MaxFixedLength + 5;
// The most a record's first line takes: two numbers, a blank, CR LF.
inline constexpr std::size_t HeaderRoom = 2 * number_format::MaxIntegerLength + 3;
// The most a point record takes, and one of the quick forms: the ID's text
// with the room it is copied in, " 1\r\n", and the coordinate line.
inline constexpr std::size_t PointRecordRoom = HeaderRoom + VertexLineRoom;
inline constexpr std::size_t QuickPointRecordRoom = 16 + 4 + QuickVertexLineRoom;

namespace detail {

// A coordinate as "%f" writes it: its own text where it was written
// plainly, else from its decimal digits where they tell it, else its value
// formatted.
[[gnu::always_inline]] inline char* write_coordinate(char* out, double value, const CoordinateText& text) {
  if (text.kind == CoordinateText::Kind::Plain) return number_format::write_fixed6(out, text);
  if (text.kind == CoordinateText::Kind::Decimal) {
    char* end = number_format::write_fixed6_of_decimal(out, std::signbit(value), text.digits, text.scale);
    if (end != nullptr) return end;
  }
  return number_format::write_fixed6(out, value);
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

// What follows a point's ID: " 1\r\nX Y\r\n".
[[gnu::always_inline]] inline char* write_point_rest(char* out, double x, const CoordinateText& x_text,
                                                     double y, const CoordinateText& y_text) {
  std::memcpy(out, " 1\r\n", 4);
  return write_coordinates(out + 4, x, x_text, y, y_text);
}

}  // namespace detail

// Each writes at `out` and returns the end of what it wrote. A coordinate
// text of no kind stands for none: the value is formatted.

// " X Y\r\n".
[[gnu::always_inline]] inline char* write_vertex_line(char* out, double x, const CoordinateText& x_text,
                                                      double y, const CoordinateText& y_text) {
  *out++ = ' ';
  return detail::write_coordinates(out, x, x_text, y, y_text);
}

// "ID n\r\n".
inline char* write_line_header(char* out, std::int32_t id, std::size_t count) {
  out = number_format::write_integer(out, id);
  *out++ = ' ';
  out = number_format::write_unsigned(out, count);
  std::memcpy(out, "\r\n", 2);
  return out + 2;
}

// "ID 1\r\nX Y\r\n".
[[gnu::always_inline]] inline char* write_point_record(char* out, std::int32_t id, double x,
                                                       const CoordinateText& x_text, double y,
                                                       const CoordinateText& y_text) {
  out = number_format::write_integer(out, id);
  return detail::write_point_rest(out, x, x_text, y, y_text);
}

// The same with the ID read by parse_id_quick from `id_text` up to `id_stop`:
// its own text unless it begins with a zero (-0, 007). At least sixteen
// characters must be readable from `id_text`.
[[gnu::always_inline]] inline char* write_point_record(char* out, const char* id_text, const char* id_stop,
                                                       std::int32_t id, double x,
                                                       const CoordinateText& x_text, double y,
                                                       const CoordinateText& y_text) {
  const char* digits = id_text + (*id_text == '-');
  if (*digits == '0' && id_stop - id_text != 1) {
    out = number_format::write_integer(out, id);
  } else {
    std::memcpy(out, id_text, 16);
    out += id_stop - id_text;
  }
  return detail::write_point_rest(out, x, x_text, y, y_text);
}

}  // namespace vector_record
