/*
 * Starts the kavlor binary as a child process joined to the test by three pipes, and offers
 * helpers around such runs. run_kavlor makes a whole run in one call, while RunningKavlor spreads
 * it out: the constructor starts the program, write_input and send act on it, and wait collects
 * the result. Both go through spawn_kavlor and exit_status_of, and both read the two outputs to
 * their ends before reaping the child.
 */
#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

// Close-on-exec keeps the child from inheriting the test's ends: a child that held the write end
// of its own input would never read the end of it. The copies dup2 makes on 0, 1 and 2 do not
// carry the flag and so survive.
void make_pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// Starts KAVLOR_BINARY in `directory` on the child ends of the three pipes,
// which it closes here.
pid_t spawn_kavlor(const std::vector<std::string>& args, const std::filesystem::path& directory, int in[2],
                   int out[2], int err[2], const std::string& shell_setup = "") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  // The child changes to `directory` through a shell-free trick: run it with
  // an absolute binary path after chdir in this process would race other
  // tests, so the program is started through /bin/sh -c 'cd DIR && exec ...'.
  std::string script = "cd \"$0\" && " + (shell_setup.empty() ? "" : shell_setup + " && ") + "exec \"$@\"";
  // The word after the script becomes $0 and the rest become $@, so a directory or argument with
  // spaces needs no quoting. exec puts the program in the shell's place: the pid returned is the
  // program's own, and signals reach it directly. If cd or the setup fails, the caller sees the
  // shell's nonzero status.
  std::vector<std::string> argv_strings = {"/bin/sh", "-c", script, directory.string(), KAVLOR_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ);
  // The child's ends are closed here whether or not the spawn worked. Were the write ends of the
  // outputs kept open, reading them would never come to an end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) throw std::runtime_error("spawn failed");
  return pid;
}

// An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 128 + 9 = 137, as shells report it.
int exit_status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

bool in_ci() {
  const char* ci = std::getenv("KAVLOR_CI");
  return ci != nullptr && *ci != '\0' && std::string_view(ci) != "0";
}

bool tool_on_path(const std::string& command) {
  std::string probe = "command -v '" + command + "' >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

ProgramResult run_kavlor(const std::vector<std::string>& args, const std::string& input,
                         const std::filesystem::path& directory, const std::string& shell_setup) {
  // A program that ends before reading all of its input closes the pipe:
  // that shows here as a failed write, not as a signal that ends the test.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  pid_t pid = spawn_kavlor(args, directory, in, out, err, shell_setup);

  ProgramResult result;
  std::size_t written = 0;
  bool in_open = true;
  if (input.empty()) {
    ::close(in[1]);
    in_open = false;
  }
  bool out_open = true, err_open = true;
  // The outputs alone decide when the loop ends: input still unwritten once both are closed is
  // dropped.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out[0], POLLIN, 0};
    if (err_open) fds[n++] = {err[0], POLLIN, 0};
    if (in_open) fds[n++] = {in[1], POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      // A hang-up or an error counts too, not just POLLIN or POLLOUT: the read that then returns 0
      // is what marks a stream as ended.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = ::write(in[1], input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // A failed write is taken to mean that the program reads no more: the rest of the input is
        // given up, but the output is still collected.
        if (w < 0 || written == input.size()) {
          ::close(in[1]);
          in_open = false;
        }
        continue;
      }
      char buffer[4096];
      ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      std::string& sink = fds[i].fd == out[0] ? result.out : result.err;
      if (r > 0) {
        sink.append(buffer, static_cast<std::size_t>(r));
      } else {
        (fds[i].fd == out[0] ? out_open : err_open) = false;
      }
    }
  }
  if (in_open) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_status = exit_status_of(status);
  return result;
}

RunningKavlor::RunningKavlor(const std::vector<std::string>& args, const std::filesystem::path& directory,
                             const std::string& shell_setup) {
  int in[2], out[2], err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  pid_ = spawn_kavlor(args, directory, in, out, err, shell_setup);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

RunningKavlor::~RunningKavlor() {
  // Once wait() has reaped the child, the system may give its pid to another process, so it must
  // not be killed then.
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {in_, out_, err_})
    if (fd >= 0) ::close(fd);
}

