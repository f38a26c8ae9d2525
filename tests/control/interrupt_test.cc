// Interrupts at any moment of a run: in the dialogue, in the middle of a
// large conversion, at the questions. The run ends with 128 plus the signal
// number, no output or temporary file is left, files already there under the
// output names stay as they were, and a terminal gets its modes and colours
// back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/program.h"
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

bool vector_file_begun(const ScratchDirectory& scratch) {
  return testing_support::temporary_output_size(scratch.path(), "OUT.VEC").value_or(0) > 0;
}

bool outputs_under_way(const ScratchDirectory& scratch) {
  return testing_support::temporary_output_size(scratch.path(), "OUT.VEC").has_value() &&
         testing_support::temporary_output_size(scratch.path(), "OUT.DVC").has_value();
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
      ASSERT_TRUE(testing_support::wait_until([&] { return vector_file_begun(scratch); }, Limit));
      interrupt_where_it_stands(program.pid(), signal_number);
      break;
    case Moment::Questions:
      // The span has been read once standard input is empty; the program
      // waits for the unit.
      program.write_input("1\n");
      ASSERT_TRUE(program.wait_input_taken(Limit));
      ASSERT_TRUE(outputs_under_way(scratch));
      program.send(signal_number);
      break;
  }

  testing_support::ProgramResult result = program.wait();
  EXPECT_EQ(result.exit_status, 128 + signal_number);
  // Nothing meant for a terminal goes into a pipe.
  EXPECT_EQ(result.out, "");
  expect_nothing_left(scratch, before);
}

INSTANTIATE_TEST_SUITE_P(Moments, HeadlessInterrupt,
                         ::testing::Combine(::testing::Values(Moment::Dialogue, Moment::Conversion,
                                                              Moment::Questions),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const auto& test) {
                           int signal_number = std::get<1>(test.param);
                           const char* signal = signal_number == SIGINT    ? "Sigint"
                                                : signal_number == SIGTERM ? "Sigterm"
                                                                           : "Sighup";
                           return signal + name_of(std::get<0>(test.param));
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
  void SetUp() override {
    if (!testing_support::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  }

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
      ASSERT_TRUE(testing_support::wait_until([&] { return vector_file_begun(scratch); }, Limit));
      ::kill(pid, SIGSTOP);
      break;
    case Moment::Questions:
      wait_for("Enter the ground distance spanned by a co-ord distance of 1:   ");
      session.type("1");
      session.key("Enter");
      wait_for("Enter the units of this measurement (");
      ASSERT_TRUE(outputs_under_way(scratch));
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
                      TerminalCase{"CtrlCAtTheQuestions", Moment::Questions, true, SIGINT}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
