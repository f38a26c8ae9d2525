// The renderer's bytes: colour mapping, minimal redraw, cursor and bells.
#include "console/render.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(Render, UnchangedFrameWritesNothing) {
  Screen s;
  s.textcolor(Red);
  s.write("hello");
  EXPECT_EQ(render(s, s), "");
  EXPECT_EQ(render(Screen{}, Screen{}), "");
}

TEST(Render, OneChangedCellIsOneMoveOneColourOneCharacter) {
  Screen next;
  next.textcolor(Red);
  next.textbackground(LightGray);
  next.gotoxy(5, 3);
  next.write("X");
  EXPECT_EQ(render(Screen{}, next), "\x1b[?25l\x1b[3;5H\x1b[31;47mX\x1b[0m\x1b[?25h");
}

TEST(Render, ColoursAreMappedByColourNotByIndex) {
  struct Case {
    int color, fg, bg;
  } cases[] = {
      {Black, 30, 40},
      {Blue, 34, 44},
      {Green, 32, 42},
      {Cyan, 36, 46},
      {Red, 31, 41},
      {Magenta, 35, 45},
      {Brown, 33, 43},
      {LightGray, 37, 47},
      {DarkGray, 90, 40},
      {LightBlue, 94, 44},
      {LightGreen, 92, 42},
      {LightCyan, 96, 46},
      {LightRed, 91, 41},
      {LightMagenta, 95, 45},
      {Yellow, 93, 43},
      {White, 97, 47},
      {TerminalDefault, 39, 49},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sgr_foreground(c.color), c.fg) << c.color;
    EXPECT_EQ(sgr_background(c.color), c.bg) << c.color;
  }
  Screen next;
  next.textcolor(LightMagenta);
  next.write("*");
  EXPECT_EQ(render(Screen{}, next), "\x1b[?25l\x1b[1;1H\x1b[95m*\x1b[0m\x1b[?25h");
}

TEST(Render, RunsOfCellsShareTheMoveAndTheColour) {
  Screen last;
  last.write("Reading Point 9: ");
  Screen next = last;
  next.gotoxy(1, 1);
  next.textcolor(Green);
  next.write("Reading Point 10: ");
  // Columns 1 to 14 are unchanged characters but in new colours; all of it is
  // one run, and the cursor stands where the run ends.
  EXPECT_EQ(render(last, next), "\x1b[?25l\x1b[1;1H\x1b[32mReading Point 10: \x1b[0m\x1b[?25h");

  Screen colours_kept = last;
  colours_kept.gotoxy(15, 1);
  colours_kept.write("10: ");
  // Column 18 was blank and stays blank: the run ends before it.
  EXPECT_EQ(render(last, colours_kept), "\x1b[?25l\x1b[1;15H10:\x1b[1;19H\x1b[?25h");
}

TEST(Render, SkipsUnchangedCellsWithAMove) {
  Screen last;
  Screen next;
  next.write("a");
  next.gotoxy(3, 1);
  next.write("b");
  next.gotoxy(1, 2);
  EXPECT_EQ(render(last, next), "\x1b[?25l\x1b[1;1Ha\x1b[1;3Hb\x1b[2;1H\x1b[?25h");
}

TEST(Render, MovesExplicitlyAfterTheRightHandColumn) {
  Screen next;
  next.gotoxy(80, 1);
  next.write("ab");  // 'b' wraps to row 2
  EXPECT_EQ(render(Screen{}, next), "\x1b[?25l\x1b[1;80Ha\x1b[2;1Hb\x1b[?25h");
}

TEST(Render, CursorMoveAloneIsJustTheMove) {
  Screen last;
  Screen next;
  next.gotoxy(45, 1);
  EXPECT_EQ(render(last, next), "\x1b[1;45H");
}

TEST(Render, WithoutColoursOnlyCharactersAreSent) {
  Screen next;
  next.textcolor(Red);
  next.textbackground(LightGray);
  next.gotoxy(5, 3);
  next.write("X");
  EXPECT_EQ(render(Screen{}, next, false), "\x1b[?25l\x1b[3;5HX\x1b[?25h");
  Screen recoloured = next;
  recoloured.gotoxy(5, 3);
  recoloured.textcolor(Green);
  recoloured.write("X");
  recoloured.gotoxy(6, 3);
  EXPECT_EQ(render(next, recoloured, false), "");
}

TEST(Render, BellsAreSoundedOncePerBel) {
  Screen last;
  Screen next;
  next.write("\a\a");
  EXPECT_EQ(render(last, next), "\a\a");
}

TEST(Render, NeverSendsAControlCharacterOrAStrayByte) {
  Screen next;
  std::string text = "a";
  text += '\x1b';
  text += '\t';
  text += '\0';
  text += "\xc3\xa9";  // a whole character of one column goes as it is
  text += '\x7f';
  text += "\xc3x\xa9";     // a lead byte without its continuation, and one alone
  text += "\xe4\xb8\xad";  // a character that takes two columns
  next.write(text);
  EXPECT_EQ(render(Screen{}, next), "\x1b[?25l\x1b[1;1Ha?? \xc3\xa9??x??\x1b[?25h");
}

}  // namespace
}  // namespace console
