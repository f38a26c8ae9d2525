// The input file, read through a large buffer as a DOS text file: the first
// Ctrl-Z ends the input. A CR is a blank wherever it stands (before an LF
// it is a blank before the line end), so the bytes are read as they are,
// with no copying. The readers take it span by span, each ending at a line
// end; the input opening looks ahead at its start, and may read it through
// in spans and come back to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/host_files.h"

// The Ctrl-Z that ends a DOS text file's input, and the UTF-8 byte-order
// mark that the editors of some systems put in front of the text.
inline constexpr char CtrlZ = '\x1a';
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

class InputFile {
 public:
  // What ahead() shows at most.
  static constexpr std::size_t MostAhead = 64 * 1024;

  // Takes over `fd`, an open regular file described by `info`; `name` stands
  // for it in messages. `host_path` is the path it was opened by, empty
  // when it was not opened by one (standard input, a copy of a pipe).
  InputFile(int fd, std::string name, const FileStatus& info, std::string host_path = {});
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Identity of the opened file, so that an output path naming the input
  // itself can be refused.
  std::uint64_t device() const { return info_.st_dev; }
  std::uint64_t inode() const { return info_.st_ino; }
  const FileStatus& info() const { return info_; }
  const std::string& host_path() const { return host_path_; }
  int descriptor() const { return fd_; }
  off_t byte_size() const { return byte_size_; }
  const std::string& name() const { return name_; }

  // Line of the next character, counted from 1.
  std::uint64_t line() const { return line_; }
  // Ends the run with "NAME:LINE: `message`", LINE being where the text the
  // message speaks of starts.
  [[noreturn]] void fail_at(std::uint64_t line, std::string_view message) const;
  // Byte offset in the file of the next character.
  std::int64_t position() const { return base_position_ + (cursor_ - buffer_.get()); }

  // The next span of the input for the entry grammar, from the cursor: a
  // quarter of a MiB or more, as the buffer holds it, cut after its last
  // line end (after its last blank when it holds no line end, whole when
  // it holds neither). `last`:
  // the span reaches the end of the input. Empty at the end of the input.
  std::string_view next_span(bool& last);
  // Moves over `count` characters of the span, `line_ends` line ends among
  // them.
  void pass(std::size_t count, std::uint64_t line_ends) {
    cursor_ += count;
    line_ += line_ends;
  }

  // The next `count` characters, or all that are left if fewer; the cursor
  // does not move. `count` is at most MostAhead.
  std::string_view ahead(std::size_t count) {
    if (static_cast<std::size_t>(end_ - cursor_) < count) fill_ahead(count);
    auto available = static_cast<std::size_t>(end_ - cursor_);
    return {cursor_, available < count ? available : count};
  }
  // Moves over `count` characters of what ahead() has shown, none a line
  // end.
  void advance(std::size_t count) { cursor_ += count; }
  // Goes on from byte `offset` of the file, the start of line `line`, with
  // nothing buffered: after others have read the file up to there, or back
  // at its start after a look through it.
  void resume_at(std::int64_t offset, std::uint64_t line);
  // At the start of the input: moves over a byte-order mark.
  void pass_byte_order_mark() {
    if (position() == 0 && ahead(ByteOrderMark.size()) == ByteOrderMark) advance(ByteOrderMark.size());
  }

 private:
  // Reads more input behind what is left from `keep` on, which moves to the
  // front of the buffer. False when the input has ended.
  bool fill(const char* keep);
  bool fill() { return fill(cursor_); }
  void fill_ahead(std::size_t count);
  // The `count` bytes just read at `data`: as many as stand before a
  // Ctrl-Z, which ends the input.
  std::size_t decode(const char* data, std::size_t count);

  int fd_;
  std::string name_;
  FileStatus info_;
  std::string host_path_;
  off_t byte_size_;

  std::unique_ptr<char[]> buffer_;
  const char* cursor_;
  const char* end_;
  // Characters in front of the buffer's first one.
  std::int64_t base_position_ = 0;
  std::uint64_t line_ = 1;
  bool input_ended_ = false;  // nothing more will come from the file
};
