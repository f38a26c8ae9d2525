// The record bytes, whichever way the numbers reach them: an ID from its
// own text or from its value, a coordinate from its text or formatted, all
// as "%d 1\r\n%f %f\r\n", "%d %d\r\n" and " %f %f\r\n" write them.
#include "numbers/vector_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "numbers/quick_numbers.h"
#include "support/quick_coordinates.h"

namespace {

std::string printf_text(const char* format, auto... values) {
  char text[1024];
  int length = std::snprintf(text, sizeof text, format, values...);
  return {text, static_cast<std::size_t>(length)};
}

// A coordinate read the way the readers' runs read it, with its text when
// it was written plainly.
struct Read {
  double value = 0;
  CoordinateText text;
};

Read read_coordinate(const std::string& number) {
  std::string buffer = number + std::string(QuickNumberRoom, ' ');
  Read read;
  if (parse_coordinate_quick(buffer.data(), read.value, read.text) == nullptr) ADD_FAILURE() << number;
  return read;
}

TEST(VectorRecords, PointRecordsAreTheSameFromTheIdTextAndFromItsValue) {
  const char* const ids[] = {"0", "-0", "7", "007", "-007", "-12", "1234567", "-1234567", "40000"};
  const char* const coordinates[] = {"0", "-0", "1000.5", "-3.75", "0.1234567", "4500000", "12.000001"};
  for (const char* id : ids) {
    std::string id_buffer = id + std::string(QuickNumberRoom, ' ');
    std::int32_t value = 0;
    const char* id_stop = parse_id_quick(id_buffer.data(), value);
    ASSERT_NE(id_stop, nullptr) << id;
    for (std::size_t at = 0; at < std::size(coordinates); ++at) {
      const char* x = coordinates[at];
      Read read_x = read_coordinate(x);
      Read read_y = read_coordinate(coordinates[(at + 3) % std::size(coordinates)]);
      std::string expected = printf_text("%d 1\r\n%f %f\r\n", value, read_x.value, read_y.value);
      char out[vector_record::PointRecordRoom];
      std::string from_text{
          out, vector_record::write_point_record(out, id_buffer.data(), id_stop, value, read_x.value,
                                                 read_x.text, read_y.value, read_y.text)};
      EXPECT_EQ(from_text, expected) << id << " " << x;
      const CoordinateText none;
      std::string from_value{
          out, vector_record::write_point_record(out, value, read_x.value, none, read_y.value, none)};
      EXPECT_EQ(from_value, expected) << id << " " << x;
    }
  }
}

TEST(VectorRecords, LineRecordsAreAHeaderAndIndentedVertexLines) {
  char out[vector_record::VertexLineRoom];
  EXPECT_EQ(std::string(out, vector_record::write_line_header(out, -32768, 999)), "-32768 999\r\n");
  const CoordinateText none;
  for (double value : {0.0, -0.0, 12.125, -4.0, 1e300, -1e-7, 123456789.5}) {
    std::string expected = printf_text(" %f %f\r\n", value, -value);
    EXPECT_EQ(std::string(out, vector_record::write_vertex_line(out, value, none, -value, none)), expected);
  }
  Read x = read_coordinate("10.5");
  Read y = read_coordinate("-21.25");
  EXPECT_EQ(std::string(out, vector_record::write_vertex_line(out, x.value, x.text, y.value, y.text)),
            " 10.500000 -21.250000\r\n");
}

}  // namespace
