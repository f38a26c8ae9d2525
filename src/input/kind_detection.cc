#include "input/kind_detection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/input_file.h"
#include "host/retry.h"

namespace {

constexpr std::size_t ChunkSize = 4096;

}  // namespace

bool spells_end(std::string_view text) {
  return text.size() == 3 && (text[0] | 0x20) == 'e' && (text[1] | 0x20) == 'n' && (text[2] | 0x20) == 'd';
}

void TailScan::end_of_line() {
  if (line_has_text_ && lines_seen_ < 2) line_is_end_[lines_seen_++] = line_begins_with_end_;
  line_has_text_ = false;
  line_begins_with_end_ = false;
  window_size_ = 0;
}

bool TailScan::feed_backwards(std::string_view chunk) {
  for (auto byte = chunk.rbegin(); byte != chunk.rend() && lines_seen_ < 2; ++byte) {
    char c = *byte;
    if (c == '\x1a') {
      *this = TailScan{};
      continue;
    }
    if (c == '\r') continue;
    if (c == '\n') {
      end_of_line();
      continue;
    }
    window_[2] = window_[1];
    window_[1] = window_[0];
    window_[0] = c;
    window_size_ = std::min(window_size_ + 1, 3);
    if (class_of(c) == CharClass::Blank) continue;
    line_has_text_ = true;
    line_begins_with_end_ = spells_end({window_, static_cast<std::size_t>(window_size_)});
  }
  return lines_seen_ == 2;
}

char TailScan::kind() {
  end_of_line();
  if (lines_seen_ == 0 || !line_is_end_[0]) return 0;
  return lines_seen_ == 2 && line_is_end_[1] ? 'L' : 'P';
}

char detect_kind(int fd, off_t size, std::string_view name) {
  TailScan scan;
  char chunk[ChunkSize];
  off_t start = size;
  while (start > 0) {
    std::size_t length = static_cast<std::size_t>(std::min<off_t>(start, ChunkSize));
    start -= static_cast<off_t>(length);
    ssize_t count = retry_interrupted([&] { return host_files().pread(fd, chunk, length, start); });
    if (count != static_cast<ssize_t>(length)) {
      std::string reason = count < 0 ? std::strerror(errno) : "the file became shorter while it was read";
      fail(std::string(name) + ": the end of the file cannot be read: " + reason);
    }
    if (scan.feed_backwards({chunk, length})) break;
  }
  return scan.kind();
}
