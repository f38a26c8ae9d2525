// A run killed outright (SIGKILL, which no handler sees) at any one of its
// file calls, from the first to the last of its final moves, replacing an
// old pair or making a new one, with unnamed or hidden staged files, on a
// file system with hard links or without: the next run into the same
// output names, whether it then converts or fails before reading its input,
// leaves one run's pair in place, whole, and no staged file of theirs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/driver.h"
#include "host/host_files.h"
#include "support/mounts.h"
#include "support/program.h"
#include "support/staging.h"
#include "support/traced.h"

namespace {

using testing_support::ScratchDirectory;
using testing_support::Staging;

const std::string OldVec = "earlier vector file\r\n";
const std::string OldDvc = "earlier documentation file\r\n";

using Pair = std::pair<std::string, std::string>;

// The host's calls of a file system like this one, or like exFAT and FAT:
// no unnamed files, no hard links.
HostFileCalls calls_of(bool like_fat) {
  HostFileCalls calls = testing_support::host_files_staging(like_fat ? Staging::Named : Staging::Unnamed);
  return like_fat ? testing_support::without_hard_links(calls) : calls;
}

// `calls`, killing this process right before the `at`-th of them (from 0).
HostFileCalls killing_at(const HostFileCalls& calls, int at) {
  auto count = std::make_shared<int>(0);
  return testing_support::observed(calls, [count, at](const char*) {
    if ((*count)++ == at) ::raise(SIGKILL);
  });
}

// "kavlor IN OUT" in `directory`, in a child process with `calls`; true
// when the run was killed, false when it ended with `status`.
bool killed_run(const std::filesystem::path& directory, const HostFileCalls& calls,
                const std::string& in = "IN.UNG", int status = 0, const std::string& out = "OUT.UNG") {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(99);
    host_files() = calls;
    int answers[2];
    if (::pipe(answers) != 0 || ::write(answers[1], "1\nm\n", 4) != 4) ::_exit(99);
    ::close(answers[1]);
    int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const char* argv[] = {"kavlor", in.c_str(), out.c_str()};
    ::_exit(run(3, argv, {answers[0], nowhere, nowhere}));
  }
  int ended = 0;
  ::waitpid(pid, &ended, 0);
  if (WIFSIGNALED(ended) && WTERMSIG(ended) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == status) << "status " << ended;
  return false;
}

struct Case {
  const char* name;
  bool like_fat;  // the host's calls made to refuse what FAT refuses
  bool old_outputs;
  // On a real file system of this kind, else in a scratch directory.
  std::optional<testing_support::FileSystem> disk;
};

namespace fs = std::filesystem;

