// Test support for the input side run in this process: the headless console,
// with input files made in the test's scratch directory.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "host/host_files.h"
#include "host/input_file.h"
#include "state/conversion_state.h"
#include "support/headless.h"

class InProcess : public testing_support::HeadlessConsole {
 public:
  // `content` as the input file NAME, opened as the input opening opens it.
  std::unique_ptr<InputFile> input_of(const std::string& content, const std::string& name = "IN.UNG") {
    std::string path = dir_.write(name, content).string();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    return std::make_unique<InputFile>(fd, name, info);
  }
};
