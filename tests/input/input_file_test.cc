// The input as the readers see it: DOS text decoding, fields and line counts
// across buffer refills, the 3D layout test, and reads that fail.
#include "host/input_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/run_end.h"
#include "in_process.h"
#include "input/entry_layout.h"
#include "support/ending.h"

namespace {

using InputFileTest = InProcess;

// Every field with the line it starts on.
std::vector<std::pair<std::string, std::uint64_t>> fields_of(InputFile& input) {
  std::vector<std::pair<std::string, std::uint64_t>> fields;
  for (input.skip_separators(); !input.at_end(); input.skip_separators()) {
    std::uint64_t line = input.line();
    bool whole = false;
    fields.emplace_back(std::string(input.take_field(whole)), line);
    EXPECT_TRUE(whole);
  }
  return fields;
}

TEST_F(InputFileTest, ReadsACrAsABlankAndEndsAtTheFirstCtrlZ) {
  auto input = input_of(
      "1\r\n2.5\r\r,3\t\v\f-4\r\n\r\n1\r2 E\rND\r\n\x1a"
      "5 6\n");
  using Fields = std::vector<std::pair<std::string, std::uint64_t>>;
  EXPECT_EQ(fields_of(*input),
            (Fields{{"1", 1}, {"2.5", 2}, {"3", 2}, {"-4", 2}, {"1", 4}, {"2", 4}, {"E", 4}, {"ND", 4}}));
  EXPECT_EQ(input->position(), 29);  // the byte offset of the Ctrl-Z, CRs counted
}

TEST_F(InputFileTest, FieldsAndLinesSurviveBufferRefills) {
  // Fields straddle every refill boundary somewhere in 3 MiB of CR LF lines.
  std::string content;
  std::vector<std::string> expected;
  for (int i = 0; content.size() < 3 * 1024 * 1024; ++i) {
    expected.push_back(std::to_string(i * 7919) + "." + std::to_string(i % 1000));
    content += expected.back() + (i % 3 == 0 ? "\r\n" : " \r ");
  }
  auto input = input_of(content);
  auto fields = fields_of(*input);
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    ASSERT_EQ(fields[i].first, expected[i]) << i;
    ASSERT_EQ(fields[i].second, (i + 2) / 3 + 1) << i;  // a line end follows every third
  }
}

TEST_F(InputFileTest, AFieldBeyondTheLengthLimitComesBackCut) {
  std::string huge(InputFile::MaxFieldLength + 10, '1');
  auto input = input_of(huge + " 2\n");
  bool whole = true;
  EXPECT_EQ(input->take_field(whole).size(), InputFile::MaxFieldLength);
  EXPECT_FALSE(whole);
}

// The 3D layout holds where every entry line of the first ones keeps to it:
// four numbers a point line; the ID alone, then three numbers a vertex line.
TEST(EntryLayout, TheFirstEntriesTellA3DLayout) {
  struct Case {
    std::string text;
    bool point_3d;
    bool line_3d;
    bool polygon_3d;  // an ID line may hold a label point too
  };
  std::string hundred_3d_points, hundred_3d_vertices = "1\n";
  for (int i = 1; i <= LayoutLines; ++i) hundred_3d_points += std::to_string(i) + " 2 3 4\n";
  for (int i = 2; i <= LayoutLines; ++i) hundred_3d_vertices += std::to_string(i) + " 2 3\n";
  for (const Case& c : {
           Case{"1,2,49,10\n2,3,50,11\nEND\n", true, false, false},
           Case{"1 2 49 10", true, false, false},
           Case{"1 2 3\nEND\n", false, false, false},
           Case{"1 2 3 4 5\n", false, false, false},
           Case{"1 2 3 END\n", false, false, false},
           Case{"1\n2,49,10\n3,50,11\nEND\nEND\n", false, true, true},
           Case{"1\r\n\r\n  \n2 49 10\n", false, true, true},
           Case{"1\n2 49\n3 50\n", false, false, false},
           Case{"1 2 49\n3 4 5\n", false, false, true},
           Case{"1\nEND\n2 3 4\n", false, false, false},
           Case{"1\n2 3 4 5\n", false, false, false},
           Case{"1\n", false, false, false},
           Case{"END\n", false, false, false},
           // Entries that only begin like 3D ones.
           Case{"1 5 5 2\r\n6 6\r\nEND\r\n", false, false, false},
           Case{"1\r\n5 5 6\r\n6\r\n7 7\r\nEND\r\nEND\r\n", false, false, false},
           // Later entries count as well as the first.
           Case{"1 2 3 4\n2 3 4 5\n3 4 5\nEND\n", false, false, false},
           Case{"1\n1 2 3\n2 3 4\nEND\n2\n1 2\n3 4\nEND\nEND\n", false, false, false},
           Case{"1\n1 2 3\n2 3 4\nEND\n2 8 9\n1 2 3\nEND\nEND\n", false, false, true},
           // Nothing behind the first END of a point list, or the final END,
           // counts, nor anything behind the first hundred lines.
           Case{"1 2 3 4\nEND\n5 6\n", true, false, false},
           Case{"1\n1 2 3\n2 3 4\nEND\nEND\n5 6\n", false, true, true},
           Case{hundred_3d_points + "101 2 3\nEND\n", true, false, false},
           Case{hundred_3d_vertices + "101 2\nEND\nEND\n", false, true, true},
           Case{hundred_3d_points.substr(0, hundred_3d_points.size() - 4) + "\n", false, false, false},
       }) {
    EXPECT_EQ(has_3d_layout(c.text, true, EntryShape::Points), c.point_3d) << c.text.substr(0, 60);
    EXPECT_EQ(has_3d_layout(c.text, true, EntryShape::Lines), c.line_3d) << c.text.substr(0, 60);
    EXPECT_EQ(has_3d_layout(c.text, true, EntryShape::Polygons), c.polygon_3d) << c.text.substr(0, 60);
  }
  // A line the look-ahead cuts counts only once the input ends with it.
  EXPECT_TRUE(has_3d_layout("1 2 3 4\n2 3 4", false, EntryShape::Points));
  EXPECT_FALSE(has_3d_layout("1 2 3 4\n2 3 4", true, EntryShape::Points));
  EXPECT_FALSE(has_3d_layout("1 2 3 4", false, EntryShape::Points));
}

