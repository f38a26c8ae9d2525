// Telling a point file from a line file by its last two lines that are not
// blank, read backwards from the end of the file so that the kind is known
// without reading the file through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host_files.h"

// Takes the input's bytes from its end towards its start, chunk by chunk.
// White space, line ends and Ctrl-Z bytes at the end are set aside. A Ctrl-Z
// ends the input, so whatever was seen behind one is forgotten; and since the
// first Ctrl-Z is the one that counts, the bytes in front of the last lines
// are still looked through for one (quickly, once the kind is settled).
class TailScan {
 public:
  // `chunk` comes right before everything fed so far. Returns true once the
  // kind is settled by what has been fed (an earlier Ctrl-Z may still unsettle
  // it).
  bool feed_backwards(std::string_view chunk);
  // 'L' when the last two lines begin with END, 'P' when only the last one
  // does, 0 when the last does not. `at_file_start`: everything in front of
  // what was fed has been fed too, so the line being scanned is complete.
  char kind(bool at_file_start = true);
  // The bytes fed since the last Ctrl-Z (or since the start): how far the
  // scan has gone behind the end of the input.
  std::uint64_t scanned_behind_end() const { return scanned_behind_end_; }

 private:
  // Only an earlier Ctrl-Z could change the kind: the last two lines are
  // known, or the last is and does not begin with END.
  bool settled() const;
  void end_of_line();
  void take(char c);

  int lines_seen_ = 0;
  bool line_is_end_[2] = {false, false};  // [0] the last line, [1] the one before
  bool line_has_text_ = false;
  bool line_begins_with_end_ = false;
  char window_[3] = {};  // the characters from the current byte on, in its line
  int window_size_ = 0;
  std::uint64_t scanned_behind_end_ = 0;
};

// How far from the end of the input the scan goes: the last lines must
// begin within this many bytes of the end (or of the first Ctrl-Z, when
// there is one among the file's last TailLimit bytes).
inline constexpr std::size_t TailLimit = 1024 * 1024;

struct DetectedKind {
  char kind;          // 'P', 'L' or 0
  bool beyond_limit;  // 0 because the last lines were not within TailLimit
};

// Reads the tail of the open input `fd` of `size` bytes through the host file
// calls, in large reads; a UTF-8 byte-order mark at the start of the file is
// no part of the first line. A failed read ends the run with a message naming
// `name`.
DetectedKind detect_kind(int fd, off_t size, std::string_view name);
