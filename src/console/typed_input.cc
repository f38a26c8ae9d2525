// Keys and typed lines: at a terminal in raw mode they are read key by key
// and the typing is echoed into the screen model; otherwise standard input
// is read line by line and each line is echoed whole.
#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/console_parts.h"
#include "console/number.h"
#include "console/terminal.h"
#include "console/utf8.h"
#include "failure/run_end.h"
#include "host/retry.h"

namespace console {
namespace parts {
namespace {

constexpr std::string_view PausePrompt = "Press any key to continue . . .";
constexpr int CtrlD = 4;
constexpr int CtrlH = 8;
constexpr int Delete = 0x7f;
constexpr int Escape = 0x1b;

// Standard input line by line, when it is not a terminal in raw mode.
class LineInput {
 public:
  void reset(int fd) {
    fd_ = fd;
    data_.clear();
    pos_ = 0;
    ended_ = false;
  }

  // The next whole line without its line end (a CR before the LF dropped);
  // a last line without LF counts. False at the end of the input. A line
  // longer than MaxAnswerLine ends the run.
  bool next(std::string& line) {
    for (;;) {
      std::size_t end = data_.find('\n', pos_);
      if ((end == std::string::npos ? data_.size() : end) - pos_ > MaxAnswerLine) {
        pos_ = data_.size();
        fail("a line of standard input is longer than " + std::to_string(MaxAnswerLine) + " characters");
      }
      if (end != std::string::npos) {
        take(line, end);
        pos_ = end + 1;
        return true;
      }
      if (!read_more()) {
        if (pos_ >= data_.size()) return false;
        take(line, data_.size());
        pos_ = data_.size();
        return true;
      }
    }
  }