// The first entry of a line file is a polygon when an ID line of three
// numbers is followed by a closed ring of at least four vertices.
TEST_F(InputFileTest, TheFirstEntryTellsAPolygon) {
  struct Case {
    const char* text;
    bool three_d;
    bool polygon;
  };
  for (const Case& c : {
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2 49\nEND\nEND\n", false, true},
           Case{"\r\n1 2.5 49.5\r\n2 49 2 50\r\n3 50\r\n2.0 4.9e1\r\nend\r\nEND\r\n", false, true},
           Case{"1 2.5 49.5\n2 49 7\n2 50 7\n3 50 7\n2 49 7\nEND\nEND\n", true, true},
           Case{"1 2.5 49.5\n2 49\n2 50\n2 49\nEND\nEND\n", false, false},
           // Rings that do not close, one vertex a line: polygons, unless the
           // point on the ID line closes them as a line.
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2 49.000001\nEND\nEND\n", false, true},
           Case{"1,12.5,-18.6\n34.5,-14.3\n12.8,-19.6\n12.43,-19.88\nEND\nEND\n", false, true},
           Case{"1 2.5 49.5\n2 49 7\n2 50 7\n3 50 7\nEND\nEND\n", true, true},
           Case{"1 2.5 49.5\n2 49\n2 50\nEND\nEND\n", false, false},
           Case{"1 2.5 49.5\n2 49\n2 50 3 50\nEND\nEND\n", false, false},
           Case{"1 2.5 49.5\n2 49\n2\n50\n3 50\nEND\nEND\n", false, false},
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50 END\nEND\n", false, false},
           Case{"1\n2 49\n2 50\n3 50\n2 49\nEND\nEND\n", false, false},
           Case{"1 2.5 49.5 1\n2 49\n2 50\n3 50\n2 49\nEND\nEND\n", false, false},
           Case{"7 10 20\n10.5 21.25\n12.125 -4\nEND\nEND\n", false, false},
           Case{"7 0 0\n1 0\n1 1\n0 1\n0 0\nEND\nEND\n", false, false},
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2 x\nEND\nEND\n", false, false},
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2 49\n", false, false},
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2\nEND\nEND\n", false, false},
       }) {
    auto input = input_of(c.text);
    EXPECT_EQ(first_entry_is_polygon(*input, c.three_d), c.polygon) << c.text;
  }
}

TEST_F(InputFileTest, AFailedReadEndsTheRunWithTheReason) {
  std::string content(3 * 1024 * 1024, ' ');
  content += "5\n";
  auto input = input_of("\n\n" + content);
  int reads = 0;
  HostFileCalls real = real_host_files();
  host_files().read = [&](int fd, void* buffer, size_t size) -> ssize_t {
    if (++reads == 2) {
      errno = EIO;
      return -1;
    }
    return real.read(fd, buffer, size);
  };
  EXPECT_EQ(testing_support::exit_status_of([&] { input->skip_separators(); }), 1)
      << "-1: the read error went unnoticed";
  EXPECT_EQ(errors(), "IN.UNG:3: the input cannot be read on from here: Input/output error\n");
}

}  // namespace
