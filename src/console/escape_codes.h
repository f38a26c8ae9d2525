// Every byte sequence the console sends to a terminal, named in one place.
// All of them are plain VT100/ECMA-48 controls that any terminal emulator of
// today understands; nothing here depends on terminfo.
#pragma once

#include <string>
#include <string_view>

namespace console::escape {

// Hides the cursor, so a frame being drawn does not show it jumping about.
inline constexpr std::string_view HideCursor = "\x1b[?25l";
// Shows the cursor again once the frame is complete.
inline constexpr std::string_view ShowCursor = "\x1b[?25h";
// Back to the terminal's own colours and attributes; frames end with it, so
// the next frame starts from known colours.
inline constexpr std::string_view ResetAttributes = "\x1b[0m";
// Cursor to row 1, column 1.
inline constexpr std::string_view CursorHome = "\x1b[H";
// Erases the whole terminal screen in the current background.
inline constexpr std::string_view EraseScreen = "\x1b[2J";
// The bell, sent once for every BEL the program wrote.
inline constexpr std::string_view Bell = "\a";
// Cursor to the start of the model's last row, then a line end: the shell's
// prompt comes below the program's screen, scrolling it up if need be.
inline constexpr std::string_view BelowLastRow = "\x1b[25;1H\r\n";

// Select Graphic Rendition colour parameters (CSI ... m).
inline constexpr int SgrForeground = 30;        // 30-37: the eight normal foregrounds
inline constexpr int SgrBrightForeground = 90;  // 90-97: the eight bright foregrounds
inline constexpr int SgrDefaultForeground = 39;
inline constexpr int SgrBackground = 40;  // 40-47: the eight backgrounds
inline constexpr int SgrDefaultBackground = 49;

// CSI row ; col H: cursor to a row and column counted from 1.
void append_cursor_to(std::string& out, int col, int row);
// CSI p m or CSI p ; q m: one or two SGR parameters.
void append_sgr(std::string& out, int first);
void append_sgr(std::string& out, int first, int second);

}  // namespace console::escape
