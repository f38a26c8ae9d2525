// The program's start, interrupts and CPUs on Windows. The arguments come
// from the wide command line; the interrupts are the console's control
// events (Ctrl-C, Ctrl-Break, the window closed, the user logged off or the
// system shut down), which the system delivers on a thread of their own;
// the CPUs are those of the process's affinity mask.
#include <windows.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "host/interrupt_hold.h"
#include "host/system.h"
#include "host/usable_cpus.h"
#include "host/windows_text.h"

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool standard_streams_ready() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    DWORD access = which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    HANDLE null =
        CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE || !SetStdHandle(which, null)) return false;
  }
  return true;
}

// The runtime's own texts end at ERANGE; the program's numbers beyond it,
// and a file held by another program, are told here.
std::string error_text(int error_number) {
  switch (error_number) {
    case EBUSY:
      return "The file is in use by another program";
    case EOPNOTSUPP:
      return "Operation not supported";
    case ELOOP:
      return "It is a symbolic link or junction";
    case EWOULDBLOCK:
      return "Resource temporarily unavailable";
    case EDQUOT:
      return "Disk quota exceeded";
    case EILSEQ:
      return "The name is not valid UTF-8";
    default:
      return std::strerror(error_number);
  }
}

std::string temporary_directory() {
  wchar_t path[MAX_PATH + 1];
  DWORD got = GetTempPathW(MAX_PATH + 1, path);
  if (got == 0 || got > MAX_PATH) return ".";
  std::wstring directory(path, got);
  if (directory.size() > 3 && directory.back() == L'\\') directory.pop_back();
  return to_utf8(directory);
}

// Files show no owner here (see FileStatus): who may write one is its
// access list's business, which the calls that write it meet.
uid_t running_user() { return 0; }

unsigned long process_number() { return GetCurrentProcessId(); }

unsigned usable_cpus() {
  static const unsigned cpus = [] {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
      return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return active > 0 ? static_cast<unsigned>(active) : 1U;
  }();
  return cpus;
}

namespace {

InterruptEnd interrupt_end = nullptr;

// Held across the stretches in which interrupts wait; the control thread
// takes it before it ends the run. Entered again by the thread that holds
// it, as nested holds do.
CRITICAL_SECTION held = [] {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  return section;
}();

// The exit status of each event, as the signal it stands for gives it on
// a POSIX host: Ctrl-C SIGINT, Ctrl-Break SIGQUIT, the window closed SIGHUP,
// a logoff or shutdown SIGTERM.
int status_for(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return 128 + 2;
    case CTRL_BREAK_EVENT:
      return 128 + 3;
    case CTRL_CLOSE_EVENT:
      return 128 + 1;
    default:
      return 128 + 15;
  }
}

// Whether the system ends the process once the handlers have returned: it
// does after the window closed, a logoff and a shutdown, at once.
bool ends_process(DWORD event) { return event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT; }

// The event's thread ends the run itself, as a signal handler does on a
// POSIX host: the main thread may be waiting in a read of a pipe or of the
// console that no flag of ours would cut short. It enters the stretches'
// critical section first, so that it ends none of them halfway, and the
// main thread enters no new one meanwhile.
BOOL WINAPI on_control(DWORD event) {
  EnterCriticalSection(&held);
  interrupt_end(status_for(event));
  LeaveCriticalSection(&held);
  // The run has completed and goes on to its end. Where the system would
  // end it as soon as this returns, before it has let go of the names it
  // locked, this thread waits instead: the run's own end ends it, or the
  // system does when its time for the event is up.
  if (ends_process(event))
    for (;;) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void handle_interrupts(InterruptEnd end_run) {
  interrupt_end = end_run;
  SetConsoleCtrlHandler(on_control, TRUE);
}

void end_process_now(int exit_status) noexcept {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_status));
  // TerminateProcess does not return for the process itself.
  for (;;) Sleep(INFINITE);
}

InterruptsHeld::InterruptsHeld() { EnterCriticalSection(&held); }

InterruptsHeld::~InterruptsHeld() { LeaveCriticalSection(&held); }

// The control events come on a thread of the system's own whatever the
// program's threads are.
NewThreadsUninterrupted::NewThreadsUninterrupted() = default;

NewThreadsUninterrupted::~NewThreadsUninterrupted() = default;
