#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "console/console.h"
#include "console/terminal.h"
#include "host/retry.h"

namespace console::terminal {
namespace {

// The modes found at start, the raw modes, and whether raw mode is in
// force. Kept as plain globals so the signal handlers can use them.
termios saved_modes{};
termios raw_modes{};
volatile std::sig_atomic_t raw_fd = -1;

// A redraw request is a byte in this pipe, written by the handlers, so that
// a wait for a key or the end of a delay can wait for it too.
int redraw_pipe[2] = {-1, -1};

// The stop, continue and resize signals as they were before raw mode.
constexpr int TerminalSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previous_actions[3];
bool handlers_installed = false;

// Continued in the background (bg, or a SIGCONT after a SIGSTOP): the
// terminal is the shell's until it is given back. A shell's fg sends no
// SIGCONT to a job that runs already, so the waits look every so often.
volatile std::sig_atomic_t awaiting_foreground = 0;
constexpr int ForegroundLookMs = 100;

void request_redraw_from_signal() {
  if (redraw_pipe[1] < 0) return;
  // A full pipe holds a request already.
  [[maybe_unused]] ssize_t ignored = ::write(redraw_pipe[1], "r", 1);
}

struct sigaction action_for(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

// Sets `modes` from a background process group too (the shell may have
// taken the terminal back before a stop handler got this far): with SIGTTOU
// ignored the terminal takes them instead of stopping the process.
void set_modes_anyway(int fd, int when, const termios& modes) {
  struct sigaction ignore = action_for(SIG_IGN);
  struct sigaction previous {};
  ::sigaction(SIGTTOU, &ignore, &previous);
  ::tcsetattr(fd, when, &modes);
  ::sigaction(SIGTTOU, &previous, nullptr);
}

// Continued in the foreground: raw mode again and the screen drawn again.
// Continued in the background (bg) the terminal stays the shell's until fg
// continues the process once more. A terminal that is not the process's
// controlling terminal has no foreground to wait for.
bool in_foreground(int fd) {
  pid_t foreground = ::tcgetpgrp(fd);
  return foreground == ::getpgrp() || foreground < 0;
}

extern "C" void on_continue(int /*signal_number*/) {
  int saved_errno = errno;
  int fd = raw_fd;
  if (fd >= 0 && in_foreground(fd)) {
    awaiting_foreground = 0;
    ::tcsetattr(fd, TCSANOW, &raw_modes);
    request_redraw_from_signal();
  } else if (fd >= 0) {
    awaiting_foreground = 1;
  }
  errno = saved_errno;
}

extern "C" void on_resize(int /*signal_number*/) {
  int saved_errno = errno;
  request_redraw_from_signal();
  errno = saved_errno;
}

// The terminal as the shell expects it, then the stop itself; the process
// goes on here when it is continued. Raw mode is taken again here as well
// as by SIGCONT: a process group that no shell controls (orphaned) is not
// stopped at all, and then no SIGCONT comes.
extern "C" void on_stop(int signal_number) {
  int saved_errno = errno;
  restore_terminal_from_signal();
  struct sigaction stop_now = action_for(SIG_DFL);
  ::sigaction(signal_number, &stop_now, nullptr);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &stop_signal, nullptr);
  ::raise(signal_number);
  ::pthread_sigmask(SIG_BLOCK, &stop_signal, nullptr);
  struct sigaction again = action_for(on_stop);
  ::sigaction(signal_number, &again, nullptr);
  on_continue(SIGCONT);
  errno = saved_errno;
}

void install_handlers() {
  if (::pipe2(redraw_pipe, O_CLOEXEC | O_NONBLOCK) != 0) redraw_pipe[0] = redraw_pipe[1] = -1;
  for (std::size_t i = 0; i < std::size(TerminalSignals); ++i) {
    int signal_number = TerminalSignals[i];
    ::sigaction(signal_number, nullptr, &previous_actions[i]);
    // Stops that were ignored at start (a shell without job control) stay
    // ignored.
    if (signal_number == SIGTSTP && previous_actions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action = action_for(signal_number == SIGTSTP   ? on_stop
                                         : signal_number == SIGCONT ? on_continue
                                                                    : on_resize);
    ::sigaction(signal_number, &action, nullptr);
  }
  handlers_installed = true;
}

void remove_handlers() {
  if (!handlers_installed) return;
  for (std::size_t i = 0; i < std::size(TerminalSignals); ++i)
    ::sigaction(TerminalSignals[i], &previous_actions[i], nullptr);
  handlers_installed = false;
  for (int& fd : redraw_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace

bool window_size(int fd, int& columns, int& rows) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

// A terminal named by TERM, and not the one that takes none.
bool takes_escape_sequences() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

bool same_terminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (::isatty(a) != 1 || ::isatty(b) != 1) return false;
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  return first.st_rdev == second.st_rdev;
}

bool write_all(int fd, std::string_view text) {
  return ::write_all(text, [fd](const char* at, std::size_t size, std::size_t /*done*/) {
           return ::write(fd, at, size);
         }) == 0;
}

// A terminal takes the frames as escape sequences.
bool draws_cells(int /*fd*/) { return false; }
void draw_cells(int /*fd*/, const Screen& /*last*/, const Screen& /*next*/, bool /*colours*/) {}

long read_some(int fd, char* buffer, std::size_t size) {
  return retry_interrupted([&] { return ::read(fd, buffer, size); });
}

void write_from_signal(int fd, std::string_view bytes) noexcept {
  [[maybe_unused]] ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
}

bool enter_raw_mode(int fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) return false;
  saved_modes = modes;
  // No line editing by the terminal: each key is delivered as it is typed.
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  // No echo by the terminal: typed words are echoed into the screen model.
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // No Ctrl-V literal-next processing: every key reaches the program.
  modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
  // Ctrl-S and Ctrl-Q do not stop and start the output.
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  // Enter arrives as the CR it is; the key reader maps CR and LF alike.
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  // ISIG stays on: Ctrl-C still raises SIGINT, whose handler restores the
  // terminal, and Ctrl-Z SIGTSTP, whose handler restores it before the
  // stop. OPOST stays on: messages written after the run keep their line
  // ends.
  // A read returns as soon as one byte is there, and waits for it.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  raw_modes = modes;
  install_handlers();
  // TCSADRAIN keeps keys typed ahead of the start; they are read as typed.
  if (::tcsetattr(fd, TCSADRAIN, &modes) != 0) {
    remove_handlers();
    return false;
  }
  raw_fd = fd;
  return true;
}

void restore() {
  int fd = raw_fd;
  if (fd < 0) return;
  // Raw mode ends first, so that a SIGCONT from here on takes it no more.
  raw_fd = -1;
  set_modes_anyway(fd, TCSAFLUSH, saved_modes);
  remove_handlers();
}

void restore_from_signal() noexcept {
  int fd = raw_fd;
  if (fd >= 0) set_modes_anyway(fd, TCSAFLUSH, saved_modes);
}

bool take_redraw_request() {
  if (redraw_pipe[0] < 0) return false;
  bool requested = false;
  char bytes[64];
  while (::read(redraw_pipe[0], bytes, sizeof bytes) > 0) requested = true;
  return requested;
}

bool terminal_away() {
  if (awaiting_foreground == 0) return false;
  int fd = raw_fd;
  if (fd < 0 || !in_foreground(fd)) return fd >= 0;
  awaiting_foreground = 0;
  set_modes_anyway(fd, TCSANOW, raw_modes);
  request_redraw_from_signal();
  return false;
}

bool wait_for_redraw_request(int timeout_ms) {
  for (;;) {
    // The terminal given back asks for a redraw, which the poll then sees.
    bool looking = terminal_away() && (timeout_ms < 0 || timeout_ms > ForegroundLookMs);
    int slice = looking ? ForegroundLookMs : timeout_ms;
    pollfd ready{redraw_pipe[0], POLLIN, 0};
    int count = ::poll(&ready, redraw_pipe[0] >= 0 ? 1 : 0, slice);
    if (count != 0) return count > 0;
    if (!looking) return false;
    if (timeout_ms > 0) timeout_ms -= slice;
  }
}

int KeyReader::peek(int timeout_ms) {
  if (pos_ < buffer_.size()) return static_cast<unsigned char>(buffer_[pos_]);
  if (timeout_ms >= 0) {
    pollfd ready{fd_, POLLIN, 0};
    int count = retry_interrupted([&] { return ::poll(&ready, 1, timeout_ms); });
    if (count <= 0) return -1;
  } else if (redraw_pipe[0] >= 0) {
    // The wait for a key ends for a redraw request too. While the terminal
    // is away it is not read (that would stop the process), only looked at
    // for its return.
    // A signal cuts the wait short, so that a continue in the background
    // is seen.
    for (;;) {
      bool away = terminal_away();
      pollfd ready[2] = {{redraw_pipe[0], POLLIN, 0}, {fd_, POLLIN, 0}};
      int count = ::poll(ready, away ? 1 : 2, away ? ForegroundLookMs : -1);
      if (count == 0 || (count < 0 && errno == EINTR)) continue;
      if (count > 0 && (away || ready[1].revents == 0) && (ready[0].revents & POLLIN) != 0) return KeyRedraw;
      if (!away) break;
    }
  }
  char chunk[256];
  ssize_t got = retry_interrupted([&] { return ::read(fd_, chunk, sizeof chunk); });
  if (got <= 0) return -1;
  buffer_.assign(chunk, static_cast<std::size_t>(got));
  pos_ = 0;
  return static_cast<unsigned char>(buffer_[pos_]);
}

}  // namespace console::terminal
