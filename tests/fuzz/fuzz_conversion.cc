// libFuzzer target: arbitrary bytes as the input file of a whole command-line
// conversion, with a headless console and scripted answers. Every input must
// end in a completed conversion or in a failure with exit status 1; after a
// failure no output file may remain, and a completed conversion must have
// written the records it read (as printf writes them), with bounds that
// cover exactly them.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/driver.h"
#include "state/conversion_state.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

const fs::path& work_directory() {
  static const fs::path directory = [] {
    std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string pattern = base + "/kavlor-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) finding("mkdtemp failed");
    return fs::path(pattern);
  }();
  return directory;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void write_file(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The first coordinate starts the bounds; a file without any leaves the
// documentation file's starting values.
struct Bounds {
  bool any = false;
  double min_x = 9.22E+18, max_x = -9.22E+20, min_y = 9.22E+18, max_y = -9.22E+18;

  void fold(double x, double y) {
    if (!any) {
      any = true;
      min_x = max_x = x;
      min_y = max_y = y;
      return;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
};

struct Record {
  std::vector<std::string> coordinate_lines;
};

// Reads the vector file back: its records' structure must hold, and the
// coordinates widen `bounds` as the program's own bounds were widened.
std::vector<Record> check_vector_file(const std::string& text, Bounds& bounds) {
  std::vector<Record> records;
  std::istringstream lines(text);
  std::string line;
  auto next = [&](const char* what) {
    if (!std::getline(lines, line)) finding(std::string("vector file ends before ") + what);
    if (line.empty() || line.back() != '\r') finding("vector line without CR LF");
    line.pop_back();
  };
  for (;;) {
    next("the terminator");
    long long id = 0, count = 0;
    char tail = 0;
    if (std::sscanf(line.c_str(), "%lld %lld%c", &id, &count, &tail) != 2)
      finding("bad record header: " + line);
    if (id == 0 && count == 0) break;
    if (count < 1) finding("record without coordinates: " + line);
    records.emplace_back();
    for (long long i = 0; i < count; ++i) {
      next("the coordinates");
      records.back().coordinate_lines.push_back(line);
      double x = 0, y = 0;
      if (std::sscanf(line.c_str(), "%lf %lf%c", &x, &y, &tail) != 2) finding("bad coordinate line: " + line);
      bounds.fold(x, y);
    }
  }
  if (std::getline(lines, line)) finding("text after the terminator record");
  return records;
}

// A point record holds one coordinate pair (a line record holds as many as
// its first line counts, which reading the records checks); a polygon's
// ring is closed, of four pairs at least.
void check_records_against_tables(const std::vector<Record>& records) {
  for (const Record& record : records) {
    const std::vector<std::string>& pairs = record.coordinate_lines;
    if (State.File_ID == 'P' && pairs.size() != 1) finding("a point record of several coordinate pairs");
    if (State.Polygons && (pairs.size() < 4 || pairs.front() != pairs.back()))
      finding("a polygon record that is not a closed ring of four pairs or more");
  }
}

// The documentation file's bounds are the same doubles as the vector file's
// coordinates, written with seven significant digits instead of six decimals.
void check_bound(const std::string& dvc, const char* label, double from_records) {
  std::size_t at = dvc.find(label);
  if (at == std::string::npos) finding(std::string("no ") + label + " line");
  double written = std::strtod(dvc.c_str() + at + std::string(label).size(), nullptr);
  double tolerance = 1e-6 * std::fabs(from_records) + 1e-6;
  if (std::fabs(written - from_records) > tolerance)
    finding(std::string(label) + std::to_string(written) + " but records give " +
            std::to_string(from_records));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = work_directory();
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
  write_file(dir / "IN.UNG", data, size);
  const uint8_t answers[] = "1\nm\n";
  write_file(dir / "answers", answers, sizeof answers - 1);

  std::string in_path = (dir / "IN.UNG").string();
  std::string out_path = (dir / "OUT.UNG").string();
  const char* argv[] = {"kavlor", in_path.c_str(), out_path.c_str(), nullptr};
  int in_fd = ::open((dir / "answers").c_str(), O_RDONLY | O_CLOEXEC);
  int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int status = run(3, argv, console::Streams{in_fd, null_fd, null_fd});
  ::close(in_fd);
  ::close(null_fd);

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  if (status == 1) {
    if (names != std::vector<std::string>{"IN.UNG", "answers"}) finding("files left behind after a failure");
    return 0;
  }
  if (status != 0) finding("exit status " + std::to_string(status));
  if (names != std::vector<std::string>{"IN.UNG", "OUT.DVC", "OUT.VEC", "answers"})
    finding("a completed run without both outputs");

  Bounds bounds;
  check_records_against_tables(check_vector_file(read_file(dir / "OUT.VEC"), bounds));
  std::string dvc = read_file(dir / "OUT.DVC");
  check_bound(dvc, "min X       : ", bounds.min_x);
  check_bound(dvc, "max X       : ", bounds.max_x);
  check_bound(dvc, "min Y       : ", bounds.min_y);
  check_bound(dvc, "max Y       : ", bounds.max_y);
  return 0;
}
