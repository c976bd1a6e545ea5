#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "files/run_error.h"

namespace quorvane::testing {

// Expects `action` to stop the run with `text` at `step`.
template <typename Action>
void ExpectRunError(Action action, std::string_view text, files::FailureStep step) {
  try {
    action();
    ADD_FAILURE() << "no run error, expected \"" << text << "\"";
  } catch (const files::RunError& error) {
    EXPECT_EQ(error.text(), text);
    EXPECT_EQ(error.location().step, step);
  }
}

}  // namespace quorvane::testing
