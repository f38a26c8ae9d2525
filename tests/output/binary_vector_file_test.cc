// The binary vector file's bytes against bytes worked out by hand (uint32
// counts and float64 values, little-endian): each record layout, and whole
// files with their feature count, islands made parts of their polygon.
#include "output/binary_vector_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "output/binary_records.h"
#include "output/output_files.h"
#include "output_fixture.h"

namespace {

using binary_record::RecordBox;

// "00 f0 3f" as bytes.
std::string bytes(const std::string& hex) {
  // Undoes hex_of, so expected text and written data can be compared in one spelling. Bytes of
  // 0x80 and above go through int and are narrowed to char, which keeps their eight bits.
  std::string out;
  // Each byte takes three characters, two digits and a blank. The blank after the last byte may be
  // missing: "00 f0 3f" has size 8 and is read at 0, 3 and 6, and one more blank changes nothing.
  // Empty text gives no bytes.
  for (std::size_t at = 0; at + 1 < hex.size(); at += 3)
    out += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  return out;
}

// Every byte gets a blank after it, the last one too, so results can be joined and compared with
// the constants below as they are. The four chars of the pair are two digits, the blank and the
// terminating null.
std::string hex_of(const std::string& data) {
  std::string hex;
  char pair[4];
  // The byte must be unsigned: a negative char would be widened to an int such as ffffffc0 and no
  // longer print as two digits.
  for (unsigned char byte : data) {
    std::snprintf(pair, sizeof pair, "%02x ", byte);
    hex += pair;
  }
  return hex;
}

// The doubles the cases use, worked out from their sign, exponent and
// fraction: 1000.5 is 1.9541015625 * 2^9, so 0x408F440000000000.
const std::string One = "00 00 00 00 00 00 f0 3f ";
// 7 is 1.75 * 2^2: the exponent field is 1023 + 2 = 0x401 and the fraction begins with C, so the
// value is 0x401C000000000000, lowest byte first here.
const std::string Seven = "00 00 00 00 00 00 1c 40 ";
const std::string Ten = "00 00 00 00 00 00 24 40 ";
const std::string TenAndAHalf = "00 00 00 00 00 00 25 40 ";
const std::string Twenty = "00 00 00 00 00 00 34 40 ";
const std::string TwelveAndAnEighth = "00 00 00 00 00 40 28 40 ";
const std::string MinusFour = "00 00 00 00 00 00 10 c0 ";
const std::string TwentyOneAndAQuarter = "00 00 00 00 00 40 35 40 ";
const std::string ThousandAndAHalf = "00 00 00 00 00 44 8f 40 ";
const std::string TwoThousandAndAQuarter = "00 00 00 00 00 41 9f 40 ";
// -3.75 is -1.875 * 2^1: exponent field 0x400, with the sign bit 0xC00, and a fraction beginning
// with E.
const std::string MinusThreeAndThreeQuarters = "00 00 00 00 00 00 0e c0 ";
const std::string AnEighth = "00 00 00 00 00 00 c0 3f ";
const std::string Zero = "00 00 00 00 00 00 00 00 ";
const std::string Two = "00 00 00 00 00 00 00 40 ";
const std::string Five = "00 00 00 00 00 00 14 40 ";
const std::string Six = "00 00 00 00 00 00 18 40 ";
// 99999 is 0x1869F, so its exponent is 16 and the fraction starts with 869F. With the sign the
// value is 0xC0F869F000000000.
const std::string Island = "00 00 00 00 f0 69 f8 c0 ";     // -99999
const std::string LowestId = "00 00 00 00 00 00 e0 c1 ";   // -2147483648
// 2^31 - 1 has 31 one bits: the leading one is implied, thirty stand in the fraction, and the
// exponent field is 1023 + 30 = 0x41D. A double holds any 32-bit ID exactly.
const std::string HighestId = "00 00 c0 ff ff ff df 41 ";  // 2147483647

// The bytes are already made when the table is built; the name only labels a failure.
struct Case {
  const char* name;
  std::string written;
  std::string expected_hex;
};

// Runs a record writer on a local buffer and keeps what lies before the pointer it returns. The
// length is therefore the writer's own, not Size, and a record too long or too short shows up in
// the comparison. The 16 spare bytes give a small overrun room to be seen.
template <std::size_t Size, typename Write>
std::string written(Write write) {
  char out[Size + 16];
  char* end = write(out);
  return {out, end};
}

// A header is one type byte, a four-byte count and 256 zero bytes, as the first three cases below
// spell out.
std::string header(binary_record::ObjectType type, std::uint32_t count) {
  return written<binary_record::HeaderSize>(
      [&](char* out) { return binary_record::write_header(out, type, count); });
}

std::string zeros(std::size_t count) {
  std::string hex;
  for (std::size_t at = 0; at < count; ++at) hex += "00 ";
  return hex;
}

TEST(BinaryRecords, EachLayoutHasItsHandWorkedBytes) {
  // A box is given as lowest x, highest x, lowest y, highest y. This one encloses the three
  // vertices of the line case: x from 10 to 12.125, y from -4 to 21.25.
  const RecordBox roads{10, 12.125, -4, 21.25};
  const RecordBox square{0, 10, 0, 10};
  const Case cases[] = {
      {"PointHeader", header(binary_record::ObjectType::Point, 2), "01 02 00 00 00 " + zeros(256)},
      {"LineHeader", header(binary_record::ObjectType::Line, 0), "02 00 00 00 00 " + zeros(256)},
      {"PolygonHeaderCountLittleEndian", header(binary_record::ObjectType::Polygon, 0x01020304),
       "03 04 03 02 01 " + zeros(256)},
      {"Point", written<binary_record::PointRecordSize>([](char* out) {
         return binary_record::write_point_record(out, 1, 1000.5, 2000.25);
       }),
       One + ThousandAndAHalf + TwoThousandAndAQuarter},
      {"PointNegative", written<binary_record::PointRecordSize>([](char* out) {
         return binary_record::write_point_record(out, -99999, -3.75, 0.125);
       }),
       Island + MinusThreeAndThreeQuarters + AnEighth},
      {"PointIdsAtTheLimits", written<2 * binary_record::PointRecordSize>([](char* out) {
         // The lowest ID is written as a subtraction because 2147483648 does not fit an int. The
         // -0.0 must keep its sign, hence the lone 80 in the expected bytes. The second record
         // starts at the pointer the first returned.
         out = binary_record::write_point_record(out, -2147483647 - 1, 0, -0.0);
         return binary_record::write_point_record(out, 2147483647, 1, 1);
       }),
       LowestId + Zero + "00 00 00 00 00 00 00 80 " + HighestId + One + One},
      {"LineHeadThenVertices",
       written<binary_record::LineHeadSize + 3 * binary_record::VertexSize>([&](char* out) {
         // The head holds the ID as a double, the four box values and the vertex count as a
         // uint32; the vertices follow directly.
         out = binary_record::write_line_head(out, 7, roads, 3);
         out = binary_record::write_vertex(out, 10, 20);
         out = binary_record::write_vertex(out, 10.5, 21.25);
         return binary_record::write_vertex(out, 12.125, -4);
       }),
       Seven + Ten + TwelveAndAnEighth + MinusFour + TwentyOneAndAQuarter + "03 00 00 00 " + Ten + Twenty +
           TenAndAHalf + TwentyOneAndAQuarter + TwelveAndAnEighth + MinusFour},
      {"PolygonHeadThenPartCounts",
       written<binary_record::PolygonHeadSize + 2 * binary_record::CountSize>([&](char* out) {
         // After the box come the number of parts and the total of vertices, then one count for
         // each part. Only the layout matters here, so the part counts need not add up to 9; 0x100
         // shows the byte order as 00 01 00 00.
         out = binary_record::write_polygon_head(out, 1, square, 2, 9);
         out = binary_record::write_count(out, 5);
         return binary_record::write_count(out, 0x100);
       }),
       One + Zero + Ten + Zero + Ten + "02 00 00 00 09 00 00 00 05 00 00 00 00 01 00 00 "},
  };
  for (const Case& c : cases) EXPECT_EQ(hex_of(c.written), hex_of(bytes(c.expected_hex))) << c.name;
}

// The copy a little-endian host makes and the bytes one by one of a
// big-endian host write the same bytes.
TEST(BinaryRecords, BothByteOrdersOfTheHostWriteTheSameBytes) {
  using binary_record::detail::write_little_endian;
  // The host's byte order is a template argument, so both ways of writing run on whatever machine
  // runs the test. The size follows from the type of the bits, 4 for a count and 8 for a double.
  auto both = [](auto bits, const std::string& expected_hex, const char* what) {
    constexpr std::size_t Size = sizeof bits;
    char little[Size];
    char big[Size];
    write_little_endian<Size, std::endian::little>(little, bits);
    write_little_endian<Size, std::endian::big>(big, bits);
    EXPECT_EQ(hex_of({little, Size}), expected_hex) << what << ", as a little-endian host";
    EXPECT_EQ(hex_of({big, Size}), expected_hex) << what << ", as a big-endian host";
  };
  both(std::uint32_t{0x01020304}, "04 03 02 01 ", "a count");
  both(std::uint32_t{0xFFFFFFFE}, "fe ff ff ff ", "a count with every high bit");
  both(std::bit_cast<std::uint64_t>(1000.5), ThousandAndAHalf, "a value");
  both(std::bit_cast<std::uint64_t>(-99999.0), Island, "a negative value");
  both(std::bit_cast<std::uint64_t>(2147483647.0), HighestId, "the highest ID");
}

using BinaryVectorFileRun = output_testing::OutputTest;
using Vertices = std::vector<std::pair<double, double>>;

// One entry as the line reader hands it over.
void entry(std::int32_t id, const Vertices& vertices) {
  // The file object is shared and keeps the entry between calls, so the order is start, vertices,
  // end.
  BinaryVectorFile& file = binary_vector_file();
  // The last argument marks an island. It needs both the polygon setting and the ID -99999; in a
  // line file the same ID is an ordinary line.
  file.start_entry(*State.VecOutput, id, State.Polygons && id == -99999);
  for (auto [x, y] : vertices) file.add_vertex(x, y);
  file.end_entry(*State.VecOutput);
}

// One point as the point reader hands it over.
void point(std::int32_t id, double x, double y) {
  struct Point {
    std::int32_t id;
    std::size_t first;
  };
  // One point alone: its coordinates are the whole array, so it begins at index 0, and its box has
  // the same lowest and highest values.
  const double xy[] = {x, y};
  binary_vector_file().points(*State.VecOutput, std::vector<Point>{{id, 0}}, xy, {x, x, y, y});
}

std::string hex_of_vertices(const std::vector<const std::string*>& values) {
  std::string hex;
  for (const std::string* value : values) hex += *value;
  return hex;
}

TEST_F(BinaryVectorFileRun, WholeFilesHaveTheirHandWorkedBytes) {
  // Each ring repeats its first vertex at the end, so each part counts four vertices.
  const Vertices triangle{{0, 0}, {10, 0}, {0, 10}, {0, 0}};
  const Vertices island{{1, 1}, {1, 2}, {2, 1}, {1, 1}};
  const Vertices small{{5, 5}, {6, 5}, {5, 6}, {5, 5}};
  const std::string triangle_hex = hex_of_vertices({&Zero, &Zero, &Ten, &Zero, &Zero, &Ten, &Zero, &Zero});
  const std::string island_hex = hex_of_vertices({&One, &One, &One, &Two, &Two, &One, &One, &One});
  const std::string small_hex = hex_of_vertices({&Five, &Five, &Six, &Five, &Five, &Six, &Five, &Five});
  struct FileCase {
    const char* name;
    // 'A' exists only in this table: the loop turns it into File_ID 'L' with Polygons set.
    char kind;  // 'P' points, 'L' lines, 'A' polygons
    std::function<void()> entries;
    std::string expected_hex;
  };
  const FileCase cases[] = {
      {"EmptyCoverage", 'L', [] {}, "02 " + zeros(260)},
      {"PointsCounted", 'P',
       [] {
         point(1, 1000.5, 2000.25);
         point(2, -3.75, 0.125);
       },
       "01 02 00 00 00 " + zeros(256) + One + ThousandAndAHalf + TwoThousandAndAQuarter + Two +
           MinusThreeAndThreeQuarters + AnEighth},
      {"Line", 'L',
       [] {
         entry(7, {{10, 20}, {10.5, 21.25}, {12.125, -4}});
       },
       "02 01 00 00 00 " + zeros(256) + Seven + Ten + TwelveAndAnEighth + MinusFour + TwentyOneAndAQuarter +
           "03 00 00 00 " + Ten + Twenty + TenAndAHalf + TwentyOneAndAQuarter + TwelveAndAnEighth +
           MinusFour},
      {"IslandIdInALineFileIsALine", 'L',
       [] {
         entry(-99999, {{0, 0}, {1, 1}});
       },
       "02 01 00 00 00 " + zeros(256) + Island + Zero + One + Zero + One + "02 00 00 00 " + Zero + Zero +
           One + One},
      {"IslandsArePartsOfThePolygonBefore", 'A',
       [&] {
         // Four entries make two features. The first has three parts and 12 vertices (0c), and its
         // box stays 0 to 10 because the islands lie inside it. ID 7 is no island and begins a new
         // polygon.
         entry(1, triangle);
         entry(-99999, island);
         entry(-99999, island);
         entry(7, small);
       },
       "03 02 00 00 00 " + zeros(256) + One + Zero + Ten + Zero + Ten + "03 00 00 00 0c 00 00 00 " +
           "04 00 00 00 04 00 00 00 04 00 00 00 " + triangle_hex + island_hex + island_hex + Seven + Five +
           Six + Five + Six + "01 00 00 00 04 00 00 00 04 00 00 00 " + small_hex},
      // With no polygon before it, an island stands as a polygon of its own.
      {"IslandFirstIsAPolygon", 'A',
       [&] {
         // The second island joins the first, so one feature has two parts and 8 vertices, and its
         // box grows from 1..2 to 1..6 both ways.
         entry(-99999, island);
         entry(-99999, small);
       },
       "03 01 00 00 00 " + zeros(256) + Island + One + Six + One + Six + "02 00 00 00 08 00 00 00 " +
           "04 00 00 00 04 00 00 00 " + island_hex + small_hex},
  };
  for (const FileCase& c : cases) {
    // Format, kind and polygon setting must be in place before the output is opened. The file is
    // read only after closing, when all of it has been written, and each case replaces the file of
    // the one before.
    State.Options.format = OutputFormat::Binary;
    State.File_ID = c.kind == 'P' ? 'P' : 'L';
    State.Polygons = c.kind == 'A';
    Open_Out_File();
    c.entries();
    Terminator_Rite();
    Close_Out_Files();
    EXPECT_EQ(hex_of(dir_.read("OUT.VEC")), hex_of(bytes(c.expected_hex))) << c.name;
  }
}

// The count goes in front of records already written out of the buffer.
TEST_F(BinaryVectorFileRun, CountReachesTheHeaderOfAFileBeyondTheBuffer) {
  State.Options.format = OutputFormat::Binary;
  State.File_ID = 'P';
  Open_Out_File();
  // Enough points to fill the buffer about three times, so the header has left it long before the
  // count is known.
  constexpr std::uint32_t Points = 3 * StagedOutput::BufferSize / binary_record::PointRecordSize;
  for (std::uint32_t id = 0; id < Points; ++id) point(static_cast<std::int32_t>(id), id, -1.0 * id);
  Terminator_Rite();
  Close_Out_Files();
  std::string file = dir_.read("OUT.VEC");
  // Checked first and fatally, so a short file stops here and the first five bytes below surely
  // exist.
  ASSERT_EQ(file.size(), binary_record::HeaderSize + Points * binary_record::PointRecordSize);
  char count[4];
  binary_record::write_count(count, Points);
  EXPECT_EQ(file.substr(0, 5), std::string(1, '\x01') + std::string(count, 4));
}

// The vertices of a record, as write_vertex writes them.
std::string vertex_bytes(const std::vector<double>& xy) {
  std::string out(xy.size() / 2 * binary_record::VertexSize, '\0');
  char* at = out.data();
  for (std::size_t v = 0; v < xy.size(); v += 2) at = binary_record::write_vertex(at, xy[v], xy[v + 1]);
  return out;
}

// Coordinates alternate x, y. x rises by one for each vertex while y falls through 1000 values and
// starts again, so with many vertices y runs from shift - 999 to shift. The last vertex does not
// repeat the first.
std::vector<double> ring(std::size_t vertices, double shift) {
  std::vector<double> xy;
  for (std::size_t v = 0; v < vertices; ++v) {
    xy.push_back(shift + static_cast<double>(v));
    xy.push_back(shift - static_cast<double>(v % 1000));
  }
  return xy;
}

// Lines and polygons of more vertices than are held in memory, given in
// pieces, wait in a spill file and come out as the records of the same
// values given whole: a line, and a polygon with an island and the polygon
// after it; the spill file is made once and serves every record. A spill
// file that cannot be made fails the run with the reason.
TEST_F(BinaryVectorFileRun, EntriesBeyondWhatMemoryHoldsAreSpilledAndWrittenWhole) {
  const std::vector<double> first = ring(300'000, 0.5);
  const std::vector<double> island = ring(150'001, 2.25);
  const std::vector<double> second = ring(70'000, -8);
  int spill_files = 0;
  // The real function is kept and wrapped, so spill files are still made but also counted.
  auto unnamed_file = host_files().unnamed_file;
  host_files().unnamed_file = [&](const char* directory) {
    ++spill_files;
    return unnamed_file(directory);
  };
  auto give = [](std::int32_t id, const std::vector<double>& xy) {
    BinaryVectorFile& file = binary_vector_file();
    file.start_entry(*State.VecOutput, id, State.Polygons && id == -99999);
    // The index counts doubles, two to a vertex, and the last piece takes what is left: 70,000
    // vertices are nine pieces of 7,777 and one of 7.
    for (std::size_t at = 0; at < xy.size(); at += 2 * 7'777)
      file.add_vertices(xy.data() + at, std::min<std::size_t>(7'777, (xy.size() - at) / 2));
    file.end_entry(*State.VecOutput);
  };
  auto box_of = [](std::initializer_list<const std::vector<double>*> parts) {
    // The box starts inside out, so the first vertex sets all four sides.
    RecordBox box{1e300, -1e300, 1e300, -1e300};
    for (const std::vector<double>* xy : parts)
      for (std::size_t v = 0; v < xy->size(); v += 2) {
        box = {std::min(box.min_x, (*xy)[v]), std::max(box.max_x, (*xy)[v]),
               std::min(box.min_y, (*xy)[v + 1]), std::max(box.max_y, (*xy)[v + 1])};
      }
    return box;
  };
  auto count = [](std::size_t value) {
    char bytes[binary_record::CountSize];
    binary_record::write_count(bytes, static_cast<std::uint32_t>(value));
    return std::string(bytes, sizeof bytes);
  };
  auto head = [](auto write, std::size_t size) {
    std::string out(size, '\0');
    write(out.data());
    return out;
  };
  auto header = [&](binary_record::ObjectType type, std::uint32_t features) {
    return head([&](char* out) { binary_record::write_header(out, type, features); },
                binary_record::HeaderSize);
  };

  State.Options.format = OutputFormat::Binary;
  State.File_ID = 'L';
  State.Polygons = false;
  Open_Out_File();
  give(3, first);
  give(4, second);
  Terminator_Rite();
  Close_Out_Files();
  std::string lines = header(binary_record::ObjectType::Line, 2);
  // The expected records are built whole from the same values, with the writers whose bytes the
  // tests above check by hand.
  for (const auto& line : {std::pair{3, &first}, std::pair{4, &second}}) {
    const std::vector<double>& xy = *line.second;
    lines += head(
        [&](char* out) { binary_record::write_line_head(out, line.first, box_of({&xy}), xy.size() / 2); },
        binary_record::LineHeadSize);
    lines += vertex_bytes(xy);
  }
  // Compared as a truth value, because a failed EXPECT_EQ would print both texts of several
  // megabytes.
  EXPECT_TRUE(dir_.read("OUT.VEC") == lines) << "the line records differ";

  State.Polygons = true;
  Open_Out_File();
  give(1, first);
  give(-99999, island);
  give(2, second);
  Terminator_Rite();
  Close_Out_Files();
  std::string polygons = header(binary_record::ObjectType::Polygon, 2);
  polygons += head(
      [&](char* out) {
        // The box and vertex total cover the island too: the highest y, 2.25, comes from the
        // island, the other three sides from the first ring, and the total is 450,001.
        binary_record::write_polygon_head(out, 1, box_of({&first, &island}), 2,
                                          (first.size() + island.size()) / 2);
      },
      binary_record::PolygonHeadSize);
  polygons += count(first.size() / 2) + count(island.size() / 2) + vertex_bytes(first) + vertex_bytes(island);
  polygons += head(
      [&](char* out) { binary_record::write_polygon_head(out, 2, box_of({&second}), 1, second.size() / 2); },
      binary_record::PolygonHeadSize);
  polygons += count(second.size() / 2) + vertex_bytes(second);
  EXPECT_TRUE(dir_.read("OUT.VEC") == polygons) << "the polygon records differ";
  // Two runs have been made so far, and several entries in each were long enough to spill.
  EXPECT_EQ(spill_files, 2) << "one spill file a run";

  // From here a spill file cannot be made: -1 with errno set is how the host call reports failure,
  // and the errno supplies the reason in the message below.
  host_files().unnamed_file = [](const char*) {
    errno = ENOSPC;
    return -1;
  };
  Open_Out_File();
  int status = testing_support::exit_status_of([&] { give(1, first); });
  // The real host functions come back before anything else uses files. The run ended inside the
  // entry and never reached Close_Out_Files, so both outputs are dropped by hand.
  host_files() = real_host_files();
  State.VecOutput.reset();
  State.DvcOutput.reset();
  EXPECT_EQ(status, 1);
  EXPECT_NE(
      errors().find("A line too long to be held in memory could not be put in a temporary file: No space "
                    "left on device"),
      std::string::npos)
      << errors();
}

}  // namespace
