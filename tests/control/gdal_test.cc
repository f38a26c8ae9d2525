// The binary pair as its real client reads it: whole conversions with
// --format vct, opened with GDAL (ogrinfo for the layer, ogr2ogr to GeoJSON
// for every ID and vertex). Skipped with a message where GDAL is not
// installed, and a failure in CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/terminal.h"

using testing_support::crlf;
using testing_support::run_kavlor;
using testing_support::ScratchDirectory;

namespace {

// Standard output of a shell command run in `directory`.
std::string output_of(const std::string& command, const std::filesystem::path& directory) {
  std::string line = "cd " + testing_support::shell_quoted(directory.string()) + " && " + command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string text;
  std::array<char, 4096> buffer{};
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    text.append(buffer.data(), got);
  pclose(pipe);
  return text;
}

// Nested arrays of numbers, in GeoJSON's brackets, with every number as
// "%.17g" writes the double it reads as: "[ 1.0, 2.5 ]" and "[1,2.5]" are
// the same.
std::string canonical(const std::string& text) {
  std::string out;
  bool after_element = false;
  for (std::size_t at = 0; at < text.size();) {
    char ch = text[at];
    if (ch == '[' || ch == ']') {
      if (ch == '[' && after_element) out += ',';
      out += ch;
      after_element = ch == ']';
      ++at;
      continue;
    }
    if (ch == ',' || ch == ' ') {
      ++at;
      continue;
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str() + at, &end);
    if (end == text.c_str() + at) return "not a number at " + text.substr(at);
    if (after_element) out += ',';
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", value);
    out += number;
    after_element = true;
    at = static_cast<std::size_t>(end - text.c_str());
  }
  return out;
}

struct Feature {
  std::string id;           // as a number, compared as the double it reads as
  std::string coordinates;  // GeoJSON's, any spacing and form of number
  bool operator==(const Feature& other) const {
    return std::strtod(id.c_str(), nullptr) == std::strtod(other.id.c_str(), nullptr) &&
           canonical(coordinates) == canonical(other.coordinates);
  }
  friend void PrintTo(const Feature& f, std::ostream* os) { *os << f.id << " " << canonical(f.coordinates); }
};

// The features of ogr2ogr's GeoJSON, one a line.
std::vector<Feature> features_of(const std::string& geojson) {
  std::vector<Feature> features;
  std::istringstream lines(geojson);
  for (std::string line; std::getline(lines, line);) {
    std::size_t id = line.find("\"id\": ");
    std::size_t coordinates = line.find("\"coordinates\": ");
    if (id == std::string::npos || coordinates == std::string::npos) continue;
    id += 6;
    coordinates += 15;
    std::size_t geometry_end = line.rfind('}');
    std::size_t coordinates_end = line.rfind('}', geometry_end - 1);
    features.push_back({line.substr(id, line.find_first_of(" }", id) - id),
                        line.substr(coordinates, coordinates_end - coordinates)});
  }
  return features;
}

// The value of `key` in the .vdc, as the double it reads as.
double vdc_value(const std::string& vdc, const std::string& key) {
  std::size_t at = vdc.find(key);
  if (at == std::string::npos) return -1;
  return std::strtod(vdc.c_str() + vdc.find(':', at) + 1, nullptr);
}

struct Box {
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
};

// The box of every number pair in the features.
Box box_of(const std::vector<Feature>& features) {
  Box box;
  bool any = false;
  for (const Feature& feature : features) {
    std::string numbers = canonical(feature.coordinates);
    std::replace(numbers.begin(), numbers.end(), '[', ' ');
    std::replace(numbers.begin(), numbers.end(), ']', ' ');
    std::replace(numbers.begin(), numbers.end(), ',', ' ');
    std::istringstream in(numbers);
    for (std::string x, y; in >> x >> y;) {
      double xv = std::strtod(x.c_str(), nullptr);
      double yv = std::strtod(y.c_str(), nullptr);
      box = any ? Box{std::min(box.min_x, xv), std::max(box.max_x, xv), std::min(box.min_y, yv),
                      std::max(box.max_y, yv)}
                : Box{xv, xv, yv, yv};
      any = true;
    }
  }
  return box;
}

struct Case {
  const char* name;
  std::string ung;
  std::vector<std::string> options{};  // besides --format vct --span 1
  const char* geometry = "Point";      // as ogrinfo names it
  std::vector<Feature> features{};
  const char* srs = "ENGCRS[\"Plane\"";  // a text of the layer's spatial reference
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

std::string sample(const char* name) {
  std::ifstream file(std::filesystem::path(KAVLOR_SOURCE_DIR) / "samples" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The entry `id` of `count` vertices, the vertex i at (i / 4 + `shift`,
// -i * 1e-9), closed into a ring when `ring`; its GeoJSON coordinates go to
// `coordinates`.
std::string long_entry(const char* id, int count, double shift, bool ring, std::string& coordinates) {
  std::string ung = std::string(id) + "\n";
  coordinates = "[";
  for (int i = 0; i < count; ++i) {
    int at = ring && i == count - 1 ? 0 : i;
    char pair[64];
    std::snprintf(pair, sizeof pair, "%.17g %.17g", at / 4.0 + shift, -at * 1e-9);
    ung += std::string(pair) + "\n";
    coordinates += std::string(i == 0 ? "[" : ",[") + pair + "]";
  }
  coordinates += "]";
  std::replace(coordinates.begin(), coordinates.end(), ' ', ',');
  return ung + "END\n";
}

class Gdal : public testing::TestWithParam<Case> {};

TEST_P(Gdal, ReadsEveryFeatureAsConverted) {
  KAVLOR_REQUIRE_TOOL(testing_support::tool_on_path("ogrinfo"), "ogrinfo");
  const Case& c = GetParam();
  ScratchDirectory dir;
  dir.write("IN.UNG", c.ung);
  std::vector<std::string> args{"--format", "vct", "--span", "1"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  if (std::find(args.begin(), args.end(), "--unit") == args.end()) args.insert(args.end(), {"--unit", "m"});
  args.insert(args.end(), {"IN.UNG", "OUT.UNG"});
  auto result = run_kavlor(args, "", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"IN.UNG", "OUT.vct", "OUT.vdc"}));

  std::string layer = output_of("ogrinfo -ro -so -al OUT.vct", dir.path());
  EXPECT_NE(layer.find(std::string("Geometry: ") + c.geometry + "\n"), std::string::npos) << layer;
  EXPECT_NE(layer.find("Feature Count: " + std::to_string(c.features.size()) + "\n"), std::string::npos)
      << layer;
  EXPECT_NE(layer.find(c.srs), std::string::npos) << layer;
  // ogrinfo shows the extent as "%f" does; the .vdc holds it exactly.
  Box box = box_of(c.features);
  char extent[2048];
  std::snprintf(extent, sizeof extent, "Extent: (%f, %f) - (%f, %f)\n", box.min_x, box.min_y, box.max_x,
                box.max_y);
  EXPECT_NE(layer.find(extent), std::string::npos) << extent << layer;
  std::string vdc = dir.read("OUT.vdc");
  EXPECT_EQ(vdc_value(vdc, "min. X"), box.min_x);
  EXPECT_EQ(vdc_value(vdc, "max. X"), box.max_x);
  EXPECT_EQ(vdc_value(vdc, "min. Y"), box.min_y);
  EXPECT_EQ(vdc_value(vdc, "max. Y"), box.max_y);

  // GDAL's significant figures trim the last digit of some doubles; 30
  // decimals tell apart every double from 1e-9 up, and large ones come in
  // 18 significant figures.
  std::string geojson =
      output_of("ogr2ogr -f GeoJSON -lco COORDINATE_PRECISION=30 /vsistdout/ OUT.vct", dir.path());
  EXPECT_EQ(features_of(geojson), c.features) << geojson;
}

std::string line_coordinates;
const std::string LongLine = long_entry("3", 1000, 0, false, line_coordinates);

// Entries far longer than the 1 MiB the input is read in at a time: a line
// over three of them, and a polygon whose ring and island each cross from
// one to the next.
std::string longest_coordinates;
const std::string LongestLine = long_entry("9", 100000, 0, false, longest_coordinates);
std::string outer_coordinates;
std::string island_coordinates;
std::string small_coordinates;
const std::string LongRings = long_entry("1 2.5 -1e-9", 40000, 0, true, outer_coordinates) +
                              long_entry("-99999", 40000, 0.125, true, island_coordinates) +
                              long_entry("2", 4, 0, true, small_coordinates);

// More than the few MiB from which the input is read by worker threads,
// chunk by chunk: polygons and islands on both sides of many cuts.
std::vector<std::string> threaded_coordinates(4);
const std::string ThreadedRings = long_entry("5 1 -1", 60000, 0, true, threaded_coordinates[0]) +
                                  long_entry("-99999", 60000, 0.125, true, threaded_coordinates[1]) +
                                  long_entry("6", 60000, 0.25, true, threaded_coordinates[2]) +
                                  long_entry("-99999", 60000, 0.375, true, threaded_coordinates[3]);

INSTANTIATE_TEST_SUITE_P(
    Conversions, Gdal,
    testing::Values(
        Case{.name = "WellsSample",
             .ung = sample("WELLS.UNG"),
             .features = {{"1", "[1000.5, 2000.25]"}, {"2", "[-3.75, 0.125]"}}},
        Case{.name = "RoadsSample",
             .ung = sample("ROADS.UNG"),
             .geometry = "Line String",
             .features = {{"7", "[[10,20],[10.5,21.25],[12.125,-4]]"}, {"12", "[[0,0],[10,5],[-2,3]]"}}},
        Case{.name = "PointsAtTheLimits",
             .ung = crlf({"-2147483648 1e-9 1e300", "2147483647 -1e300 0.000000001",
                          "0 123456.78901234567 -0.1", "5", "6.25", "-7", "-99999 1 2 ", "END"}),
             .features = {{"-2147483648", "[1e-9, 1e300]"},
                          {"2147483647", "[-1e300, 1e-9]"},
                          {"0", "[123456.78901234567, -0.1]"},
                          {"5", "[6.25, -7]"},
                          {"-99999", "[1, 2]"}}},
        Case{.name = "PointsWithZ",
             .ung = crlf({"1 0.5 0.25 100", "2 1.5 -0.25 200", "END"}),
             .features = {{"1", "[0.5, 0.25]"}, {"2", "[1.5, -0.25]"}}},
        Case{.name = "LinesLongAndShort",
             .ung = LongLine + "4\n1e300 -1e300\n-1e-9 1e-9\nEND\nEND\n",
             .geometry = "Line String",
             .features = {{"3", line_coordinates}, {"4", "[[1e300,-1e300],[-1e-9,1e-9]]"}}},
        Case{.name = "PolygonsWithIslands",
             .ung = crlf({"1 2.5 2.5", "0 0",   "5 0",   "5 5", "0 5", "0 0", "END",
                          "-99999",    "1 1",   "1 2",   "2 2", "1 1", "END", "-99999 3.5 3.5",
                          "3 3",       "4 3",   "4 4",   "3 3", "END", "2",   "10 10",
                          "11 10",     "11 11", "10 10", "END", "END"}),
             .geometry = "Polygon",
             .features = {{"1",
                           "[[[0,0],[5,0],[5,5],[0,5],[0,0]],[[1,1],[1,2],[2,2],[1,1]],"
                           "[[3,3],[4,3],[4,4],[3,3]]]"},
                          {"2", "[[[10,10],[11,10],[11,11],[10,10]]]"}}},
        Case{.name = "LineAcrossThreeReads",
             .ung = "8\n0 0\n1 1\nEND\n" + LongestLine + "10\n2 2\n3 3\nEND\nEND\n",
             .geometry = "Line String",
             .features = {{"8", "[[0,0],[1,1]]"}, {"9", longest_coordinates}, {"10", "[[2,2],[3,3]]"}}},
        Case{.name = "PolygonAndIslandAcrossReads",
             .ung = LongRings + "END\n",
             .geometry = "Polygon",
             .features = {{"1", "[" + outer_coordinates + "," + island_coordinates + "]"},
                          {"2", "[" + small_coordinates + "]"}}},
        Case{.name = "PolygonsReadByWorkerThreads",
             .ung = ThreadedRings + "END\n",
             .geometry = "Polygon",
             .features = {{"5", "[" + threaded_coordinates[0] + "," + threaded_coordinates[1] + "]"},
                          {"6", "[" + threaded_coordinates[2] + "," + threaded_coordinates[3] + "]"}}},
        Case{.name = "EmptyPointCoverage", .ung = "END\r\n"},
        Case{.name = "EmptyLineCoverage", .ung = "END\r\nEND\r\n", .geometry = "Line String"},
        Case{.name = "LatLong",
             .ung = crlf({"1 2.2945 48.8584", "2 -74.0445 40.6892", "END"}),
             .options = {"--ref-system", "latlong", "--unit", "deg"},
             .features = {{"1", "[2.2945, 48.8584]"}, {"2", "[-74.0445, 40.6892]"}},
             .srs = "GEOGCRS[\"WGS 84\""},
        Case{.name = "Utm31North",
             .ung = crlf({"1 448251.9 5411932.7", "END"}),
             .options = {"--ref-system", "utm-31n"},
             .features = {{"1", "[448251.9, 5411932.7]"}},
             .srs = "UTM zone 31N"},
        Case{.name = "PlaneInFeet",
             .ung = crlf({"1 1 2", "END"}),
             .options = {"--ref-system", "plane", "--unit", "ft"},
             .features = {{"1", "[1, 2]"}},
             .srs = "Foot"},
        // A name of the operator's own, which GDAL knows only from an IDRISI
        // .ref file: the layer still opens, in an unknown plane.
        Case{.name = "OwnReferenceSystem",
             .ung = crlf({"1 1 2", "END"}),
             .options = {"--ref-system", "us83tx1"},
             .features = {{"1", "[1, 2]"}},
             .srs = "ENGCRS[\"Unknown\""}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
