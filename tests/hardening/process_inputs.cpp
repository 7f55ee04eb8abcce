/*
 * Recovers the command line and environment a process was started with, either from another
 * process's memory through its process environment block or from this process's own, and passes
 * them between processes in a small UTF-16 file. InputsOf finds the PEB, reads it and the process
 * parameters, then the command-line buffer and the environment block. WriteInputs and ReadInputs
 * share one format: the command line on the first line, then one environment entry per line. A
 * failed query or read before the environment gives empty inputs.
 */
#include "process_inputs.h"

#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>

namespace plimsett::test {
namespace {

// The process parameters as far as the environment, which comes right after
// the command line.
struct Parameters {
  RTL_USER_PROCESS_PARAMETERS known;
  // ReadRemote copies this struct whole, so the pointer is taken from the place just past the
  // declared fields.
  void* environment;
};

template <typename T>
bool ReadRemote(HANDLE process, const void* address, T& value) {
  SIZE_T read = 0;
  // A partial copy counts as a failure, just like a failed call.
  return ReadProcessMemory(process, address, &value, sizeof value, &read) && read == sizeof value;
}

// A block of NUL-terminated strings that ends with an empty one, read a page
// at a time: the block's size is not recorded, and a read into the page
// after its end could fail.
std::vector<std::wstring> ReadStringBlock(HANDLE process, const wchar_t* at) {
  constexpr std::size_t kPage = 4096;
  // Caps the block at 1 MiB, so memory with no terminator cannot keep the loop going.
  constexpr std::size_t kLimit = 1 << 20;
  std::wstring block;
  auto address = reinterpret_cast<std::uintptr_t>(at);
  while (block.size() * sizeof(wchar_t) < kLimit) {
    // Reads only up to the end of the current page, so address 0x1F00 gives 256 bytes first and
    // whole 4096-byte pages after that.
    const std::size_t size = kPage - address % kPage;
    std::wstring piece(size / sizeof(wchar_t), L'\0');
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, reinterpret_cast<const void*>(address), piece.data(),
                           piece.size() * sizeof(wchar_t), &read)) {
      break;
    }
    block.append(piece.data(), read / sizeof(wchar_t));
    // The search covers the whole accumulated block, so a double NUL split across two pieces is
    // still found.
    if (block.find(std::wstring(2, L'\0')) != std::wstring::npos) break;
    address += size;
  }
  std::vector<std::wstring> strings;
  for (std::size_t start = 0; start < block.size();) {
    const std::size_t end = block.find(L'\0', start);
    // Stops at the empty string that ends the block; an unterminated tail is dropped.
    if (end == std::wstring::npos || end == start) break;
    strings.push_back(block.substr(start, end - start));
    start = end + 1;
  }
  return strings;
}

}  // namespace

bool ProcessInputs::CommandLineHolds(const std::wstring& text) const {
  return commandLine.find(text) != std::wstring::npos;
}

// Names of variables are compared as the system compares them, ignoring case.
bool ProcessInputs::HasVariable(const std::wstring& name, const std::wstring& value) const {
  return std::any_of(environment.begin(), environment.end(), [&](const std::wstring& entry) {
    // The entry must be exactly name=value: the length check rules out longer values, the name is
    // compared ignoring case and the value is compared exactly.
    return entry.size() == name.size() + 1 + value.size() && entry[name.size()] == L'=' &&
           CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL &&
           entry.compare(name.size() + 1, std::wstring::npos, value) == 0;
  });
}

ProcessInputs InputsOf(HANDLE process) {
  PROCESS_BASIC_INFORMATION basic{};
  // Any status other than zero counts as a failure.
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) !=
      0) {
    return {};
  }
  PEB peb{};
  Parameters parameters{};
  if (!ReadRemote(process, basic.PebBaseAddress, peb) ||
      !ReadRemote(process, peb.ProcessParameters, parameters)) {
    return {};
  }
  const UNICODE_STRING& line = parameters.known.CommandLine;
  ProcessInputs inputs;
  // Length is counted in bytes, not characters, and the buffer is not assumed to be
  // NUL-terminated.
  inputs.commandLine.resize(line.Length / sizeof(wchar_t));
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, line.Buffer, inputs.commandLine.data(), line.Length, &read)) {
    return {};
  }
  inputs.environment =
      ReadStringBlock(process, static_cast<const wchar_t*>(parameters.environment));
  return inputs;
}

ProcessInputs InputsOfThisProcess() {
  ProcessInputs inputs;
  inputs.commandLine = GetCommandLineW();
  wchar_t* block = GetEnvironmentStringsW();
  // The null check covers a failed GetEnvironmentStringsW, and the empty string that ends the
  // block stops the loop.
  for (const wchar_t* at = block; at != nullptr && *at != L'\0'; at += wcslen(at) + 1) {
    inputs.environment.emplace_back(at);
  }
  FreeEnvironmentStringsW(block);
  return inputs;
}

// One string a line, the command line first, in UTF-16.
bool WriteInputs(const std::wstring& path, const ProcessInputs& inputs) {
  std::ofstream file(path.c_str(), std::ios::binary);
  const auto put = [&](const std::wstring& text) {
    const std::wstring line = text + L"\n";
    file.write(reinterpret_cast<const char*>(line.data()),
               static_cast<std::streamsize>(line.size() * sizeof(wchar_t)));
  };
  put(inputs.commandLine);
  for (const std::wstring& variable : inputs.environment) put(variable);
  // The stream's state after the last write tells whether every write succeeded.
  return static_cast<bool>(file);
}

ProcessInputs ReadInputs(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  // An odd trailing byte is dropped, and the rest is reinterpreted in the byte order WriteInputs
  // wrote.
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  ProcessInputs inputs;
  bool first = true;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (first) {
      inputs.commandLine = std::move(line);
      first = false;
    } else {
      inputs.environment.push_back(std::move(line));
    }
    // A final newline does not add an empty entry, and an empty file leaves every field empty.
    start = end + 1;
  }
  return inputs;
}

}  // namespace plimsett::test
