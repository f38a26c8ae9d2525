// Seeded generator of large ungenerate files for the benchmark, laid out the
// way ARC/Info writes them: right-aligned IDs, coordinate columns padded with
// leading blanks, 1 to 6 decimals, CR LF line ends. The same seed always gives
// the same bytes, so runs on different days compare like with like.
//
//   kavlor_bench_generate point FILE COUNT [SEED]   COUNT point entries
//   kavlor_bench_generate line FILE COUNT [SEED]    COUNT lines of 2 to 999 vertices
//   kavlor_bench_generate point-e|line-e FILE COUNT [SEED]
//                          the same in the form of double-precision exports:
//                          9-digit IDs, E notation with 15 significant digits
//   kavlor_bench_generate long-line FILE COUNT [SEED] one line of COUNT vertices
//
// Prints the number of entries and vertices written, for the runner.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// splitmix64: tiny, fast, and fixed by its definition, so the bytes do not
// depend on the standard library's engines or distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [low, high]; the modulo bias is irrelevant here.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }

 private:
  std::uint64_t state_;
};

constexpr std::int64_t kMicro = 1'000'000;  // coordinates are held in millionths

// Output through one large buffer; the generator must not be the slow part
// of preparing a 175 MB file.
class Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file) { buffer_.reserve(kCapacity + 256); }
  ~Writer() { flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      failed_ = true;
    buffer_.clear();
  }
  bool failed() const { return failed_; }

  void text(std::string_view s) {
    buffer_.append(s);
    if (buffer_.size() >= kCapacity) flush();
  }

  // Right-aligned in `width` columns, as ARC/Info pads its columns.
  void right_aligned(std::string_view field, std::size_t width) {
    if (field.size() < width) buffer_.append(width - field.size(), ' ');
    text(field);
  }

 private:
  static constexpr std::size_t kCapacity = 1 << 20;
  std::FILE* file_;
  std::string buffer_;
  bool failed_ = false;
};

std::string_view format_integer(char (&out)[32], std::int64_t value) {
  auto [end, ec] = std::to_chars(out, out + sizeof out, value);
  (void)ec;
  return {out, static_cast<std::size_t>(end - out)};
}

// A coordinate given in millionths, written with `decimals` digits after the
// point (1 to 6); digits dropped are zero by construction of the value.
std::string_view format_coordinate(char (&out)[32], std::int64_t micros, int decimals) {
  char* p = out;
  if (micros < 0) {
    *p++ = '-';
    micros = -micros;
  }
  p = std::to_chars(p, out + sizeof out, micros / kMicro).ptr;
  *p++ = '.';
  std::int64_t fraction = micros % kMicro;
  for (int digit = 0; digit < decimals; ++digit) {
    fraction *= 10;
    *p++ = static_cast<char>('0' + fraction / kMicro);
    fraction %= kMicro;
  }
  return {out, static_cast<std::size_t>(p - out)};
}

