// Conversions read by worker threads in chunks, compared with the one-thread
// run of the same input: generated files of every accepted form, cut into
// chunks from a few bytes to a MiB, read with 2 to 16 threads, must give the
// same bytes, messages and exit status; so must each with a problem in its
// first chunk, a middle one, its last, and at a chunk's first line.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "control/driver.h"
#include "host/host_files.h"
#include "input/entry_run.h"
#include "support/headless.h"
#include "support/numbers_of_any_size.h"

namespace {

struct Outcome {
  int status = 0;
  std::string vec;
  std::string dvc;
  std::string errors;
};

class ParallelRun : public testing_support::HeadlessConsole {
 public:
  void TearDown() override {
    use_chunk_size(0);
    HeadlessConsole::TearDown();
  }

  // The text pair, or with `binary` the binary one, which takes the
  // entries' values instead of their text.
  Outcome convert(const std::string& threads, bool binary = false) {
    std::string in_path = (dir_.path() / "IN.UNG").string();
    std::string out_path = (dir_.path() / "OUT.UNG").string();
    answer("");
    const char* format = binary ? "--format=vct" : "--format=vec";
    const char* argv[] = {"kavlor", "--threads", threads.c_str(), format,           "--span", "1",
                          "--unit", "m",         in_path.c_str(), out_path.c_str(), nullptr};
    Outcome outcome;
    outcome.status = run(10, argv, streams());
    outcome.errors = errors();
    const char* vec = binary ? "OUT.vct" : "OUT.VEC";
    const char* dvc = binary ? "OUT.vdc" : "OUT.DVC";
    if (outcome.status == 0) {
      outcome.vec = dir_.read(vec);
      outcome.dvc = dir_.read(dvc);
      std::filesystem::remove(dir_.path() / vec);
      std::filesystem::remove(dir_.path() / dvc);
    }
    EXPECT_EQ(dir_.entries().size(), 1u) << "a file was left";
    return outcome;
  }
};

// Mostly the values of maps, now and then one of any size and length.
std::string coordinate(std::mt19937_64& random) {
  double value = static_cast<double>(random() % 20'000'000) / 1000.0 - 10'000.0;
  char text[64];
  switch (random() % 9) {
    case 8:
      return testing_support::coordinate_of_any_size(random).text;
    case 0:
      std::snprintf(text, sizeof text, "%.15E", value);
      break;
    case 1:
      std::snprintf(text, sizeof text, "%.9f", value);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%g", value == 0 ? -0.0 : value);
      break;
    default:
      std::snprintf(text, sizeof text, "%.3f", value);
  }
  return text;
}

// Separators as files write them: blanks, tabs, commas, CR LF, LF, a lone CR.
std::string blank(std::mt19937_64& random) {
  static const char* const Blanks[] = {" ", "  ", "\t", ",", "   ", " \r "};
  return Blanks[random() % std::size(Blanks)];
}
std::string line_end(std::mt19937_64& random) { return random() % 3 == 0 ? "\n" : "\r\n"; }

std::string points(int count, bool spread, bool three_d) {
  std::mt19937_64 random(count);
  std::string text;
  for (int n = 1; n <= count; ++n) {
    std::string between = spread && n % 3 == 0 ? line_end(random) : blank(random);
    text += std::to_string(n * 7 - 3) + between + coordinate(random) + (three_d ? "," : between) +
            coordinate(random);
    if (three_d) text += ",12.5";
    text += line_end(random);
  }
  return text + "END" + line_end(random);
}

std::string lines(int count, bool spread, bool three_d, bool polygons) {
  std::mt19937_64 random(count + 1);
  std::string text;
  for (int n = 1; n <= count; ++n) {
    bool island = polygons && n % 4 == 0;
    text += std::to_string(island ? -99999 : n);
    if (polygons && n % 2 == 1) text += "  " + coordinate(random) + "  " + coordinate(random);
    text += line_end(random);
    std::size_t vertices = 4 + random() % (n % 9 == 0 ? 3000 : 40);
    std::string first;
    for (std::size_t v = 0; v < vertices; ++v) {
      std::string vertex =
          coordinate(random) + (spread && v % 5 == 2 ? line_end(random) : blank(random)) + coordinate(random);
      if (v == 0) first = vertex;
      // Every third ring left open, to be closed by repeating its first vertex.
      if (polygons && v + 1 == vertices && n % 3 != 0) vertex = first;
      text += vertex + (three_d ? " 7" : "") + line_end(random);
    }
    text += (n % 2 == 0 ? "END" : "end of it") + line_end(random);
  }
  return text + "END" + line_end(random);
}

// Closed rings with the ID alone on the ID line, as polygon exports without
// label points write them: a line file whose every line is a closed ring;
// `open_at` leaves that line open.
std::string rings(int count, int open_at = 0) {
  std::mt19937_64 random(count + 2);
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += std::to_string(n) + line_end(random);
    std::size_t vertices = 4 + random() % (n % 9 == 0 ? 3000 : 40);
    std::string first;
    for (std::size_t v = 0; v < vertices; ++v) {
      std::string vertex = coordinate(random) + blank(random) + coordinate(random);
      if (v == 0) first = vertex;
      if (v + 1 == vertices && n != open_at) vertex = first;
      text += vertex + line_end(random);
    }
    text += "END" + line_end(random);
  }
  return text + "END" + line_end(random);
}

