// Test support under Wine: gives the console of a running program a new
// size, its window and its buffer both, as a user's dragging of the
// window's edge does on Windows; the console then tells the program by one
// size event, with both already changed. Wine's console on a Unix terminal
// takes the terminal's size once, at its start, and never follows it, so
// this is how the tests change the size the program sees. The program is
// found by its image name; it must be the only one of that name.
//   resize_console.exe IMAGE COLUMNS ROWS
#include <windows.h>
// Toolhelp needs the types of windows.h first.
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "resize_console: %s: error %lu\n", what, GetLastError());
  return 2;
}

DWORD process_named(const wchar_t* image) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (_wcsicmp(entry.szExeFile, image) == 0) found = entry.th32ProcessID;
  CloseHandle(snapshot);
  return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  auto columns = static_cast<SHORT>(_wtoi(argv[2]));
  auto rows = static_cast<SHORT>(_wtoi(argv[3]));
  DWORD program = process_named(argv[1]);
  if (program == 0) return fail("no such program running");
  FreeConsole();
  if (!AttachConsole(program)) return fail("cannot attach to its console");
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!GetConsoleScreenBufferInfoEx(output, &info)) return fail("cannot read the console's size");
  SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  if (columns <= info.dwSize.X && rows <= info.dwSize.Y) {
    // Smaller: the window first, which no event follows, then the buffer.
    if (!SetConsoleWindowInfo(output, TRUE, &window) ||
        !SetConsoleScreenBufferSize(output, COORD{columns, rows}))
      return fail("cannot make the console smaller");
    return 0;
  }
  // Larger: the buffer and the window in one call, which the event follows.
  info.dwSize = COORD{columns, rows};
  info.srWindow = window;
  if (!SetConsoleScreenBufferInfoEx(output, &info)) return fail("cannot make the console larger");
  return 0;
}
