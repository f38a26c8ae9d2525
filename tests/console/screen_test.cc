// The screen model, operation by operation, checked cell by cell.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// Text of columns `from` to `to` of `row`.
std::string text(const Screen& s, int row, int from = 1, int to = Screen::Columns) {
  return s.row_text(row).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

void expect_colors(const Screen& s, int row, int from, int to, int fg, int bg) {
  for (int col = from; col <= to; ++col) {
    EXPECT_EQ(s.at(col, row).fg, fg) << "col " << col << " row " << row;
    EXPECT_EQ(s.at(col, row).bg, bg) << "col " << col << " row " << row;
  }
}

void expect_cursor(const Screen& s, int col, int row) {
  EXPECT_EQ(s.cursor_col, col);
  EXPECT_EQ(s.cursor_row, row);
}

TEST(Screen, StartsBlankInTheTerminalsColours) {
  Screen s;
  for (int row = 1; row <= Screen::Rows; ++row)
    expect_colors(s, row, 1, 80, TerminalDefault, TerminalDefault);
  EXPECT_EQ(text(s, 1), std::string(80, ' '));
  expect_cursor(s, 1, 1);
}

TEST(Screen, ClrscrBlanksOnlyTheWindowInTheCurrentColours) {
  Screen s;
  s.write(std::string(80 * 3, 'x'));
  s.window(11, 2, 20, 3);
  s.textcolor(Green);
  s.textbackground(Cyan);
  s.clrscr();
  EXPECT_EQ(text(s, 1), std::string(80, 'x'));
  EXPECT_EQ(text(s, 2), std::string(10, 'x') + std::string(10, ' ') + std::string(60, 'x'));
  EXPECT_EQ(text(s, 3), text(s, 2));
  expect_colors(s, 2, 11, 20, Green, Cyan);
  expect_colors(s, 2, 10, 10, TerminalDefault, TerminalDefault);
  expect_cursor(s, 11, 2);
}

TEST(Screen, ColoursAreTakenModuloSixteenAndEight) {
  struct Case {
    int asked, fg, bg;
  } cases[] = {{0, 0, 0}, {7, 7, 7}, {8, 8, 0}, {13, 13, 5}, {15, 15, 7}, {16, 0, 0}, {128 + 4, 4, 4}};
  for (const Case& c : cases) {
    Screen s;
    s.textcolor(c.asked);
    s.textbackground(c.asked);
    EXPECT_EQ(s.fg, c.fg) << c.asked;
    EXPECT_EQ(s.bg, c.bg) << c.asked;
  }
}

TEST(Screen, TextColourLeavesTheBackgroundAndWritesInBoth) {
  Screen s;
  s.textbackground(LightGray);
  s.textcolor(Red);
  s.write("ab");
  s.textcolor(LightGreen);
  s.write("c");
  expect_colors(s, 1, 1, 2, Red, LightGray);
  expect_colors(s, 1, 3, 3, LightGreen, LightGray);
  expect_colors(s, 1, 4, 4, TerminalDefault, TerminalDefault);
}

TEST(Screen, ControlCharactersMoveTheCursorAndBelRingsInPlace) {
  Screen s;
  s.write("abc\a");
  EXPECT_EQ(s.pending_bells, 1);
  expect_cursor(s, 4, 1);
  s.write("\n");  // down, same column
  expect_cursor(s, 4, 2);
  s.write("d\r");  // back to the left column
  expect_cursor(s, 1, 2);
  s.write("\a\a");
  EXPECT_EQ(s.pending_bells, 3);
  EXPECT_EQ(text(s, 1, 1, 4), "abc ");
  EXPECT_EQ(text(s, 2, 1, 5), "   d ");
}

// A whole UTF-8 character is one cell; what a terminal would not draw in
// one column, or what is not a whole character, is never kept as it came.
TEST(Screen, AWholeUtf8CharacterTakesOneCell) {
  struct Case {
    const char* text;
    int cells;
    const char* first_cell;  // its bytes
  } cases[] = {
      {"\xc3\xa9", 1, "\xc3\xa9"},          // é
      {"\xd0\x96", 1, "\xd0\x96"},          // Ж
      {"\xe2\x82\xac", 1, "\xe2\x82\xac"},  // €
      {"\xe4\xb8\xad", 1, "?"},             // 中, two columns wide
      {"\xcc\x81", 1, "?"},                 // a combining accent, no column
      {"\xf0\x9f\x98\x80", 1, "?"},         // an emoji
      {"\xc3", 1, "\xc3"},                  // a lead byte alone: a byte of its own
      {"\xc3(", 2, "\xc3"},                 // a lead byte before ASCII
      {"\xc0\xaf", 2, "\xc0"},              // an overlong form
      {"\xed\xa0\x80", 3, "\xed"},          // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Screen s;
    s.write(c.text);
    expect_cursor(s, 1 + c.cells, 1);
    const Cell& cell = s.at(1, 1);
    std::string bytes(1, cell.ch);
    for (char byte : cell.more)
      if (byte != '\0') bytes += byte;
    EXPECT_EQ(bytes, c.first_cell);
  }
}

TEST(Screen, WrapsAtTheWindowsRightEdge) {
  Screen s;
  s.window(11, 2, 15, 4);
  s.write("abcdefg");
  EXPECT_EQ(text(s, 2, 10, 16), " abcde ");
  EXPECT_EQ(text(s, 3, 10, 16), " fg    ");
  expect_cursor(s, 13, 3);
  // Filling the last column moves the cursor on at once.
  s.write("hij");
  expect_cursor(s, 11, 4);
}

TEST(Screen, ScrollsInsideTheWindowPastItsBottomRow) {
  Screen s;
  s.write(std::string(80, '#'));  // row 1, outside the window
  s.window(1, 2, 80, 4);
  s.textbackground(Blue);
  s.write("one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(text(s, 1), std::string(80, '#'));
  EXPECT_EQ(text(s, 2, 1, 5), "two  ");
  EXPECT_EQ(text(s, 3, 1, 5), "three");
  EXPECT_EQ(text(s, 4, 1, 5), "four ");
  expect_colors(s, 4, 5, 80, TerminalDefault, Blue);  // the new bottom row, blanked in the current colours
  expect_cursor(s, 5, 4);
  EXPECT_EQ(s.at(1, 5).ch, ' ');  // below the window nothing moved in
}

TEST(Screen, OneRowWindowIsBlankedByEveryLineFeedOrWrap) {
  Screen s;
  s.window(1, 1, 80, 1);
  s.textbackground(LightGray);
  s.clrscr();
  s.write("Reading");
  s.write("\n");
  EXPECT_EQ(text(s, 1), std::string(80, ' '));
  expect_cursor(s, 8, 1);
  expect_colors(s, 1, 1, 80, TerminalDefault, LightGray);

  s.write("\r" + std::string(80, 'x'));  // the 80th character wraps: the row is blanked
  EXPECT_EQ(text(s, 1), std::string(80, ' '));
  expect_cursor(s, 1, 1);
  s.write(std::string(81, 'y'));
  EXPECT_EQ(text(s, 1), "y" + std::string(79, ' '));
  EXPECT_EQ(text(s, 2), std::string(80, ' '));  // the rest of the screen untouched
}

TEST(Screen, GotoxyCountsInTheWindowAndIgnoresPlacesOutsideIt) {
  Screen s;
  s.window(1, 1, 80, 1);
  s.gotoxy(45, 1);
  expect_cursor(s, 45, 1);
  for (auto [col, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 2}, {-5, -5}}) {
    s.gotoxy(col, row);
    expect_cursor(s, 45, 1);
  }
  s.window(21, 6, 30, 10);
  s.gotoxy(10, 5);
  expect_cursor(s, 30, 10);
  s.gotoxy(11, 5);
  expect_cursor(s, 30, 10);
}

TEST(Screen, WindowThatDoesNotFitIsIgnored) {
  struct Case {
    int left, top, right, bottom;
  } refused[] = {{0, 1, 80, 1}, {1, 0, 80, 1}, {1, 1, 81, 1}, {1, 1, 80, 26}, {10, 1, 9, 1}, {1, 5, 80, 4}};
  for (const Case& c : refused) {
    Screen s;
    s.gotoxy(3, 4);
    s.window(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.top, 1);
    EXPECT_EQ(s.right, 80);
    EXPECT_EQ(s.bottom, 25);
    expect_cursor(s, 3, 4);
  }
  Screen s;
  s.gotoxy(3, 4);
  s.window(1, 25, 80, 25);
  expect_cursor(s, 1, 25);
}

TEST(Screen, TextmodeRestoresTheWholeScreenAndTheStartColours) {
  Screen s;
  s.window(1, 1, 80, 1);
  s.textcolor(Red);
  s.textbackground(LightGray);
  s.write("status");
  s.textmode(2);
  EXPECT_EQ(s.fg, TerminalDefault);
  EXPECT_EQ(s.bg, TerminalDefault);
  s.clrscr();
  EXPECT_EQ(s, Screen{});
}

TEST(Screen, BackSpaceReturnsOverTheWrapAndStopsAtTheWindowsStart) {
  Screen s;
  s.window(11, 2, 15, 3);
  s.textcolor(Green);
  s.write("abcdef");
  s.back_space();
  expect_cursor(s, 11, 3);
  s.back_space();
  expect_cursor(s, 15, 2);
  EXPECT_EQ(text(s, 2, 11, 15), "abcd ");
  EXPECT_EQ(s.at(15, 2).fg, Green);
  for (int i = 0; i < 10; ++i) s.back_space();
  expect_cursor(s, 11, 2);
  EXPECT_EQ(text(s, 2, 11, 15), "     ");
}

}  // namespace
}  // namespace console
