// Interrupts at any moment of a run: in the dialogue, in the middle of a
// large conversion, at the questions, while a staged output gets its name,
// during the final moves. Until both outputs are in place the run ends with
// 128 plus the signal number, no output or temporary file is left, files
// already there under the output names stay as they were, and a terminal
// gets its modes and colours back; once they are, the run has completed.
// Signals that the caller ignores stay ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "control/driver.h"
#include "control/signals.h"
#include "host/host_files.h"
#include "support/program.h"
#include "support/staging.h"
#include "support/terminal.h"

namespace {

using testing_support::PaneCapture;
using testing_support::RunningKavlor;
using testing_support::ScratchDirectory;
using testing_support::TerminalSession;

constexpr std::chrono::seconds Limit(20);
constexpr int LargePoints = 1000000;

const std::string WellsUng = testing_support::golden("WELLS.UNG");
// What stands under the output names before the run.
const std::string OldVec = "earlier vector file\r\n";
const std::string OldDvc = "earlier documentation file\r\n";

// One large input for the whole suite, linked into each test's directory.
class LargeInput {
 public:
  static const std::filesystem::path& file() {
    static LargeInput input;
    return input.path_;
  }

 private:
  LargeInput() : path_(directory_.write("BIG.UNG", testing_support::generated_point_file(LargePoints))) {}
  ScratchDirectory directory_;
  std::filesystem::path path_;
};

enum class Moment { Dialogue, Conversion, Questions };

std::string name_of(Moment moment) {
  switch (moment) {
    case Moment::Dialogue:
      return "InTheDialogue";
    case Moment::Conversion:
      return "MidConversion";
    case Moment::Questions:
      return "AtTheQuestions";
  }
  return {};
}

void PrintTo(Moment moment, std::ostream* out) { *out << name_of(moment); }

// A directory with the input of `moment` and earlier files under the
// output names OUT.VEC and OUT.DVC.
void prepare(const ScratchDirectory& scratch, Moment moment) {
  if (moment == Moment::Conversion)
    std::filesystem::create_hard_link(LargeInput::file(), scratch.path() / "BIG.UNG");
  else
    scratch.write("WELLS.UNG", WellsUng);
  scratch.write("OUT.VEC", OldVec);
  scratch.write("OUT.DVC", OldDvc);
}

std::vector<std::string> arguments_for(Moment moment) {
  if (moment == Moment::Dialogue) return {};
  return {moment == Moment::Conversion ? "BIG.UNG" : "WELLS.UNG", "OUT.UNG"};
}

bool vector_file_begun(int pid, const ScratchDirectory& scratch) {
  std::vector<std::uintmax_t> sizes = testing_support::staged_output_sizes(pid, scratch.path());
  return !sizes.empty() && sizes[0] > 0;
}

bool outputs_under_way(int pid, const ScratchDirectory& scratch) {
  return testing_support::staged_output_sizes(pid, scratch.path()).size() == 2;
}

// Holds the program still with SIGSTOP while `signal_number` is sent, so
// that it lands exactly where the program stood.
void interrupt_where_it_stands(int pid, int signal_number) {
  ::kill(pid, SIGSTOP);
  ::kill(pid, signal_number);
  ::kill(pid, SIGCONT);
}

void expect_nothing_left(const ScratchDirectory& scratch, const std::vector<std::string>& before) {
  EXPECT_EQ(scratch.entries(), before);
  EXPECT_EQ(scratch.read("OUT.VEC"), OldVec);
  EXPECT_EQ(scratch.read("OUT.DVC"), OldDvc);
}

// Without a terminal: standard input and output are pipes.
class HeadlessInterrupt : public ::testing::TestWithParam<std::tuple<Moment, int>> {};

TEST_P(HeadlessInterrupt, EndsWithTheSignalAndLeavesNoFile) {
  auto [moment, signal_number] = GetParam();
  ScratchDirectory scratch;
  prepare(scratch, moment);
  std::vector<std::string> before = scratch.entries();
  RunningKavlor program(arguments_for(moment), scratch.path());

  switch (moment) {
    case Moment::Dialogue:
      // The welcome screen's key; the program then waits for the directory.
      program.write_input("\n");
      ASSERT_TRUE(program.wait_input_taken(Limit));
      program.send(signal_number);
      break;
    case Moment::Conversion:
      ASSERT_TRUE(
          testing_support::wait_until([&] { return vector_file_begun(program.pid(), scratch); }, Limit));
      interrupt_where_it_stands(program.pid(), signal_number);
      break;
    case Moment::Questions:
      // The span has been read once standard input is empty; the program
      // waits for the unit.
      program.write_input("1\n");
      ASSERT_TRUE(program.wait_input_taken(Limit));
      ASSERT_TRUE(outputs_under_way(program.pid(), scratch));
      program.send(signal_number);
      break;
  }

  testing_support::ProgramResult result = program.wait();
  EXPECT_EQ(result.exit_status, 128 + signal_number);
  // Nothing meant for a terminal goes into a pipe.
  EXPECT_EQ(result.out, "");
  expect_nothing_left(scratch, before);
}

// Every signal that ends a run, and SIGKILL, which nothing can catch: the
// outputs have no names until the end, so even then nothing is left.
struct EndingSignal {
  int number;
  const char* name;
};
constexpr EndingSignal EndingSignals[] = {
    {SIGINT, "Sigint"},       {SIGTERM, "Sigterm"}, {SIGHUP, "Sighup"},   {SIGQUIT, "Sigquit"},
    {SIGALRM, "Sigalrm"},     {SIGUSR1, "Sigusr1"}, {SIGUSR2, "Sigusr2"}, {SIGXCPU, "Sigxcpu"},
    {SIGVTALRM, "Sigvtalrm"}, {SIGPROF, "Sigprof"}, {SIGKILL, "Sigkill"},
};

// Where the outputs are staged under hidden names, a killed run leaves them
// for the next run to remove (the killed runs' tests).
std::vector<int> ending_signal_numbers() {
  std::vector<int> numbers;
  for (const EndingSignal& signal : EndingSignals)
    if (signal.number != SIGKILL || testing_support::HostHasUnnamedFiles) numbers.push_back(signal.number);
  return numbers;
}

std::string signal_name(int number) {
  for (const EndingSignal& signal : EndingSignals)
    if (signal.number == number) return signal.name;
  return "Signal" + std::to_string(number);
}

std::vector<int> interrupt_signal_numbers() {
  std::vector<int> numbers = ending_signal_numbers();
  std::erase(numbers, SIGKILL);
  return numbers;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, HeadlessInterrupt,
    ::testing::Combine(::testing::Values(Moment::Dialogue, Moment::Conversion, Moment::Questions),
                       ::testing::ValuesIn(ending_signal_numbers())),
    [](const auto& test) { return signal_name(std::get<1>(test.param)) + name_of(std::get<0>(test.param)); });

// The binary pair mid-conversion, its header's count not yet written: an
// interrupt, or a kill, leaves nothing and keeps the files there before.
TEST(BinaryPairInterrupt, LeavesNoFileAndKeepsTheOldOnes) {
  for (int signal_number : ending_signal_numbers()) {
    if (signal_number != SIGTERM && signal_number != SIGKILL) continue;
    SCOPED_TRACE(signal_name(signal_number));
    ScratchDirectory scratch;
    std::filesystem::create_hard_link(LargeInput::file(), scratch.path() / "BIG.UNG");
    scratch.write("OUT.vct", OldVec);
    scratch.write("OUT.vdc", OldDvc);
    std::vector<std::string> before = scratch.entries();
    RunningKavlor program({"--format", "vct", "BIG.UNG", "OUT.UNG"}, scratch.path());
    ASSERT_TRUE(
        testing_support::wait_until([&] { return vector_file_begun(program.pid(), scratch); }, Limit));
    interrupt_where_it_stands(program.pid(), signal_number);
    EXPECT_EQ(program.wait().exit_status, 128 + signal_number);
    EXPECT_EQ(scratch.entries(), before);
    EXPECT_EQ(scratch.read("OUT.vct"), OldVec);
    EXPECT_EQ(scratch.read("OUT.vdc"), OldDvc);
  }
}

// Under nohup, or after trap '' INT, the caller has asked for a signal to
// be ignored: the run ignores it too, and completes.
TEST(IgnoredSignals, StayIgnored) {
  struct Case {
    int number;
    const char* trap_name;
  };
  for (Case c : {Case{SIGHUP, "HUP"}, Case{SIGINT, "INT"}}) {
    SCOPED_TRACE(c.trap_name);
    ScratchDirectory scratch;
    prepare(scratch, Moment::Questions);
    RunningKavlor program(arguments_for(Moment::Questions), scratch.path(),
                          std::string("trap '' ") + c.trap_name);
    program.write_input("1\n");
    ASSERT_TRUE(program.wait_input_taken(Limit));
    ASSERT_TRUE(outputs_under_way(program.pid(), scratch));
    program.send(c.number);
    program.write_input("m\n");
    testing_support::ProgramResult result = program.wait();
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(scratch.read("OUT.VEC"), testing_support::golden("WELLS.VEC"));
  }
}

// Where in the end of a run the signal comes: right after the vector
// file's temporary is created under a hidden name (where unnamed files are
// refused), or right after the finished unnamed file gets one; between the
// two moves into place, or right after both.
enum class Raised {
  CreatingANamedFile,
  NamingAnUnnamedFile,
  BetweenTheMoves,
  AfterTheMoves,
};

std::string name_of(Raised where) {
  switch (where) {
    case Raised::CreatingANamedFile:
      return "CreatingANamedFile";
    case Raised::NamingAnUnnamedFile:
      return "NamingAnUnnamedFile";
    case Raised::BetweenTheMoves:
      return "BetweenTheMoves";
    case Raised::AfterTheMoves:
      return "AfterTheMoves";
  }
  return {};
}

// A host call that does what it does, then raises `signal_number` at its
// `which`-th call (from 0) among those `counted`.
template <typename Call, typename Counted>
Call raising(Call real, Counted counted, int which, int signal_number) {
  auto calls = std::make_shared<int>(0);
  return [=](auto... arguments) {
    auto result = real(arguments...);
    if (counted(arguments...) && (*calls)++ == which) ::raise(signal_number);
    return result;
  };
}

// In this process, with the program's own signal handlers: one run of
// WELLS.UNG over the old OUT.VEC and OUT.DVC in which the host call at
// `where` raises `signal_number`. Returns the run's status; the handler may
// end the process first.
int run_raising(const ScratchDirectory& scratch, int signal_number, Raised where) {
  using testing_support::Staging;
  install_signal_handlers();
  HostFileCalls real = testing_support::host_files_staging(
      where == Raised::CreatingANamedFile ? Staging::Named : Staging::Unnamed);
  host_files() = real;
  auto any = [](auto...) { return true; };
  switch (where) {
    case Raised::CreatingANamedFile:
      host_files().open = raising(
          real.open, [](int, const char*, int flags, mode_t) { return (flags & O_CREAT) != 0; }, 0,
          signal_number);
      break;
    case Raised::NamingAnUnnamedFile:
      host_files().linkat = raising(real.linkat, any, 0, signal_number);
      break;
    case Raised::BetweenTheMoves:
    case Raised::AfterTheMoves:
      host_files().rename =
          raising(real.rename, any, where == Raised::BetweenTheMoves ? 0 : 1, signal_number);
      break;
  }
  int answers[2];
  if (::pipe(answers) != 0 || ::write(answers[1], "1\nm\n", 4) != 4) return -1;
  ::close(answers[1]);
  int nowhere = ::open("/dev/null", O_WRONLY);
  std::string in = (scratch.path() / "WELLS.UNG").string();
  std::string out = (scratch.path() / "OUT.UNG").string();
  const char* argv[] = {"kavlor", in.c_str(), out.c_str()};
  return run(3, argv, {answers[0], nowhere, nowhere});
}

// The interrupts wait while a temporary is registered and across the final
// moves, every one of them: an interrupt before both outputs are in place
// ends the run with nothing left, one that comes during the moves finds the
// run completed.
class InterruptAtTheEnd : public ::testing::TestWithParam<std::tuple<int, Raised>> {};

TEST_P(InterruptAtTheEnd, EndsTheRunOrFindsItCompleted) {
  auto [signal_number, where] = GetParam();
  ScratchDirectory scratch;
  prepare(scratch, Moment::Questions);
  std::vector<std::string> before = scratch.entries();
  bool during_moves = where == Raised::BetweenTheMoves || where == Raised::AfterTheMoves;
  int expected = during_moves ? 0 : 128 + signal_number;
  EXPECT_EXIT(std::_Exit(run_raising(scratch, signal_number, where)), ::testing::ExitedWithCode(expected),
              "");
  EXPECT_EQ(scratch.entries(), before);
  if (during_moves) {
    EXPECT_EQ(scratch.read("OUT.VEC"), testing_support::golden("WELLS.VEC"));
    EXPECT_NE(scratch.read("OUT.DVC").find("title       : Conversion of "), std::string::npos);
  } else {
    expect_nothing_left(scratch, before);
  }
}

std::vector<Raised> end_moments() {
  if (!testing_support::HostHasUnnamedFiles)
    return {Raised::CreatingANamedFile, Raised::BetweenTheMoves, Raised::AfterTheMoves};
  return {Raised::CreatingANamedFile, Raised::NamingAnUnnamedFile, Raised::BetweenTheMoves,
          Raised::AfterTheMoves};
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptAtTheEnd,
                         ::testing::Combine(::testing::ValuesIn(interrupt_signal_numbers()),
                                            ::testing::ValuesIn(end_moments())),
                         [](const auto& test) {
                           return signal_name(std::get<0>(test.param)) + name_of(std::get<1>(test.param));
                         });

// At a terminal kavlor runs inside a small shell script that keeps the
// terminal's settings (stty -g) from before and after the run and the exit
// status, then writes a text of its own and waits, so the screen and the
// cursor can be looked at after the program has gone.
struct TerminalCase {
  const char* name;
  Moment moment;
  // Ctrl-C typed at the terminal (SIGINT), or a signal sent to the program.
  bool ctrl_c;
  int signal_number;
};

void PrintTo(const TerminalCase& run, std::ostream* out) { *out << run.name; }

class TerminalInterrupt : public ::testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override { KAVLOR_REQUIRE_TOOL(testing_support::tmux_available(), "tmux"); }

