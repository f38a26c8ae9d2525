// Test support under Wine: runs a program as its debugger and ends it
// outright (TerminateProcess, which no handler of the program sees, as
// SIGKILL on Linux) right before its call number N (from 0) of those that
// change a directory: a file moved, linked or removed (MoveFileExW,
// CreateHardLinkW, DeleteFileW, which the host's file calls make for
// them). A breakpoint at each of these counts the calls; the program goes
// on at full speed between them. Exits with 137 where it ended the
// program, else with the program's status.
//   kill_at_call.exe N PROGRAM [ARGUMENT...]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned char Int3 = 0xCC;
// The processor's trap flag: one instruction, then a single-step event.
constexpr DWORD TrapFlag = 0x100;
constexpr DWORD Killed = 137;

struct Breakpoint {
  std::uintptr_t address = 0;
  unsigned char saved = 0;
  bool set = false;
};

class Debugger {
 public:
  explicit Debugger(long kill_at) : kill_at_(kill_at) {
    // The system's libraries are mapped at one place in every process.
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    for (const char* name : {"MoveFileExW", "CreateHardLinkW", "DeleteFileW"})
      points_.push_back({reinterpret_cast<std::uintptr_t>(GetProcAddress(kernel32, name))});
  }

  // Follows the program until it ends; its exit status.
  DWORD follow() {
    for (;;) {
      DEBUG_EVENT event{};
      if (!WaitForDebugEvent(&event, INFINITE)) return 2;
      DWORD reply = DBG_CONTINUE;
      switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
          process_ = event.u.CreateProcessInfo.hProcess;
          threads_[event.dwThreadId] = event.u.CreateProcessInfo.hThread;
          if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
          set_breakpoints();
          break;
        case CREATE_THREAD_DEBUG_EVENT:
          threads_[event.dwThreadId] = event.u.CreateThread.hThread;
          break;
        case EXIT_THREAD_DEBUG_EVENT:
          threads_.erase(event.dwThreadId);
          break;
        case LOAD_DLL_DEBUG_EVENT:
          if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
          set_breakpoints();
          break;
        case EXCEPTION_DEBUG_EVENT:
          reply = on_exception(event.dwThreadId, event.u.Exception.ExceptionRecord);
          break;
        case EXIT_PROCESS_DEBUG_EVENT:
          ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
          return killed_ ? Killed : event.u.ExitProcess.dwExitCode;
        default:
          break;
      }
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
    }
  }

 private:
  void poke(std::uintptr_t address, unsigned char byte) {
    auto* at = reinterpret_cast<void*>(address);
    WriteProcessMemory(process_, at, &byte, 1, nullptr);
    FlushInstructionCache(process_, at, 1);
  }

  // Each breakpoint once its library is in the program's memory.
  void set_breakpoints() {
    for (Breakpoint& point : points_) {
      if (point.set || point.address == 0) continue;
      auto* at = reinterpret_cast<void*>(point.address);
      if (!ReadProcessMemory(process_, at, &point.saved, 1, nullptr)) continue;
      poke(point.address, Int3);
      point.set = true;
    }
  }

  Breakpoint* breakpoint_at(std::uintptr_t address) {
    for (Breakpoint& point : points_)
      if (point.set && point.address == address) return &point;
    return nullptr;
  }

  DWORD on_exception(DWORD thread_id, const EXCEPTION_RECORD& record) {
    auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    if (record.ExceptionCode == EXCEPTION_BREAKPOINT) {
      Breakpoint* point = breakpoint_at(address);
      // The system's own breakpoint as the program starts, or another.
      if (point == nullptr) return DBG_CONTINUE;
      if (calls_++ == kill_at_) {
        TerminateProcess(process_, Killed);
        killed_ = true;
        return DBG_CONTINUE;
      }
      // The call goes on: its first instruction put back and run alone,
      // the breakpoint set again after it.
      poke(point->address, point->saved);
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL;
      HANDLE thread = threads_[thread_id];
      GetThreadContext(thread, &context);
      context.Rip = point->address;
      context.EFlags |= TrapFlag;
      SetThreadContext(thread, &context);
      stepping_[thread_id] = point;
      return DBG_CONTINUE;
    }
    if (record.ExceptionCode == EXCEPTION_SINGLE_STEP) {
      auto stepped = stepping_.find(thread_id);
      if (stepped == stepping_.end()) return DBG_EXCEPTION_NOT_HANDLED;
      poke(stepped->second->address, Int3);
      stepping_.erase(stepped);
      return DBG_CONTINUE;
    }
    return DBG_EXCEPTION_NOT_HANDLED;
  }

  long kill_at_;
  long calls_ = 0;
  bool killed_ = false;
  HANDLE process_ = nullptr;
  std::vector<Breakpoint> points_;
  std::map<DWORD, HANDLE> threads_;
  std::map<DWORD, Breakpoint*> stepping_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  long kill_at = std::wcstol(argv[1], nullptr, 10);
  // The arguments the tests give hold no double quote.
  std::wstring command;
  for (int i = 2; i < argc; ++i) command += (i > 2 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION program{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                      nullptr, &startup, &program)) {
    std::fprintf(stderr, "kill_at_call: cannot start the program: error %lu\n", GetLastError());
    return 2;
  }
  Debugger debugger(kill_at);
  return static_cast<int>(debugger.follow());
}