// Nothing reads the outputs until wait(), so a program that prints more than its pipe holds stalls
// and may stop taking input.
void RunningKavlor::write_input(std::string_view text) {
  while (!text.empty()) {
    ssize_t w = ::write(in_, text.data(), text.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw std::runtime_error("writing to the program's standard input failed");
    text.remove_prefix(static_cast<std::size_t>(w));
  }
}

bool RunningKavlor::wait_input_taken(std::chrono::milliseconds limit) {
  // On Linux either end of a pipe tells how many bytes wait in it.
  return wait_until(
      [this] {
        int waiting = 0;
        return ::ioctl(in_, FIONREAD, &waiting) == 0 && waiting == 0;
      },
      limit);
}

void RunningKavlor::send(int signal_number) { ::kill(pid_, signal_number); }

ProgramResult RunningKavlor::wait() {
  ::close(in_);
  in_ = -1;
  ProgramResult result;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    // A stream at its end is left out: poll() passes over negative fds.
    pollfd fds[2] = {{out_open ? out_ : -1, POLLIN, 0}, {err_open ? err_ : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      bool& stream_open = i == 0 ? out_open : err_open;
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      if (r > 0)
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
      else
        stream_open = false;
    }
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  result.exit_status = exit_status_of(status);
  return result;
}

std::string golden(const std::string& name) {
  std::ifstream file(std::filesystem::path(KAVLOR_SOURCE_DIR) / "tests" / "data" / name, std::ios::binary);
  if (!file) throw std::runtime_error("no golden file " + name);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string generated_point_file(int points) {
  std::string text;
  text.reserve(static_cast<std::size_t>(points) * 32 + 8);
  char line[64];
  for (int i = 1; i <= points; ++i) {
    // Widened because 7 * i leaves the range of a 32-bit int from i = 306783379 on. Entry 1 reads
    // 1 3.25 7.75.
    long long whole = i;
    int n = std::snprintf(line, sizeof line, "%d %lld.25 %lld.75\r\n", i, 3 * whole, 7 * whole);
    text.append(line, static_cast<std::size_t>(n));
  }
  return text + "END\r\n";
}

std::vector<std::uintmax_t> staged_output_sizes(int pid, const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  // The links under /proc hold resolved paths, so the directory is resolved as well; the closing
  // slash keeps /tmp/ab from passing for /tmp/a.
  std::string prefix = fs::canonical(directory).string() + "/";
  fs::path process = fs::path("/proc") / std::to_string(pid);
  std::vector<std::pair<int, std::uintmax_t>> found;
  std::error_code gone;
  // The process may open, close or end while it is looked at: what cannot
  // be read is passed over.
  for (const auto& entry : fs::directory_iterator(process / "fd", gone)) {
    std::string file = fs::read_symlink(entry.path(), gone).string();
    if (gone || file.rfind(prefix, 0) != 0) continue;
    std::ifstream info(process / "fdinfo" / entry.path().filename());
    std::string field;
    // Stays 0, which is O_RDONLY, when fdinfo cannot be read, so that descriptor is skipped below.
    // The field is octal: 0100001 masked with O_ACCMODE leaves 1, O_WRONLY.
    unsigned flags = 0;
    while (info >> field)
      if (field == "flags:" && (info >> std::oct >> flags)) break;
    if ((flags & O_ACCMODE) != O_WRONLY) continue;
    struct stat status {};
    // Going through the /proc entry reaches the open file itself, even one without a name.
    if (::stat(entry.path().c_str(), &status) != 0) continue;
    found.emplace_back(std::stoi(entry.path().filename()), static_cast<std::uintmax_t>(status.st_size));
  }
  std::sort(found.begin(), found.end());
  std::vector<std::uintmax_t> sizes;
  for (const auto& [fd, size] : found) sizes.push_back(size);
  return sizes;
}

bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Asked before the clock is looked at, so a zero limit still gives one try and a condition met
    // during the last sleep counts.
    if (ready()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testing_support
