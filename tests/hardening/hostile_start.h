// What someone might try to steer the program with from outside: arguments
// and environment variables that name another address for the web view.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "process_inputs.h"

namespace plimsett::test {

// A command line's arguments, already quoted as they are to stand there.
std::wstring HostileArguments();

// Sets the variables for processes started while it lives, and removes them
// again when it goes.
class HostileEnvironment {
 public:
  HostileEnvironment();
  ~HostileEnvironment();
  HostileEnvironment(const HostileEnvironment&) = delete;
  HostileEnvironment& operator=(const HostileEnvironment&) = delete;

 private:
  std::vector<std::pair<std::wstring, std::wstring>> variables_;
};

// Whether a process was started with the hostile arguments and with each of
// the hostile variables; an explanation of what it lacked when not.
::testing::AssertionResult HeldHostileInputs(const ProcessInputs& inputs);

// What one run of a program gave, and what the process was started with.
template <typename Outcome>
struct RunOf {
  Outcome outcome;
  ProcessInputs inputs;
};

// What `run` gives for a plain start (no arguments) and for one with the
// hostile arguments and environment. Comparing the two says something only
// if the hostile inputs reached the second process and not the first, so
// that is checked too.
template <typename Outcome>
std::pair<Outcome, Outcome> PlainAndHostileRuns(RunOf<Outcome> (*run)(const std::wstring& arguments)) {
  RunOf<Outcome> plain = run(L"");
  EXPECT_FALSE(HeldHostileInputs(plain.inputs)) << "in the plain run";
  const HostileEnvironment environment;
  RunOf<Outcome> hostile = run(HostileArguments());
  EXPECT_TRUE(HeldHostileInputs(hostile.inputs)) << "in the hostile run";
  return {std::move(plain.outcome), std::move(hostile.outcome)};
}

}  // namespace plimsett::test
