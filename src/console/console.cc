#include "console/console.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/escape_codes.h"
#include "console/number.h"
#include "console/render.h"
#include "console/terminal.h"
#include "failure/run_end.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

// Frames while records stream by: at most about 30 a second, and the clock
// is looked at only every so many records, so a record stays a few stores.
constexpr auto FramePeriod = std::chrono::milliseconds(33);
constexpr unsigned RecordsPerClockLook = 256;

constexpr std::string_view PausePrompt = "Press any key to continue . . .";
constexpr int CtrlD = 4;
constexpr int CtrlH = 8;
constexpr int Delete = 0x7f;

// A status-line text that has been asked for but not yet put in the model.
struct PendingStatus {
  int column = 0;
  int color = 0;
  const char* format = nullptr;
  std::uint64_t count = 0;
  std::uint64_t order = 0;
  [[nodiscard]] bool holds(int col) const { return format != nullptr && column == col; }
};

// Standard input line by line, when it is not a terminal in raw mode.
class LineInput {
 public:
  void reset(int fd) {
    fd_ = fd;
    data_.clear();
    pos_ = 0;
    ended_ = false;
  }

  // The next whole line without its line end (a CR before the LF dropped);
  // a last line without LF counts. False at the end of the input.
  bool next(std::string& line) {
    for (;;) {
      std::size_t end = data_.find('\n', pos_);
      if (end != std::string::npos) {
        take(line, end);
        pos_ = end + 1;
        return true;
      }
      if (!read_more()) {
        if (pos_ >= data_.size()) return false;
        take(line, data_.size());
        pos_ = data_.size();
        return true;
      }
    }
  }

