// The README's commands, run as a reader would type them. A shell block
// marked `<!-- run -->` (or `<!-- run: needs TOOL... -->`) runs line by line
// in a fresh directory that holds a copy of samples/, with the kavlor just
// built first on PATH, and every line must succeed. The Quick-start blocks
// (`<!-- run: quick-start -->`) build the program themselves; .ci/run runs
// them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/terminal.h"

using testing_support::ScratchDirectory;
using testing_support::shell_quoted;

namespace {

struct ReadmeBlock {
  int line = 0;  // of the README, where the block's first command stands
  std::vector<std::string> needs;
  std::vector<std::string> commands;
};

constexpr std::string_view kMarker = "<!-- run";

// The tools named after "needs" in a marker, "<!-- run: needs a b -->".
std::vector<std::string> needed_tools(const std::string& marker) {
  std::vector<std::string> tools;
  std::istringstream words(marker.substr(kMarker.size()));
  std::string word;
  bool after_needs = false;
  while (words >> word) {
    if (word == "-->") break;
    if (after_needs) tools.push_back(word);
    after_needs = after_needs || word == "needs";
  }
  return tools;
}

// The marked blocks of the README but the Quick start's; a line ending in a
// backslash goes on on the next.
std::vector<ReadmeBlock> marked_blocks() {
  std::ifstream readme(std::filesystem::path(KAVLOR_SOURCE_DIR) / "README.md");
  std::vector<ReadmeBlock> blocks;
  std::string text;
  int number = 0;
  bool marked = false;
  bool inside = false;
  while (std::getline(readme, text)) {
    ++number;
    if (inside) {
      if (text.starts_with("```")) {
        inside = false;
        continue;
      }
      std::vector<std::string>& commands = blocks.back().commands;
      if (!commands.empty() && commands.back().ends_with('\\'))
        commands.back() += "\n" + text;
      else if (!text.empty())
        commands.push_back(text);
      if (blocks.back().line == 0) blocks.back().line = number;
    } else if (text.starts_with(kMarker)) {
      marked = text.find("quick-start") == std::string::npos;
      if (marked) blocks.push_back({0, needed_tools(text), {}});
    } else if (marked && text.starts_with("```")) {
      inside = true;
      marked = false;
    }
  }
  return blocks;
}

// Runs `command` with bash in `directory`, standard input empty and the
// built kavlor first on PATH; its exit status, and what it printed in
// `printed`.
int run_command(const std::string& command, const std::filesystem::path& directory,
                const std::filesystem::path& bin, std::string& printed) {
  std::string line = "cd " + shell_quoted(directory.string()) + " && PATH=" + shell_quoted(bin.string()) +
                     ":\"$PATH\" bash -o pipefail -c " + shell_quoted(command) + " </dev/null 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> buffer{};
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    printed.append(buffer.data(), got);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Readme, EveryMarkedCommandRunsAsWritten) {
  std::vector<ReadmeBlock> blocks = marked_blocks();
  // A marker broken by an edit would leave the commands unchecked.
  ASSERT_FALSE(blocks.empty()) << "no block of README.md is marked <!-- run -->";
  ScratchDirectory bin;
  std::filesystem::create_symlink(KAVLOR_BINARY, bin.path() / "kavlor");
  for (const ReadmeBlock& block : blocks) {
    SCOPED_TRACE("the block at line " + std::to_string(block.line) + " of README.md");
    bool tools_missing = false;
    for (const std::string& tool : block.needs) {
      if (testing_support::tool_on_path(tool)) continue;
      if (testing_support::in_ci()) ADD_FAILURE() << tool << " is needed in CI";
      std::cout << "README.md:" << block.line << ": " << tool << " is not installed: block skipped\n";
      tools_missing = true;
    }
    if (tools_missing) continue;
    ScratchDirectory checkout;
    std::filesystem::copy(std::filesystem::path(KAVLOR_SOURCE_DIR) / "samples", checkout.path() / "samples");
    for (const std::string& command : block.commands) {
      std::string printed;
      EXPECT_EQ(run_command(command, checkout.path(), bin.path(), printed), 0) << command << "\n" << printed;
    }
  }
}

}  // namespace
