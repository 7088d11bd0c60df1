// The team player's walk to its place: it keeps off team-mates and goes to the ball only when
// it reaches it first.
#include "behaviour/team_player.h"

#include <gtest/gtest.h>

#include <memory>

#include "agent/nao_behavior.h"
#include "behaviour/hfsm.h"

namespace {

class TeamPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    Tunables tunables;
    tunables.behaviour.team_play = 1;
    tunables.behaviour.team_play_all = 1;
    agent = std::make_unique<NaoBehavior>(tunables);
    agent->Init(8, 0, 0);  // a defender: its place lies between the ball and the own goal
    agent->cycle = 1000;
    agent->head_scan_swap_ball_unseen = 0;
  }
  team_player& machine() {
    return *agent->hfsm_root->play_on_machine->playing_machine->team_player_machine;
  }
  void At(float x, float y, float heading) {
    agent->self_x = x;
    agent->self_y = y;
    agent->self_orientation = heading;
  }
  void Ball(float x, float y) {
    agent->ball_x = x;
    agent->ball_y = y;
  }
  void Mate(int number, float x, float y, bool down = false) {
    agent->robots.See({true, number, x, y, down, true}, agent->cycle);
  }

  std::unique_ptr<NaoBehavior> agent;
};

struct WalkCase {
  const char* what;
  float mate_x, mate_y;  // a team-mate (number 6) on the way; far away when x is 99
  float forward, sideways;
};

// Defender 8 at (-8, 0) facing +x, its place half-way to the ball at (0, 0): (-5.25, 0).
const WalkCase kWalks[] = {
    {"nobody on the way", 99, 0, 1.5f, 0},
    {"a team-mate 1.5 m ahead: stops 0.5 m short", -6.5f, 0.1f, 1.0f, 0},
    {"a team-mate 0.55 m ahead, on the left: steps right", -7.45f, 0.1f, 0, -0.3f},
    {"a team-mate 0.55 m ahead, on the right: steps left", -7.45f, -0.1f, 0, 0.3f},
    {"a team-mate beside the line: walks on", -7.0f, 0.8f, 1.5f, 0},
    {"a team-mate behind: walks on", -8.6f, 0, 1.5f, 0},
};

TEST_F(TeamPlayer, WalksToItsPlaceWithoutWalkingIntoATeamMate) {
  for (const WalkCase& c : kWalks) {
    SCOPED_TRACE(c.what);
    agent->robots.Clear();
    At(-8, 0, 0);
    Ball(-2.5f, 0);
    if (c.mate_x != 99) Mate(6, c.mate_x, c.mate_y);
    const auto walk = machine().walk_to_place();
    ASSERT_TRUE(walk);
    EXPECT_NEAR(walk->forward, c.forward, 0.01);
    EXPECT_NEAR(walk->sideways, c.sideways, 0.01);
    EXPECT_EQ(walk->rotation, 0);
  }
}

TEST_F(TeamPlayer, APlaceOnATeamMateMovesOffIt) {
  Ball(-2.5f, 0);
  const PlacePoint free = machine().place();
  Mate(6, free.x + 0.1f, free.y);
  const PlacePoint moved = machine().place();
  EXPECT_NEAR(std::hypot(moved.x - (free.x + 0.1f), moved.y - free.y), 0.5, 0.01);
}

struct GoCase {
  const char* what;
  float mate_x;  // team-mate 6, on the line from the own goal, facing the ball
  bool mate_down;
  int age;  // cycles since it was last seen or heard of
  bool goes;
};

const GoCase kGoes[] = {
    {"nearer team-mate", -1.5f, false, 0, false},
    {"nearer team-mate, down", -1.5f, true, 0, true},
    {"nearer team-mate, not seen for 2 s", -1.5f, false, 100, true},
    {"farther team-mate", -5, false, 0, true},
};

TEST_F(TeamPlayer, OnlyStrikersTakePartUnlessAllDo) {
  Tunables tunables;
  tunables.behaviour.team_play = 1;
  agent = std::make_unique<NaoBehavior>(tunables);
  agent->Init(3, 0, 0);
  agent->cycle = 1000;
  for (int number : {1, 2, 4, 5, 6, 8, 11}) Mate(number, -1, 0);
  std::vector<int> numbers;
  for (const BallCandidate& c : machine().ball_candidates()) numbers.push_back(c.number);
  EXPECT_EQ(numbers, (std::vector<int>{2, 3, 5}));
}

TEST_F(TeamPlayer, GoesToTheBallOnlyWhenFirst) {
  for (const GoCase& c : kGoes) {
    SCOPED_TRACE(c.what);
    agent->robots.Clear();
    At(-3, 0, 0);
    Ball(0, 0);
    agent->robots.See({true, 6, c.mate_x, 0, c.mate_down, true}, agent->cycle - c.age);
    EXPECT_EQ(machine().first_to_ball(), c.goes);
  }
}

}  // namespace
