#include "input/kind_detection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/input_file.h"
#include "host/retry.h"
#include "host/system.h"
#include "numbers/char_classes.h"

namespace {

// Large reads, so that even the limit takes only a few.
constexpr std::size_t ChunkSize = 256 * 1024;

void read_exactly(int fd, char* buffer, std::size_t length, off_t offset, std::string_view name) {
  ssize_t count = retry_interrupted([&] { return host_files().pread(fd, buffer, length, offset); });
  if (count == static_cast<ssize_t>(length)) return;
  std::string reason = count < 0 ? error_text(errno) : "the file became shorter while it was read";
  fail(std::string(name) + ": the end of the file cannot be read: " + reason);
}

}  // namespace

void TailScan::end_of_line() {
  if (line_has_text_ && lines_seen_ < 2) line_is_end_[lines_seen_++] = line_begins_with_end_;
  line_has_text_ = false;
  line_begins_with_end_ = false;
  window_size_ = 0;
}

bool TailScan::settled() const { return lines_seen_ == 2 || (lines_seen_ == 1 && !line_is_end_[0]); }

void TailScan::take(char c) {
  if (c == '\n') {
    end_of_line();
    return;
  }
  window_[2] = window_[1];
  window_[1] = window_[0];
  window_[0] = c;
  window_size_ = std::min(window_size_ + 1, 3);
  if (class_of(c) == CharClass::Blank) return;
  line_has_text_ = true;
  line_begins_with_end_ = spells_end({window_, static_cast<std::size_t>(window_size_)});
}

bool TailScan::feed_backwards(std::string_view chunk) {
  const char* const begin = chunk.data();
  const char* tail_end = begin + chunk.size();
  for (const char* p = tail_end; p != begin;) {
    const char* ctrl_z = nullptr;
    if (settled()) {
      // Only a Ctrl-Z in front of here can change the kind now: the first
      // one in the chunk, since it ends the input before any other.
      ctrl_z = static_cast<const char*>(std::memchr(begin, CtrlZ, static_cast<std::size_t>(p - begin)));
      if (ctrl_z == nullptr) break;
    } else if (*(p - 1) == CtrlZ) {
      ctrl_z = p - 1;
    }
    if (ctrl_z != nullptr) {
      *this = TailScan{};
      tail_end = ctrl_z;
      p = ctrl_z;
      continue;
    }
    take(*--p);
  }
  scanned_behind_end_ += static_cast<std::uint64_t>(tail_end - begin);
  return settled();
}

char TailScan::kind(bool at_file_start) {
  if (at_file_start) end_of_line();
  if (lines_seen_ == 0 || !line_is_end_[0]) return 0;
  return lines_seen_ == 2 && line_is_end_[1] ? 'L' : 'P';
}

DetectedKind detect_kind(int fd, off_t size, std::string_view name) {
  // A byte-order mark that a Windows editor put at the start is no text.
  off_t first = 0;
  if (size >= static_cast<off_t>(ByteOrderMark.size())) {
    char head[3];
    read_exactly(fd, head, sizeof head, 0, name);
    if (std::string_view(head, sizeof head) == ByteOrderMark) first = sizeof head;
  }
  // The file's last TailLimit bytes are all looked through for a Ctrl-Z;
  // in front of them the scan goes on only while the kind is open, up to
  // TailLimit behind the end of the input and twice that from the end of
  // the file (a run of Ctrl-Z bytes moves the end of the input every time).
  const auto limit = static_cast<off_t>(TailLimit);
  const off_t window_start = std::max<off_t>(first, size - limit);
  const off_t farthest = std::max<off_t>(first, size - 2 * limit);
  TailScan scan;
  std::unique_ptr<char[]> chunk(new char[ChunkSize]);
  off_t start = size;
  bool settled = false;
  while (start > farthest) {
    if (start <= window_start && (settled || scan.scanned_behind_end() >= TailLimit)) break;
    std::size_t length = static_cast<std::size_t>(std::min<off_t>(start - farthest, ChunkSize));
    start -= static_cast<off_t>(length);
    read_exactly(fd, chunk.get(), length, start, name);
    settled = scan.feed_backwards({chunk.get(), length});
  }
  bool at_file_start = start <= first;
  char kind = scan.kind(at_file_start);
  return {kind, kind == 0 && !at_file_start && !settled};
}
