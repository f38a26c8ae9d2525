/*
 * Keeps a movable window of the file in one buffer: the bytes from cursor_ to end_ are read but
 * not yet consumed, and base_position_ ties the buffer's front to a file offset. Requests for a
 * span or a look ahead refill the window when it is short, and the caller then moves the cursor
 * itself. A refill shifts the unread bytes to the front, so views handed out earlier do not
 * survive it.
 */
#include "host/input_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/retry.h"
#include "host/system.h"
#include "numbers/char_classes.h"

namespace {

constexpr std::size_t BufferSize = 1024 * 1024;
constexpr std::size_t ReadSize = 64 * 1024;
// What a span holds at least, but at the input's end: small enough that
// the span and its records' text stay in a core's own cache between the
// read that brings the bytes and the write that takes the records out.
constexpr std::size_t SpanSize = 256 * 1024;
// Behind the buffer: the reach of a 16-byte load there.
constexpr std::size_t Slack = 16;

}  // namespace

// cursor_ and end_ are set from buffer_, so buffer_ must stay declared before them.
InputFile::InputFile(int fd, std::string name, const FileStatus& info, std::string host_path)
    : fd_(fd),
      name_(std::move(name)),
      info_(info),
      host_path_(std::move(host_path)),
      byte_size_(info.st_size),
      buffer_(new char[BufferSize + Slack]),
      cursor_(buffer_.get()),
      end_(buffer_.get()) {}

InputFile::~InputFile() { host_files().close(fd_); }

void InputFile::fill_ahead(std::size_t count) {
  while (static_cast<std::size_t>(end_ - cursor_) < count && fill()) {
  }
}

// Clearing input_ended_ lets fill() read again after an earlier pass met the end.
void InputFile::resume_at(std::int64_t offset, std::uint64_t line) {
  if (host_files().seek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    fail_at(line, std::string("the input cannot be read on from here: ") + error_text(errno));
  base_position_ = offset;
  cursor_ = buffer_.get();
  end_ = buffer_.get();
  line_ = line;
  input_ended_ = false;
}

void InputFile::fail_at(std::uint64_t line, std::string_view message) const {
  ::fail_at(name_, line, {}, {}, message);
}

// Raising base_position_ by the distance moved leaves position() unchanged. The result is also
// false when the kept bytes already fill the buffer.
bool InputFile::fill(const char* keep) {
  char* front = buffer_.get();
  auto kept = static_cast<std::size_t>(end_ - keep);
  std::ptrdiff_t cursor_offset = cursor_ - keep;
  std::memmove(front, keep, kept);
  base_position_ += keep - front;
  cursor_ = front + cursor_offset;
  end_ = front + kept;
  while (!input_ended_ && end_ == front + kept && kept < BufferSize) {
    char* data = front + kept;
    std::size_t wanted = std::min(ReadSize, BufferSize - kept);
    ssize_t count = retry_interrupted([&] { return host_files().read(fd_, data, wanted); });
    if (count < 0) {
      fail_at(line_, std::string("the input cannot be read on from here: ") + error_text(errno));
    }
    if (count == 0) input_ended_ = true;
    end_ += decode(data, static_cast<std::size_t>(count));
  }
  return end_ != front + kept;
}

// For five bytes with Ctrl-Z third, the result is 2 and the last two are dropped.
std::size_t InputFile::decode(const char* data, std::size_t count) {
  const void* ctrl_z = std::memchr(data, CtrlZ, count);
  if (ctrl_z == nullptr) return count;
  input_ended_ = true;
  return static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - data);
}

std::string_view InputFile::next_span(bool& last) {
  // Input ending exactly at the buffered bytes is not yet known to have ended, so `last` comes
  // with a later, possibly empty, span.
  if (!input_ended_ && static_cast<std::size_t>(end_ - cursor_) < SpanSize) fill_ahead(SpanSize);
  auto available = static_cast<std::size_t>(end_ - cursor_);
  last = input_ended_;
  if (last || available == 0) return {cursor_, available};
  std::string_view text(cursor_, available);
  std::size_t cut = text.rfind('\n');
  if (cut == std::string_view::npos) {
    const char* p = end_;
    while (p != cursor_ && class_of(*(p - 1)) != CharClass::Blank) --p;
    // With "ab cd", p stops at offset 3, cut is 2 and the span is "ab ".
    cut = p == cursor_ ? available - 1 : static_cast<std::size_t>(p - cursor_) - 1;
  }
  return text.substr(0, cut + 1);
}
