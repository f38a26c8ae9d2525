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

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control/driver.h"
#include "host/host_files.h"
#include "support/program.h"
#include "support/staging.h"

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

// "kavlor IN.UNG OUT.UNG" in `directory`, in a child process with `calls`;
// true when the run was killed, false when it completed.
bool killed_run(const ScratchDirectory& directory, const HostFileCalls& calls) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(directory.path().c_str()) != 0) ::_exit(99);
    host_files() = calls;
    int answers[2];
    if (::pipe(answers) != 0 || ::write(answers[1], "1\nm\n", 4) != 4) ::_exit(99);
    ::close(answers[1]);
    int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const char* argv[] = {"kavlor", "IN.UNG", "OUT.UNG"};
    ::_exit(run(3, argv, {answers[0], nowhere, nowhere}));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return false;
}

struct Case {
  const char* name;
  bool like_fat;
  bool old_outputs;
};

class KilledRun : public testing::TestWithParam<Case> {
 protected:
  void prepare() {
    for (const std::string& name : dir_.entries()) std::filesystem::remove(dir_.path() / name);
    dir_.write("IN.UNG", testing_support::golden("WELLS.UNG"));
    if (GetParam().old_outputs) {
      dir_.write("OUT.VEC", OldVec);
      dir_.write("OUT.DVC", OldDvc);
    }
  }
  Pair pair() const { return {dir_.read("OUT.VEC"), dir_.read("OUT.DVC")}; }

  ScratchDirectory dir_;
};

TEST_P(KilledRun, IsFinishedOrUndoneByTheNextRun) {
  const Case c = GetParam();
  prepare();
  ASSERT_FALSE(killed_run(dir_, calls_of(c.like_fat)));
  const Pair converted = pair();
  const std::vector<std::string> with_pair = dir_.entries();
  const std::vector<std::string> without_pair{"IN.UNG"};

  // Kills that left more than the pair, and kills that left a new vector
  // file beside the old documentation file, for the next run to mend.
  int kills = 0, leftovers = 0, half_pairs = 0;
  for (int at = 0;; ++at) {
    SCOPED_TRACE("killed before file call " + std::to_string(at));
    prepare();
    if (!killed_run(dir_, killing_at(calls_of(c.like_fat), at))) break;
    ++kills;
    std::vector<std::string> left = dir_.entries();
    if (left != with_pair && left != without_pair && !(c.old_outputs && left.size() == 3)) ++leftovers;
    if (c.old_outputs && dir_.read("OUT.VEC") != OldVec && dir_.read("OUT.DVC") == OldDvc) ++half_pairs;
    // The next run: one that fails before it reads its input, or one that
    // converts, by turns.
    bool converts = at % 2 == 1;
    auto next =
        testing_support::run_kavlor({converts ? "IN.UNG" : "MISSING.UNG", "OUT.UNG"}, "1\nm\n", dir_.path());
    ASSERT_EQ(next.exit_status, converts ? 0 : 1) << next.err;
    if (dir_.entries() == without_pair && !c.old_outputs && !converts) continue;
    EXPECT_EQ(dir_.entries(), with_pair);
    Pair in_place = pair();
    if (converts)
      EXPECT_EQ(in_place, converted);
    else
      EXPECT_TRUE(in_place == converted || (c.old_outputs && in_place == Pair{OldVec, OldDvc}))
          << in_place.first << in_place.second;
  }
  EXPECT_GT(kills, 20);
  EXPECT_GT(leftovers, 0);
  if (c.old_outputs) {
    EXPECT_GT(half_pairs, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, KilledRun,
                         testing::Values(Case{"OverAnOldPair", false, true}, Case{"NewPair", false, false},
                                         Case{"OverAnOldPairWithoutLinks", true, true},
                                         Case{"NewPairWithoutLinks", true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
