#include "input/input_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "control/host_files.h"
#include "control/run_end.h"

namespace {

constexpr std::size_t BufferSize = 1024 * 1024;
// Reads go to a buffer of their own, so that decoding copies forward into
// the main buffer and never over bytes still to be decoded.
constexpr std::size_t ReadSize = 64 * 1024;
// Decoding copies blocks of this size whole, each within the room the bytes
// read would take undecoded.
constexpr std::size_t BlockSize = 16;
constexpr char CtrlZ = '\x1a';

}  // namespace

InputFile::InputFile(int fd, std::string name, const struct stat& info)
    : fd_(fd),
      name_(std::move(name)),
      device_(info.st_dev),
      inode_(info.st_ino),
      byte_size_(info.st_size),
      buffer_(new char[BufferSize]),
      raw_(new char[ReadSize]),
      cursor_(buffer_.get()),
      end_(buffer_.get()) {}

InputFile::~InputFile() { host_files().close(fd_); }

void InputFile::skip_separators_near_end() {
  for (;;) {
    const char* p = cursor_;
    for (; p != end_; ++p) {
      CharClass c = class_of(*p);
      if (c == CharClass::Field) break;
      line_ += c == CharClass::LineEnd;
    }
    cursor_ = p;
    if (p != end_ || !fill() || pass_buffered_separators()) return;
  }
}

void InputFile::skip_blanks() {
  for (;;) {
    const char* p = cursor_;
    while (p != end_ && class_of(*p) == CharClass::Blank) ++p;
    cursor_ = p;
    if (p != end_ || !fill()) return;
  }
}

std::string_view InputFile::take_field(bool& whole) {
  std::size_t length = 0;
  for (;;) {
    const char* p = cursor_ + length;
    while (p != end_ && class_of(*p) == CharClass::Field) ++p;
    length = static_cast<std::size_t>(p - cursor_);
    if (length > MaxFieldLength) break;
    if (p != end_ || !fill()) {
      // A fill that found nothing more has still moved the field to the
      // front of the buffer: the field ends `length` on from the cursor.
      whole = true;
      std::string_view field(cursor_, length);
      cursor_ += length;
      return field;
    }
  }
  whole = false;
  std::string_view field(cursor_, MaxFieldLength);
  cursor_ += MaxFieldLength;
  return field;
}

void InputFile::fill_ahead(std::size_t count) {
  while (static_cast<std::size_t>(end_ - cursor_) < count && fill()) {
  }
}

void InputFile::pass_over_line() {
  for (;;) {
    const void* line_end = std::memchr(cursor_, '\n', static_cast<std::size_t>(end_ - cursor_));
    if (line_end != nullptr) {
      cursor_ = static_cast<const char*>(line_end) + 1;
      ++line_;
      return;
    }
    cursor_ = end_;
    if (!fill()) return;
  }
}

bool InputFile::fill(const char* keep) {
  char* front = buffer_.get();
  std::size_t kept = static_cast<std::size_t>(end_ - keep);
  std::ptrdiff_t cursor_offset = cursor_ - keep;
  std::memmove(front, keep, kept);
  base_position_ += keep - front;
  cursor_ = front + cursor_offset;
  end_ = front + kept;
  while (!input_ended_ && end_ == front + kept && kept < BufferSize) {
    ssize_t count = host_files().read(fd_, raw_.get(), std::min(ReadSize, BufferSize - kept));
    if (count < 0) {
      int error = errno;
      if (error == EINTR) continue;
      fail(name_ + ":" + std::to_string(line_) +
           ": the input cannot be read on from here: " + std::strerror(error));
    }
    if (count == 0) input_ended_ = true;
    end_ += decode(raw_.get(), static_cast<std::size_t>(count), front + kept);
  }
  return end_ != front + kept;
}

std::size_t InputFile::decode(const char* raw, std::size_t count, char* out) {
  if (const void* ctrl_z = std::memchr(raw, CtrlZ, count)) {
    count = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - raw);
    input_ended_ = true;
  }
  char* const start = out;
  const char* in = raw;
  const char* const stop = raw + count;
#if defined(__SSE2__)
  // A block is stored whole; the output then moves on to just before its
  // first CR, if it has one, and the input to just behind it.
  const __m128i cr = _mm_set1_epi8('\r');
  while (static_cast<std::size_t>(stop - in) >= BlockSize) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
    if (crs == 0) {
      in += BlockSize;
      out += BlockSize;
      continue;
    }
    int kept = std::countr_zero(crs);
    in += kept + 1;
    out += kept;
  }
#endif
  while (in != stop) {
    const void* next_cr = std::memchr(in, '\r', static_cast<std::size_t>(stop - in));
    const char* segment_end = next_cr != nullptr ? static_cast<const char*>(next_cr) : stop;
    std::size_t length = static_cast<std::size_t>(segment_end - in);
    std::memcpy(out, in, length);
    out += length;
    in = segment_end + (segment_end != stop);
  }
  return static_cast<std::size_t>(out - start);
}
