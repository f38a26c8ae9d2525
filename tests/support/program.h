// Test support: runs the kavlor program as a separate process in a scratch
// directory, with the given standard input, and collects what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
  int exit_status = -1;  // 128 + N when the program died of signal N
  std::string out;
  std::string err;
};

// Runs KAVLOR_BINARY with `args` in `directory`, standard input fed from
// `input` (a pipe; no terminal anywhere).
ProgramResult run_kavlor(const std::vector<std::string>& args, const std::string& input,
                         const std::filesystem::path& directory);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to a file in the directory and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& content) const;
  // The content of a file in the directory.
  std::string read(const std::string& name) const;
  // The names of the entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
