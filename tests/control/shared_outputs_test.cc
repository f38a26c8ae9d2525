// Several runs writing outputs of the same names at once: the pair in place
// afterwards is always one run's, never the vector file of one input beside
// the documentation file of another, and every run completes. A run that
// waits for another's moves can still be interrupted, or killed, meanwhile
// and leaves nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program.h"

namespace {

using testing_support::RunningKavlor;
using testing_support::ScratchDirectory;

constexpr std::chrono::seconds Limit(20);
constexpr int Inputs = 4;

std::string input_name(int input) { return "IN" + std::to_string(input) + ".UNG"; }

// Input n holds points of its own, so that its vector file and its
// documentation file (title and bounds) are told from every other input's.
std::string input_text(int input) {
  std::string text;
  for (int id = 1; id <= 50; ++id)
    text +=
        std::to_string(id) + " " + std::to_string(input * 1000 + id) + ".5 " + std::to_string(id) + ".25\r\n";
  return text + "END\r\n";
}

using Pair = std::pair<std::string, std::string>;

TEST(SharedOutputs, ConcurrentRunsLeaveOneRunsPair) {
  ScratchDirectory dir;
  std::map<Pair, int> pairs;
  for (int input = 0; input < Inputs; ++input) {
    dir.write(input_name(input), input_text(input));
    auto alone = testing_support::run_kavlor({input_name(input), "ALONE.UNG"}, "1\nm\n", dir.path());
    ASSERT_EQ(alone.exit_status, 0) << alone.err;
    pairs[{dir.read("ALONE.VEC"), dir.read("ALONE.DVC")}] = input;
  }
  std::filesystem::remove(dir.path() / "ALONE.VEC");
  std::filesystem::remove(dir.path() / "ALONE.DVC");
  std::vector<std::string> expected = dir.entries();
  expected.insert(expected.begin(), {"OUT.DVC", "OUT.VEC"});
  std::sort(expected.begin(), expected.end());

  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<RunningKavlor>> runs;
    for (int input = 0; input < Inputs; ++input)
      runs.push_back(std::make_unique<RunningKavlor>(std::vector<std::string>{input_name(input), "OUT.UNG"},
                                                     dir.path()));
    // All wait at the unit question, then go on at once: their moves come
    // as close together as they can.
    for (auto& run : runs) run->write_input("1\n");
    for (auto& run : runs) ASSERT_TRUE(run->wait_input_taken(Limit));
    for (auto& run : runs) run->write_input("m\n");
    for (auto& run : runs) {
      testing_support::ProgramResult result = run->wait();
      EXPECT_EQ(result.exit_status, 0) << result.err;
    }
    EXPECT_EQ(pairs.count({dir.read("OUT.VEC"), dir.read("OUT.DVC")}), 1u) << "a pair of two runs";
    EXPECT_EQ(dir.entries(), expected);
  }
}

// Whether process `pid` waits for a lock on a whole file (flock).
bool waits_for_lock(int pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string field;
    fields >> field;  // the number of the lock
    if (!(fields >> field) || field != "->") continue;
    std::string kind, advisory, mode;
    int holder = 0;
    if (fields >> kind >> advisory >> mode >> holder && kind == "FLOCK" && holder == pid) return true;
  }
  return false;
}

// The outputs of a run that waits have no names yet: whether it is
// interrupted or killed meanwhile, nothing is left. It says what it waits
// for, and a run into other names of the directory passes it.
TEST(SharedOutputs, ARunWaitsForAnotherRunsMovesAndCanBeEndedMeanwhile) {
  const std::string OldVec = "earlier vector file\r\n";
  // 0: the other run's moves end and this run goes on.
  for (int signal_number : {0, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    ScratchDirectory dir;
    dir.write("WELLS.UNG", testing_support::golden("WELLS.UNG"));
    dir.write("OUT.VEC", OldVec);
    // This test is the other run, its moves into OUT.VEC under way.
    const std::string lock = ".OUT.VEC.kavlor-~lock";
    int other = ::open((dir.path() / lock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::vector<std::string> before = dir.entries();
    RunningKavlor program({"WELLS.UNG", "OUT.UNG"}, dir.path());
    program.write_input("1\nm\n");
    bool waiting = testing_support::wait_until([&] { return waits_for_lock(program.pid()); }, Limit);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(dir.entries(), before);
    if (signal_number == 0) {
      auto passing = testing_support::run_kavlor({"--span", "1", "--unit", "m", "WELLS.UNG", "ELSE.UNG"}, "",
                                                 dir.path());
      EXPECT_EQ(passing.exit_status, 0) << passing.err;
      std::filesystem::remove(dir.path() / "ELSE.VEC");
      std::filesystem::remove(dir.path() / "ELSE.DVC");
    }
    // A signal is seen while the lock is still held; the other run lets go
    // of it as a run does, its name removed first.
    auto let_go = [&] {
      std::filesystem::remove(dir.path() / lock);
      ::close(other);
    };
    if (signal_number == 0)
      let_go();
    else
      program.send(signal_number);
    testing_support::ProgramResult result = program.wait();
    if (signal_number == 0) {
      EXPECT_EQ(result.exit_status, 0) << result.err;
      EXPECT_NE(
          result.err.find("kavlor: waiting for another run that writes OUT.VEC (it holds ./" + lock + ")"),
          std::string::npos)
          << result.err;
      EXPECT_EQ(dir.read("OUT.VEC"), testing_support::golden("WELLS.VEC"));
    } else {
      EXPECT_EQ(result.exit_status, 128 + signal_number);
      EXPECT_EQ(dir.entries(), before);
      EXPECT_EQ(dir.read("OUT.VEC"), OldVec);
      let_go();
    }
  }
}

}  // namespace
