// The bytes of the binary vector file (".vct"), spelt here and nowhere else:
// the header with the object type and the feature count, and the point, line
// and polygon records. Little-endian throughout: counts are uint32, IDs and
// coordinates float64. Each writer is a pure function over values.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace binary_record {

// Byte 0 of the file.
enum class ObjectType : std::uint8_t { Point = 1, Line = 2, Polygon = 3 };

// The header: the object type, the feature count at CountOffset, then
// zeros up to the first record.
inline constexpr std::size_t CountOffset = 1;
inline constexpr std::size_t HeaderSize = 261;

// The two widths of a field.
inline constexpr std::size_t CountSize = 4;
inline constexpr std::size_t ValueSize = 8;

// A record's box, in the order the records store it.
struct RecordBox {
  double min_x = 0;
  double max_x = 0;
  double min_y = 0;
  double max_y = 0;
};

inline constexpr std::size_t PointRecordSize = 3 * ValueSize;
inline constexpr std::size_t VertexSize = 2 * ValueSize;
// A line record up to its vertices: ID, box, vertex count.
inline constexpr std::size_t LineHeadSize = 5 * ValueSize + CountSize;
// A polygon record up to its parts' vertex counts: ID, box, part count,
// total vertex count.
inline constexpr std::size_t PolygonHeadSize = 5 * ValueSize + 2 * CountSize;

namespace detail {
// `bits` as `Size` bytes, the lowest first: a copy where the host keeps them
// in that order, else byte by byte. `Host` is the host's byte order, given
// here only by the tests, which run both ways on any host.
template <std::size_t Size, std::endian Host = std::endian::native, typename Bits>
inline char* write_little_endian(char* out, Bits bits) {
  static_assert(sizeof(Bits) == Size);
  if constexpr (Host == std::endian::little) {
    std::memcpy(out, &bits, Size);
  } else {
    for (std::size_t at = 0; at < Size; ++at) out[at] = static_cast<char>((bits >> (8 * at)) & 0xFF);
  }
  return out + Size;
}
}  // namespace detail

// The two fields. Each writes at `out` and returns the end of what it wrote.
inline char* write_count(char* out, std::uint32_t count) {
  return detail::write_little_endian<CountSize>(out, count);
}
inline char* write_value(char* out, double value) {
  return detail::write_little_endian<ValueSize>(out, std::bit_cast<std::uint64_t>(value));
}

// HeaderSize bytes.
inline char* write_header(char* out, ObjectType type, std::uint32_t features) {
  out[0] = static_cast<char>(type);
  write_count(out + CountOffset, features);
  constexpr std::size_t Used = CountOffset + CountSize;
  std::memset(out + Used, 0, HeaderSize - Used);
  return out + HeaderSize;
}

// ID, X, Y.
inline char* write_point_record(char* out, std::int32_t id, double x, double y) {
  out = write_value(out, id);
  out = write_value(out, x);
  return write_value(out, y);
}

// X, Y: a vertex of a line or a polygon.
inline char* write_vertex(char* out, double x, double y) {
  out = write_value(out, x);
  return write_value(out, y);
}

namespace detail {
inline char* write_id_and_box(char* out, std::int32_t id, const RecordBox& box) {
  out = write_value(out, id);
  out = write_value(out, box.min_x);
  out = write_value(out, box.max_x);
  out = write_value(out, box.min_y);
  return write_value(out, box.max_y);
}
}  // namespace detail

// A line record up to its vertices, which follow as write_vertex writes them.
inline char* write_line_head(char* out, std::int32_t id, const RecordBox& box, std::uint32_t vertices) {
  out = detail::write_id_and_box(out, id, box);
  return write_count(out, vertices);
}

// A polygon record up to its parts' vertex counts, which follow as
// write_count writes them, then all vertices, part after part.
inline char* write_polygon_head(char* out, std::int32_t id, const RecordBox& box, std::uint32_t parts,
                                std::uint32_t vertices) {
  out = detail::write_id_and_box(out, id, box);
  out = write_count(out, parts);
  return write_count(out, vertices);
}

}  // namespace binary_record
