// Either side, either field, in whole practice matches: a right-side team plays as the left one
// does, mirrored, and both play on the 30 x 20 m field of current servers. A second team (the
// right one) needs a first: a goalkeeper of the left team stands aside, outside its band, where
// it never moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "e2e/practice_match.h"

namespace e2e {
namespace {

constexpr char kWideField[] = "30x20x2.1";

struct StrikerCase {
  const char* name;
  const char* scenario;
  const char* side;  // of the striker, which scores into the other side's goal
  const char* field;
  double goal_line;  // |x| of the goal lines
  double latest_goal;
};
void PrintTo(const StrikerCase& c, std::ostream* out) {
  *out << c.name;
}

class StrikerAlone : public testing::TestWithParam<StrikerCase> {};

TEST_P(StrikerAlone, ScoresIntoTheOtherSidesGoal) {
  const StrikerCase& c = GetParam();
  const bool right = std::string(c.side) == "right";
  MatchSetup setup{c.scenario, right ? std::vector<int>{1} : std::vector<int>{2}};
  if (right) setup.right_numbers = {2};
  setup.field = c.field;
  const MatchOutcome match = PlayMatch(setup);
  ExpectPlayersEndedByThemselves(match, 1.0);
  ASSERT_TRUE(match.summary.is_object());
  EXPECT_EQ(match.summary["field"], *c.field ? c.field : "21x14x2");
  EXPECT_EQ(match.summary["stop"], "goal");
  EXPECT_EQ(match.summary["score"][c.side], 1);
  ASSERT_EQ(match.summary["goals"].size(), 1u);
  EXPECT_EQ(match.summary["goals"][0]["team"], c.side);
  const double scored_at = match.summary["goals"][0]["game_time"];
  EXPECT_LE(scored_at, c.latest_goal);
  RecordProperty("first_goal_game_time", std::to_string(scored_at));
  const nlohmann::json& striker = match.Player(2, c.side);
  EXPECT_EQ(striker["falls"], 0);
  EXPECT_GE(striker["touches"], 3);
  EXPECT_GT(striker["distance"], c.goal_line - 1);
  // The ball lies in the goal it attacked: beyond the other side's goal line.
  const double ball_x = match.summary["ball"]["x"];
  EXPECT_GT(right ? -ball_x : ball_x, c.goal_line);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, StrikerAlone,
    testing::Values(
        StrikerCase{"RightOnTheDefaultField", "right_striker_alone.json", "right", "", 10.5, 90},
        StrikerCase{"LeftOnTheWideField", "wide_striker_alone.json", "left", kWideField, 15, 120},
        StrikerCase{"RightOnTheWideField", "wide_right_striker_alone.json", "right", kWideField, 15,
                    120}),
    [](const testing::TestParamInfo<StrikerCase>& info) { return std::string(info.param.name); });

// The right striker scores; in Goal_Right it beams to its place in its own frame, which is
// (0.4, 0) in the field's, and waits through KickOff_Left until play goes on.
TEST(Sides, AfterARightGoalTheLeftSideKicksOff) {
  MatchSetup setup{"right_goal_and_kickoff.json", {1}};
  setup.right_numbers = {2};
  const MatchOutcome match = PlayMatch(setup);
  ExpectPlayersEndedByThemselves(match, 1.0);
  ASSERT_TRUE(match.summary.is_object());
  ASSERT_GE(match.summary["goals"].size(), 1u);
  EXPECT_EQ(match.summary["goals"][0]["team"], "right");
  const nlohmann::json& striker = match.Player(2, "right");
  const nlohmann::json* beam = nullptr;
  for (const nlohmann::json& b : striker["beams"]) {
    if (b["mode"] == "Goal_Right") beam = &b;
  }
  ASSERT_NE(beam, nullptr) << striker["beams"];
  EXPECT_TRUE((*beam)["accepted"].get<bool>());
  EXPECT_DOUBLE_EQ((*beam)["x"], -0.4);
  EXPECT_DOUBLE_EQ((*beam)["y"], 0.0);

  const Robot right_striker(2, "right", kRightTeam);
  const Trace& trace = match.trace;
  const size_t goal = trace.FirstInMode("Goal_Right");
  const size_t kickoff = trace.FirstInMode("KickOff_Left", goal);
  ASSERT_LT(kickoff, trace.size());
  EXPECT_NEAR(trace.Time(kickoff) - trace.Time(goal), 3.0, 0.05);
  EXPECT_NEAR(trace.Value(kickoff, right_striker.x()), 0.4, 0.06);
  EXPECT_NEAR(trace.Value(kickoff, right_striker.y()), 0.0, 0.06);
  EXPECT_NEAR(std::fabs(trace.Value(kickoff, right_striker.heading())), 180, 12);
  // The other side's kick-off: it stands still until the play mode changes.
  const size_t play_on = trace.FirstInMode("PlayOn", kickoff);
  ASSERT_LT(play_on, trace.size());
  EXPECT_LT(LargestMove(trace, right_striker, kickoff, play_on), 0.02);
}

// A left goal gives the right side the kick-off: its striker plays at once and touches the ball
// before the kick-off's two seconds are out.
TEST(Sides, TheRightSideTakesItsKickOff) {
  MatchSetup setup{"kickoff_right.json", {1}};
  setup.right_numbers = {2};
  const MatchOutcome match = PlayMatch(setup);
  ExpectPlayersEndedByThemselves(match, 1.0);
  ASSERT_TRUE(match.summary.is_object());
  ASSERT_GE(match.summary["goals"].size(), 1u);
  EXPECT_EQ(match.summary["goals"][0]["team"], "left");
  const Robot right_striker(2, "right", kRightTeam);
  const Trace& trace = match.trace;
  const size_t kickoff = trace.FirstInMode("KickOff_Right");
  ASSERT_LT(kickoff, trace.size());
  EXPECT_NEAR(trace.Value(kickoff, right_striker.x()), 0.4, 0.06);
  const size_t play_on = trace.FirstInMode("PlayOn", kickoff);
  ASSERT_LT(play_on, trace.size());
  EXPECT_GT(LargestMove(trace, right_striker, kickoff, play_on), 0.05) << "it waited";
  EXPECT_GE(match.Player(2, "right")["touches"], 1);
}

struct KeeperCase {
  const char* name;
  const char* scenario;
  const char* side;
  const char* field;
  double goal_x;                       // its own goal line
  double band;                         // the half-width of the goal line it covers
  double first_ball_y, second_ball_y;  // the ball's y up to 25 s and up to 45 s
};
void PrintTo(const KeeperCase& c, std::ostream* out) {
  *out << c.name;
}

class KeeperOnItsLine : public testing::TestWithParam<KeeperCase> {};

// As the left goalkeeper does on the default field: on its own goal line, within its band,
// following the ball's y; a ball beyond the band leaves it standing.
TEST_P(KeeperOnItsLine, FollowsTheBallsYOnItsOwnGoalLine) {
  const KeeperCase& c = GetParam();
  const bool right = std::string(c.side) == "right";
  MatchSetup setup{c.scenario, {1}};
  if (right) setup.right_numbers = {1};
  setup.field = c.field;
  setup.noise = false;
  const MatchOutcome match = PlayMatch(setup);
  ExpectPlayersEndedByThemselves(match, 1.0);
  ASSERT_TRUE(match.summary.is_object());
  EXPECT_EQ(match.Player(1, c.side)["falls"], 0);
  const Robot keeper(1, c.side, right ? kRightTeam : kLeftTeam);
  const Trace& trace = match.trace;
  const size_t kickoff = trace.FirstInMode("KickOff_Left");
  const size_t far_ball = trace.RowAt(45.0);
  ASSERT_LT(far_ball, trace.size());
  for (size_t row = kickoff; row < far_ball; ++row) {
    ASSERT_NEAR(trace.Value(row, keeper.x()), c.goal_x, 0.1) << "at " << trace.Time(row);
    ASSERT_LE(std::fabs(trace.Value(row, keeper.y())), c.band) << "at " << trace.Time(row);
  }
  EXPECT_NEAR(trace.Value(trace.RowAt(24.9), keeper.y()), c.first_ball_y, 0.15);
  EXPECT_NEAR(trace.Value(trace.RowAt(44.9), keeper.y()), c.second_ball_y, 0.15);
  EXPECT_LT(LargestMove(trace, keeper, trace.RowAt(65.0), trace.size()), 0.02);
  EXPECT_NEAR(trace.Value(trace.size() - 1, keeper.x()), c.goal_x, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, KeeperOnItsLine,
    testing::Values(KeeperCase{"RightOnTheDefaultField", "right_goalkeeper_band.json", "right", "",
                               10.5, 0.9, -0.6, 0.5},
                    KeeperCase{"LeftOnTheWideField", "wide_goalkeeper_band.json", "left",
                               kWideField, -15, 0.945, 0.6, -0.5}),
    [](const testing::TestParamInfo<KeeperCase>& info) { return std::string(info.param.name); });

// Three against three with the noise and its falls, as a series plays: robots that meet fall,
// and every player gets up again and plays on.
TEST(Sides, ThreeAgainstThreeFallAndGetUpAgain) {
  const std::vector<int> team = {1, 2, 3};
  MatchSetup setup{"team_match.json", team};
  setup.right_numbers = team;
  setup.falls = true;
  const MatchOutcome match = PlayMatch(setup);
  ExpectPlayersEndedByThemselves(match, 1.0);
  ASSERT_TRUE(match.summary.is_object());
  ASSERT_EQ(match.summary["players"].size(), 6u);
  int falls = 0;
  for (const nlohmann::json& player : match.summary["players"]) {
    SCOPED_TRACE(player["name"].get<std::string>() + " " + player["unum"].dump());
    EXPECT_TRUE(player["connected"].get<bool>());
    EXPECT_EQ(player["malformed"], 0);
    EXPECT_EQ(player["late_answers"], 0);
    // At most the last fall is still being got up from when the match ends.
    EXPECT_GE(player["getups"].get<int>(), player["falls"].get<int>() - 1);
    falls += player["falls"].get<int>();
  }
  EXPECT_GT(falls, 0);
  RecordProperty("falls", std::to_string(falls));
}

// Eleven against eleven for a half: no crash, no bad or late answer, and over a few seeds both
// teams score. The kick-off team has the ball first, so the sides take turns at it; the matches
// stop once both teams have scored.
TEST(Sides, ElevenAgainstElevenBothTeamsScore) {
  const std::vector<int> team = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  int left_goals = 0, right_goals = 0;
  for (unsigned seed = 1; seed <= 8 && (left_goals == 0 || right_goals == 0); ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    MatchSetup setup{"long_match.json", team};
    setup.right_numbers = team;
    setup.seed = seed;
    setup.first_kickoff = seed % 2 == 1 ? "left" : "right";
    const MatchOutcome match = PlayMatch(setup);
    ExpectPlayersEndedByThemselves(match, 1.0);
    ASSERT_TRUE(match.summary.is_object());
    EXPECT_EQ(match.summary["teams"]["left"], kLeftTeam);
    EXPECT_EQ(match.summary["teams"]["right"], kRightTeam);
    ASSERT_EQ(match.summary["players"].size(), 22u);
    for (const nlohmann::json& player : match.summary["players"]) {
      SCOPED_TRACE(player["name"].get<std::string>() + " " + player["unum"].dump());
      EXPECT_TRUE(player["connected"].get<bool>());
      EXPECT_EQ(player["malformed"], 0);
      EXPECT_EQ(player["late_answers"], 0);
    }
    left_goals += match.summary["score"]["left"].get<int>();
    right_goals += match.summary["score"]["right"].get<int>();
    RecordProperty(
        "score_seed_" + std::to_string(seed),
        match.summary["score"]["left"].dump() + ":" + match.summary["score"]["right"].dump());
  }
  EXPECT_GT(left_goals, 0);
  EXPECT_GT(right_goals, 0);
}

}  // namespace
}  // namespace e2e
