#include "control/failure_report.h"

#include <string>

#include "console/console.h"

namespace {

// Failure messages stand on the whole screen, from its third row, whatever
// window was active when the failure was noticed.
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
      console::error_message(ending.message);
      console::pause();
      return;
    case Shown::NotOpened: {
      console::textcolor(console::Red);
      if (ending.black_background) console::textbackground(console::Black);
      std::string headline = ending.message + " was not opened!";
      show_on_whole_screen(headline + "\r\n" + ending.detail);
      console::error_message(headline + " " + ending.detail);
      console::pause();
      return;
    }
    case Shown::StatusLine:
      console::cprintf("%.*s", static_cast<int>(ending.message.size()), ending.message.data());
      console::delay(1000);
      console::error_message(ending.detail);
      return;
  }
}