 private:
  void take(std::string& line, std::size_t end) {
    line.assign(data_, pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }

  bool read_more() {
    if (ended_) return false;
    data_.erase(0, pos_);
    pos_ = 0;
    char chunk[4096];
    ssize_t got = 0;
    do got = ::read(fd_, chunk, sizeof chunk);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    data_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  int fd_ = 0;
  std::string data_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

struct Console {
  Streams streams;
  bool is_open = false;
  // Standard output is a terminal: the model is drawn on it.
  bool drawing = false;
  // Standard input is that terminal too, in raw mode: keys and typed lines
  // come from it key by key.
  bool raw_keys = false;
  Screen model;
  Screen drawn;
  Clock::time_point last_frame{};
  std::uint64_t records_since_clock = 0;
  std::uint64_t last_status_count = 0;
  PendingStatus status[2];
  std::uint64_t status_order = 0;
  LineInput lines;
  terminal::KeyReader keys;
  // The line the word and number reads are working through.
  std::string typed_line;
  std::size_t typed_pos = 0;
  bool input_ended = false;
  std::string deferred_errors;
};

Console the_console;

// The terminal the signal handler writes its fixed bytes to, or -1.
volatile std::sig_atomic_t signal_draw_fd = -1;

void write_fd(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The format of a status text with its one integer conversion (%d, %u, %ld
// and the like) replaced by the count. Anything else stands as written, so
// no format can read an argument that is not there.
std::string status_text_of(const char* format, std::uint64_t count) {
  std::string text;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      text += *p;
      continue;
    }
    if (p[1] == '%') {
      text += '%';
      ++p;
      continue;
    }
    const char* q = p + 1;
    while (*q != '\0' && std::strchr("0123456789-+ #hljzt", *q) != nullptr) ++q;
    if (*q == 'd' || *q == 'i' || *q == 'u') {
      char digits[24];
      auto result = std::to_chars(digits, digits + sizeof digits, count);
      text.append(digits, result.ptr);
      p = q;
      continue;
    }
    text += *p;
  }
  return text;
}

// Puts the pending status texts in the model in the order they were asked
// for, so the model reads as if every record's text had been written in turn.
void settle() {
  Console& c = the_console;
  PendingStatus* first = &c.status[0];
  PendingStatus* second = &c.status[1];
  if (first->order > second->order) std::swap(first, second);
  for (PendingStatus* pending : {first, second}) {
    if (pending->format == nullptr) continue;
    c.model.textcolor(pending->color);
    c.model.gotoxy(pending->column, 1);
    c.model.write(status_text_of(pending->format, pending->count));
    pending->format = nullptr;
  }
}

// Draws what changed since the last frame, in one write.
void draw_frame() {
  Console& c = the_console;
  if (!c.drawing) return;
  settle();
  std::string bytes = render(c.drawn, c.model);
  if (!bytes.empty()) write_fd(c.streams.out, bytes);
  c.model.pending_bells = 0;
  c.drawn = c.model;
  c.last_frame = Clock::now();
}

// Typing as the screen shows it: control characters (a tab) as blanks.
void echo(std::string_view text) {
  Screen& model = the_console.model;
  for (char ch : text) {
    char shown = static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
    model.write(std::string_view(&shown, 1));
  }
}

// One line typed at the terminal, echoed into the model key by key, Enter
// leaving the cursor at the start of the next row. False when the input
// ended first: Ctrl-D on an empty line, or the terminal gone.
bool edit_line(std::string& line) {
  Console& c = the_console;
  line.clear();
  for (;;) {
    draw_frame();
    int key = c.keys.key();
    if (key == terminal::NoKey || (key == CtrlD && line.empty())) return false;
    if (key == KeyEnter) {
      c.model.write("\r\n");
      return true;
    }
    if (key == Delete || key == CtrlH) {
      if (!line.empty()) {
        line.pop_back();
        c.model.back_space();
      }
      continue;
    }
    if (key == '\t') key = ' ';
    if (key < 0x20 || key >= KeySpecial) continue;
    line += static_cast<char>(key);
    echo(std::string_view(&line.back(), 1));
  }
}

// The next line for the word and number reads, echoed into the model as a
// terminal would have shown it being typed.
bool next_typed_line(std::string& line) {
  Console& c = the_console;
  if (c.raw_keys) return edit_line(line);
  if (!c.lines.next(line)) return false;
  echo(line);
  c.model.write("\r\n");
  return true;
}

bool is_blank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

[[noreturn]] void input_ended(const char* wanted) {
  the_console.input_ended = true;
  fail(std::string("Standard input ended where ") + wanted + " was expected");
}

// Makes the typed line stand at a character that is not blank, reading
// further lines as needed.
void find_typed_text(const char* wanted) {
  Console& c = the_console;
  for (;;) {
    while (c.typed_pos < c.typed_line.size() && is_blank(c.typed_line[c.typed_pos])) ++c.typed_pos;
    if (c.typed_pos < c.typed_line.size()) return;
    if (c.input_ended) input_ended(wanted);
    draw_frame();
    c.typed_pos = 0;
    if (!next_typed_line(c.typed_line)) {
      c.typed_line.clear();
      input_ended(wanted);
    }
  }
}

// A key from standard input that is not a terminal in raw mode: its next
// whole line stands for one key.
int key_from_line() {
  Console& c = the_console;
  std::string line;
  if (c.input_ended || !c.lines.next(line)) input_ended("a key");
  for (char ch : line)
    if (ch != ' ' && ch != '\t') return static_cast<unsigned char>(ch);
  return KeyEnter;
}

int key_from_terminal() {
  Console& c = the_console;
  int key = c.keys.key();
  if (key >= 0xc0 && key < 0x100) c.keys.skip_utf8_continuation();
  return key;
}

// Where the cursor goes before the messages of a failed run: below the last
// row the program wrote on, so that nothing on the screen is overwritten.
int last_used_row(const Screen& screen) {
  int row = Screen::Rows;
  while (row > screen.cursor_row && screen.row_text(row).find_first_not_of(' ') == std::string::npos) --row;
  return row;
}

void close_terminal(bool failed) {
  Console& c = the_console;
  draw_frame();
  std::string tail;
  if (failed) {
    escape::append_cursor_to(tail, 1, last_used_row(c.model));
    tail += "\r\n";
  }
  tail += escape::ResetAttributes;
  tail += escape::ShowCursor;
  write_fd(c.streams.out, tail);
}

}  // namespace

void open(const Streams& streams) {
  if (the_console.is_open) close();
  Console& c = the_console;
  c.streams = streams;
  c.model = Screen{};
  c.drawn = Screen{};
  c.records_since_clock = 0;
  c.last_status_count = 0;
  c.status[0] = PendingStatus{};
  c.status[1] = PendingStatus{};
  c.lines.reset(streams.in);
  c.keys.reset(streams.in);
  c.typed_line.clear();
  c.typed_pos = 0;
  c.input_ended = false;
  c.deferred_errors.clear();
  c.drawing = ::isatty(streams.out) == 1;
  c.raw_keys = c.drawing && ::isatty(streams.in) == 1 && terminal::enter_raw_mode(streams.in);
  c.is_open = true;
  if (!c.drawing) return;
  // The program's screen is the terminal's top-left 80 x 25, on a terminal
  // cleared in its own colours: exactly what the blank model shows.
  std::string start;
  start += escape::ResetAttributes;
  start += escape::EraseScreen;
  start += escape::CursorHome;
  write_fd(streams.out, start);
  c.last_frame = Clock::now();
  signal_draw_fd = streams.out;
}

void close() {
  Console& c = the_console;
  if (!c.is_open) return;
  settle();
  bool failed = !c.deferred_errors.empty();
  if (c.drawing) close_terminal(failed);
  signal_draw_fd = -1;
  terminal::restore();
  c.raw_keys = false;
  c.drawing = false;
  c.is_open = false;
  if (failed) write_fd(c.streams.err, c.deferred_errors);
  c.deferred_errors.clear();
}

void restore_terminal_from_signal() noexcept {
  int fd = signal_draw_fd;
  if (fd >= 0) {
    constexpr std::string_view Bytes = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
    static_assert(Bytes.substr(0, 4) == escape::ResetAttributes);
    static_assert(Bytes.substr(4, 6) == escape::ShowCursor);
    static_assert(Bytes.substr(10) == escape::BelowLastRow);
    // A frame cut off here may leave a sequence half sent; the Escape that
    // starts these bytes ends it on any VT100-like terminal.
    [[maybe_unused]] ssize_t ignored = ::write(fd, Bytes.data(), Bytes.size());
  }
  terminal::restore_from_signal();
}

bool drawing() { return the_console.drawing; }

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
void textmode(int mode) {
  // The text mode ends the status line: its last texts, the final counts,
  // reach the terminal before the screen changes under them.
  draw_frame();
  screen().textmode(mode);
}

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

namespace {

// status_text() for a column that holds no text yet: a free slot, else both
// texts waiting go to the model first.
[[gnu::noinline]] void status_text_in_new_slot(int column, int color, const char* format,
                                               std::uint64_t count) {
  Console& c = the_console;
  PendingStatus* slot = &c.status[0];
  if (c.status[0].format != nullptr) {
    if (c.status[1].format == nullptr)
      slot = &c.status[1];
    else
      settle();
  }
  *slot = PendingStatus{column, color, format, count, ++c.status_order};
}

// At a terminal a frame is due now and then; the clock is read only every
// so many records. A reader may show a run of records at once: the count
// tells how many have passed since its last text. Frames are drawn only at
// the second text with the same count, the writing text, so that both texts
// always show the same record.
[[gnu::noinline]] void count_status_records(std::uint64_t count) {
  Console& c = the_console;
  bool record_shown = count == c.last_status_count;
  c.records_since_clock += count > c.last_status_count ? count - c.last_status_count : 0;
  c.last_status_count = count;
  if (!record_shown || c.records_since_clock < RecordsPerClockLook) return;
  c.records_since_clock = 0;
  if (Clock::now() - c.last_frame >= FramePeriod) draw_frame();
}

}  // namespace

// Called twice per record: the usual case, a column whose text waits
// already, is a few stores and no call.
void status_text(int column, int color, const char* format, std::uint64_t count) {
  Console& c = the_console;
  PendingStatus* slot = c.status[1].holds(column) ? &c.status[1] : &c.status[0];
  if (!slot->holds(column)) [[unlikely]] {
    status_text_in_new_slot(column, color, format, count);
  } else {
    *slot = PendingStatus{column, color, format, count, ++c.status_order};
  }
  if (c.drawing) count_status_records(count);
}

int getch() {
  Console& c = the_console;
  draw_frame();
  if (!c.raw_keys) return key_from_line();
  int key = key_from_terminal();
  if (key == terminal::NoKey) input_ended("a key");
  return key;
}

std::string scan_word() {
  Console& c = the_console;
  find_typed_text("a word");
  std::size_t end = c.typed_pos;
  while (end < c.typed_line.size() && !is_blank(c.typed_line[end])) ++end;
  std::string word = c.typed_line.substr(c.typed_pos, end - c.typed_pos);
  c.typed_pos = end;
  return word;
}

bool scan_number(double& number) {
  Console& c = the_console;
  find_typed_text("a number");
  NumberScan scan = scan_decimal(std::string_view(c.typed_line).substr(c.typed_pos));
  // The rest of the line is passed over, whether a number began it or not.
  c.typed_line.clear();
  c.typed_pos = 0;
  if (scan.ok) number = scan.value;
  return scan.ok;
}

void delay(int milliseconds) {
  if (!the_console.drawing || milliseconds <= 0) return;
  draw_frame();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void pause() {
  Console& c = the_console;
  // Only an operator at the keyboard can answer it; a script cannot.
  if (!c.raw_keys) return;
  screen().write(PausePrompt);
  draw_frame();
  key_from_terminal();
  c.model.write("\r\n");
}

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
  if (the_console.drawing)
    the_console.deferred_errors += line;
  else
    write_fd(the_console.streams.err, line);
}

void write_all(int fd, std::string_view text) { write_fd(fd, text); }

}  // namespace console
