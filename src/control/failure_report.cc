#include "control/failure_report.h"

#include <string>

#include "console/console.h"

namespace {

// Failure messages stand in red on the whole screen after the bell, on its
// third row, with the pause prompt on the fifth, whatever window was active
// when the failure was noticed; `black_background` puts them on black.
void show_failure(const std::string& text, bool black_background) {
  console::textcolor(console::Red);
  if (black_background) console::textbackground(console::Black);
  console::window(1, 1, console::Screen::Columns, console::Screen::Rows);
  console::cprintf("\a\r\n\r\n%.*s\r\n\r\n", static_cast<int>(text.size()), text.data());
  console::failure_message(text);
  console::pause();
}

// "FILE:LINE: expected ..., found ..." or "FILE:LINE: ...", where LINE is
// where the text the message speaks of starts.
std::string located_text(const RunEnd& ending) {
  std::string text = ending.file + ":" + std::to_string(ending.line) + ": ";
  if (!ending.expected.empty()) text += "expected " + ending.expected + ", found " + ending.found;
  return text + ending.note;
}

}  // namespace

void show_ending(const RunEnd& ending) {
  switch (ending.shown) {
    case Shown::Nothing:
      return;
    case Shown::Failure:
      show_failure(ending_text(ending), true);
      return;
    case Shown::NotOpened:
      // The system's reason follows on the same row.
      show_failure(ending_text(ending), ending.black_background);
      return;
    case Shown::StatusLine:
      console::cprintf("%.*s", static_cast<int>(ending.message.size()), ending.message.data());
      console::delay(1000);
      console::failure_message(ending.detail);
      return;
  }
}

std::string ending_text(const RunEnd& ending) {
  switch (ending.shown) {
    case Shown::Nothing:
      return {};
    case Shown::Failure:
      return ending.file.empty() ? ending.message : located_text(ending);
    case Shown::NotOpened:
      return ending.message + " was not opened! " + ending.detail;
    case Shown::StatusLine:
      return ending.detail;
  }
  return {};
}
