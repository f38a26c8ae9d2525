// The terminal on Windows: the console. Raw mode is the console's modes with
// line input and echo off and VT sequences taken on output; keys come from
// ReadConsoleInputW and are handed to the key reader as the bytes a VT
// terminal sends for them, so that the keys are decoded once for every
// host; a change of the window's size asks for a redraw. The frames' cells
// are drawn by WriteConsoleOutputW and the cursor placed by
// SetConsoleCursorPosition: Wine's console, drawing on a Unix terminal,
// misplaces text sent as VT sequences once a row is written to its last
// column, and the console's own calls leave nothing to interpret. Text is written to
// the console as UTF-16, so that no code page stands between the program's
// UTF-8 and the screen.
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/terminal.h"
#include "host/windows_text.h"

namespace console::terminal {
namespace {

// The console's modes found at start, kept for restore(), and whether raw
// mode is in force.
DWORD saved_input_mode = 0;
DWORD saved_output_mode = 0;
volatile LONG raw = 0;
// A change of the window's size seen among the input events.
volatile LONG redraw_requested = 0;

HANDLE handle_of(int fd) {
  switch (fd) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return INVALID_HANDLE_VALUE;
  }
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// The bytes a VT terminal sends for a key that has no character.
std::string sequence_for(WORD key) {
  switch (key) {
    case VK_UP:
      return "\x1b[A";
    case VK_DOWN:
      return "\x1b[B";
    case VK_RIGHT:
      return "\x1b[C";
    case VK_LEFT:
      return "\x1b[D";
    case VK_HOME:
      return "\x1b[H";
    case VK_END:
      return "\x1b[F";
    case VK_INSERT:
      return "\x1b[2~";
    case VK_DELETE:
      return "\x1b[3~";
    case VK_PRIOR:
      return "\x1b[5~";
    case VK_NEXT:
      return "\x1b[6~";
    default:
      if (key >= VK_F1 && key <= VK_F12) return "\x1b[" + std::to_string(11 + key - VK_F1) + "~";
      return {};
  }
}

// The console's colours found at start, which stand for the terminal's own.
WORD default_attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

// The PC's colour numbers are the console's attribute bits: foreground in
// the low four, background in the next four.
WORD attributes_of(const Cell& cell, bool colours) {
  if (!colours) return default_attributes;
  WORD fg = cell.fg == TerminalDefault ? (default_attributes & 0x0f) : static_cast<WORD>(cell.fg & 0x0f);
  WORD bg =
      cell.bg == TerminalDefault ? (default_attributes & 0xf0) : static_cast<WORD>((cell.bg & 0x07) << 4);
  return static_cast<WORD>(fg | bg);
}

// What a cell shows, as one UTF-16 unit: a character beyond it, or a byte
// that is not a whole character, shows as '?'.
wchar_t unit_of(const Cell& cell) {
  auto byte = static_cast<unsigned char>(cell.ch);
  if (cell.more[0] == '\0') {
    if (byte == 0) return L' ';
    return byte < 0x20 || byte >= 0x7f ? L'?' : static_cast<wchar_t>(byte);
  }
  std::string bytes(1, cell.ch);
  for (char more : cell.more)
    if (more != '\0') bytes += more;
  std::wstring wide;
  return to_wide(bytes, wide) && wide.size() == 1 ? wide[0] : L'?';
}

// A high surrogate waiting for its low one.
wchar_t pending_high = 0;

// The bytes of one input event: a key pressed (as often as it repeats), or
// nothing. A size event asks for a redraw.
std::string bytes_of(const INPUT_RECORD& event) {
  if (event.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    InterlockedExchange(&redraw_requested, 1);
    return {};
  }
  if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) return {};
  const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
  std::string one;
  wchar_t ch = key.uChar.UnicodeChar;
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    pending_high = ch;
    return {};
  }
  if (ch >= 0xDC00 && ch <= 0xDFFF && pending_high != 0) {
    wchar_t pair[2] = {pending_high, ch};
    pending_high = 0;
    one = to_utf8(std::wstring_view(pair, 2));
  } else if (ch != 0) {
    one = to_utf8(std::wstring_view(&ch, 1));
  } else {
    one = sequence_for(key.wVirtualKeyCode);
  }
  std::string bytes;
  for (WORD i = 0; i < key.wRepeatCount; ++i) bytes += one;
  return bytes;
}