  std::string wrapper(const std::vector<std::string>& args) const {
    auto record = [&](const char* name) {
      return testing_support::shell_quoted((records_.path() / name).string());
    };
    // The script itself outlives Ctrl-C; the program, started through exec,
    // gets the default dispositions back and sets up its own.
    return "trap : INT; stty -g >" + record("stty.before") + "; " +
           testing_support::kavlor_child_command(args, records_.path() / "pid") + "; echo $? >" +
           record("status") + "; stty -g >" + record("stty.after") + "; printf 'shell: '; read answer";
  }

  ScratchDirectory records_;
};

TEST_P(TerminalInterrupt, RestoresTheTerminalAndLeavesNoFile) {
  const TerminalCase& run = GetParam();
  ScratchDirectory scratch;
  prepare(scratch, run.moment);
  std::vector<std::string> before = scratch.entries();
  TerminalSession session(testing_support::ShellCommand(wrapper(arguments_for(run.moment))), scratch.path());
  int pid = testing_support::read_pid_file(records_.path() / "pid");
  ASSERT_GT(pid, 0);

  PaneCapture screen;
  auto wait_for = [&](const std::string& text) {
    ASSERT_TRUE(session.wait_for_text(text, screen, Limit)) << "waited for " << text << "\n" << screen.dump();
  };
  switch (run.moment) {
    case Moment::Dialogue:
      wait_for("Press any key to continue...");
      session.key("x");
      wait_for("Enter the full path to the input filename: ");
      // Half a word typed: the terminal is in raw mode meanwhile.
      session.type("dat");
      wait_for("Enter the full path to the input filename: dat");
      break;
    case Moment::Conversion:
      ASSERT_TRUE(testing_support::wait_until([&] { return vector_file_begun(pid, scratch); }, Limit));
      ::kill(pid, SIGSTOP);
      break;
    case Moment::Questions:
      wait_for("Enter the ground distance spanned by a co-ord distance of 1:   ");
      session.type("1");
      session.key("Enter");
      wait_for("Enter the units of this measurement (");
      ASSERT_TRUE(outputs_under_way(pid, scratch));
      break;
  }
  if (run.ctrl_c)
    session.key("C-c");
  else
    ::kill(pid, run.signal_number);
  if (run.moment == Moment::Conversion) ::kill(pid, SIGCONT);

  ASSERT_TRUE(testing_support::wait_until([&] { return !records_.read("stty.after").empty(); }, Limit));
  EXPECT_EQ(records_.read("status"), std::to_string(128 + run.signal_number) + "\n");
  EXPECT_EQ(records_.read("stty.after"), records_.read("stty.before"));
  ASSERT_TRUE(session.wait_for_text("shell: ", screen, Limit)) << screen.dump();
  // The shell writes in the terminal's own colours, below what the program
  // left, with the cursor shown.
  for (int row = 1; row <= 25; ++row) {
    std::size_t col = screen.text(row).find("shell: ");
    if (col == std::string::npos) continue;
    EXPECT_EQ(screen.at(static_cast<int>(col) + 1, row).fg, 39) << screen.dump();
    EXPECT_EQ(screen.at(static_cast<int>(col) + 1, row).bg, 49) << screen.dump();
  }
  EXPECT_TRUE(session.cursor_visible());
  expect_nothing_left(scratch, before);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, TerminalInterrupt,
    ::testing::Values(TerminalCase{"CtrlCInTheDialogue", Moment::Dialogue, true, SIGINT},
                      TerminalCase{"SigtermMidConversion", Moment::Conversion, false, SIGTERM},
                      TerminalCase{"SighupAtTheQuestions", Moment::Questions, false, SIGHUP},
                      TerminalCase{"CtrlCAtTheQuestions", Moment::Questions, true, SIGINT},
                      // Only a handled signal gives the terminal back.
                      TerminalCase{"SigquitInTheDialogue", Moment::Dialogue, false, SIGQUIT},
                      TerminalCase{"SigalrmInTheDialogue", Moment::Dialogue, false, SIGALRM},
                      TerminalCase{"Sigusr1InTheDialogue", Moment::Dialogue, false, SIGUSR1},
                      TerminalCase{"Sigusr2InTheDialogue", Moment::Dialogue, false, SIGUSR2},
                      TerminalCase{"SigxcpuInTheDialogue", Moment::Dialogue, false, SIGXCPU},
                      TerminalCase{"SigvtalrmInTheDialogue", Moment::Dialogue, false, SIGVTALRM},
                      TerminalCase{"SigprofInTheDialogue", Moment::Dialogue, false, SIGPROF}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
