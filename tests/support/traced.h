// Test support: the kavlor program stopped at one of its system calls and
// killed there outright, as a crash or `kill -9` would end it, so that a
// test can step through every call of a stretch of a run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct TracedRun {
  // The kernel let the program be traced.
  bool traced = false;
  // It was killed before it ended.
  bool killed = false;
  int exit_status = -1;
};

// Runs KAVLOR_BINARY with `args` in `directory`, standard input, output
// and error on /dev/null, and kills it (SIGKILL) right before its `at`-th
// system call (from 0) counted from the one that begins its final moves
// into place: the write-back started before replacing a file, else the
// first link that names an output, else the creation of the record of the
// moves.
TracedRun run_kavlor_killed_at(const std::vector<std::string>& args, const std::filesystem::path& directory,
                               int at);

}  // namespace testing_support
