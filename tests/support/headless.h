// Test support: the program's parts run in this process at a console without
// a terminal. Standard input holds the answers the test gives, standard
// output and standard error go to files the test reads back, each test
// starts with a fresh conversion state, and the host's own file calls are
// put back after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/program.h"

namespace testing_support {

class HeadlessConsole : public testing::Test {
 public:
  // A fresh conversion state and a console without answers.
  void SetUp() override;
  void TearDown() override;

  // Opens the console afresh on new streams, standard input holding
  // `answers` and then its end. The conversion state stays as it is.
  void answer(const std::string& answers);
  // The same, with `answers` typed at a terminal: standard input is a
  // pseudo-terminal, read line by line and not echoed, on which the answers
  // wait as typed; the screen is not drawn.
  void answer_at_terminal(const std::string& answers);
  // The streams of the last answer(), for a whole run in this process.
  const console::Streams& streams() const { return streams_; }
  // Everything written so far to standard output and to standard error.
  std::string output() const;
  std::string errors() const;

  // A directory of the test's own, for its files.
  ScratchDirectory dir_;

 private:
  void close_streams();
  console::Streams streams_{-1, -1, -1};
  int terminal_ = -1;  // the pseudo-terminal's other side
};

}  // namespace testing_support