struct Form {
  const char* name;
  std::string text;
};

const std::vector<Form>& forms() {
  static const std::vector<Form> all = {
      {"points", points(3000, false, false)},
      {"points spread over lines", points(2500, true, false)},
      {"points 3D", points(2000, false, true)},
      {"lines", lines(60, false, false, false)},
      {"lines spread over lines", lines(40, true, false, false)},
      {"lines 3D", lines(30, false, true, false)},
      {"polygons", lines(50, false, false, true)},
      {"polygons 3D", lines(30, false, true, true)},
      {"rings without label points", rings(50)},
  };
  return all;
}

// The form with the field that starts at or after `at` replaced by text.
std::string with_problem(const std::string& text, std::size_t at) {
  std::size_t start = text.find_first_of(" \t,\n", at);
  if (start == std::string::npos) return text + "x";
  start = text.find_first_not_of(" \t,\r\n", start);
  if (start == std::string::npos) return text + "x";
  return text.substr(0, start) + "x" + text.substr(start);
}

TEST_F(ParallelRun, EveryChunkingGivesWhatOneThreadGives) {
  for (const Form& form : forms()) {
    const std::size_t size = form.text.size();
    for (std::size_t chunk : {std::size_t{24}, std::size_t{700}, std::size_t{8192}}) {
      std::vector<std::pair<std::string, std::string>> inputs = {{"as generated", form.text}};
      // The first line of the second chunk or so: where a chunk begins.
      std::size_t boundary = form.text.find('\n', chunk) + 1;
      for (auto [where, at] : {std::pair<const char*, std::size_t>{"in the first chunk", 3},
                               {"in a middle chunk", size / 2},
                               {"in the last chunk", size - 12},
                               {"at a chunk's first line", boundary}})
        inputs.emplace_back(where, with_problem(form.text, at));
      for (const auto& [what, text] : inputs) {
        dir_.write("IN.UNG", text);
        use_chunk_size(0);
        Outcome expected = convert("1");
        use_chunk_size(chunk);
        for (const char* threads : {"2", "5", "16"}) {
          SCOPED_TRACE(std::string(form.name) + ", " + what + ", chunks of " + std::to_string(chunk) + ", " +
                       threads + " threads");
          Outcome outcome = convert(threads);
          EXPECT_EQ(outcome.status, expected.status);
          EXPECT_EQ(outcome.errors, expected.errors);
          EXPECT_TRUE(outcome.vec == expected.vec) << "the vector files differ";
          EXPECT_EQ(outcome.dvc, expected.dvc);
          // A run that completes reads every chunk; the guesses stand for
          // most of the chunks of a usual size.
          if (expected.status == 0) {
            ChunkCounts counts = last_chunk_counts();
            EXPECT_GT(counts.chunks, 3u);
            if (chunk > 1000 && std::string(form.name).find("spread") == std::string::npos) {
              EXPECT_LE(counts.read_again * 4, counts.chunks);
            }
          }
        }
      }
    }
  }
}

// Whether every line is a closed ring is told across chunks as on one
// thread, a ring's first vertex in one chunk and its last in another.
TEST_F(ParallelRun, PolygonExportHintIsTheSameInChunks) {
  const std::string hint = "every line is a closed ring of 4 vertices or more";
  for (int open_at : {0, 1, 25, 50}) {
    dir_.write("IN.UNG", rings(50, open_at));
    use_chunk_size(0);
    Outcome expected = convert("1");
    ASSERT_EQ(expected.status, 0) << expected.errors;
    EXPECT_EQ(expected.errors.find(hint) != std::string::npos, open_at == 0) << expected.errors;
    for (std::size_t chunk : {std::size_t{24}, std::size_t{700}, std::size_t{8192}}) {
      use_chunk_size(chunk);
      EXPECT_EQ(convert("5").errors, expected.errors) << "line " << open_at << " open, chunks of " << chunk;
    }
  }
}

