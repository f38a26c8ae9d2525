#include "host/input_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/retry.h"

namespace {

constexpr std::size_t BufferSize = 1024 * 1024;
constexpr std::size_t ReadSize = 64 * 1024;
// Behind the buffer: the byte that tells a CR at the end of a read that no
// LF follows it, and the reach of a 16-byte load there.
constexpr std::size_t Slack = 16;

#if defined(__x86_64__) && defined(__GNUC__)
#define KAVLOR_HAS_AVX2_CHECK 1
// What decode() looks for, with the wider registers where the processor has
// them: how many bytes from `data` on, in steps of 64, hold no Ctrl-Z and no
// CR without an LF behind it. data[count] must be readable.
[[gnu::target("avx2")]] std::size_t bytes_to_keep_avx2(const char* data, std::size_t count) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i ctrl_z = _mm256_set1_epi8(CtrlZ);
  std::size_t at = 0;
  for (; at + 64 <= count; at += 64) {
    const auto* low = reinterpret_cast<const __m256i*>(data + at);
    const auto* low_next = reinterpret_cast<const __m256i*>(data + at + 1);
    const auto* high = reinterpret_cast<const __m256i*>(data + at + 32);
    const auto* high_next = reinterpret_cast<const __m256i*>(data + at + 33);
    __m256i block = _mm256_loadu_si256(low);
    __m256i next = _mm256_loadu_si256(low_next);
    __m256i found =
        _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(block, cr)),
                        _mm256_cmpeq_epi8(block, ctrl_z));
    block = _mm256_loadu_si256(high);
    next = _mm256_loadu_si256(high_next);
    found = _mm256_or_si256(found,
                            _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(block, cr)));
    found = _mm256_or_si256(found, _mm256_cmpeq_epi8(block, ctrl_z));
    if (_mm256_testz_si256(found, found) == 0) break;
  }
  return at;
}
#endif

}  // namespace

InputFile::InputFile(int fd, std::string name, const struct stat& info, std::string host_path)
    : fd_(fd),
      name_(std::move(name)),
      info_(info),
      host_path_(std::move(host_path)),
      byte_size_(info.st_size),
      buffer_(new char[BufferSize + Slack]),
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

void InputFile::fail_at(std::uint64_t line, std::string_view message) const {
  fail(name_ + ":" + std::to_string(line) + ": " + std::string(message));
}

bool InputFile::fill(const char* keep) {
  char* front = buffer_.get();
  auto kept = static_cast<std::size_t>(end_ - keep);
  std::ptrdiff_t cursor_offset = cursor_ - keep;
  std::memmove(front, keep, kept);
  base_position_ += keep - front;
  if (!drops_.empty()) forget_drops_before(base_position_);
  cursor_ = front + cursor_offset;
  end_ = front + kept;
  while (!input_ended_ && end_ == front + kept && kept < BufferSize) {
    char* data = front + kept;
    ssize_t count = retry_interrupted(
        [&] { return host_files().read(fd_, data, std::min(ReadSize, BufferSize - kept)); });
    if (count < 0) {
      fail_at(line_, std::string("the input cannot be read on from here: ") + std::strerror(errno));
    }
    if (count == 0) input_ended_ = true;
    end_ += decode(data, static_cast<std::size_t>(count));
  }
  return end_ != front + kept;
}

std::size_t InputFile::decode(char* data, std::size_t count) {
  // What follows the last byte read: not an LF, so a CR there is dropped.
  // The next read may begin with an LF, but a CR dropped is never wrong.
  data[count] = '\0';
  std::size_t at = 0;
#if defined(KAVLOR_HAS_AVX2_CHECK)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) at = bytes_to_keep_avx2(data, count);
#endif
#if defined(__SSE2__)
  // Looking for a Ctrl-Z or a CR with no LF behind it, 64 bytes at a time;
  // the bytes where one is found are looked at again one by one.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8(CtrlZ);
  auto stops_in = [&](std::size_t from) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + 1));
    __m128i lone_crs = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(block, cr));
    return _mm_or_si128(lone_crs, _mm_cmpeq_epi8(block, ctrl_z));
  };
  for (; at + 64 <= count; at += 64) {
    __m128i found = _mm_or_si128(_mm_or_si128(stops_in(at), stops_in(at + 16)),
                                 _mm_or_si128(stops_in(at + 32), stops_in(at + 48)));
    if (_mm_movemask_epi8(found) != 0) break;
  }
#endif
  auto stays = [data](std::size_t i) { return data[i] != CtrlZ && (data[i] != '\r' || data[i + 1] == '\n'); };
  while (at < count && stays(at)) ++at;
  if (at == count) return count;
  // The rest is copied down over what is dropped, which the copy never
  // overtakes: it reads each byte, and the one after it, before it writes.
  const std::int64_t first_character = base_position_ + (data - buffer_.get());
  char* out = data + at;
  for (; at < count; ++at) {
    char c = data[at];
    if (c == CtrlZ) {
      input_ended_ = true;
      break;
    }
    if (c == '\r' && data[at + 1] != '\n') {
      std::int64_t before = first_character + (out - data);
      std::int64_t dropped = drops_.empty() ? 1 : drops_.back().dropped + 1;
      if (!drops_.empty() && drops_.back().at == before)
        drops_.back().dropped = dropped;
      else
        drops_.push_back({before, dropped});
      continue;
    }
    *out++ = c;
  }
  return static_cast<std::size_t>(out - data);
}

std::vector<InputFile::Drop>::const_iterator InputFile::drops_after(std::int64_t at) const {
  return std::upper_bound(drops_.begin(), drops_.end(), at,
                          [](std::int64_t position, const Drop& drop) { return position < drop.at; });
}

std::int64_t InputFile::dropped_in_buffer_before(std::int64_t at) const {
  auto after = drops_after(at);
  return after == drops_.begin() ? 0 : std::prev(after)->dropped;
}

void InputFile::forget_drops_before(std::int64_t at) {
  auto first_kept = drops_after(at);
  std::int64_t gone = first_kept == drops_.begin() ? 0 : std::prev(first_kept)->dropped;
  drops_.erase(drops_.begin(), first_kept);
  for (Drop& drop : drops_) drop.dropped -= gone;
  dropped_before_buffer_ += gone;
}
