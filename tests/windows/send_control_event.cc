// Test support under Wine: runs a program and, once a file of a name given
// by a pattern has appeared in the current directory, gives it a console
// control event the way the console does: a thread of its own started in
// the program at the system's control routine, which calls the program's
// handlers. Wine's console sends no Ctrl-Break and no closed window to a
// program (GenerateConsoleCtrlEvent refuses Ctrl-Break, and a hung-up
// terminal kills it outright), so this is how the tests reach its handler
// with those events. Exits with the program's status.
//   send_control_event.exe break|close PATTERN PROGRAM [ARGUMENT...]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Whether a file matching `pattern` (wildcards in its last part) exists.
bool appeared(const wchar_t* pattern) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

int fail(const char* what) {
  std::fprintf(stderr, "send_control_event: %s: error %lu\n", what, GetLastError());
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  DWORD event = std::wcscmp(argv[1], L"break") == 0 ? CTRL_BREAK_EVENT : CTRL_CLOSE_EVENT;
  // The arguments the tests give hold no double quote.
  std::wstring command;
  for (int i = 3; i < argc; ++i) command += (i > 3 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION program{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &program))
    return fail("cannot start the program");
  for (int waited = 0; !appeared(argv[2]); waited += 10) {
    if (waited > 60000 || WaitForSingleObject(program.hProcess, 10) == WAIT_OBJECT_0)
      return fail("the file never appeared");
  }
  // A moment more, for the event to come while the program is at work.
  Sleep(200);
  // The control routine has the same address in every process: the
  // system's libraries are mapped at one place.
  auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
  if (routine == nullptr) return fail("no control routine");
  HANDLE thread = CreateRemoteThread(program.hProcess, nullptr, 0, routine,
                                     reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)), 0, nullptr);
  if (thread == nullptr) return fail("cannot send the event");
  CloseHandle(thread);
  WaitForSingleObject(program.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(program.hProcess, &status);
  return static_cast<int>(status);
}
