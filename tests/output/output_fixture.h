// What the output tests share: the headless console, with the outputs
// OUT.VEC and OUT.DVC named in the test's scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "failure/run_end.h"
#include "state/conversion_state.h"
#include "support/ending.h"
#include "support/headless.h"
#include "support/program.h"

namespace output_testing {

class OutputTest : public testing_support::HeadlessConsole {
 public:
  void SetUp() override {
    HeadlessConsole::SetUp();
    State.VecOutPath = path("OUT.VEC");
    State.DvcOutPath = path("OUT.DVC");
  }

  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
};

}  // namespace output_testing
