#include "console/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/console.h"
#include "host/retry.h"

namespace console::terminal {
namespace {

// The modes found at start, and whether raw mode is in force. Kept as plain
// globals so the signal handler can use them.
termios saved_modes{};
volatile std::sig_atomic_t raw_fd = -1;

constexpr int Escape = 0x1b;
// How long the rest of an escape sequence may take to arrive. Terminals send
// a sequence in one write, so its bytes are normally there at once; a lone
// Escape key costs this wait.
constexpr int EscapeWaitMs = 30;
// Longest escape sequence taken as one key; the rest would count as keys.
constexpr int MaxSequenceBytes = 16;

}  // namespace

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
  // terminal. OPOST stays on: messages written after the run keep their
  // line ends.
  // Ctrl-Z does not suspend the program: stopped in raw mode, it would hand
  // the shell a terminal without echo or line editing.
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  // A read returns as soon as one byte is there, and waits for it.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  // TCSADRAIN keeps keys typed ahead of the start; they are read as typed.
  if (::tcsetattr(fd, TCSADRAIN, &modes) != 0) return false;
  raw_fd = fd;
  return true;
}

void restore() {
  int fd = raw_fd;
  if (fd < 0) return;
  ::tcsetattr(fd, TCSAFLUSH, &saved_modes);
  raw_fd = -1;
}

void restore_from_signal() noexcept {
  int fd = raw_fd;
  if (fd >= 0) ::tcsetattr(fd, TCSAFLUSH, &saved_modes);
}

void KeyReader::reset(int fd) {
  fd_ = fd;
  buffer_.clear();
  pos_ = 0;
}

int KeyReader::peek(int timeout_ms) {
  if (pos_ < buffer_.size()) return static_cast<unsigned char>(buffer_[pos_]);
  if (timeout_ms >= 0) {
    pollfd ready{fd_, POLLIN, 0};
    int count = retry_interrupted([&] { return ::poll(&ready, 1, timeout_ms); });
    if (count <= 0) return -1;
  }
  char chunk[256];
  ssize_t got = retry_interrupted([&] { return ::read(fd_, chunk, sizeof chunk); });
  if (got <= 0) return -1;
  buffer_.assign(chunk, static_cast<std::size_t>(got));
  pos_ = 0;
  return static_cast<unsigned char>(buffer_[pos_]);
}

int KeyReader::take(int timeout_ms) {
  int byte = peek(timeout_ms);
  if (byte >= 0) ++pos_;
  return byte;
}

int KeyReader::key() {
  int byte = take(-1);
  if (byte < 0) return NoKey;
  if (byte == '\r' || byte == '\n') return KeyEnter;
  if (byte != Escape) return byte;
  return escape_sequence();
}

// After an Escape: CSI (ESC [ parameters final), SS3 (ESC O final), or Alt
// with a key (ESC key). A lone Escape is the Escape key.
int KeyReader::escape_sequence() {
  int second = take(EscapeWaitMs);
  if (second < 0) return Escape;
  if (second == 'O') {
    int final_byte = take(EscapeWaitMs);
    return KeySpecial + (final_byte < 0 ? second : final_byte);
  }
  if (second != '[') return KeySpecial + second;
  for (int taken = 0; taken < MaxSequenceBytes; ++taken) {
    int byte = take(EscapeWaitMs);
    if (byte < 0) break;
    if (byte >= 0x40 && byte <= 0x7e) return KeySpecial + byte;
  }
  return KeySpecial + second;
}

void KeyReader::skip_utf8_continuation() {
  for (int taken = 0; taken < 3; ++taken) {
    int byte = peek(EscapeWaitMs);
    if (byte < 0x80 || byte > 0xbf) return;
    ++pos_;
  }
}

}  // namespace console::terminal
