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

}  // namespace

void show_ending(const RunEnd& ending) {
  switch (ending.shown) {
    case Shown::Nothing:
      return;
    case Shown::Failure:
      show_failure(ending.message, true);
      return;
    case Shown::NotOpened:
      // The system's reason follows on the same row.
      show_failure(ending.message + " was not opened! " + ending.detail, ending.black_background);
      return;
    case Shown::StatusLine:
      console::cprintf("%.*s", static_cast<int>(ending.message.size()), ending.message.data());
      console::delay(1000);
      console::failure_message(ending.detail);
      return;
  }
}
