#include "support/traced.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace testing_support {

namespace {

constexpr int RefusedStatus = 97;

// Some systems have only the call's second form.
#if defined(SYS_sync_file_range)
constexpr long WriteBackCall = SYS_sync_file_range;
#else
constexpr long WriteBackCall = SYS_sync_file_range2;
#endif

[[noreturn]] void start_traced(const std::vector<std::string>& args, const std::filesystem::path& directory) {
  int nowhere = ::open("/dev/null", O_RDWR);
  ::dup2(nowhere, 0);
  ::dup2(nowhere, 1);
  ::dup2(nowhere, 2);
  if (::chdir(directory.c_str()) != 0) ::_exit(RefusedStatus + 1);
  if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(RefusedStatus);
  // The leak check at exit of a sanitized build cannot run under a tracer
  // and ends the program with status 1: it is left to the untraced runs.
  ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  std::vector<std::string> strings = {KAVLOR_BINARY};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);
  ::execv(KAVLOR_BINARY, argv.data());
  ::_exit(RefusedStatus + 2);
}

// Whether the call entered begins the final moves: the data's write-back
// started before a file is replaced, else the first name given to an
// unnamed output, else (outputs staged under hidden names from the start)
// the record of the moves written into the lock of the first name, the
// only write at an offset of a text pair's run.
bool begins_moves(pid_t /*pid*/, const __ptrace_syscall_info& info) {
  auto nr = static_cast<long>(info.entry.nr);
  return nr == WriteBackCall || nr == SYS_linkat || nr == SYS_pwrite64;
}

TracedRun ended(int status) {
  TracedRun run{true, false, -1};
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.exit_status = 128 + WTERMSIG(status);
  return run;
}

}  // namespace

TracedRun run_kavlor_killed_at(const std::vector<std::string>& args, const std::filesystem::path& directory,
                               int at) {
  pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) start_traced(args, directory);
  int status = 0;
  // Stopped at its exec, or ended without it.
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status) == RefusedStatus ? TracedRun{} : ended(status);
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool counting = false;
  int count = 0;
  int passed_signal = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, passed_signal);
    passed_signal = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return ended(status);
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // A signal of the program's own, handed on.
      passed_signal = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY)
      continue;
    if (!counting) counting = begins_moves(pid, info);
    if (counting && count++ == at) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      TracedRun run = ended(status);
      run.killed = true;
      return run;
    }
  }
}

}  // namespace testing_support