// The binary pair takes the values of the same reading: the same in chunks.
TEST_F(ParallelRun, TheBinaryPairIsTheSameInChunks) {
  for (const Form& form : forms()) {
    dir_.write("IN.UNG", form.text);
    use_chunk_size(0);
    Outcome expected = convert("1", true);
    ASSERT_EQ(expected.status, 0) << form.name << ": " << expected.errors;
    for (std::size_t chunk : {std::size_t{24}, std::size_t{4096}}) {
      use_chunk_size(chunk);
      Outcome outcome = convert("7", true);
      EXPECT_EQ(outcome.errors, expected.errors) << form.name << ", chunks of " << chunk;
      EXPECT_TRUE(outcome.vec == expected.vec) << form.name << ", chunks of " << chunk << ": the .vct differ";
      EXPECT_EQ(outcome.dvc, expected.dvc) << form.name << ", chunks of " << chunk;
    }
  }
}

// Chunks of the usual size over an input of several of them, a line of
// more vertices than a chunk holds among its entries.
TEST_F(ParallelRun, AnInputOfManyChunksOfTheUsualSize) {
  std::string text = "1\n";
  for (int v = 0; v < 300'000; ++v) text += std::to_string(v) + ".5 -" + std::to_string(v % 977) + ".25\n";
  text += "END\n";
  for (int n = 2; n < 30'000; ++n) text += std::to_string(n) + "\n0 0\n" + std::to_string(n) + " 1.5\nEND\n";
  text += "END\n";
  for (const std::string& input : {text, with_problem(text, text.size() - 100)}) {
    dir_.write("IN.UNG", input);
    Outcome expected = convert("1");
    for (const char* threads : {"3", "16"}) {
      Outcome outcome = convert(threads);
      EXPECT_EQ(outcome.status, expected.status) << threads;
      EXPECT_EQ(outcome.errors, expected.errors) << threads;
      EXPECT_TRUE(outcome.vec == expected.vec) << threads << ": the vector files differ";
      EXPECT_EQ(outcome.dvc, expected.dvc) << threads;
      EXPECT_GT(last_chunk_counts().chunks, 3u) << threads;
    }
  }
}

// Text that reaches the file while worker threads read it (appended behind
// the final END as the first chunk is read) is read as one thread reads the
// file as it then stands: a second coverage is a malformed input, blank
// lines are none; with every thread count and in both formats.
TEST_F(ParallelRun, TextAppendedWhileTheFileIsReadIsReadAsOneThreadReadsIt) {
  const std::string form = lines(60, false, false, false);
  const std::thread::id main_thread = std::this_thread::get_id();
  for (const char* appended : {"1\r\n5 6\r\n7 8\r\nEND\r\nEND\r\n", "\r\n  \r\n"}) {
    for (bool binary : {false, true}) {
      SCOPED_TRACE(std::string(binary ? "vct, " : "vec, ") + (appended[0] == '1' ? "a coverage" : "blanks"));
      for (const char* threads : {"2", "16"}) {
        dir_.write("IN.UNG", form);
        use_chunk_size(4096);
        std::atomic<bool> grown = false;
        host_files().pread = [&](int fd, void* buffer, size_t size, off_t offset) -> ssize_t {
          if (std::this_thread::get_id() != main_thread && !grown.exchange(true)) {
            std::ofstream(dir_.path() / "IN.UNG", std::ios::app | std::ios::binary) << appended;
          }
          return ::pread(fd, buffer, size, offset);
        };
        Outcome outcome = convert(threads, binary);
        host_files() = real_host_files();
        ASSERT_TRUE(grown) << threads << " threads: no chunk was read";
        Outcome expected = convert("1", binary);
        EXPECT_EQ(outcome.status, expected.status) << threads << " threads";
        EXPECT_EQ(outcome.errors, expected.errors) << threads << " threads";
        EXPECT_TRUE(outcome.vec == expected.vec) << threads << " threads: the vector files differ";
        EXPECT_EQ(outcome.dvc, expected.dvc) << threads << " threads";
      }
    }
  }
}

}  // namespace
