// The second thread of a conversion takes what it is handed whole and in
// order, and its failure comes back to the calling thread first.
#include "cli/handoff.h"

#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <csignal>
#endif

#include <gtest/gtest.h>

namespace plimsett::cli {
namespace {

// Appends `piece` to the buffer being filled.
void Add(Handoff& handoff, std::string_view piece) {
  char* const room = handoff.Room(piece.size());
  std::memcpy(room, piece.data(), piece.size());
  handoff.Added(piece.size());
}

TEST(Handoff, TakesEverythingInOrderAndWhole) {
  constexpr std::size_t kCapacity = 10;
  std::vector<std::string> buffers;
  std::vector<std::string> pieces;
  std::vector<bool> passedAfter;  // whether Pass followed the piece
  std::string added;
  {
    Handoff handoff(kCapacity, [&](std::string_view bytes) { buffers.emplace_back(bytes); });
    for (int i = 0; i < 500; ++i) {
      const std::string piece = std::to_string(i) + (i % 7 == 0 ? "," : ";");
      Add(handoff, piece);
      pieces.push_back(piece);
      added += piece;
      passedAfter.push_back(i % 50 == 0);
      if (passedAfter.back()) handoff.Pass();
    }
    Add(handoff, "");
    handoff.Finish();
  }
  std::string taken;
  for (const std::string& buffer : buffers) taken += buffer;
  EXPECT_EQ(taken, added);
  // Each buffer holds whole pieces, and went over once it had no room for
  // the next piece, or where Pass or Finish handed it over.
  std::size_t next = 0;
  for (std::size_t b = 0; b < buffers.size(); ++b) {
    const std::string& buffer = buffers[b];
    EXPECT_GT(buffer.size(), 0u) << "buffer " << b;
    EXPECT_LE(buffer.size(), kCapacity) << "buffer " << b;
    bool passed = false;
    for (std::size_t held = 0; held < buffer.size(); ++next) {
      ASSERT_LT(next, pieces.size());
      ASSERT_EQ(buffer.compare(held, pieces[next].size(), pieces[next]), 0)
          << "buffer " << b << " does not hold piece " << next << " whole";
      held += pieces[next].size();
      passed = passedAfter[next];
    }
    if (!passed && next < pieces.size()) {
      EXPECT_GT(buffer.size() + pieces[next].size(), kCapacity)
          << "buffer " << b << " went over with room for piece " << next;
    }
  }
  EXPECT_EQ(next, pieces.size());
}

TEST(Handoff, PassHandsOverAtOnce) {
  std::string taken;
  Handoff handoff(100, [&](std::string_view bytes) { taken.append(bytes); });
  Add(handoff, "abc");
  handoff.Pass();
  Add(handoff, "def");
  handoff.Pass();
  // Both were handed over; Finish waits for them to be taken.
  handoff.Finish();
  EXPECT_EQ(taken, "abcdef");
  handoff.Finish();
  EXPECT_EQ(taken, "abcdef");
}

TEST(Handoff, AFailureOfTheSecondThreadComesBackAndStopsIt) {
  int takes = 0;
  std::string taken;
  {
    Handoff handoff(4, [&](std::string_view bytes) {
      ++takes;
      if (bytes.find('!') != std::string_view::npos) throw std::runtime_error("refused");
      taken.append(bytes);
    });
    // The failure comes back from a hand-over at most two buffers later.
    bool thrown = false;
    try {
      Add(handoff, "ab");
      Add(handoff, "c!");
      for (int i = 0; i < 100; ++i) Add(handoff, "de");
    } catch (const std::runtime_error& failure) {
      thrown = true;
      EXPECT_STREQ(failure.what(), "refused");
    }
    EXPECT_TRUE(thrown);
    // Finish throws it as often as it is asked.
    EXPECT_THROW(handoff.Finish(), std::runtime_error);
    EXPECT_THROW(handoff.Finish(), std::runtime_error);
  }
  // Nothing after the buffer that failed was taken.
  EXPECT_EQ(takes, 1);
  EXPECT_EQ(taken, "");
}

// The second thread tells of its failure at once, for a calling thread
// that waits for something else than a hand-over (its input) and would
// otherwise see it only at its next hand-over.
TEST(Handoff, AFailureIsToldAtOnce) {
  std::promise<void> told;
  int tellings = 0;
  Handoff handoff(
      4, [](std::string_view) { throw std::runtime_error("refused"); },
      [&] {
        if (++tellings == 1) told.set_value();
      });
  Add(handoff, "ab");
  try {
    handoff.Pass();  // the other buffer is free: no waiting for the first
  } catch (const std::runtime_error&) {
  }
  Add(handoff, "cd");
  // No more hand-overs; the deadline only keeps a hand-off that never
  // tells from hanging the test.
  EXPECT_EQ(told.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_THROW(handoff.Finish(), std::runtime_error);
  EXPECT_EQ(tellings, 1);
}

TEST(Handoff, EndsWithoutFinishTakingWhatItWasHanded) {
  std::string taken;
  {
    Handoff handoff(4, [&](std::string_view bytes) { taken.append(bytes); });
    Add(handoff, "abc");
    Add(handoff, "de");   // hands "abc" over
    Add(handoff, "fgh");  // hands "de" over; "fgh" is never handed over
  }
  EXPECT_EQ(taken, "abcde");
}

TEST(Handoff, RefusesToGiveMoreRoomThanABufferHas) {
  Handoff handoff(4, [](std::string_view) {});
  EXPECT_THROW(handoff.Room(5), std::logic_error);
}

#ifndef _WIN32
// A stop signal from outside must reach the calling thread, which holds
// the stops around the steps that make or end a file; the second thread
// never takes one.
TEST(Handoff, TheSecondThreadHoldsTheStops) {
  sigset_t held;
  sigemptyset(&held);
  Handoff handoff(4, [&](std::string_view) { pthread_sigmask(SIG_BLOCK, nullptr, &held); });
  Add(handoff, "a");
  handoff.Finish();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
    EXPECT_EQ(sigismember(&held, signal), 1) << signal;
  }
  // A fault of its own still runs the handler, which removes the file.
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    EXPECT_EQ(sigismember(&held, signal), 0) << signal;
  }
  // The calling thread's own signals stay as they were.
  sigset_t own;
  pthread_sigmask(SIG_BLOCK, nullptr, &own);
  EXPECT_EQ(sigismember(&own, SIGINT), 0);
}
#endif

}  // namespace
}  // namespace plimsett::cli
