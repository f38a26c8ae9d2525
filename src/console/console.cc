#include "console/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/run_end.h"

namespace console {
namespace {

// A status-line text that has been asked for but not yet put in the model.
struct PendingStatus {
  int column = 0;
  int color = 0;
  const char* format = nullptr;
  std::uint64_t count = 0;
  std::uint64_t order = 0;
};

struct Console {
  Streams streams;
  Screen model;
  PendingStatus status[2];
  std::uint64_t status_order = 0;
  // Standard input not yet consumed, and what is left of the current line
  // for the word and number reads.
  std::string input;
  std::size_t input_pos = 0;
  bool input_ended = false;
  std::string deferred_errors;
};

Console the_console;

void write_fd(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Puts the pending status texts in the model, oldest first, so the model
// reads as if every record's text had been written in turn.
void settle() {
  Console& c = the_console;
  PendingStatus* first = &c.status[0];
  PendingStatus* second = &c.status[1];
  if (first->order > second->order) std::swap(first, second);
  for (PendingStatus* s : {first, second}) {
    if (s->format == nullptr) continue;
    char text[64];
    std::snprintf(text, sizeof text, s->format, static_cast<unsigned long long>(s->count));
    c.model.textcolor(s->color);
    c.model.gotoxy(s->column, 1);
    c.model.write(text);
    s->format = nullptr;
  }
}

// Reads more of standard input; false at its end.
bool read_more() {
  Console& c = the_console;
  if (c.input_ended) return false;
  if (c.input_pos > 0) {
    c.input.erase(0, c.input_pos);
    c.input_pos = 0;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(c.streams.in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      c.input_ended = true;
      return false;
    }
    c.input.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
}

// The next whole line of standard input, without its line end.
bool read_line(std::string& line) {
  Console& c = the_console;
  for (;;) {
    std::size_t end = c.input.find('\n', c.input_pos);
    if (end != std::string::npos) {
      line.assign(c.input, c.input_pos, end - c.input_pos);
      c.input_pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (!read_more()) {
      if (c.input_pos >= c.input.size()) return false;
      line.assign(c.input, c.input_pos);
      c.input_pos = c.input.size();
      return true;
    }
  }
}

[[noreturn]] void input_ended(const char* wanted) {
  fail(std::string("Standard input ended where ") + wanted + " was expected");
}

bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }

// Pending text of the current line for word and number reads.
std::string pending_line;
std::size_t pending_pos = 0;

bool next_nonblank_in_pending() {
  while (pending_pos < pending_line.size() && is_blank(pending_line[pending_pos])) ++pending_pos;
  return pending_pos < pending_line.size();
}

void fill_pending(const char* wanted) {
  while (!next_nonblank_in_pending()) {
    if (!read_line(pending_line)) input_ended(wanted);
    pending_pos = 0;
  }
}

}  // namespace

void open(const Streams& streams) {
  the_console = Console{};
  the_console.streams = streams;
  pending_line.clear();
  pending_pos = 0;
}

void close() {
  settle();
  if (!the_console.deferred_errors.empty()) write_fd(the_console.streams.err, the_console.deferred_errors);
  the_console.deferred_errors.clear();
}

void restore_terminal_from_signal() noexcept {}

bool drawing() { return false; }

Screen& screen() {
  settle();
  return the_console.model;
}

void clrscr() { screen().clrscr(); }
void textcolor(int color) { screen().textcolor(color); }
void textbackground(int color) { screen().textbackground(color); }
void gotoxy(int col, int row) { screen().gotoxy(col, row); }
void window(int left_col, int top_row, int right_col, int bottom_row) {
  screen().window(left_col, top_row, right_col, bottom_row);
}
void textmode(int mode) { screen().textmode(mode); }

void cprintf(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof small) {
    screen().write(std::string_view(small, static_cast<std::size_t>(length)));
    return;
  }
  std::vector<char> large(static_cast<std::size_t>(length) + 1);
  va_start(args, format);
  std::vsnprintf(large.data(), large.size(), format, args);
  va_end(args);
  screen().write(std::string_view(large.data(), static_cast<std::size_t>(length)));
}

void status_text(int column, int color, const char* format, std::uint64_t count) {
  Console& c = the_console;
  PendingStatus& slot = c.status[0].format == nullptr || c.status[0].column == column ? c.status[0] : c.status[1];
  slot = PendingStatus{column, color, format, count, ++c.status_order};
}

int getch() {
  std::string line;
  if (!read_line(line)) input_ended("a key");
  for (char ch : line)
    if (ch != ' ' && ch != '\t') return static_cast<unsigned char>(ch);
  return KeyEnter;
}

std::string scan_word() {
  fill_pending("a word");
  std::size_t end = pending_pos;
  while (end < pending_line.size() && !is_blank(pending_line[end])) ++end;
  std::string word = pending_line.substr(pending_pos, end - pending_pos);
  pending_pos = end;
  return word;
}

bool scan_number(double& number) {
  fill_pending("a number");
  const char* start = pending_line.c_str() + pending_pos;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(start, &end);
  bool ok = end != start && errno != ERANGE;
  pending_line.clear();
  pending_pos = 0;
  if (ok) number = value;
  return ok;
}

void delay(int /*milliseconds*/) {}

void pause() {}

void error_message(std::string_view text) {
  std::string line(text);
  line += '\n';
  if (drawing())
    the_console.deferred_errors += line;
  else
    write_fd(the_console.streams.err, line);
}

void print(std::string_view text) { write_fd(the_console.streams.out, text); }

void write_all(int fd, std::string_view text) { write_fd(fd, text); }

}  // namespace console
