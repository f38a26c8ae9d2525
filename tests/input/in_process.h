// Test support for the input side run in this process: a headless console
// whose standard error can be read back, input files in a scratch directory,
// and the host file calls restored after each test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "console/console.h"
#include "host/host_files.h"
#include "host/input_file.h"
#include "state/conversion_state.h"
#include "support/program.h"

class InProcess : public testing::Test {
 protected:
  void SetUp() override {
    State = ConversionState{};
    ASSERT_EQ(::pipe2(err_pipe_, O_CLOEXEC | O_NONBLOCK), 0);
    null_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    console::open({null_, null_, err_pipe_[1]});
  }
  void TearDown() override {
    State = ConversionState{};
    console::close();
    host_files() = real_host_files();
    ::close(err_pipe_[0]);
    ::close(err_pipe_[1]);
    ::close(null_);
  }

  // What has been written to standard error so far.
  std::string errors() {
    char chunk[4096];
    for (ssize_t count; (count = ::read(err_pipe_[0], chunk, sizeof chunk)) > 0;)
      errors_.append(chunk, static_cast<std::size_t>(count));
    return errors_;
  }

  // `content` as the input file NAME, opened as the input opening opens it.
  std::unique_ptr<InputFile> input_of(const std::string& content, const std::string& name = "IN.UNG") {
    std::string path = dir_.write(name, content).string();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    return std::make_unique<InputFile>(fd, name, info);
  }

  testing_support::ScratchDirectory dir_;

 private:
  int err_pipe_[2] = {-1, -1};
  int null_ = -1;
  std::string errors_;
};
