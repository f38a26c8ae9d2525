// The program's start, interrupts and CPUs on a POSIX host. Interrupts are
// signals, from one table; the CPUs are those of the affinity mask within a
// cgroup's quota where the build has the Linux-only calls, those online
// elsewhere.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>
#ifdef KAVLOR_LINUX_CALLS
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "host/interrupt_hold.h"
#include "host/retry.h"
#include "host/system.h"
#include "host/usable_cpus.h"

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

bool standard_streams_ready() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is taken: this one.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    if (opened >= 0) close(opened);
    return false;
  }
  return true;
}

std::string error_text(int error_number) { return std::strerror(error_number); }

uid_t running_user() { return ::geteuid(); }

std::string temporary_directory() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : P_tmpdir;
}

unsigned long process_number() { return static_cast<unsigned long>(::getpid()); }

namespace {

enum class Disposition {
  // Ends the run as an interrupt. The same signals wait while a temporary
  // output is registered and across the final moves into place.
  Interrupt,
  // Ignored, so that the call it stands for fails instead and the run ends
  // with that call's message.
  Ignored,
};

struct SignalRule {
  int number;
  Disposition disposition;
};

constexpr SignalRule SignalRules[] = {
    {SIGINT, Disposition::Interrupt},
    {SIGTERM, Disposition::Interrupt},
    {SIGHUP, Disposition::Interrupt},
    {SIGQUIT, Disposition::Interrupt},
    {SIGALRM, Disposition::Interrupt},
    {SIGUSR1, Disposition::Interrupt},
    {SIGUSR2, Disposition::Interrupt},
    {SIGXCPU, Disposition::Interrupt},
    {SIGVTALRM, Disposition::Interrupt},
    {SIGPROF, Disposition::Interrupt},
    // A closed pipe on standard output: the write fails with EPIPE.
    {SIGPIPE, Disposition::Ignored},
    // A file-size limit: the write fails with EFBIG.
    {SIGXFSZ, Disposition::Ignored},
};

InterruptEnd interrupt_end = nullptr;

sigset_t held_interrupts = [] {
  sigset_t none;
  sigemptyset(&none);
  return none;
}();

static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= 8);

extern "C" void on_interrupt(int signal_number) {
  // The run goes on when its outputs are in place; the code the signal cut
  // short must then find errno as it was.
  int saved_errno = errno;
  interrupt_end(128 + signal_number);
  errno = saved_errno;
}

// Under nohup, or after trap '' INT, the caller has asked for the signal to
// be ignored.
bool ignored_at_start(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

sigset_t* as_mask(unsigned char* saved) { return reinterpret_cast<sigset_t*>(saved); }

}  // namespace

void handle_interrupts(InterruptEnd end_run) {
  interrupt_end = end_run;
  sigset_t interrupts;
  sigemptyset(&interrupts);
  for (const SignalRule& rule : SignalRules)
    if (rule.disposition == Disposition::Interrupt) sigaddset(&interrupts, rule.number);

  struct sigaction interrupt {};
  interrupt.sa_handler = on_interrupt;
  // While one interrupt is being handled the others wait.
  interrupt.sa_mask = interrupts;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const SignalRule& rule : SignalRules) {
    switch (rule.disposition) {
      case Disposition::Interrupt:
        if (!ignored_at_start(rule.number)) sigaction(rule.number, &interrupt, nullptr);
        break;
      case Disposition::Ignored:
        sigaction(rule.number, &ignore, nullptr);
        break;
    }
  }
  held_interrupts = interrupts;
}

void end_process_now(int exit_status) noexcept { _exit(exit_status); }

InterruptsHeld::InterruptsHeld() { pthread_sigmask(SIG_BLOCK, &held_interrupts, as_mask(saved_)); }

InterruptsHeld::~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, as_mask(saved_), nullptr); }

// Threads start with the mask of the thread that makes them.
NewThreadsUninterrupted::NewThreadsUninterrupted() {
  sigset_t all;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, as_mask(saved_));
}

NewThreadsUninterrupted::~NewThreadsUninterrupted() {
  pthread_sigmask(SIG_SETMASK, as_mask(saved_), nullptr);
}

#ifdef KAVLOR_LINUX_CALLS
namespace {

std::optional<std::string> file_text(const std::string& path) {
  int fd = retry_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = retry_interrupted([&] { return ::read(fd, buffer, sizeof buffer); });
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

unsigned affinity_cpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
}

}  // namespace

unsigned usable_cpus() {
  static const unsigned cpus = [] {
    std::optional<std::string> self_cgroup = file_text("/proc/self/cgroup");
    return usable_cpus(affinity_cpus(), self_cgroup.value_or(std::string()), [](const std::string& cgroup) {
      return file_text("/sys/fs/cgroup" + (cgroup == "/" ? std::string() : cgroup) + "/cpu.max");
    });
  }();
  return cpus;
}
#else
unsigned usable_cpus() {
  static const unsigned cpus = [] {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1U;
  }();
  return cpus;
}
#endif
