#include "control/run_end.h"

#include <string>

#include "console/console.h"

void end_run(int status) { throw RunEnd{status}; }

namespace {

// Failure messages stand on the whole screen, from its third row, whatever
// window was active when the failure was noticed.
void show_on_whole_screen(std::string_view text) {
  console::window(1, 1, console::Screen::Columns, console::Screen::Rows);
  console::cprintf("\a\r\n\r\n%.*s\r\n\r\n", static_cast<int>(text.size()), text.data());
}

}  // namespace

void fail(std::string_view message) {
  console::textcolor(console::Red);
  console::textbackground(console::Black);
  show_on_whole_screen(message);
  console::error_message(message);
  console::pause();
  end_run(exit_status::Failure);
}

void fail_not_opened(std::string_view path, std::string_view reason, bool black_background) {
  console::textcolor(console::Red);
  if (black_background) console::textbackground(console::Black);
  std::string headline = std::string(path) + " was not opened!";
  show_on_whole_screen(headline + "\r\n" + std::string(reason));
  console::error_message(headline + " " + std::string(reason));
  console::pause();
  end_run(exit_status::Failure);
}