// Takes the events waiting that are not keys (sizes, focus, the mouse, the
// menu), noting a size change; stops at the first key, which stays.
void take_events_before_keys(HANDLE input) {
  for (;;) {
    INPUT_RECORD event{};
    DWORD count = 0;
    if (!PeekConsoleInputW(input, &event, 1, &count) || count == 0) return;
    if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown) return;
    if (!ReadConsoleInputW(input, &event, 1, &count)) return;
    bytes_of(event);
  }
}

}  // namespace

bool window_size(int fd, int& columns, int& rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle_of(fd), &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return true;
}

// The console says so itself when raw mode asks it for VT sequences;
// TERM, where a POSIX environment sets it, still says "dumb".
bool takes_escape_sequences() {
  wchar_t term[16];
  DWORD length = GetEnvironmentVariableW(L"TERM", term, 16);
  return length == 0 || length >= 16 || std::wstring_view(term, length) != L"dumb";
}

// A process has one console.
bool same_terminal(int a, int b) { return is_console(handle_of(a)) && is_console(handle_of(b)); }

bool write_all(int fd, std::string_view text) {
  HANDLE handle = handle_of(fd);
  if (is_console(handle)) {
    std::wstring wide;
    if (!to_wide(text, wide)) wide.assign(text.begin(), text.end());
    std::wstring_view left = wide;
    while (!left.empty()) {
      DWORD put = 0;
      if (!WriteConsoleW(handle, left.data(), static_cast<DWORD>(left.size()), &put, nullptr) || put == 0)
        return false;
      left.remove_prefix(put);
    }
    return true;
  }
  while (!text.empty()) {
    DWORD put = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) || put == 0)
      return false;
    text.remove_prefix(put);
  }
  return true;
}

bool draws_cells(int fd) { return is_console(handle_of(fd)); }

void draw_cells(int fd, const Screen& last, const Screen& next, bool colours) {
  HANDLE handle = handle_of(fd);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle, &info)) return;
  // The rows from the first that changed to the last, in one call.
  auto row_changed = [&](int row) {
    return std::memcmp(&next.at(1, row), &last.at(1, row), sizeof(Cell) * Screen::Columns) != 0;
  };
  int first = 1;
  while (first <= Screen::Rows && !row_changed(first)) ++first;
  int end = Screen::Rows;
  while (end >= first && !row_changed(end)) --end;
  if (first <= end) {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>((end - first + 1) * Screen::Columns));
    for (int row = first; row <= end; ++row)
      for (int col = 1; col <= Screen::Columns; ++col) {
        CHAR_INFO& out = cells[static_cast<std::size_t>((row - first) * Screen::Columns + col - 1)];
        out.Char.UnicodeChar = unit_of(next.at(col, row));
        out.Attributes = attributes_of(next.at(col, row), colours);
      }
    COORD size{static_cast<SHORT>(Screen::Columns), static_cast<SHORT>(end - first + 1)};
    SMALL_RECT area{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + first - 1),
                    static_cast<SHORT>(info.srWindow.Left + Screen::Columns - 1),
                    static_cast<SHORT>(info.srWindow.Top + end - 1)};
    WriteConsoleOutputW(handle, cells.data(), size, COORD{0, 0}, &area);
  }
  COORD cursor{static_cast<SHORT>(info.srWindow.Left + next.cursor_col - 1),
               static_cast<SHORT>(info.srWindow.Top + next.cursor_row - 1)};
  SetConsoleCursorPosition(handle, cursor);
}

