/*
 * Turns each kind of failure into a thrown RunEnd with exit status 1, copying its texts, since
 * what the views point to may be destroyed while the stack unwinds.
 */
#include "failure/run_end.h"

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

void fail_at(std::string_view file, std::uint64_t line, std::string_view expected, std::string_view found,
             std::string_view note) {
  // The braces reach only as far as `black_background`; `message` stays empty because the fields
  // assigned below are shown instead.
  RunEnd ending{exit_status::Failure, Shown::Failure, {}, {}, true};
  ending.file = file;
  ending.line = line;
  ending.expected = expected;
  ending.found = found;
  ending.note = note;
  throw ending;
}
