// Runs one program and reports its wall time and peak resident memory, so
// the benchmark runner needs neither hyperfine nor GNU time.
//
//   kavlor_bench_measure [-i STDIN_FILE] [-o RESULT_FILE] [-p SECONDS] -- PROGRAM ARGS...
//
// With -i the program reads STDIN_FILE and its standard output is discarded
// (a headless run); without it the program keeps this terminal. With -p the
// program starts only after a pause of SECONDS, which the wall time
// includes: a headless run after the same pause as a run at a terminal
// makes. The result line "WALL_SECONDS MAX_RSS_KIB EXIT_STATUS CPU_SECONDS"
// (CPU time, user and system) goes to RESULT_FILE, or to standard output.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int usage() {
  std::fprintf(
      stderr,
      "usage: kavlor_bench_measure [-i STDIN_FILE] [-o RESULT_FILE] [-p SECONDS] -- PROGRAM ARGS...\n");
  return 2;
}

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// In the child: wires up the streams and becomes the program.
[[noreturn]] void become(const char* stdin_file, double pause, char** argv) {
  if (pause > 0) {
    timespec duration{static_cast<time_t>(pause),
                      static_cast<long>((pause - static_cast<double>(static_cast<time_t>(pause))) * 1e9)};
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR) {
    }
  }
  if (stdin_file != nullptr) {
    int in = open(stdin_file, O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || dup2(in, 0) < 0 || dup2(null, 1) < 0) {
      std::perror("kavlor_bench_measure: redirect");
      _exit(127);
    }
    close(in);
    close(null);
  }
  execvp(argv[0], argv);
  std::perror(argv[0]);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  const char* stdin_file = nullptr;
  const char* result_file = nullptr;
  double pause = 0;
  int arg = 1;
  for (; arg < argc && std::strcmp(argv[arg], "--") != 0; ++arg) {
    if (arg + 1 >= argc) return usage();
    if (std::strcmp(argv[arg], "-i") == 0) {
      stdin_file = argv[++arg];
    } else if (std::strcmp(argv[arg], "-o") == 0) {
      result_file = argv[++arg];
    } else if (std::strcmp(argv[arg], "-p") == 0) {
      pause = std::strtod(argv[++arg], nullptr);
    } else {
      return usage();
    }
  }
  if (arg + 1 >= argc) return usage();

  double start = now_seconds();
  pid_t child = fork();
  if (child < 0) {
    std::perror("kavlor_bench_measure: fork");
    return 1;
  }
  if (child == 0) become(stdin_file, pause, argv + arg + 1);

  int status = 0;
  rusage usage_of_child{};
  while (wait4(child, &status, 0, &usage_of_child) < 0) {
    if (errno != EINTR) {
      std::perror("kavlor_bench_measure: wait");
      return 1;
    }
  }
  double wall = now_seconds() - start;
  int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  std::FILE* out = result_file != nullptr ? std::fopen(result_file, "w") : stdout;
  if (out == nullptr) {
    std::perror(result_file);
    return 1;
  }
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  double cpu = seconds(usage_of_child.ru_utime) + seconds(usage_of_child.ru_stime);
  std::fprintf(out, "%.6f %ld %d %.6f\n", wall, usage_of_child.ru_maxrss, exit_status, cpu);
  if (out != stdout && std::fclose(out) != 0) return 1;
  return exit_status == 0 ? 0 : 1;
}