long read_some(int fd, char* buffer, std::size_t size) {
  HANDLE handle = handle_of(fd);
  if (is_console(handle)) {
    // A typed line comes whole, in UTF-16; what does not fit waits.
    static std::string waiting;
    if (waiting.empty()) {
      wchar_t line[1024];
      DWORD got = 0;
      if (!ReadConsoleW(handle, line, 1024, &got, nullptr)) return -1;
      waiting = to_utf8(std::wstring_view(line, got));
      // Ctrl-Z at the start of a line ends the input, as it does for a
      // program reading the console on DOS.
      if (waiting.rfind('\x1a', 0) == 0) waiting.clear();
      if (waiting.empty()) return 0;
    }
    std::size_t count = std::min(size, waiting.size());
    waiting.copy(buffer, count);
    waiting.erase(0, count);
    return static_cast<long>(count);
  }
  DWORD got = 0;
  if (!ReadFile(handle, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20)), &got, nullptr))
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  return static_cast<long>(got);
}

void write_from_signal(int fd, std::string_view bytes) noexcept {
  DWORD put = 0;
  HANDLE handle = handle_of(fd);
  if (is_console(handle)) {
    // The fixed bytes are ASCII.
    std::wstring wide(bytes.begin(), bytes.end());
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr);
    return;
  }
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

bool enter_raw_mode(int fd) {
  HANDLE input = handle_of(fd);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(input, &saved_input_mode) || !GetConsoleMode(output, &saved_output_mode)) return false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output, &info)) default_attributes = info.wAttributes;
  // VT sequences on output (Windows 10 and later); a console without them
  // shows no screens.
  if (!SetConsoleMode(output,
                      saved_output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return false;
  // Keys one at a time, unechoed; Ctrl-C stays the interrupt; the window's
  // size changes come as events. Quick edit stays as the user set it.
  DWORD input_mode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                     (saved_input_mode & ENABLE_QUICK_EDIT_MODE);
  if (!SetConsoleMode(input, input_mode)) {
    SetConsoleMode(output, saved_output_mode);
    return false;
  }
  InterlockedExchange(&raw, 1);
  return true;
}

void restore() {
  if (InterlockedExchange(&raw, 0) == 0) return;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Keys typed but not read go, as a POSIX terminal's TCSAFLUSH drops them.
  FlushConsoleInputBuffer(input);
  SetConsoleMode(input, saved_input_mode);
  SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), saved_output_mode);
}

void restore_from_signal() noexcept { restore(); }

bool terminal_away() { return false; }

bool take_redraw_request() {
  if (raw != 0) take_events_before_keys(GetStdHandle(STD_INPUT_HANDLE));
  return InterlockedExchange(&redraw_requested, 0) != 0;
}

bool wait_for_redraw_request(int timeout_ms) {
  constexpr DWORD LookMs = 50;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (raw != 0) take_events_before_keys(input);
    if (redraw_requested != 0) return true;
    if (timeout_ms >= 0 && GetTickCount64() >= end) return false;
    Sleep(LookMs);
  }
}

int KeyReader::peek(int timeout_ms) {
  if (pos_ < buffer_.size()) return static_cast<unsigned char>(buffer_[pos_]);
  HANDLE input = handle_of(fd_);
  if (!is_console(input)) {
    char chunk[256];
    long got = read_some(fd_, chunk, sizeof chunk);
    if (got <= 0) return -1;
    buffer_.assign(chunk, static_cast<std::size_t>(got));
    pos_ = 0;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    DWORD wait = INFINITE;
    if (timeout_ms >= 0) {
      ULONGLONG now = GetTickCount64();
      wait = now >= end ? 0 : static_cast<DWORD>(end - now);
    }
    if (WaitForSingleObject(input, wait) != WAIT_OBJECT_0) return -1;
    INPUT_RECORD event{};
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &event, 1, &count)) return -1;
    std::string bytes = bytes_of(event);
    // The wait for a key ends for a redraw request too.
    if (bytes.empty() && timeout_ms < 0 && redraw_requested != 0) return KeyRedraw;
    if (bytes.empty()) continue;
    buffer_ = bytes;
    pos_ = 0;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
}

}  // namespace console::terminal