 private:
  void take(std::string& line, std::size_t end) {
    line.assign(data_, pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }

  bool read_more() {
    if (ended_) return false;
    data_.erase(0, pos_);
    pos_ = 0;
    char chunk[4096];
    long got = terminal::read_some(fd_, chunk, sizeof chunk);
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    data_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  int fd_ = 0;
  std::string data_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

struct TypedInput {
  LineInput lines;
  terminal::KeyReader keys;
  // The line the word and number reads are working through.
  std::string typed_line;
  std::size_t typed_pos = 0;
  bool input_ended = false;
  // While `asking`: what the screen was given since the last read began,
  // and the question of the read under way, written before it waits for a
  // line.
  std::string question;
  std::string asked;
};

TypedInput the_input;

// Typing as the screen shows it: control characters (a tab) as blanks.
void echo(std::string_view text) {
  std::string shown(text);
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  the_console.model.write(shown);
}

// The rest of a UTF-8 character whose lead byte was typed, appended to
// `character`; false when it does not come whole (the bytes that do belong
// to it are taken all the same, so none of them counts as a key).
bool rest_of_character(terminal::KeyReader& keys, int lead, std::string& character) {
  character.assign(1, static_cast<char>(lead));
  std::size_t length = utf8::length_after_lead(static_cast<unsigned char>(lead));
  if (length == 0) return false;
  while (character.size() < length) {
    int byte = keys.continuation_byte();
    if (byte < 0) return false;
    character += static_cast<char>(byte);
  }
  char32_t code = 0;
  return utf8::character_at(character, code) == length;
}

// Backspace: the last character of the line, all its bytes.
void remove_last_character(std::string& line) {
  while (!line.empty() && utf8::is_continuation(static_cast<unsigned char>(line.back()))) line.pop_back();
  if (!line.empty()) line.pop_back();
}

// One line typed at the terminal, echoed into the model key by key, Enter
// leaving the cursor at the start of the next row. False when the input
// ended first: Ctrl-D on an empty line, or the terminal gone. With
// `escape_empties`, Esc ends the line as an empty one.
bool edit_line(std::string& line, bool escape_empties) {
  TypedInput& in = the_input;
  Screen& model = the_console.model;
  std::string character;
  line.clear();
  for (;;) {
    draw_frame();
    int key = in.keys.key();
    if (key == terminal::KeyRedraw) continue;
    if (key == terminal::NoKey || (key == CtrlD && line.empty())) return false;
    if (key == KeyEnter || (key == Escape && escape_empties)) {
      if (key == Escape) line.clear();
      model.write("\r\n");
      return true;
    }
    if (key == Delete || key == CtrlH) {
      if (!line.empty()) {
        remove_last_character(line);
        model.back_space();
      }
      continue;
    }
    if (key == '\t') key = ' ';
    if (key < 0x20 || key >= KeySpecial) continue;
    if (key < 0x80) {
      line += static_cast<char>(key);
      echo(std::string_view(&line.back(), 1));
      continue;
    }
    // Beyond ASCII only whole UTF-8 characters are taken.
    if (!rest_of_character(in.keys, key, character)) continue;
    line += character;
    echo(character);
  }
}

// The next line for the word and number reads, echoed into the model as a
// terminal would have shown it being typed.
bool next_typed_line(std::string& line, bool escape_empties = false) {
  TypedInput& in = the_input;
  if (the_console.drawing) return edit_line(line, escape_empties);
  if (!in.lines.next(line)) return false;
  echo(line);
  the_console.model.write("\r\n");
  return true;
}

// The question of this read is what the screen was given since the last.
void begin_read() {
  TypedInput& in = the_input;
  in.asked.swap(in.question);
  in.question.clear();
}

// The question as plain text for standard error: the screen's CR LF pairs
// as line ends, no blank lines before it and at most one inside it, and no
// control characters.
std::string plain_question(std::string_view text) {
  std::string plain;
  int line_ends = 0;
  for (std::size_t at = 0; at < text.size();) {
    char ch = text[at];
    if (ch == '\r' || ch == '\a' || ch == '\n') {
      if (ch == '\n' && !plain.empty() && ++line_ends <= 2) plain += '\n';
      ++at;
      continue;
    }
    line_ends = 0;
    at += append_plain_char(plain, text.substr(at));
  }
  return plain;
}

// Before a read waits for a line: the question, once.
void ask() {
  TypedInput& in = the_input;
  if (!the_console.asking || in.asked.empty()) return;
  std::string plain = plain_question(in.asked);
  in.asked.clear();
  write_fd(the_console.streams.err, plain);
}

bool is_blank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

[[noreturn]] void input_ended(const char* wanted) {
  the_input.input_ended = true;
  fail(std::string("Standard input ended where ") + wanted + " was expected");
}

// Makes the typed line stand at a character that is not blank, reading
// further lines as needed.
void find_typed_text(const char* wanted) {
  TypedInput& in = the_input;
  for (;;) {
    while (in.typed_pos < in.typed_line.size() && is_blank(in.typed_line[in.typed_pos])) ++in.typed_pos;
    if (in.typed_pos < in.typed_line.size()) return;
    if (in.input_ended) input_ended(wanted);
    draw_frame();
    ask();
    in.typed_pos = 0;
    if (!next_typed_line(in.typed_line)) {
      in.typed_line.clear();
      input_ended(wanted);
    }
  }
}

// The word at the typed line's position, which stands on text: up to the
// next blank, or, opened by a double quote, up to the closing one (or the
// end of the line), blanks and all.
std::string take_word() {
  TypedInput& in = the_input;
  const std::string& line = in.typed_line;
  std::size_t start = in.typed_pos;
  std::size_t end = start;
  if (line[start] == '"') {
    ++start;
    end = line.find('"', start);
    if (end == std::string::npos) end = line.size();
    in.typed_pos = std::min(end + 1, line.size());
    return line.substr(start, end - start);
  }
  while (end < line.size() && !is_blank(line[end])) ++end;
  in.typed_pos = end;
  return line.substr(start, end - start);
}

// A key from standard input that is not a terminal in raw mode: its next
// whole line stands for one key.
int key_from_line() {
  TypedInput& in = the_input;
  std::string line;
  if (!in.input_ended) ask();
  if (in.input_ended || !in.lines.next(line)) input_ended("a key");
  for (char ch : line)
    if (ch != ' ' && ch != '\t') return static_cast<unsigned char>(ch);
  return KeyEnter;
}

// A key from the terminal in raw mode, the screen drawn again meanwhile
// whenever a stop or a resize asks for it.
int key_from_terminal() {
  TypedInput& in = the_input;
  int key = in.keys.key();
  while (key == terminal::KeyRedraw) {
    draw_frame();
    key = in.keys.key();
  }
  if (key >= 0xc0 && key < 0x100) in.keys.skip_utf8_continuation();
  return key;
}

}  // namespace

void reset_typed_input(int fd) {
  TypedInput& in = the_input;
  in.lines.reset(fd);
  in.keys.reset(fd);
  in.typed_line.clear();
  in.typed_pos = 0;
  in.input_ended = false;
  in.question.clear();
  in.asked.clear();
}

void add_to_question(std::string_view text) { the_input.question += text; }

void forget_question() { the_input.question.clear(); }

}  // namespace parts

int getch() {
  parts::begin_read();
  parts::draw_frame();
  if (!parts::the_console.drawing) return parts::key_from_line();
  int key = parts::key_from_terminal();
  if (key == terminal::NoKey) parts::input_ended("a key");
  return key;
}

std::string scan_word() {
  parts::begin_read();
  parts::find_typed_text("a word");
  return parts::take_word();
}

std::string pending_words() {
  const parts::TypedInput& in = parts::the_input;
  std::size_t start = std::min(in.typed_pos, in.typed_line.size());
  while (start < in.typed_line.size() && parts::is_blank(in.typed_line[start])) ++start;
  return in.typed_line.substr(start);
}

std::string drop_pending_words() {
  std::string words = pending_words();
  parts::the_input.typed_line.clear();
  parts::the_input.typed_pos = 0;
  return words;
}

bool scan_word_or_nothing(std::string& word) {
  parts::TypedInput& in = parts::the_input;
  parts::begin_read();
  auto at_text = [&] {
    while (in.typed_pos < in.typed_line.size() && parts::is_blank(in.typed_line[in.typed_pos]))
      ++in.typed_pos;
    return in.typed_pos < in.typed_line.size();
  };
  if (!at_text()) {
    if (in.input_ended) parts::input_ended("a word");
    parts::draw_frame();
    parts::ask();
    in.typed_pos = 0;
    if (!parts::next_typed_line(in.typed_line, /*escape_empties=*/true)) {
      in.typed_line.clear();
      parts::input_ended("a word");
    }
    // A line that begins with Esc, from a terminal that does not draw the
    // screen, declines as well.
    if (!at_text() || in.typed_line[in.typed_pos] == parts::Escape) {
      in.typed_line.clear();
      in.typed_pos = 0;
      return false;
    }
  }
  word = parts::take_word();
  return true;
}

std::string scan_line(bool skip_blank, const char* wanted) {
  parts::TypedInput& in = parts::the_input;
  parts::begin_read();
  auto blank = [](std::string_view text) { return std::ranges::all_of(text, parts::is_blank); };
  std::string line = in.typed_line.substr(in.typed_pos);
  in.typed_line.clear();
  in.typed_pos = 0;
  if (!blank(line)) return line;
  for (;;) {
    if (in.input_ended) parts::input_ended(wanted);
    parts::draw_frame();
    parts::ask();
    if (!parts::next_typed_line(line)) parts::input_ended(wanted);
    if (!skip_blank || !blank(line)) return line;
  }
}

void pause() {
  // Only an operator at the keyboard can answer it; a script cannot.
  if (!parts::the_console.drawing) return;
  parts::settle();
  parts::the_console.model.write(parts::PausePrompt);
  parts::draw_frame();
  parts::key_from_terminal();
  parts::the_console.model.write("\r\n");
}

}  // namespace console
