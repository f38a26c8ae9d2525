// The screen model: an 80 x 25 grid of cells with the active window, the
// cursor and the current colours, as plain data. Every console operation
// changes only this model; the renderer draws it on the terminal.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

namespace console {

// Colour numbers as the console knows them (the PC's sixteen text colours).
enum Color : int {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

// The colours found at start: the terminal's own default foreground and
// background, whatever they look like.
inline constexpr int TerminalDefault = -1;

struct Cell {
  Cell() = default;
  Cell(char character, int foreground, int background) : ch(character), fg(foreground), bg(background) {}
  // The character, or the lead byte of a UTF-8 character whose other bytes
  // stand in `more` (zeros after the last).
  char ch = ' ';
  std::array<char, 3> more{};
  int fg = TerminalDefault;
  int bg = TerminalDefault;
  bool operator==(const Cell&) const = default;
};
// No padding: cells that hold the same bytes are equal, so rows of them
// compare as memory.
static_assert(std::has_unique_object_representations_v<Cell>);

struct Screen {
  static constexpr int Columns = 80;
  static constexpr int Rows = 25;

  std::array<Cell, Columns * Rows> cells{};
  // Active window, in screen columns and rows counted from 1.
  int left = 1;
  int top = 1;
  int right = Columns;
  int bottom = Rows;
  // Cursor, in screen columns and rows counted from 1.
  int cursor_col = 1;
  int cursor_row = 1;
  // Current colours.
  int fg = TerminalDefault;
  int bg = TerminalDefault;
  // BEL characters written and not yet sounded by the renderer.
  int pending_bells = 0;

  Cell& at(int col, int row) { return cells[static_cast<std::size_t>((row - 1) * Columns + (col - 1))]; }
  const Cell& at(int col, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * Columns + (col - 1))];
  }
  // The characters of one screen row, all 80 of them.
  std::string row_text(int row) const;

  void clrscr();
  void textcolor(int color);
  void textbackground(int color);
  // Text at the cursor in the current colours: BEL rings, CR returns to the
  // window's left column, LF moves down one row; the cursor wraps at the
  // window's right edge and the window scrolls past its bottom row. A whole
  // UTF-8 character takes one cell: as it is when a terminal draws it in one
  // column, else as '?'. Any other byte takes a cell of its own.
  void write(std::string_view text);
  void gotoxy(int col, int row);
  void window(int left_col, int top_row, int right_col, int bottom_row);
  // Whole-screen window and the colours found at start.
  void textmode(int mode);
  // The line input's correction: the cursor goes back one cell (to the end
  // of the row above from the window's left column) and that cell is blanked
  // in the current colours. Nothing happens at the window's top-left.
  void back_space();

  bool operator==(const Screen&) const = default;

 private:
  void put(const Cell& cell);
  void line_feed();
  void scroll_up();
  void blank_row(int row);
};

}  // namespace console
