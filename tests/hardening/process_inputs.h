// What a process was started with, the inputs it could be steered by: its
// command line and its environment.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace plimsett::test {

struct ProcessInputs {
  std::wstring commandLine;
  std::vector<std::wstring> environment;  // "NAME=value" each

  // Whether the command line holds `text`, or a variable's value is it.
  bool CommandLineHolds(const std::wstring& text) const;
  bool HasVariable(const std::wstring& name, const std::wstring& value) const;
};

// Read from the process parameters of another running process of the same
// bitness; empty when they cannot be read.
ProcessInputs InputsOf(HANDLE process);

// This process's own, and a file to pass them on in.
ProcessInputs InputsOfThisProcess();
bool WriteInputs(const std::wstring& path, const ProcessInputs& inputs);
ProcessInputs ReadInputs(const std::wstring& path);

}  // namespace plimsett::test
