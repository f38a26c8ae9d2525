#include "failure/run_end.h"

void end_run(int status) { throw RunEnd{status, Shown::Nothing, {}, {}, true}; }

void fail(std::string_view message) {
  throw RunEnd{exit_status::Failure, Shown::Failure, std::string(message), {}, true};
}

void fail_not_opened(std::string_view path, std::string_view reason, bool black_background) {
  throw RunEnd{exit_status::Failure, Shown::NotOpened, std::string(path), std::string(reason),
               black_background};
}

void fail_on_status_line(std::string_view screen_text, std::string_view error_text) {
  throw RunEnd{exit_status::Failure, Shown::StatusLine, std::string(screen_text), std::string(error_text),
               true};
}
