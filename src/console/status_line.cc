// The status line of the readers: each record asks for two texts, and only
// the latest text of each column is kept until the model needs it, so a
// record costs a few stores and no formatting.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/console_parts.h"

namespace console {
namespace parts {
namespace {

// The clock is looked at only every so many records while they stream by.
constexpr unsigned RecordsPerClockLook = 256;

// A status-line text that has been asked for but not yet put in the model.
struct PendingStatus {
  int column = 0;
  int color = 0;
  const char* format = nullptr;
  std::uint64_t count = 0;
  std::uint64_t order = 0;
  [[nodiscard]] bool holds(int col) const { return format != nullptr && column == col; }
};

struct StatusLine {
  PendingStatus status[2];
  // The last text put in the model: its column and the column of its last
  // character that is not blank.
  int last_column = 0;
  int last_end = 0;
  std::uint64_t status_order = 0;
  std::uint64_t records_since_clock = 0;
  std::uint64_t last_status_count = 0;
};

StatusLine the_status_line;

// The format of a status text with its one integer conversion (%d, %u, %ld
// and the like) replaced by the count. Anything else stands as written, so
// no format can read an argument that is not there.
std::string status_text_of(const char* format, std::uint64_t count) {
  std::string text;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      text += *p;
      continue;
    }
    if (p[1] == '%') {
      text += '%';
      ++p;
      continue;
    }
    const char* q = p + 1;
    while (*q != '\0' && std::strchr("0123456789-+ #hljzt", *q) != nullptr) ++q;
    if (*q == 'd' || *q == 'i' || *q == 'u') {
      char digits[24];
      auto result = std::to_chars(digits, digits + sizeof digits, count);
      text.append(digits, result.ptr);
      p = q;
      continue;
    }
    text += *p;
  }
  return text;
}

// status_text() for a column that holds no text yet: a free slot, else both
// texts waiting go to the model first.
[[gnu::noinline]] void status_text_in_new_slot(int column, int color, const char* format,
                                               std::uint64_t count) {
  StatusLine& s = the_status_line;
  PendingStatus* slot = &s.status[0];
  if (s.status[0].format != nullptr) {
    if (s.status[1].format == nullptr)
      slot = &s.status[1];
    else
      settle();
  }
  *slot = PendingStatus{column, color, format, count, ++s.status_order};
}

// At a terminal a frame is due now and then; the clock is read only every
// so many records. A reader may show a run of records at once: the count
// tells how many have passed since its last text. Frames are drawn only at
// the second text with the same count, the writing text, so that both texts
// always show the same record.
[[gnu::noinline]] void count_status_records(std::uint64_t count) {
  StatusLine& s = the_status_line;
  bool record_shown = count == s.last_status_count;
  s.records_since_clock += count > s.last_status_count ? count - s.last_status_count : 0;
  s.last_status_count = count;
  if (!record_shown || s.records_since_clock < RecordsPerClockLook) return;
  s.records_since_clock = 0;
  draw_frame_if_due();
}

}  // namespace

void reset_status_line() { the_status_line = StatusLine{}; }

// The pending texts go to the model in the order they were asked for, so
// the model reads as if every record's text had been written in turn.
void settle() {
  StatusLine& s = the_status_line;
  Screen& model = the_console.model;
  PendingStatus* first = &s.status[0];
  PendingStatus* second = &s.status[1];
  if (first->order > second->order) std::swap(first, second);
  for (PendingStatus* pending : {first, second}) {
    if (pending->format == nullptr) continue;
    std::string text = status_text_of(pending->format, pending->count);
    // A text to the right of the last one keeps its column while that one
    // fits in front of it, and else follows it after a blank, so that
    // counts past a million do not run into each other.
    int column = pending->column;
    if (s.last_column < column && s.last_end >= column) column = s.last_end + 2;
    model.textcolor(pending->color);
    model.gotoxy(column, 1);
    model.write(text);
    std::size_t shown = text.find_last_not_of(" \t\r\n");
    s.last_column = column;
    s.last_end = shown == std::string::npos ? column - 1 : column + static_cast<int>(shown);
    pending->format = nullptr;
  }
}

}  // namespace parts

// Called twice per record: the usual case, a column whose text waits
// already, is a few stores and no call.
void status_text(int column, int color, const char* format, std::uint64_t count) {
  parts::StatusLine& s = parts::the_status_line;
  parts::PendingStatus* slot = s.status[1].holds(column) ? &s.status[1] : &s.status[0];
  if (!slot->holds(column)) [[unlikely]] {
    parts::status_text_in_new_slot(column, color, format, count);
  } else {
    *slot = parts::PendingStatus{column, color, format, count, ++s.status_order};
  }
  if (parts::the_console.drawing) parts::count_status_records(count);
}

}  // namespace console
