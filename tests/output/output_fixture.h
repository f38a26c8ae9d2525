// What the output tests share: a scratch directory holding the outputs, a
// fresh conversion state, a headless console whose standard input gives the
// scripted answers and whose standard error is kept for the messages, and
// the host's own file calls restored afterwards.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "failure/run_end.h"
#include "host/host_files.h"
#include "state/conversion_state.h"
#include "support/ending.h"
#include "support/program.h"

namespace output_testing {

class OutputTest : public testing::Test {
 public:
  void SetUp() override {
    State = ConversionState{};
    State.VecOutPath = path("OUT.VEC");
    State.DvcOutPath = path("OUT.DVC");
    answer("");
  }

  void TearDown() override {
    host_files() = real_host_files();
    State = ConversionState{};
    console::close();
    close_streams();
  }

  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  // Opens the console afresh with `answers` as its standard input.
  void answer(const std::string& answers) {
    close_streams();
    std::string script =
        (dir_.path().parent_path() / (dir_.path().filename().string() + ".answers")).string();
    std::string errors = (dir_.path().parent_path() / (dir_.path().filename().string() + ".errors")).string();
    int script_fd = ::open(script.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(::write(script_fd, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    ::close(script_fd);
    streams_ = {::open(script.c_str(), O_RDONLY), ::open("/dev/null", O_WRONLY),
                ::open(errors.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)};
    ::unlink(script.c_str());
    ::unlink(errors.c_str());
    console::open(streams_);
  }

  // Everything written to standard error so far.
  std::string errors() const {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      ssize_t n = ::pread(streams_.err, buffer, sizeof buffer, at);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

  testing_support::ScratchDirectory dir_;
  console::Streams streams_{-1, -1, -1};

 private:
  void close_streams() {
    for (int fd : {streams_.in, streams_.out, streams_.err})
      if (fd >= 0) ::close(fd);
    streams_ = {-1, -1, -1};
  }
};

}  // namespace output_testing
