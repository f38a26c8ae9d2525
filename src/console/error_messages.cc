// Messages for standard error, as plain text: each begins with the
// program's name unless it names a place in a file (FILE:LINE:), the way
// compilers and other tools write theirs. While the screen is drawn they are
// kept back until the terminal is restored, so that they do not land in the
// middle of a frame.
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/console_parts.h"
#include "console/utf8.h"
#include "numbers/numbers.h"

namespace console {
namespace parts {
namespace {

constexpr std::string_view ProgramPrefix = "kavlor: ";

std::string kept_back;

// FILE:LINE: at the start: the first ": " of the message follows a line
// number that follows a colon.
bool names_a_place(std::string_view text) {
  std::size_t end = text.find(": ");
  if (end == std::string_view::npos) return false;
  std::size_t digits = end;
  while (digits > 0 && is_digit(text[digits - 1])) --digits;
  return digits < end && digits >= 2 && text[digits - 1] == ':';
}

}  // namespace

std::size_t append_plain_char(std::string& plain, std::string_view text) {
  auto byte = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  char32_t code = byte;
  if (byte >= 0x80) {
    length = utf8::character_at(text, code);
    if (length == 0) length = 1;
  }
  bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f);
  if (control)
    plain += '?';
  else
    plain += text.substr(0, length);
  return length;
}

void reset_error_messages() { kept_back.clear(); }

bool errors_kept_back() { return !kept_back.empty(); }

void write_kept_back_errors(int fd) {
  write_fd(fd, kept_back);
  kept_back.clear();
}

}  // namespace parts

void error_message(std::string_view text) {
  std::string line;
  line.reserve(parts::ProgramPrefix.size() + text.size() + 1);
  if (!text.starts_with(parts::ProgramPrefix) && !parts::names_a_place(text)) line += parts::ProgramPrefix;
  // Plain text only: a control character in a path must not reach a
  // terminal that shows standard error.
  for (std::size_t at = 0; at < text.size();) at += parts::append_plain_char(line, text.substr(at));
  line += '\n';
  if (parts::the_console.drawing)
    parts::kept_back += line;
  else
    parts::write_fd(parts::the_console.streams.err, line);
}

void failure_message(std::string_view text) {
  parts::the_console.failed = true;
  if (parts::the_console.errors_on_screen) return;
  error_message(text);
}

}  // namespace console
