// NaoBehavior::Restart: after any game, a restarted agent answers a new game exactly as a freshly
// built one does; the fuzzer relies on it to make each input's answers its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/nao_behavior.h"

namespace {

struct Game {
  const char* name;
  int unum, side;
  // (count, message): each message is sent count times, in order.
  std::vector<std::pair<int, std::string>> script;
};

const std::string kSettle = "(time (now 0.00))(GS (t 0.00) (pm BeforeKickOff))";
const std::string kKickOffLeft = "(time (now 1.10))(GS (t 0.00) (pm KickOff_Left))";
const std::string kKickOffRight = "(time (now 1.10))(GS (t 0.00) (pm KickOff_Right))";
// Upright, head straight, two goal posts and the ball 1.5 m ahead a little to the left.
const std::string kBallAhead =
    "(time (now 1.20))(GS (t 0.10) (pm PlayOn))(ACC (n torso) (a 0.00 0.00 9.81))"
    "(HJ (n hj1) (ax 0.00))(HJ (n hj2) (ax 0.00))"
    "(See (G1R (pol 10.95 4.30 1.36)) (G2R (pol 10.95 -6.20 1.36)) (B (pol 1.60 8.00 -19.00)))";
const std::string kLyingOnBack =
    "(time (now 1.30))(GS (t 0.20) (pm PlayOn))(ACC (n torso) (a 0.00 9.81 -0.20))";
// No game state: the play mode stays what the last one said.
const std::string kBallAheadUnreferred =
    "(time (now 0.00))(ACC (n torso) (a 0.00 0.00 9.81))"
    "(See (G1R (pol 10.95 4.30 1.36)) (G2R (pol 10.95 -6.20 1.36)) (B (pol 1.60 8.00 -19.00)))";
const std::string kGoal = "(time (now 2.00))(GS (t 0.90) (pm Goal_Left))";

const std::vector<Game> kGames = {
    {"striker walks to the ball", 2, 0, {{55, kSettle}, {1, kKickOffLeft}, {120, kBallAhead}}},
    {"goalkeeper", 1, 0, {{55, kSettle}, {1, kKickOffLeft}, {80, kBallAhead}}},
    {"defender of the right team", 6, 1, {{55, kSettle}, {1, kKickOffRight}, {80, kBallAhead}}},
    {"midfielder falls and gets up",
     4,
     0,
     {{55, kSettle}, {1, kKickOffLeft}, {20, kBallAhead}, {8, kLyingOnBack}, {150, kBallAhead}}},
    {"goal, then play again",
     3,
     0,
     {{55, kSettle}, {1, kKickOffLeft}, {40, kBallAhead}, {5, kGoal}, {60, kBallAhead}}},
    {"no game state yet", 5, 0, {{70, kBallAheadUnreferred}}},
    {"lying from the start",
     9,
     0,
     {{55, kSettle}, {1, kKickOffLeft}, {12, kLyingOnBack}, {40, kBallAhead}}},
    // Cut short, these two end in placement and with a fall counted but not yet confirmed.
    {"placement", 7, 0, {{30, kSettle}}},
    {"lies down", 8, 0, {{55, kSettle}, {1, kKickOffLeft}, {5, kBallAhead}, {3, kLyingOnBack}}},
};

std::vector<std::string> Play(NaoBehavior& agent, const Game& game) {
  std::vector<std::string> answers{agent.Think("")};
  for (const auto& [count, message] : game.script) {
    for (int i = 0; i < count; ++i) answers.push_back(agent.Think(message));
  }
  return answers;
}

std::vector<std::string> PlayFresh(const Game& game) {
  ResetProcessWideState();
  const auto agent = std::make_unique<NaoBehavior>();
  agent->Init(game.unum, 0, game.side);
  return Play(*agent, game);
}

// The shoot set loads once per process, into the agent that beams first: loaded here into an
// agent of no game, it is in none of the agents below, whatever ran before in this process.
void LoadTheShootSetsElsewhere() {
  const auto elsewhere = std::make_unique<NaoBehavior>();  // too large for the stack
  elsewhere->LoadDataCustom();
  elsewhere->LoadDataCustomAcc();
}

TEST(Restart, AnswersEveryGameAsAFreshAgentAfterAnyOther) {
  LoadTheShootSetsElsewhere();
  for (const Game& game : kGames) {
    const std::vector<std::string> fresh = PlayFresh(game);
    for (const Game& before : kGames) {
      // The earlier game is cut short, so that it leaves walks and get-ups half done.
      Game cut = before;
      cut.script.back().first /= 3;
      ResetProcessWideState();
      const auto agent = std::make_unique<NaoBehavior>();
      agent->Init(before.unum, 0, before.side);
      Play(*agent, cut);
      agent->Restart(game.unum, 0, game.side);
      EXPECT_EQ(Play(*agent, game), fresh) << game.name << " after " << before.name;
    }
  }
}

TEST(Restart, TheGamesReachWalksAndGetUps) {
  // Otherwise the test above would compare little more than head movements.
  LoadTheShootSetsElsewhere();
  bool walked = false, fell = false;
  for (const Game& game : kGames) {
    ResetProcessWideState();
    const auto agent = std::make_unique<NaoBehavior>();
    agent->Init(game.unum, 0, game.side);
    agent->Think("");
    for (const auto& [count, message] : game.script) {
      for (int i = 0; i < count; ++i) {
        agent->Think(message);
        walked = walked || agent->walk_is_active();
        fell = fell || agent->fallen;
      }
    }
  }
  EXPECT_TRUE(walked);
  EXPECT_TRUE(fell);
}

}  // namespace