// Rounds `micros` down to `decimals` decimals so the written text is exact.
std::int64_t truncate_to(std::int64_t micros, int decimals) {
  static constexpr std::int64_t kStep[] = {1'000'000, 100'000, 10'000, 1'000, 100, 10, 1};
  return micros / kStep[decimals] * kStep[decimals];
}

// Column widths: a point line is 46 bytes and a vertex line 35 with CR LF.
struct Column {
  std::size_t width;
};
constexpr Column kIdColumn{10};
constexpr Column kPointColumn{17};
constexpr Column kVertexXColumn{16};
constexpr Column kVertexYColumn{17};

struct Totals {
  std::int64_t entries = 0;
  std::int64_t vertices = 0;
};

// The form of double-precision exports: 9-digit IDs, coordinates as "%.14E".
bool exported_form = false;
constexpr std::int64_t kExportedIdBase = 100'000'000;

void write_coordinate(Writer& out, Random& random, std::int64_t micros, Column column, int min_decimals = 1) {
  int decimals = static_cast<int>(random.between(min_decimals, 6));
  char text[32];
  if (exported_form) {
    int length = std::snprintf(text, sizeof text, "%.14E", static_cast<double>(micros) / kMicro);
    out.right_aligned({text, static_cast<std::size_t>(length)}, column.width + 6);
    return;
  }
  out.right_aligned(format_coordinate(text, truncate_to(micros, decimals), decimals), column.width);
}

void write_id(Writer& out, std::int64_t id) {
  char text[32];
  out.right_aligned(format_integer(text, exported_form ? kExportedIdBase + id : id), kIdColumn.width);
}

// Points spread over a region of about 1000 by 1000 km, some of it west of
// the origin so that negative coordinates occur too.
Totals write_points(Writer& out, Random& random, std::int64_t count) {
  for (std::int64_t id = 1; id <= count; ++id) {
    write_id(out, id);
    write_coordinate(out, random, random.between(-250'000 * kMicro, 750'000 * kMicro), kPointColumn);
    // The kind of the file is told from its tail: the next-to-last character
    // of the last entry's line must be a digit, so its Y gets two decimals.
    write_coordinate(out, random, random.between(4'000'000 * kMicro, 5'000'000 * kMicro), kPointColumn,
                     id == count ? 2 : 1);
    out.text("\r\n");
  }
  out.text("END\r\n");
  return {count, 0};
}

// Lines as random walks of steps up to 50 m, each starting somewhere in the
// same region as the points.
// `vertices_each`: 0 for 2 to 999 vertices a line.
Totals write_lines(Writer& out, Random& random, std::int64_t count, std::int64_t vertices_each = 0) {
  Totals totals;
  for (std::int64_t id = 1; id <= count; ++id) {
    write_id(out, id);
    out.text("\r\n");
    std::int64_t x = random.between(-250'000 * kMicro, 750'000 * kMicro);
    std::int64_t y = random.between(4'000'000 * kMicro, 5'000'000 * kMicro);
    std::int64_t vertices = vertices_each != 0 ? vertices_each : random.between(2, 999);
    for (std::int64_t vertex = 0; vertex < vertices; ++vertex) {
      x += random.between(-50 * kMicro, 50 * kMicro);
      y += random.between(-50 * kMicro, 50 * kMicro);
      write_coordinate(out, random, x, kVertexXColumn);
      write_coordinate(out, random, y, kVertexYColumn);
      out.text("\r\n");
    }
    out.text("END\r\n");
    totals.vertices += vertices;
  }
  out.text("END\r\n");
  totals.entries = count;
  return totals;
}

int usage() {
  std::fprintf(stderr,
               "usage: kavlor_bench_generate point|line|point-e|line-e|long-line FILE COUNT [SEED]\n");
  return 2;
}

bool parse_number(const char* text, std::int64_t& value) {
  std::string_view s(text);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc{} && end == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return usage();
  std::string_view kind(argv[1]);
  std::int64_t count = 0;
  std::int64_t seed = 1;
  if (kind != "point" && kind != "line" && kind != "point-e" && kind != "line-e" && kind != "long-line")
    return usage();
  exported_form = kind.ends_with("-e");
  if (!parse_number(argv[3], count) || count < 1) return usage();
  if (argc == 5 && !parse_number(argv[4], seed)) return usage();

  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  Random random(static_cast<std::uint64_t>(seed));
  Totals totals;
  bool failed = false;
  {
    Writer out(file);
    if (kind.starts_with("point"))
      totals = write_points(out, random, count);
    else if (kind == "long-line")
      totals = write_lines(out, random, 1, count);
    else
      totals = write_lines(out, random, count);
    out.flush();
    failed = out.failed();
  }
  if (std::fclose(file) != 0 || failed) {
    std::fprintf(stderr, "%s: write failed\n", argv[2]);
    return 1;
  }
  std::printf("%lld entries %lld vertices\n", static_cast<long long>(totals.entries),
              static_cast<long long>(totals.vertices));
  return 0;
}
