// Feeding a coder chunk by chunk in the tests: each call into a room of
// exactly the size it is promised, with guard bytes after it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace plimsett::test_support {

// Guard bytes after each output buffer, to catch writes past its stated size.
inline constexpr std::size_t kGuard = 16;
inline constexpr char kGuardByte = '\x5A';

// Runs one coder call into a buffer of exactly `room` bytes followed by a
// guard, checks the guard, and appends what the call wrote.
template <typename Call>
void AppendChecked(Text& result, std::size_t room, Call call) {
  std::vector<char> buffer(room + kGuard, kGuardByte);
  const std::size_t written = call(buffer.data());
  ASSERT_LE(written, room);
  ASSERT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(room), buffer.end(),
                          [](char c) { return c == kGuardByte; }))
      << "wrote past the room it was given";
  result.append(buffer.data(), written);
}

// Calls take(chunk) for the pieces of `input` between ascending `cuts`.
template <typename Take>
void ForEachChunk(std::string_view input, const std::vector<std::size_t>& cuts, Take take) {
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : input.size();
    take(input.substr(from, to - from));
    from = to;
  }
}

}  // namespace plimsett::test_support
