// Failure messages as plain text for standard error. While the screen is
// drawn they are kept back until the terminal is restored, so that they do
// not land in the middle of a frame.
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/console_parts.h"

namespace console {
namespace parts {
namespace {

std::string kept_back;

}  // namespace

void reset_error_messages() { kept_back.clear(); }

bool errors_kept_back() { return !kept_back.empty(); }

void write_kept_back_errors(int fd) {
  write_fd(fd, kept_back);
  kept_back.clear();
}

}  // namespace parts

void error_message(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  // Plain text only: a control character in a path must not reach a
  // terminal that shows standard error.
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    line += byte < 0x20 || byte == 0x7f ? '?' : ch;
  }
  line += '\n';
  if (parts::the_console.drawing)
    parts::kept_back += line;
  else
    parts::write_fd(parts::the_console.streams.err, line);
}

}  // namespace console
