// Replays what a terminal received and prints the last text of the top row
// that held a status line ("Writing ..."), so the runner can tell which
// counts the operator last saw. The renderer hides the cursor while it draws
// a frame and shows it again at the end, so the row is looked at when the
// cursor is shown. Understands cursor moves (CSI row;col H), clearing the
// screen (CSI 2 J), CR, LF and printable text; other CSI sequences are
// passed over.
//
//   kavlor_bench_status_replay STREAM_FILE

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int Columns = 80;

struct Top {
  std::string row = std::string(Columns, ' ');
  std::string last_status;
  void remember() {
    if (row.find("Writing") != std::string::npos) last_status = row;
  }
};

// Parses "row;col" of a CSI H sequence; missing numbers are 1.
void cursor_to(const std::string& parameters, int& row, int& col) {
  row = 1;
  col = 1;
  std::size_t semicolon = parameters.find(';');
  if (!parameters.empty() && parameters[0] != ';') row = std::stoi(parameters.substr(0, semicolon));
  if (semicolon != std::string::npos && semicolon + 1 < parameters.size())
    col = std::stoi(parameters.substr(semicolon + 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kavlor_bench_status_replay STREAM_FILE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::string stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Top top;
  int row = 1;
  int col = 1;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    char c = stream[i];
    if (c == '\x1b' && i + 1 < stream.size() && stream[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < stream.size() && (stream[end] < 0x40 || stream[end] > 0x7e)) ++end;
      if (end == stream.size()) break;
      std::string parameters = stream.substr(i + 2, end - i - 2);
      if (stream[end] == 'H') cursor_to(parameters, row, col);
      if (stream[end] == 'J' && parameters == "2") top.row.assign(Columns, ' ');
      if (stream[end] == 'h' && parameters == "?25") top.remember();
      i = end;
      continue;
    }
    if (c == '\r') {
      col = 1;
    } else if (c == '\n') {
      ++row;
    } else if (static_cast<unsigned char>(c) >= 0x20 && row == 1 && col <= Columns) {
      top.row[static_cast<std::size_t>(col - 1)] = c;
      ++col;
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      ++col;
    }
  }
  std::size_t last = top.last_status.find_last_not_of(' ');
  std::printf("%s\n", top.last_status.substr(0, last == std::string::npos ? 0 : last + 1).c_str());
  return 0;
}
