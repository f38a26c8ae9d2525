// Telling a point file from a line file by its last two lines that are not
// blank, read backwards from the end of the file so that the kind is known
// without reading the file through.
#pragma once

#include <sys/types.h>

#include <string_view>

// Three characters that spell END, in any case.
bool spells_end(std::string_view text);

// Takes the input's bytes from its end towards its start, chunk by chunk.
// White space, line ends and Ctrl-Z bytes at the end are set aside; a Ctrl-Z
// ends the input, so whatever was seen behind one is forgotten.
class TailScan {
 public:
  // `chunk` comes right before everything fed so far. Returns true once the
  // kind is settled and no more bytes are needed.
  bool feed_backwards(std::string_view chunk);
  // After the start of the file: 'L' when the last two lines begin with END,
  // 'P' when only the last one does, 0 when the last does not.
  char kind();

 private:
  void end_of_line();

  int lines_seen_ = 0;
  bool line_is_end_[2] = {false, false};  // [0] the last line, [1] the one before
  bool line_has_text_ = false;
  bool line_begins_with_end_ = false;
  char window_[3] = {};  // the characters from the current byte on, in its line
  int window_size_ = 0;
};

// Reads the tail of the open input `fd` of `size` bytes through the host file
// calls. A failed read ends the run with a message naming `name`.
char detect_kind(int fd, off_t size, std::string_view name);
