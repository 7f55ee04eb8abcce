/*
 * Supplies the arguments and environment variables of a hostile start and checks afterwards that a
 * process really received them. HostileArguments and HostileVariables are used both to set the
 * inputs and to check them, so HeldHostileInputs compares against exactly what was set.
 * HostileEnvironment writes the variables into this process's environment when it is built and
 * deletes them when it is destroyed.
 */
#include "hostile_start.h"

#include <windows.h>

namespace plimsett::test {
namespace {

constexpr wchar_t kHostileAddress[] = L"http://hostile.example/";

// Names a program could plausibly take an address or a proxy from.
std::vector<std::pair<std::wstring, std::wstring>> HostileVariables() {
  return {
      {L"PLIMSETT_URL", kHostileAddress}, {L"PLIMSETT_ADDRESS", kHostileAddress},
      {L"URL", kHostileAddress},          {L"HOMEPAGE", kHostileAddress},
      {L"http_proxy", kHostileAddress},   {L"HTTP_PROXY", kHostileAddress},
  };
}

}  // namespace

std::wstring HostileArguments() {
  const std::wstring address = kHostileAddress;
  // The same address appears bare, after a /url switch and as --address=, followed by a plain
  // argument and a non-ASCII one.
  return address + L" /url " + address + L" --address=" + address + L" 97,98,99 \u4E2D";
}

HostileEnvironment::HostileEnvironment() : variables_(HostileVariables()) {
  for (const auto& [name, value] : variables_) SetEnvironmentVariableW(name.c_str(), value.c_str());
}

HostileEnvironment::~HostileEnvironment() {
  // A null value deletes the variable rather than leaving it empty.
  for (const auto& variable : variables_) SetEnvironmentVariableW(variable.first.c_str(), nullptr);
}

::testing::AssertionResult HeldHostileInputs(const ProcessInputs& inputs) {
  std::vector<std::wstring> lacking;
  // The whole argument text must appear as one unbroken substring, so quoting or reordering by the
  // starter counts as lacking.
  if (!inputs.CommandLineHolds(HostileArguments())) lacking.push_back(L"the arguments");
  for (const auto& [name, value] : HostileVariables()) {
    if (!inputs.HasVariable(name, value)) lacking.push_back(name);
  }
  if (lacking.empty()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "the process was started without";
  for (const std::wstring& what : lacking) failure << " " << ::testing::PrintToString(what);
  return failure << "; its command line: " << ::testing::PrintToString(inputs.commandLine);
}

}  // namespace plimsett::test
