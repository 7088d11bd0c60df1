// How the player ends when the server goes away, falls silent or announces too much: in the way
// its reaction table names, at once, and without spinning on a dead connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "tests/faults/player_fixture.h"

namespace faults {
namespace {

constexpr int kCyclesBefore = 3;
constexpr int kEndMs = 5000;  // far more than the player needs to notice the end

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Bytes that leave the next frame unfinished.
const std::string kHalfPrefix = FakeServer::Prefix(100).substr(0, 2);
const std::string kPrefixOnly = FakeServer::Prefix(100);
const std::string kHalfPayload = FakeServer::Frame(Cycle(kCyclesBefore + 1)).substr(0, 40);

struct Loss {
  const char* name;
  std::string last_bytes;  // sent after the valid cycles, before the connection ends
  bool reset;
  const char* diagnostic;
};

TEST(ServerGoesAway, PlayerAnswersWhatCameThenEndsInOrder) {
  const Loss cases[] = {
      {"close between frames", "", false, "server closed the connection\n"},
      {"close within the prefix", kHalfPrefix, false, "server closed the connection\n"},
      {"close after the prefix", kPrefixOnly, false, "server closed the connection\n"},
      {"close within the payload", kHalfPayload, false, "server closed the connection\n"},
      {"reset between frames", "", true, "connection lost: "},
      {"reset within the prefix", kHalfPrefix, true, "connection lost: "},
      {"reset within the payload", kHalfPayload, true, "connection lost: "},
  };
  for (const Loss& c : cases) {
    SCOPED_TRACE(c.name);
    Match match;
    ASSERT_TRUE(Register(match.server));
    ASSERT_TRUE(PlayCycles(match.server, kCyclesBefore));
    match.server.SendRaw(c.last_bytes);
    if (c.reset) {
      // Let the bytes reach the player first: a reset discards what it has not read.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      match.server.ResetClient();
    } else {
      match.server.CloseClient();
    }
    ASSERT_EQ(match.player.Wait(kEndMs), 0) << match.player.err();
    EXPECT_TRUE(EndsWith(match.player.out(), "closed connection to 127.0.0.1:" +
                                                 std::to_string(match.server.port()) + "\n"))
        << match.player.out();
    EXPECT_NE(match.player.err().find(c.diagnostic), std::string::npos) << match.player.err();
  }
}

TEST(ServerGoesAway, AnswerToAServerAlreadyGoneDoesNotKillThePlayer) {
  // The reset arrives while the player still has a whole frame to answer: the answer goes to a
  // dead connection (no SIGPIPE), and the next read ends the loop.
  Match match;
  ASSERT_TRUE(Register(match.server));
  match.server.SendFrame(Cycle(1));
  match.server.ResetClient();
  ASSERT_EQ(match.player.Wait(kEndMs), 0) << match.player.err();
  EXPECT_NE(match.player.out().find("closed connection to "), std::string::npos);
}

TEST(ServerAnnouncesTooMuch, PlayerAbortsWithoutClosingInOrder) {
  for (const uint32_t length : {uint32_t{kMaxPayload + 1}, uint32_t{0xffffffff}}) {
    SCOPED_TRACE(length);
    Match match;
    ASSERT_TRUE(Register(match.server));
    ASSERT_TRUE(PlayCycles(match.server, 1));
    match.server.SendRaw(FakeServer::Prefix(length) + "(time (now 1.00))");
    EXPECT_EQ(match.player.Wait(kEndMs), 1);
    EXPECT_TRUE(EndsWith(match.player.err(), "message too long; aborting\n")) << match.player.err();
    EXPECT_EQ(match.player.out().find("closed connection"), std::string::npos);
  }
}

// A stall of one second with the wait limit shortened to it; the stalls run side by side.
TEST(ServerStalls, PlayerWaitsTheLimitAsleepThenFailsWithoutClosingInOrder) {
  constexpr int kLimitMs = 1000;
  constexpr double kMostCpuSeconds = 0.2;
  struct Stall {
    const char* name;
    std::string last_bytes;
    std::unique_ptr<Match> match;
    double cpu_at_start = 0;
  };
  Stall stalls[] = {{"between frames", "", nullptr},
                    {"within the prefix", kHalfPrefix, nullptr},
                    {"within the payload", kHalfPayload, nullptr}};
  for (Stall& s : stalls) s.match = std::make_unique<Match>(kLimitMs);
  const auto start = std::chrono::steady_clock::now();
  for (Stall& s : stalls) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(Register(s.match->server));
    ASSERT_TRUE(PlayCycles(s.match->server, kCyclesBefore));
    s.match->server.SendRaw(s.last_bytes);
    s.cpu_at_start = s.match->player.CpuSeconds();
    ASSERT_GE(s.cpu_at_start, 0);
  }
  for (Stall& s : stalls) {
    SCOPED_TRACE(s.name);
    ChildProcess& player = s.match->player;
    ASSERT_EQ(player.Wait(kEndMs + kLimitMs), 1) << player.err();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLimitMs));
    EXPECT_LT(player.cpu_seconds_at_exit() - s.cpu_at_start, kMostCpuSeconds);
    EXPECT_NE(player.err().find("(SelectInput) select failed "), std::string::npos) << player.err();
    EXPECT_EQ(player.out().find("closed connection"), std::string::npos);
  }
}

}  // namespace
}  // namespace faults
