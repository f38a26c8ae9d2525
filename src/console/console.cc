// The console's frames and the terminal's lifetime: the operations change
// the screen model, and at a terminal the model is drawn now and then, each
// frame as the bytes that take the terminal from the last frame to it.
#include "console/console.h"

#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_parts.h"
#include "console/escape_codes.h"
#include "console/render.h"
#include "console/terminal.h"
#include "host/host_files.h"

namespace console {
namespace parts {

Console the_console;

namespace {

using Clock = std::chrono::steady_clock;

// Frames while records stream by: at most about 30 a second.
constexpr auto FramePeriod = std::chrono::milliseconds(33);

// The least terminal the screens fit on.
constexpr int MinimumColumns = 80;
constexpr int MinimumRows = 24;

Clock::time_point last_frame{};

// The terminal the signal handler writes its fixed bytes to, or -1.
volatile std::sig_atomic_t signal_draw_fd = -1;

// The model with the status texts put in, for any operation on it.
Screen& model() {
  settle();
  return the_console.model;
}

// A screen that no cell of a model equals, nor its cursor: what the
// terminal shows once it has been cleared behind the program's back.
Screen nothing_drawn() {
  Screen unknown;
  unknown.cells.fill(Cell{'\0', TerminalDefault - 1, TerminalDefault - 1});
  unknown.cursor_col = 0;
  unknown.cursor_row = 0;
  return unknown;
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

// The screens need a terminal that understands their escape sequences.
bool terminal_can_show_screens() { return terminal::takes_escape_sequences(); }

// The screens need 80 columns and 24 rows; a terminal that does not tell its
// size is taken at its word. A smaller one is told so in one line.
bool terminal_large_enough(int fd) {
  int columns = 0;
  int rows = 0;
  if (!terminal::window_size(fd, columns, rows) || columns == 0 || rows == 0) return true;
  if (columns >= MinimumColumns && rows >= MinimumRows) return true;
  error_message("the terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
                ", smaller than the " + std::to_string(MinimumColumns) + "x" + std::to_string(MinimumRows) +
                " the screens need: going on without them");
  return false;
}

}  // namespace

bool write_fd(int fd, std::string_view text) { return terminal::write_all(fd, text); }

void draw_frame() {
  Console& c = the_console;
  if (!c.drawing) return;
  settle();
  if (terminal::terminal_away()) return;
  std::string bytes;
  if (terminal::take_redraw_request()) {
    // After a stop or a resize nothing of the terminal's screen is known:
    // it is cleared and every cell is drawn again.
    bytes += escape::ResetAttributes;
    bytes += escape::EraseScreen;
    c.drawn = nothing_drawn();
  }
  if (terminal::draws_cells(c.streams.out)) {
    // What clears the screen goes before the cells the host draws.
    if (!bytes.empty()) write_fd(c.streams.out, bytes);
    terminal::draw_cells(c.streams.out, c.drawn, c.model, c.colours);
    bytes.assign(static_cast<std::size_t>(c.model.pending_bells), escape::Bell[0]);
  } else {
    bytes += render(c.drawn, c.model, c.colours);
  }
  if (!bytes.empty()) write_fd(c.streams.out, bytes);
  c.model.pending_bells = 0;
  c.drawn = c.model;
  last_frame = Clock::now();
}

void draw_frame_if_due() {
  if (Clock::now() - last_frame >= FramePeriod) draw_frame();
}

}  // namespace parts

using parts::the_console;

void open(const Streams& streams, bool terminal) {
  if (the_console.is_open) close();
  parts::Console& c = the_console;
  c.streams = streams;
  c.model = Screen{};
  c.drawn = Screen{};
  parts::reset_status_line();
  parts::reset_typed_input(streams.in);
  parts::reset_error_messages();
  bool keys_from_terminal = terminal && host_files().is_terminal(streams.in);
  bool person =
      keys_from_terminal && host_files().is_terminal(streams.out) && parts::terminal_can_show_screens();
  if (person && !parts::terminal_large_enough(streams.out)) person = false;
  c.drawing = person && terminal::enter_raw_mode(streams.in);
  c.asking = keys_from_terminal && !c.drawing;
  c.typed = keys_from_terminal;
  c.colours = std::getenv("NO_COLOR") == nullptr;
  c.errors_on_screen = c.drawing && terminal::same_terminal(streams.out, streams.err);
  c.failed = false;
  c.is_open = true;
  if (!c.drawing) return;
  // The program's screen is the terminal's top-left 80 x 25, on a terminal
  // cleared in its own colours: exactly what the blank model shows.
  std::string start;
  start += escape::ResetAttributes;
  start += escape::EraseScreen;
  start += escape::CursorHome;
  parts::write_fd(streams.out, start);
  parts::last_frame = parts::Clock::now();
  parts::signal_draw_fd = streams.out;
}

void close() {
  parts::Console& c = the_console;
  if (!c.is_open) return;
  parts::settle();
  if (c.drawing) parts::close_terminal(c.failed || parts::errors_kept_back());
  parts::signal_draw_fd = -1;
  terminal::restore();
  c.drawing = false;
  c.asking = false;
  c.is_open = false;
  parts::write_kept_back_errors(c.streams.err);
}

void use_streams(const Streams& streams) {
  if (!the_console.is_open) the_console.streams = streams;
}

void restore_terminal_from_signal() noexcept {
  int fd = parts::signal_draw_fd;
  if (fd >= 0) {
    constexpr std::string_view Bytes = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
    static_assert(Bytes.substr(0, 4) == escape::ResetAttributes);
    static_assert(Bytes.substr(4, 6) == escape::ShowCursor);
    static_assert(Bytes.substr(10) == escape::BelowLastRow);
    // A frame cut off here may leave a sequence half sent; the Escape that
    // starts these bytes ends it on any VT100-like terminal.
    terminal::write_from_signal(fd, Bytes);
  }
  terminal::restore_from_signal();
}

bool drawing() { return the_console.drawing; }
bool answers_typed() { return the_console.typed; }

const Screen& screen() { return parts::model(); }

void clrscr() {
  parts::model().clrscr();
  parts::forget_question();
}
void textcolor(int color) { parts::model().textcolor(color); }
void textbackground(int color) { parts::model().textbackground(color); }
void gotoxy(int col, int row) { parts::model().gotoxy(col, row); }
int wherex() {
  const Screen& model = parts::model();
  return model.cursor_col - model.left + 1;
}
int wherey() {
  const Screen& model = parts::model();
  return model.cursor_row - model.top + 1;
}
void window(int left_col, int top_row, int right_col, int bottom_row) {
  parts::model().window(left_col, top_row, right_col, bottom_row);
}
void textmode(int mode) {
  // The text mode ends the status line: its last texts, the final counts,
  // reach the terminal before the screen changes under them.
  parts::draw_frame();
  parts::model().textmode(mode);
}

void cprintf(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return;
  std::string_view text(small, static_cast<std::size_t>(length));
  std::vector<char> large;
  if (text.size() >= sizeof small) {
    large.resize(text.size() + 1);
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    text = std::string_view(large.data(), text.size());
  }
  parts::model().write(text);
  if (the_console.asking) parts::add_to_question(text);
}

void delay(int milliseconds) {
  if (!the_console.drawing || milliseconds <= 0) return;
  parts::draw_frame();
  // A stop or a resize meanwhile has the screen drawn again at once.
  auto end = parts::Clock::now() + std::chrono::milliseconds(milliseconds);
  for (auto now = parts::Clock::now(); now < end; now = parts::Clock::now()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
    if (terminal::wait_for_redraw_request(static_cast<int>(left))) parts::draw_frame();
  }
}

bool write_all(int fd, std::string_view text) { return parts::write_fd(fd, text); }

}  // namespace console
