// Keys decoded from the bytes a terminal sends, whichever host reads them
// (KeyReader::peek() is the host's: posix_terminal.cc, windows_terminal.cc).
#include "console/console.h"
#include "console/terminal.h"
#include "console/utf8.h"

namespace console::terminal {
namespace {

constexpr int Escape = 0x1b;
// How long the rest of an escape sequence may take to arrive. Terminals send
// a sequence in one write, so its bytes are normally there at once; a lone
// Escape key costs this wait.
constexpr int EscapeWaitMs = 30;
// Longest escape sequence taken as one key; the rest would count as keys.
constexpr int MaxSequenceBytes = 16;

}  // namespace

void KeyReader::reset(int fd) {
  fd_ = fd;
  buffer_.clear();
  pos_ = 0;
}

int KeyReader::take(int timeout_ms) {
  int byte = peek(timeout_ms);
  if (byte >= 0) ++pos_;
  return byte;
}

int KeyReader::key() {
  int byte = peek(-1);
  if (byte == KeyRedraw) return KeyRedraw;
  if (byte < 0) return NoKey;
  ++pos_;
  if (byte == '\r' || byte == '\n') return KeyEnter;
  if (byte != Escape) return byte;
  return escape_sequence();
}

// After an Escape: CSI (ESC [ parameters final), SS3 (ESC O final), or Alt
// with a key (ESC key). A lone Escape is the Escape key.
int KeyReader::escape_sequence() {
  int second = take(EscapeWaitMs);
  if (second < 0) return Escape;
  if (second == 'O') {
    int final_byte = take(EscapeWaitMs);
    return KeySpecial + (final_byte < 0 ? second : final_byte);
  }
  if (second != '[') return KeySpecial + second;
  for (int taken = 0; taken < MaxSequenceBytes; ++taken) {
    int byte = take(EscapeWaitMs);
    if (byte < 0) break;
    if (byte >= 0x40 && byte <= 0x7e) return KeySpecial + byte;
  }
  return KeySpecial + second;
}

void KeyReader::skip_utf8_continuation() {
  for (int taken = 0; taken < 3 && continuation_byte() >= 0; ++taken) {
  }
}

int KeyReader::continuation_byte() {
  int byte = peek(EscapeWaitMs);
  if (byte < 0 || !utf8::is_continuation(static_cast<unsigned char>(byte))) return -1;
  ++pos_;
  return byte;
}

}  // namespace console::terminal
