// A system call that a signal interrupted before it did anything (EINTR) is
// simply made again: the handlers that return, rather than end the run, ask
// for nothing else. And a write that took only part of its bytes is made
// again for the rest, by one loop that every writer shares.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>

// Calls `call` until it succeeds or fails for another reason than EINTR;
// returns its last result, with errno as that call left it.
template <typename Call>
auto retry_interrupted(Call&& call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Writes every byte of `bytes` by calls of `write(data, size, done)`, which
// writes up to `size` bytes at `data`, `done` bytes having gone before them
// (for a writer by offsets), and returns how many it wrote or -1 with errno
// set. Returns 0 once all are written, else the errno of the call that
// failed, or ENOSPC for one that wrote nothing, as a full device does.
template <typename Write>
int write_all(std::string_view bytes, Write&& write) {
  for (std::size_t done = 0; done < bytes.size();) {
    auto written = retry_interrupted([&] { return write(bytes.data() + done, bytes.size() - done, done); });
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}
