/*
 * Runs a command in a tmux pane and drives it from outside, with one tmux call through the shell
 * for each key, question or screen. A session has a server of its own, started by the constructor
 * and killed by the destructor. Captured screens arrive as text with colour escapes and are turned
 * into a grid of cells, which tests address by column and row from 1. Waiting is done by polling,
 * asking tmux again until the condition holds or the time is up.
 */
#include "support/terminal.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {
// Within single quotes only the quote itself is special: it closes the string, adds an escaped
// quote and opens the string again, so it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& word) {
  std::string quoted = "'";
  for (char ch : word) {
    if (ch == '\'')
      quoted += "'\\''";
    else
      quoted += ch;
  }
  return quoted + "'";
}

namespace {

// Both the size of a new pane and that of the parsed grid. After resize() the grid stays 80 by 25:
// what lies beyond is dropped, and places a smaller screen lacks keep blank default cells.
constexpr int Columns = 80;
constexpr int Rows = 25;

// The command's exit status is dropped, so a failing command shows as missing output; just a
// failed popen() throws.
std::string run_shell(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  std::string output;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  ::pclose(pipe);
  return output;
}

// Applies one SGR parameter list to the current colours.
void apply_sgr(const std::vector<int>& params, PaneCell& pen) {
  // An escape without numbers is a reset, like 0. The codes 39 and 49 stand for the default
  // foreground and background.
  if (params.empty()) {
    pen.fg = 39;
    pen.bg = 49;
    return;
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) {
      pen.fg = 39;
      pen.bg = 49;
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) {
      pen.fg = p;
    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107) || p == 49) {
      pen.bg = p;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      int n = params[i + 2];
      // Palette colours are brought to the plain codes, so that tests compare one form: 4 becomes
      // 34, 9 becomes 90 + 9 - 8 = 91, and as backgrounds they are 44 and 101. Colours from 16 up
      // have no such code and become -1.
      int sgr = n < 8 ? 30 + n : n < 16 ? 90 + n - 8 : -1;
      if (p == 38)
        pen.fg = sgr;
      else
        pen.bg = sgr < 0 ? -1 : sgr + 10;
      // Steps over the 5 and the colour number, which would otherwise be taken for codes
      // themselves: in 38;5;31 the 31 is not red.
      i += 2;
    }
  }
}

PaneCapture parse_capture(const std::string& raw) {
  PaneCapture capture;
  capture.rows.assign(Rows, std::vector<PaneCell>(Columns));
  // The pen is not reset at a line end, since a colour holds until another escape changes it.
  PaneCell pen;
  int row = 0, col = 0;
  for (std::size_t i = 0; i < raw.size() && row < Rows; ++i) {
    char ch = raw[i];
    if (ch == '\n') {
      ++row;
      col = 0;
      continue;
    }
    if (ch == '\033' && i + 1 < raw.size() && raw[i + 1] == '[') {
      std::vector<int> params;
      int value = 0;
      // Tells whether digits are waiting since the last semicolon. For 1;31 the semicolon stores 1
      // and the end stores 31; with no digits at all the list stays empty, which apply_sgr() takes
      // as a reset.
      bool any = false;
      std::size_t j = i + 2;
      for (; j < raw.size() && (std::isdigit(static_cast<unsigned char>(raw[j])) || raw[j] == ';'); ++j) {
        if (raw[j] == ';') {
          params.push_back(value);
          value = 0;
          any = false;
        } else {
          value = value * 10 + (raw[j] - '0');
          any = true;
        }
      }
      if (any) params.push_back(value);
      // Escapes with another final letter are skipped without effect.
      if (j < raw.size() && raw[j] == 'm') apply_sgr(params, pen);
      // Leaves i on the final letter, which the loop's own increment then passes.
      i = j;
      continue;
    }
    if (col < Columns)
      capture.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] =
          PaneCell{ch, pen.fg, pen.bg};
    ++col;
  }
  return capture;
}

}  // namespace

// Rows count from 1. Row 0 wraps to a huge index, so at() throws for it as for a row past the end.
std::string PaneCapture::text(int row) const {
  std::string line;
  for (const PaneCell& cell : rows.at(static_cast<std::size_t>(row - 1))) line += cell.ch;
  return line;
}

const PaneCell& PaneCapture::at(int col, int row) const {
  return rows.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(col - 1));
}

// The bar after each row makes trailing blanks visible in a failure message.
std::string PaneCapture::dump() const {
  std::string screen;
  for (int row = 1; row <= Rows; ++row) screen += text(row) + "|\n";
  return screen;
}

bool tmux_available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string kavlor_command(const std::vector<std::string>& args) {
  std::string command = shell_quoted(KAVLOR_BINARY);
  for (const std::string& arg : args) (command += ' ') += shell_quoted(arg);
  return command;
}

std::string kavlor_child_command(const std::vector<std::string>& args,
                                 const std::filesystem::path& pid_file) {
  // Here kavlor is $0 and the PID file is $1; after the shift, $@ is the program with its
  // arguments. exec keeps the process ID, so the number written by the shell is the program's.
  return "sh -c 'echo $$ >\"$1\"; shift; exec \"$@\"' kavlor " + shell_quoted(pid_file.string()) + " " +
         kavlor_command(args);
}

