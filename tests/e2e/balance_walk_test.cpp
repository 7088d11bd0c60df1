// The walk with its balance feedback on, in a practice match: it starts, turns, walks and stops
// as the designed walk does.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/practice_match.h"

namespace e2e {
namespace balance_walk {

// Every kind of correction on at once, each by a modest gain.
const char* const kFeedback = R"({
  "balance_ankle_pitch_tilt": 0.1, "balance_ankle_pitch_rate": 0.02,
  "balance_ankle_pitch_cop": -0.3, "balance_ankle_roll_tilt": 0.1,
  "balance_ankle_roll_rate": 0.02, "balance_ankle_roll_cop": 0.3,
  "balance_hip_pitch_tilt": 0.05, "balance_hip_roll_tilt": 0.05,
  "balance_step_forward": 0.1, "balance_step_sideways": 0.1,
  "arm_swing": 1.0, "torso_lean": 0.03
})";

TEST(BalanceWalk, StartsTurnsWalksAndStopsAtTheBallWithoutAFall) {
  const std::string params = testing::TempDir() + "balance_walk_feedback.json";
  std::ofstream(params) << kFeedback;
  MatchSetup setup{"ball_behind_striker.json", {2}};
  setup.params = params;
  setup.falls = true;
  const MatchOutcome match = PlayMatch(setup);
  ExpectPlayersEndedByThemselves(match, 1.0);
  ASSERT_TRUE(match.summary.is_object());
  EXPECT_EQ(match.summary["stop"], "near");
  EXPECT_LT(match.summary["game_time"], 30.0);
  const nlohmann::json& striker = match.Player(2);
  EXPECT_EQ(striker["falls"], 0);
  for (const PlayerRun& player : match.players) {
    EXPECT_EQ(player.err.find("refused"), std::string::npos) << player.err;
  }
}

}  // namespace balance_walk
}  // namespace e2e
