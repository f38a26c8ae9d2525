// Test support: runs kavlor in a real terminal emulator (tmux, an 80 x 25
// pane on a private server), types into it and reads the screen back with
// its colours. Tests wait for what they expect, polling with a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// One cell of the pane as tmux shows it. Colours are SGR numbers: 30-37 and
// 90-97 for foregrounds, 40-47 and 100-107 for backgrounds, 39 and 49 for
// the terminal's defaults.
struct PaneCell {
  char ch = ' ';
  int fg = 39;
  int bg = 49;
};

struct PaneCapture {
  std::vector<std::vector<PaneCell>> rows;  // 25 rows of 80 cells
  // Characters of a row (counted from 1), trailing blanks kept.
  std::string text(int row) const;
  const PaneCell& at(int col, int row) const;
  // The whole screen as text, one line per row, for failure messages.
  std::string dump() const;
};

// A command for the pane's shell, run in place of kavlor itself: a wrapper
// that does something before and after the program (kavlor_command).
struct ShellCommand {
  explicit ShellCommand(std::string command) : text(std::move(command)) {}
  std::string text;
};

// kavlor and its arguments, quoted for the shell.
std::string kavlor_command(const std::vector<std::string>& args);

// kavlor and its arguments as a child of the pane's shell, which writes the
// child's process id to `pid_file` first. tmux sends SIGCONT to a pane's own
// process when it stops, so only a child can be held still with SIGSTOP.
std::string kavlor_child_command(const std::vector<std::string>& args, const std::filesystem::path& pid_file);
// The process id in `pid_file` once it has been written; -1 at the limit.
int read_pid_file(const std::filesystem::path& pid_file,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

class TerminalSession {
 public:
  // Starts `args` (kavlor and its arguments) in `directory` in a new pane.
  TerminalSession(const std::vector<std::string>& args, const std::filesystem::path& directory);
  // Runs `command` with the shell in `directory` in a new pane.
  TerminalSession(const ShellCommand& command, const std::filesystem::path& directory);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Types text literally, or sends one named key ("Enter", "BSpace", "C-c").
  void type(const std::string& text);
  void key(const std::string& name);

  PaneCapture capture();
  // Polls the screen until `ready` holds, up to `limit`; returns the last
  // capture in either case, and whether it held.
  bool wait_for(const std::function<bool(const PaneCapture&)>& ready, PaneCapture& last,
                std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Polls until some row contains `text`.
  bool wait_for_text(const std::string& text, PaneCapture& last,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Waits for the program to end; its exit status, or nothing at the limit.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The process id of the program in the pane.
  int pid();
  // Whether the terminal shows its cursor.
  bool cursor_visible();
  // Gives the pane another size, as a person dragging the window would.
  void resize(int columns, int rows);
  // The path of the pane's terminal device.
  std::string tty();

 private:
  std::string tmux(const std::vector<std::string>& args);
  std::string socket_;
  std::filesystem::path config_;
  int server_pid_ = -1;
};

// Quotes one word for the shell.
std::string shell_quoted(const std::string& word);

// True when tmux can be run here.
bool tmux_available();

}  // namespace testing_support