int read_pid_file(const std::filesystem::path& pid_file, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::ifstream file(pid_file);
    std::string line;
    // The line end shows that the whole number has been written.
    if (std::getline(file, line) && !file.eof() && !line.empty()) return std::stoi(line);
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// With exec the program replaces the pane's shell, so pid() and the exit status are the program's
// own.
TerminalSession::TerminalSession(const std::vector<std::string>& args, const std::filesystem::path& directory)
    : TerminalSession(ShellCommand{"exec " + kavlor_command(args)}, directory) {}

TerminalSession::TerminalSession(const ShellCommand& command, const std::filesystem::path& directory) {
  static int sessions = 0;
  // The process ID keeps test processes running side by side apart, the counter the sessions
  // within one of them.
  socket_ = "kavlor-test-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
  // Written before the first tmux call, as the server reads it when it starts. remain-on-exit
  // keeps the pane after its program ends, so that the exit status and the last screen can still
  // be asked for; without the status line the pane has all 25 rows.
  config_ = std::filesystem::temp_directory_path() / (socket_ + ".conf");
  // The pane runs its command with /bin/sh whatever shell the tester uses.
  std::ofstream(config_)
      << "set -g remain-on-exit on\nset -g status off\nset -g default-terminal xterm-256color\n"
         "set -g default-shell /bin/sh\n";
  tmux({"-f", config_.string(), "new-session", "-d", "-x", std::to_string(Columns), "-y",
        std::to_string(Rows), "-s", "kavlor",
        "cd " + shell_quoted(directory.string()) + " && " + command.text});
  std::string server = tmux({"display-message", "-p", "#{pid}"});
  // atoi() stops at the line end of the reply. Without a reply the value is -1, and
  // wait_for_exit() then sends no signal.
  server_pid_ = server.empty() ? -1 : std::atoi(server.c_str());
}

TerminalSession::~TerminalSession() {
  tmux({"kill-server"});
  std::error_code ignored;
  std::filesystem::remove(config_, ignored);
}

// The -L socket keeps these calls away from a tmux the tester is using. Error messages are thrown
// away, so a refused call returns an empty string.
std::string TerminalSession::tmux(const std::vector<std::string>& args) {
  std::string command = "tmux -L " + shell_quoted(socket_);
  for (const std::string& arg : args) (command += ' ') += shell_quoted(arg);
  return run_shell(command + " 2>/dev/null");
}

// With -l the text goes in letter by letter: "Enter" is typed as five letters here, while
// key("Enter") presses the key.
void TerminalSession::type(const std::string& text) { tmux({"send-keys", "-t", "kavlor", "-l", text}); }

void TerminalSession::key(const std::string& name) { tmux({"send-keys", "-t", "kavlor", name}); }

PaneCapture TerminalSession::capture() {
  // -e keeps the colour escapes and -N the trailing spaces, whose background colour may matter.
  return parse_capture(tmux({"capture-pane", "-p", "-e", "-N", "-t", "kavlor"}));
}

bool TerminalSession::wait_for(const std::function<bool(const PaneCapture&)>& ready, PaneCapture& last,
                               std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // last holds the screen that was tested last, after a timeout too, so a failing test can print
    // it.
    last = capture();
    if (ready(last)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TerminalSession::wait_for_text(const std::string& text, PaneCapture& last,
                                    std::chrono::milliseconds limit) {
  return wait_for(
      [&](const PaneCapture& screen) {
        // Rows are searched one by one, so text that wraps onto the next row is not found.
        for (int row = 1; row <= Rows; ++row)
          if (screen.text(row).find(text) != std::string::npos) return true;
        return false;
      },
      last, limit);
}

std::optional<int> TerminalSession::wait_for_exit(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::istringstream state(
        tmux({"display-message", "-p", "-t", "kavlor", "#{pane_dead} #{pane_dead_status}"}));
    int dead = 0, status = -1;
    // While the program runs the status field is empty, so reading it fails and the polling goes
    // on.
    if (state >> dead >> status && dead == 1) return status;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    // tmux can miss the SIGCHLD of a pane's program (libutempter holds its
    // own handler for a moment while the pane's terminal closes); the
    // program then stays unreaped and the pane never dies. Another SIGCHLD
    // makes the server look again.
    if (server_pid_ > 0) ::kill(server_pid_, SIGCHLD);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int TerminalSession::pid() {
  // Throws if tmux gave no answer, as there is then no number to convert.
  return std::stoi(tmux({"display-message", "-p", "-t", "kavlor", "#{pane_pid}"}));
}

void TerminalSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "kavlor", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TerminalSession::tty() {
  std::string path = tmux({"display-message", "-p", "-t", "kavlor", "#{pane_tty}"});
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

bool TerminalSession::cursor_visible() {
  // The reply is compared with its line end; an empty one, from a failed call, counts as not
  // visible.
  return tmux({"display-message", "-p", "-t", "kavlor", "#{cursor_flag}"}) == "1\n";
}

}  // namespace testing_support
