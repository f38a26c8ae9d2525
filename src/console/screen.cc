/*
 * Applies console operations to the cell grid and never touches a terminal. Text enters through
 * write, which turns bytes into cells in the current colours; put stores each one and advances the
 * cursor, and line_feed moves down or scrolls. These steps store at the cursor without a bounds
 * check, so they rely on window and gotoxy keeping it inside the active window.
 */
#include "console/screen.h"

#include <algorithm>

#include "console/utf8.h"

namespace console {

// Takes only the first byte of each cell, so a multi-byte character shows up as its lead byte
// alone.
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
  // The first row blanked, then copied as a block into the others: a batch
  // of small files clears the screen several times a file.
  blank_row(top);
  for (int row = top + 1; row <= bottom; ++row)
    std::copy(&at(left, top), &at(right, top) + 1, &at(left, row));
  cursor_col = left;
  cursor_row = top;
}

void Screen::textcolor(int color) { fg = color & 15; }

// Keeps three bits, so a bright number falls to its dark one: 12 becomes 4.
void Screen::textbackground(int color) { bg = color & 7; }

void Screen::scroll_up() {
  // Top to bottom, so each row is read before it is overwritten.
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

void Screen::put(const Cell& cell) {
  at(cursor_col, cursor_row) = cell;
  // Wraps at once: filling the window's bottom-right cell already scrolls.
  if (++cursor_col > right) {
    cursor_col = left;
    line_feed();
  }
}

void Screen::write(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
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
      default: {
        char32_t code = 0;
        std::size_t length =
            static_cast<unsigned char>(ch) < 0x80 ? 0 : utf8::character_at(text.substr(i), code);
        if (length == 0) {
          put(Cell{ch, fg, bg});
          break;
        }
        Cell cell{'?', fg, bg};
        if (utf8::one_column(code)) {
          cell.ch = ch;
          for (std::size_t k = 1; k < length; ++k) cell.more[k - 1] = text[i + k];
        }
        put(cell);
        // The loop's own increment passes the last byte: a three-byte character adds 2 here.
        i += length - 1;
      }
    }
  }
}

// Coordinates count from the window's corner: with left at 10, column 3 is screen column 12.
// Positions outside the window leave the cursor alone.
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
