// A system call that a signal interrupted before it did anything (EINTR) is
// simply made again: the handlers that return, rather than end the run, ask
// for nothing else.
#pragma once

#include <cerrno>

// Calls `call` until it succeeds or fails for another reason than EINTR;
// returns its last result, with errno as that call left it.
template <typename Call>
auto retry_interrupted(Call&& call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}
