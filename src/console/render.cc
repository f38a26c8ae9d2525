#include "console/render.h"

#include <cstring>

#include "console/escape_codes.h"

namespace console {

namespace escape {

void append_cursor_to(std::string& out, int col, int row) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(col);
  out += 'H';
}

void append_sgr(std::string& out, int first) {
  out += "\x1b[";
  out += std::to_string(first);
  out += 'm';
}

void append_sgr(std::string& out, int first, int second) {
  out += "\x1b[";
  out += std::to_string(first);
  out += ';';
  out += std::to_string(second);
  out += 'm';
}

}  // namespace escape

namespace {

// The PC numbers its colours with blue in bit 0 and red in bit 2; ANSI has
// them the other way round. Green is bit 1 in both.
int ansi_hue(int color) { return ((color & 1) << 2) | (color & 2) | ((color & 4) >> 2); }

// What a cell shows: the terminal must never receive a control character or
// a lone byte of a multi-byte sequence from the model, or its cursor would
// part from the model's.
char glyph(char ch) {
  auto byte = static_cast<unsigned char>(ch);
  if (byte == 0) return ' ';
  if (byte < 0x20 || byte >= 0x7f) return '?';
  return ch;
}

void append_colors(std::string& out, const Cell& cell, int& fg, int& bg) {
  bool fg_changes = cell.fg != fg;
  bool bg_changes = cell.bg != bg;
  if (fg_changes && bg_changes)
    escape::append_sgr(out, sgr_foreground(cell.fg), sgr_background(cell.bg));
  else if (fg_changes)
    escape::append_sgr(out, sgr_foreground(cell.fg));
  else if (bg_changes)
    escape::append_sgr(out, sgr_background(cell.bg));
  fg = cell.fg;
  bg = cell.bg;
}

}  // namespace

int sgr_foreground(int color) {
  if (color == TerminalDefault) return escape::SgrDefaultForeground;
  int base = (color & 8) != 0 ? escape::SgrBrightForeground : escape::SgrForeground;
  return base + ansi_hue(color & 7);
}

int sgr_background(int color) {
  if (color == TerminalDefault) return escape::SgrDefaultBackground;
  return escape::SgrBackground + ansi_hue(color & 7);
}

std::string render(const Screen& last, const Screen& next, bool colours) {
  std::string out;
  // Where the terminal's cursor stands after the last character sent; 0 when
  // it is in doubt (after the right-hand column, where terminals differ).
  int pen_col = 0;
  int pen_row = 0;
  int fg = TerminalDefault;
  int bg = TerminalDefault;
  bool cells_changed = false;
  for (int row = 1; row <= Screen::Rows; ++row) {
    // Most frames change a row or two: the others are passed over whole.
    if (std::memcmp(&next.at(1, row), &last.at(1, row), sizeof(Cell) * Screen::Columns) == 0) continue;
    for (int col = 1; col <= Screen::Columns; ++col) {
      const Cell& cell = next.at(col, row);
      const Cell& drawn = last.at(col, row);
      if (colours ? cell == drawn : cell.ch == drawn.ch && cell.more == drawn.more) continue;
      if (!cells_changed) out += escape::HideCursor;
      cells_changed = true;
      if (pen_col != col || pen_row != row) escape::append_cursor_to(out, col, row);
      if (colours) append_colors(out, cell, fg, bg);
      if (cell.more[0] != '\0') {
        // A whole character that takes one column, as the model took it.
        out += cell.ch;
        for (char byte : cell.more)
          if (byte != '\0') out += byte;
      } else {
        out += glyph(cell.ch);
      }
      pen_col = col < Screen::Columns ? col + 1 : 0;
      pen_row = row;
    }
  }
  if (fg != TerminalDefault || bg != TerminalDefault) out += escape::ResetAttributes;
  for (int bell = 0; bell < next.pending_bells; ++bell) out += escape::Bell;

  bool cursor_moved = next.cursor_col != last.cursor_col || next.cursor_row != last.cursor_row;
  bool cursor_in_place = pen_col == next.cursor_col && pen_row == next.cursor_row;
  if ((cells_changed || cursor_moved) && !cursor_in_place)
    escape::append_cursor_to(out, next.cursor_col, next.cursor_row);
  if (cells_changed) out += escape::ShowCursor;
  return out;
}

}  // namespace console
