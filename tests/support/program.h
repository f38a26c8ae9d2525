// Test support: runs the kavlor program as a separate process in a scratch
// directory, with the given standard input, and collects what it printed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_directory.h"

namespace testing_support {

// The lines of a file as the DOS world writes them, each ended by CR LF.
inline std::string crlf(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) (text += line) += "\r\n";
  return text;
}

// The golden file NAME of tests/data, byte for byte: the two examples
// WELLS (points) and ROADS (one line) as .UNG inputs, and the .VEC and .DVC
// files they convert to, as C:\DATA\NAME.UNG, WELLS with the span 1 in m
// and ROADS with 2.5e3 in ft.
std::string golden(const std::string& name);

// A test that needs a tool the machine may lack: outside CI it is skipped
// with a message naming the tool; in CI (KAVLOR_CI set by .ci/run), where
// every tool is installed, its absence is a failure.
#define KAVLOR_REQUIRE_TOOL(available, tool)                                  \
  do {                                                                        \
    if (!(available)) {                                                       \
      if (::testing_support::in_ci()) FAIL() << (tool) << " is needed in CI"; \
      GTEST_SKIP() << (tool) << " is not installed: skipped";                 \
    }                                                                         \
  } while (false)

// Whether the suite runs in CI.
bool in_ci();

// Whether `command` is found on PATH.
bool tool_on_path(const std::string& command);

struct ProgramResult {
  int exit_status = -1;  // 128 + N when the program died of signal N
  std::string out;
  std::string err;
};

// Runs KAVLOR_BINARY with `args` in `directory`, standard input fed from
// `input` (a pipe; no terminal anywhere). `shell_setup`, a shell command,
// runs just before the program (a ulimit, say).
ProgramResult run_kavlor(const std::vector<std::string>& args, const std::string& input,
                         const std::filesystem::path& directory, const std::string& shell_setup = "");

// KAVLOR_BINARY started like run_kavlor, but left running, so that a test can
// act on it at a moment it chooses: send it a signal once its temporary file
// has appeared, or once it has taken the input written so far.
class RunningKavlor {
 public:
  // `shell_setup` as for run_kavlor.
  RunningKavlor(const std::vector<std::string>& args, const std::filesystem::path& directory,
                const std::string& shell_setup = "");
  // A program still running is killed and reaped.
  ~RunningKavlor();
  RunningKavlor(const RunningKavlor&) = delete;
  RunningKavlor& operator=(const RunningKavlor&) = delete;

  int pid() const { return pid_; }
  // Writes to the program's standard input, which stays open.
  void write_input(std::string_view text);
  // Polls until the program has read everything written to its standard
  // input (the pipe is empty), up to `limit`.
  bool wait_input_taken(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void send(int signal_number);
  // Closes standard input, waits for the end and collects what was printed.
  ProgramResult wait();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool reaped_ = false;
};

// A point file of `points` entries, CR LF line ends: entry i holds the ID i,
// X = 3i + 0.25 and Y = 7i + 0.75. A million points take a conversion long
// enough for a test to catch it under way.
std::string generated_point_file(int points);

// The sizes of the files in `directory` that process `pid` has open for
// writing, in the order of their descriptors: the outputs it is staging,
// the vector file first, whether they have a name yet or not.
std::vector<std::uintmax_t> staged_output_sizes(int pid, const std::filesystem::path& directory);

// Polls `ready` until it holds, up to `limit`; whether it held.
bool wait_until(const std::function<bool()>& ready,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace testing_support
