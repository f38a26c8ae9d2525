#include "console/screen.h"

namespace console {

std::string Screen::row_text(int row) const {
  std::string text;
  text.reserve(Columns);
  for (int col = 1; col <= Columns; ++col) text += at(col, row).ch;
  return text;
}

void Screen::blank_row(int row) {
  for (int col = left; col <= right; ++col) at(col, row) = Cell{' ', fg, bg};
}

void Screen::clrscr() {
  for (int row = top; row <= bottom; ++row) blank_row(row);
  cursor_col = left;
  cursor_row = top;
}

void Screen::textcolor(int color) { fg = color & 15; }

void Screen::textbackground(int color) { bg = color & 7; }

void Screen::scroll_up() {
  for (int row = top; row < bottom; ++row)
    for (int col = left; col <= right; ++col) at(col, row) = at(col, row + 1);
  blank_row(bottom);
}

void Screen::line_feed() {
  if (cursor_row < bottom)
    ++cursor_row;
  else
    scroll_up();
}

void Screen::write(std::string_view text) {
  for (char ch : text) {
    switch (ch) {
      case '\a':
        ++pending_bells;
        break;
      case '\r':
        cursor_col = left;
        break;
      case '\n':
        line_feed();
        break;
      default:
        at(cursor_col, cursor_row) = Cell{ch, fg, bg};
        if (++cursor_col > right) {
          cursor_col = left;
          line_feed();
        }
    }
  }
}

void Screen::gotoxy(int col, int row) {
  if (col < 1 || row < 1 || col > right - left + 1 || row > bottom - top + 1) return;
  cursor_col = left + col - 1;
  cursor_row = top + row - 1;
}

void Screen::window(int left_col, int top_row, int right_col, int bottom_row) {
  if (left_col < 1 || top_row < 1 || right_col > Columns || bottom_row > Rows || left_col > right_col ||
      top_row > bottom_row)
    return;
  left = left_col;
  top = top_row;
  right = right_col;
  bottom = bottom_row;
  cursor_col = left;
  cursor_row = top;
}

void Screen::textmode(int /*mode*/) {
  // Only the 80-column text mode exists here: every mode resets the window
  // to the whole screen and the colours to those found at start.
  left = 1;
  top = 1;
  right = Columns;
  bottom = Rows;
  fg = TerminalDefault;
  bg = TerminalDefault;
}

void Screen::back_space() {
  if (cursor_col > left) {
    --cursor_col;
  } else if (cursor_row > top) {
    --cursor_row;
    cursor_col = right;
  } else {
    return;
  }
  at(cursor_col, cursor_row) = Cell{' ', fg, bg};
}

}  // namespace console
