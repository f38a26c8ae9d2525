#include "control/failure_report.h"

#include <string>

#include "console/console.h"

namespace {

// Failure messages stand on the whole screen after the bell, on its third
// row, with the pause prompt on the fifth, whatever window was active when
// the failure was noticed.
void show_on_whole_screen(std::string_view text) {
  console::window(1, 1, console::Screen::Columns, console::Screen::Rows);
  console::cprintf("\a\r\n\r\n%.*s\r\n\r\n", static_cast<int>(text.size()), text.data());
}

}  // namespace

void show_ending(const RunEnd& ending) {
  switch (ending.shown) {
    case Shown::Nothing:
      return;
    case Shown::Failure:
      console::textcolor(console::Red);
      console::textbackground(console::Black);
      show_on_whole_screen(ending.message);
      console::failure_message(ending.message);
      console::pause();
      return;
    case Shown::NotOpened: {
      console::textcolor(console::Red);
      if (ending.black_background) console::textbackground(console::Black);
      // The system's reason follows on the same row.
      std::string text = ending.message + " was not opened! " + ending.detail;
      show_on_whole_screen(text);
      console::failure_message(text);
      console::pause();
      return;
    }
    case Shown::StatusLine:
      console::cprintf("%.*s", static_cast<int>(ending.message.size()), ending.message.data());
      console::delay(1000);
      console::failure_message(ending.detail);
      return;
  }
}
