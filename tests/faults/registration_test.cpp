// A robot the server keeps but does not take into a team hears no uniform number after its
// init: the player says so in one line and ends with status 1, instead of standing silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/faults/player_fixture.h"

namespace faults {
namespace {

constexpr int kPlayerEndMs = 5000;

// Cycle `k` after the init; the uniform number comes in cycle `unum_cycle` (0: never).
std::string Message(int k, int unum_cycle) {
  char text[160];
  std::snprintf(text, sizeof text, "(time (now %.2f))(GS %s(t 0.00) (pm BeforeKickOff))",
                0.02 * (k + 1), k == unum_cycle ? "(unum 2) (team left) " : "");
  return text;
}

// Plays up to `cycles` cycles; returns how many were answered before the player stopped.
int Answered(Match& match, int cycles, int unum_cycle) {
  std::string answer;
  for (int k = 1; k <= cycles; ++k) {
    match.server.SendFrame(Message(k, unum_cycle));
    if (!match.server.ReadFrame(answer)) return k - 1;
  }
  return cycles;
}

TEST(RefusedRobot, NoUniformNumberAfterTheInitEndsWithOneLineAndStatusOne) {
  Match match;
  ASSERT_TRUE(Register(match.server));
  const int answered = Answered(match, 200, 0);
  EXPECT_GE(answered, 40);  // the server had time to name the number
  EXPECT_LE(answered, 60);
  EXPECT_EQ(match.player.Wait(kPlayerEndMs), 1);
  const std::string& err = match.player.err();
  const std::string line = "vandrel: the server refused player 2 (the plain body)";
  ASSERT_NE(err.find(line), std::string::npos) << err;
  const std::string tail = err.substr(err.find(line));
  EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 1) << tail;
  EXPECT_NE(tail.find("robot-type limits"), std::string::npos) << tail;
  EXPECT_NE(tail.find("--type="), std::string::npos) << tail;
}

TEST(RefusedRobot, AUniformNumberInTheFirstOrALaterCycleKeepsThePlayerPlaying) {
  for (const int unum_cycle : {1, 3, 30}) {
    SCOPED_TRACE(unum_cycle);
    Match match;
    ASSERT_TRUE(Register(match.server));
    EXPECT_EQ(Answered(match, 120, unum_cycle), 120);
    match.server.CloseClient();
    EXPECT_EQ(match.player.Wait(kPlayerEndMs), 0) << match.player.err();
    EXPECT_EQ(match.player.err().find("refused"), std::string::npos) << match.player.err();
  }
}

}  // namespace
}  // namespace faults
