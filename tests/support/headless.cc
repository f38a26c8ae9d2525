/*
 * Gives a test in this process its standard streams as plain descriptors: unlinked temporary
 * files, with a pseudo-terminal in place of the input file when the answers are to be typed. Both
 * ways of answering first close the console and the old descriptors, then build new ones and open
 * the console on them. What was printed is read back through the same descriptors, so it can be
 * had while the console is still open, but is gone after the next answer or after TearDown().
 */
#include "support/headless.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "host/host_files.h"
#include "state/conversion_state.h"

namespace testing_support {
namespace {

// A file of no name, read and written through the descriptor alone.
int anonymous_file() {
  std::string path = (std::filesystem::temp_directory_path() / "kavlor-stream-XXXXXX").string();
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("mkostemp failed");
  ::unlink(path.c_str());
  return fd;
}

std::string contents_of(int fd) {
  std::string text;
  char buffer[4096];
  // pread() keeps its own offset and leaves the shared file position alone, so a look in mid-test
  // does not move the place where the console writes next.
  for (off_t at = 0;;) {
    ssize_t count = ::pread(fd, buffer, sizeof buffer, at);
    if (count <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(count));
    at += count;
  }
}

}  // namespace

void HeadlessConsole::SetUp() {
  State = ConversionState{};
  answer("");
}

void HeadlessConsole::TearDown() {
  // The file calls first: the state's outputs go through them as it is reset.
  host_files() = real_host_files();
  State = ConversionState{};
  console::close();
  close_streams();
}

void HeadlessConsole::answer(const std::string& answers) {
  console::close();
  close_streams();
  int in = anonymous_file();
  // The write leaves the position behind the last answer; without the seek back to 0 the console
  // would find end of input at once.
  if (::write(in, answers.data(), answers.size()) != static_cast<ssize_t>(answers.size()) ||
      ::lseek(in, 0, SEEK_SET) != 0)
    throw std::runtime_error("the answers were not written");
  streams_ = {in, anonymous_file(), anonymous_file()};
  console::open(streams_);
}

void HeadlessConsole::answer_at_terminal(const std::string& answers) {
  console::close();
  close_streams();
  int typed = -1;
  if (::openpty(&terminal_, &typed, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  // Echo goes off before the keys are written, because the terminal echoes input as it arrives,
  // not as it is read.
  termios modes{};
  ::tcgetattr(typed, &modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  ::tcsetattr(typed, TCSANOW, &modes);
  // Enter sends CR, which the terminal hands on as a line end.
  std::string keys = answers;
  for (char& ch : keys)
    if (ch == '\n') ch = '\r';
  if (::write(terminal_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    throw std::runtime_error("the answers were not typed");
  streams_ = {typed, anonymous_file(), anonymous_file()};
  console::open(streams_);
}

std::string HeadlessConsole::output() const { return contents_of(streams_.out); }

std::string HeadlessConsole::errors() const { return contents_of(streams_.err); }

void HeadlessConsole::close_streams() {
  // After answer() there is no pseudo-terminal and terminal_ is still -1, which is passed over.
  for (int fd : {streams_.in, streams_.out, streams_.err, terminal_})
    if (fd >= 0) ::close(fd);
  // A repeated call must not close these numbers again, as they may belong to other files by then.
  streams_ = {-1, -1, -1};
  terminal_ = -1;
}

}  // namespace testing_support
