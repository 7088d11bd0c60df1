// The striker (uniform number 2, formation place (-0.4, 0)) in whole practice matches: it
// scores, finds a ball it cannot see, gets up after a fall, and places itself again after a goal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "e2e/practice_match.h"

namespace e2e {
namespace {

constexpr double kPi = 3.14159265358979323846;
const Robot kStriker(2);

MatchOutcome PlayStriker(const std::string& scenario) {
  MatchOutcome outcome = PlayMatch({scenario, {2}});
  ExpectPlayersEndedByThemselves(outcome, 1.0);
  return outcome;
}

// The difference of two headings in degrees, in [-180, 180].
double HeadingGap(double a, double b) {
  return std::remainder(a - b, 360.0);
}

TEST(Striker, AloneWithTheBallAheadScoresWithinNinetySecondsOfPlay) {
  const MatchOutcome match = PlayStriker("striker_alone.json");
  ASSERT_TRUE(match.summary.is_object());
  EXPECT_EQ(match.summary["stop"], "goal");
  EXPECT_EQ(match.summary["score"]["left"], 1);
  ASSERT_EQ(match.summary["goals"].size(), 1u);
  const double scored_at = match.summary["goals"][0]["game_time"];
  EXPECT_LE(scored_at, 90.0);
  RecordProperty("first_goal_game_time", std::to_string(scored_at));
  const nlohmann::json& striker = match.Player(2);
  EXPECT_EQ(striker["falls"], 0);
  EXPECT_GE(striker["touches"], 3) << "one push is not a dribble of ten metres";
  // It walked the ball there: its path is at least the 10 m from its place to the goal line.
  EXPECT_GT(striker["distance"], 10.0);
}

TEST(Striker, TurnsToABallBehindItAndReachesIt) {
  const MatchOutcome match = PlayStriker("ball_behind_striker.json");
  ASSERT_TRUE(match.summary.is_object());
  // Within half a metre it counts the ball as close: its ball distance keeps a 0.2 m margin.
  EXPECT_EQ(match.summary["stop"], "near");
  EXPECT_LT(match.summary["game_time"], 30.0);
  const nlohmann::json& striker = match.Player(2);
  EXPECT_EQ(striker["falls"], 0);
  // It faces the ball, which lay straight behind it.
  const double x = striker["x"], y = striker["y"];
  const double bearing = std::atan2(0 - y, -1.4 - x) * 180 / kPi;
  EXPECT_LT(std::fabs(HeadingGap(striker["heading"], bearing)), 20.0)
      << "heading " << striker["heading"] << ", ball at " << bearing;
  // It turned on the spot before it walked: when it had turned half way it had not yet left
  // its place.
  const Trace& trace = match.trace;
  size_t row = trace.FirstInMode("KickOff_Left");
  while (row < trace.size() && std::fabs(trace.Value(row, kStriker.heading())) < 90) ++row;
  ASSERT_LT(row, trace.size()) << "it never turned";
  EXPECT_GT(trace.Value(row, kStriker.x()), -0.5);
}

TEST(Striker, AGoalBeamsItBackToItsPlaceForTheNextKickOff) {
  const MatchOutcome match = PlayStriker("goal_and_kickoff.json");
  ASSERT_TRUE(match.summary.is_object());
  ASSERT_EQ(match.summary["goals"].size(), 1u);
  EXPECT_EQ(match.summary["goals"][0]["team"], "left");
  const double goal_time = match.summary["goals"][0]["time"];

  // In Goal_Left it beams to its formation place, and the beam is taken.
  const nlohmann::json& striker = match.Player(2);
  const nlohmann::json* beam = nullptr;
  for (const nlohmann::json& b : striker["beams"]) {
    if (b["mode"] == "Goal_Left") beam = &b;
  }
  ASSERT_NE(beam, nullptr) << striker["beams"];
  EXPECT_TRUE((*beam)["accepted"].get<bool>());
  EXPECT_DOUBLE_EQ((*beam)["x"], -0.4);
  EXPECT_DOUBLE_EQ((*beam)["y"], 0.0);
  EXPECT_LT(double((*beam)["time"]) - goal_time, 0.1);

  // It stands there, beside the ball at the centre, when the other side kicks off.
  const Trace& trace = match.trace;
  const size_t goal = trace.FirstInMode("Goal_Left");
  const size_t kickoff = trace.FirstInMode("KickOff_Right", goal);
  ASSERT_LT(kickoff, trace.size());
  EXPECT_NEAR(trace.Time(kickoff) - trace.Time(goal), 3.0, 0.05);
  EXPECT_NEAR(trace.Value(kickoff, kStriker.x()), -0.4, 0.06);
  EXPECT_NEAR(trace.Value(kickoff, kStriker.y()), 0.0, 0.06);
  EXPECT_EQ(trace.Value(kickoff, "ball_x"), 0.0);
  // Then play goes on, and it goes for the ball again.
  const size_t play_on = trace.FirstInMode("PlayOn", kickoff);
  ASSERT_LT(play_on, trace.size());
  const size_t last = trace.size() - 1;
  EXPECT_GT(std::hypot(trace.Value(last, "ball_x"), trace.Value(last, "ball_y")), 0.1)
      << "the ball at the centre was not touched";
  EXPECT_EQ(match.summary["score"]["left"], 1);
}

struct KnockCase {
  const char* name;
  const char* scenario;
  double longest_get_up;  // seconds, from the fall to standing
};
void PrintTo(const KnockCase& c, std::ostream* out) {
  *out << c.scenario;
}

class KnockedOver : public testing::TestWithParam<KnockCase> {};

TEST_P(KnockedOver, GetsUpAndPlaysOn) {
  const MatchOutcome match = PlayStriker(GetParam().scenario);
  ASSERT_TRUE(match.summary.is_object());
  const nlohmann::json& striker = match.Player(2);
  EXPECT_EQ(striker["falls"], 1);
  EXPECT_EQ(striker["getups"], 1);
  EXPECT_FALSE(striker["fallen"].get<bool>());

  const Trace& trace = match.trace;
  size_t fall = trace.RowAt(10.0);
  while (fall < trace.RowAt(10.1) && trace.Value(fall, kStriker.fallen()) == 0) ++fall;
  ASSERT_EQ(trace.Value(fall, kStriker.fallen()), 1) << "the knock at 10 s did not fell it";
  size_t up = fall;
  while (up < trace.size() && trace.Value(up, kStriker.fallen()) == 1) ++up;
  ASSERT_LT(up, trace.size()) << "it did not get up";
  const double get_up_time = trace.Time(up) - trace.Time(fall);
  EXPECT_LT(get_up_time, GetParam().longest_get_up);
  RecordProperty("get_up_seconds", std::to_string(get_up_time));

  // Standing again, it plays on: back on its feet it goes to the ball again, wherever the fall
  // left it facing.
  double closest = 1e9;
  for (size_t row = up; row < trace.size(); ++row) {
    closest =
        std::min(closest, std::hypot(trace.Value(row, kStriker.x()) - trace.Value(row, "ball_x"),
                                     trace.Value(row, kStriker.y()) - trace.Value(row, "ball_y")));
  }
  EXPECT_LT(closest, 0.6);  // what it takes as close, 0.45 m, and the noise of its fix
  EXPECT_EQ(trace.Value(trace.size() - 1, kStriker.fallen()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Striker, KnockedOver,
    testing::Values(KnockCase{"OntoItsBack", "knocked_onto_back.json", 16.0},
                    KnockCase{"OntoItsFront", "knocked_onto_front.json", 10.0}),
    [](const testing::TestParamInfo<KnockCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