class KilledRun : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (GetParam().disk) {
      mount_ = std::make_unique<testing_support::ScratchMount>(*GetParam().disk, 16);
      KAVLOR_REQUIRE_MOUNT(*mount_, *GetParam().disk);
    }
    prepare();
    EXPECT_FALSE(killed_run(root(), calls()));
    converted_ = pair();
    with_pair_ = entries();
  }

  fs::path root() const { return mount_ ? mount_->path() : dir_.path(); }
  HostFileCalls calls() const { return calls_of(GetParam().like_fat); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string read(const std::string& name) const {
    std::ifstream file(root() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(root() / name, std::ios::binary) << content;
  }
  void prepare() const {
    for (const std::string& name : entries()) fs::remove(root() / name);
    write("IN.UNG", testing_support::golden("WELLS.UNG"));
    if (GetParam().old_outputs) {
      write("OUT.VEC", OldVec);
      write("OUT.DVC", OldDvc);
    }
  }
  Pair pair() const { return {read("OUT.VEC"), read("OUT.DVC")}; }
  // The directory as a run killed there left it: nothing of it, or its
  // whole pair, and nothing else.
  bool whole() const {
    std::vector<std::string> left = entries();
    bool old_pair = GetParam().old_outputs && pair() == Pair{OldVec, OldDvc};
    return (left == with_pair_ && (pair() == converted_ || old_pair)) ||
           (left == std::vector<std::string>{"IN.UNG"} && !GetParam().old_outputs);
  }
  // After a run into the same names that failed before reading its input,
  // or that converted.
  void expect_one_runs_pair(bool converted) const {
    if (converted) {
      EXPECT_EQ(entries(), with_pair_);
      EXPECT_EQ(pair(), converted_);
    } else {
      EXPECT_TRUE(whole()) << testing::PrintToString(entries()) << read("OUT.VEC") << read("OUT.DVC");
    }
  }

  std::unique_ptr<testing_support::ScratchMount> mount_;
  ScratchDirectory dir_;
  Pair converted_;
  std::vector<std::string> with_pair_;
};

TEST_P(KilledRun, IsFinishedOrUndoneByTheNextRun) {
  const Case c = GetParam();
  // Kills that left more than a whole pair, and kills that left a new
  // vector file beside the old documentation file, for the next run to mend.
  int kills = 0, leftovers = 0, half_pairs = 0;
  for (int at = 0;; ++at) {
    SCOPED_TRACE("killed before file call " + std::to_string(at));
    prepare();
    if (!killed_run(root(), killing_at(calls(), at))) break;
    ++kills;
    leftovers += !whole();
    half_pairs += c.old_outputs && read("OUT.VEC") != OldVec && read("OUT.DVC") == OldDvc;
    // The next run: one that fails before it reads its input, or one that
    // converts, by turns.
    bool converts = at % 2 == 1;
    auto next =
        testing_support::run_kavlor({converts ? "IN.UNG" : "MISSING.UNG", "OUT.UNG"}, "1\nm\n", root());
    ASSERT_EQ(next.exit_status, converts ? 0 : 1) << next.err;
    expect_one_runs_pair(converts);
  }
  EXPECT_GT(kills, 20);
  EXPECT_GT(leftovers, 0);
  if (c.old_outputs) {
    EXPECT_GT(half_pairs, 0);
  }
}

// The run that mends a killed run's moves may be killed itself, at any of
// its file calls: the run after it mends them all the same.
TEST_P(KilledRun, ARunKilledWhileItMendsIsMendedByTheNext) {
  int mended = 0;
  for (int at = 0;; ++at) {
    prepare();
    if (!killed_run(root(), killing_at(calls(), at))) break;
    // Where the moves had been written down (in the lock of the first
    // name): what is left to mend is more than abandoned files.
    std::vector<std::string> left = entries();
    bool moves_begun = std::any_of(left.begin(), left.end(), [this](const std::string& name) {
      return name.size() > 5 && name.compare(name.size() - 5, 5, "~lock") == 0 &&
             read(name).rfind("kavlor moves\n", 0) == 0;
    });
    if (whole() || !moves_begun) continue;
    for (int mending_at = 0;; ++mending_at) {
      SCOPED_TRACE("killed before file call " + std::to_string(at) + ", then before call " +
                   std::to_string(mending_at) + " of the next run");
      prepare();
      ASSERT_TRUE(killed_run(root(), killing_at(calls(), at)));
      if (!killed_run(root(), killing_at(calls(), mending_at), "MISSING.UNG", 1)) break;
      ++mended;
      auto next = testing_support::run_kavlor({"MISSING.UNG", "OUT.UNG"}, "", root());
      ASSERT_EQ(next.exit_status, 1) << next.err;
      expect_one_runs_pair(false);
    }
  }
  EXPECT_GT(mended, 0);
}

// Names as long as a directory takes, sharing their first 240 bytes: a run
// killed at any file call of its moves into one pair is mended by the next
// run into that pair alone; runs into the other pair, failing or
// converting, touch nothing of it.
TEST(KilledRunOfLongNames, IsMendedByARunIntoItsOwnNamesAlone) {
  namespace fs = std::filesystem;
  const std::string shared(247, 'a');
  const std::string killed = shared + "2", other = shared + "1";
  const std::string old_vec = "earlier vector file\r\n";
  for (bool like_fat : {false, true}) {
    int kills = 0;
    for (int at = 0;; ++at) {
      SCOPED_TRACE(std::string(like_fat ? "like FAT, " : "") + "killed before file call " +
                   std::to_string(at));
      ScratchDirectory dir;
      dir.write("IN.UNG", testing_support::golden("WELLS.UNG"));
      dir.write(killed + ".VEC", old_vec);
      dir.write(killed + ".DVC", OldDvc);
      if (!killed_run(dir.path(), killing_at(calls_of(like_fat), at), "IN.UNG", 0, killed + ".ung")) break;
      ++kills;
      // What the killed run left under its names.
      auto left_of_killed = [&] {
        std::map<std::string, std::string> left;
        for (const std::string& name : dir.entries())
          if (name.find(killed) != std::string::npos) left[name] = dir.read(name);
        return left;
      };
      const auto left = left_of_killed();
      EXPECT_FALSE(killed_run(dir.path(), calls_of(like_fat), "MISSING.UNG", 1, other + ".ung"));
      EXPECT_FALSE(killed_run(dir.path(), calls_of(like_fat), "IN.UNG", 0, other + ".ung"));
      EXPECT_EQ(left_of_killed(), left);
      EXPECT_FALSE(killed_run(dir.path(), calls_of(like_fat), "MISSING.UNG", 1, killed + ".ung"));
      auto mended = left_of_killed();
      ASSERT_EQ(mended.size(), 2u) << testing::PrintToString(mended);
      bool old_pair = mended[killed + ".VEC"] == old_vec && mended[killed + ".DVC"] == OldDvc;
      bool new_pair = mended[killed + ".VEC"] == testing_support::golden("WELLS.VEC") &&
                      mended[killed + ".DVC"] == dir.read(other + ".DVC");
      EXPECT_TRUE(old_pair || new_pair) << testing::PrintToString(mended);
    }
    EXPECT_GT(kills, 20);
  }
}

using testing_support::FileSystem;

INSTANTIATE_TEST_SUITE_P(Moves, KilledRun,
                         testing::Values(Case{"OverAnOldPair", false, true, {}},
                                         Case{"NewPair", false, false, {}},
                                         Case{"OverAnOldPairWithoutLinks", true, true, {}},
                                         Case{"NewPairWithoutLinks", true, false, {}},
                                         Case{"OverAnOldPairOnExFat", false, true, FileSystem::ExFat}),
                         [](const auto& test) { return std::string(test.param.name); });

// The program itself, stopped at each system call of its final moves and
// killed there, on the file systems it meets.
using KilledProgram = KilledRun;

TEST_P(KilledProgram, AtEachSystemCallOfTheFinalMovesIsMendedByTheNextRun) {
  int kills = 0;
  for (int at = 0;; ++at) {
    SCOPED_TRACE("killed before system call " + std::to_string(at) + " of the final moves");
    prepare();
    testing_support::TracedRun traced = testing_support::run_kavlor_killed_at(
        {"--span", "1", "--unit", "m", "IN.UNG", "OUT.UNG"}, root(), at);
#if defined(KAVLOR_EMULATED)
    if (!traced.traced) GTEST_SKIP() << "the emulator lets no program be traced: left to native builds";
#endif
    if (!traced.traced) GTEST_SKIP() << "the kernel does not let this test trace the program";
    if (!traced.killed) {
      EXPECT_EQ(traced.exit_status, 0);
      expect_one_runs_pair(true);
      break;
    }
    ++kills;
    bool converts = at % 2 == 1;
    auto next =
        testing_support::run_kavlor({converts ? "IN.UNG" : "MISSING.UNG", "OUT.UNG"}, "1\nm\n", root());
    ASSERT_EQ(next.exit_status, converts ? 0 : 1) << next.err;
    expect_one_runs_pair(converts);
  }
  EXPECT_GT(kills, 10);
}

INSTANTIATE_TEST_SUITE_P(SystemCalls, KilledProgram,
                         testing::Values(Case{"OverAnOldPair", false, true, {}},
                                         Case{"NewPair", false, false, {}},
                                         Case{"OverAnOldPairOnExt4", false, true, FileSystem::Ext4},
                                         Case{"OverAnOldPairOnExFat", false, true, FileSystem::ExFat},
                                         Case{"NewPairOnExFat", false, false, FileSystem::ExFat}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
