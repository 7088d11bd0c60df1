// Role selection by uniform number, and the standing-pose start of the roles that have one.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_game.h"

namespace {

using scenario::EndsWith;
using scenario::kArmsAndLegsStopped;
using scenario::ScriptedGame;

struct RoleCase {
  int unum;
  int role;
};

// Both role selection tests read this table, the second deriving its team players from it, so a
// changed role shifts the expectations of both.
const RoleCase kRoles[] = {
    {1, playing::GOALKEEPER}, {2, playing::STRIKER},   {3, playing::STRIKER},
    {4, playing::MIDFIELD},   {5, playing::STRIKER},   {6, playing::DEFENDER},
    {7, playing::DEFENDER},   {8, playing::DEFENDER},  {9, playing::MIDFIELD},
    {10, playing::DEFENDER},  {11, playing::DEFENDER}, {12, playing::DEFENDER},
};

TEST(Roles, TheFormationPlaceGivesTheRoleOneCycleAfterPlayStarts) {
  for (const RoleCase& c : kRoles) {
    ScriptedGame game(c.unum);
    game.beforeKickOff(60).kickOff(scenario::Left, 3);
    // Play has started but the role machine is still in INIT; the role is chosen only in the one
    // further cycle below.
    ASSERT_EQ(game.play_on_machine().GetState(), play_on::PLAYING) << c.unum;
    EXPECT_EQ(game.playing_machine().GetState(), playing::INIT) << c.unum;
    EXPECT_EQ(game.agent().phase, 3) << c.unum;
    game.cycle();
    EXPECT_EQ(game.playing_machine().GetState(), c.role) << c.unum;
  }
}

// With team play the strikers play the team player's machine, with team_play_all every field
// player; the goalkeeper always its own.
TEST(Roles, WithTeamPlayTheStrikersOrEveryFieldPlayerAreTeamPlayers) {
  for (const int all : {0, 1}) {
    Tunables tunables;
    tunables.behaviour.team_play = 1;
    tunables.behaviour.team_play_all = all;
    for (const RoleCase& c : kRoles) {
      ScriptedGame game(c.unum, scenario::Left, tunables);
      game.beforeKickOff(60).kickOff(scenario::Left, 3);
      game.cycle();
      // With all 0, number 2 becomes a team player and 4 keeps MIDFIELD; with all 1, 4 and 7
      // change too, while 1 stays GOALKEEPER in both passes.
      const bool team = c.unum != 1 && (all || c.role == playing::STRIKER);
      EXPECT_EQ(game.playing_machine().GetState(), team ? playing::TEAM_PLAYER : c.role)
          << c.unum << " all " << all;
    }
  }
}

struct PoseStartCase {
  int unum;
  bool stops_joints_when_done;
};

// A striker, the goalkeeper and a defender; midfielders are absent because they walk without a
// standing-pose start.
const PoseStartCase kPoseStarts[] = {{3, true}, {1, true}, {7, false}};

TEST(Roles, TheFirstEntryApproachesTheStandingPoseInSeventeenCycles) {
  for (const PoseStartCase& c : kPoseStarts) {
    ScriptedGame game(c.unum);
    game.intoPlay();
    int cycles = 0;
    // The cap of 40 turns a pose that never completes into a failed count instead of an endless
    // loop. The loop ends in the completing cycle, so the answer checked below is that cycle's.
    while (!game.agent().init_pose_done && cycles < 40) {
      game.cycle();
      ++cycles;
    }
    EXPECT_EQ(cycles, 17) << c.unum;
    EXPECT_EQ(EndsWith(game.answer(), kArmsAndLegsStopped), c.stops_joints_when_done)
        << c.unum << ": " << game.answer();
  }
}

}  // namespace
