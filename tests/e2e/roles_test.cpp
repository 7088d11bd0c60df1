// The roles that do not go for the ball at once, in whole practice matches: the goalkeeper
// (number 1, on its goal line) and a defender (number 6, formation place (-8.08, 1.27)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "e2e/practice_match.h"

namespace e2e {
namespace {

const Robot kKeeper(1);
const Robot kDefender(6);

TEST(Goalkeeper, FollowsTheBallsYWithinItsBandOnItsLine) {
  // The ball lies at y 0.6, from 25 s at -0.5 (both inside the band of ±0.9), from 45 s at -2.5.
  // Without noise: from its goal line it fixes its y on the far goal posts, two metres apart,
  // and the server's noise scatters that fix by a few decimetres.
  MatchSetup setup{"goalkeeper_band.json", {1}};
  setup.noise = false;
  const MatchOutcome match = PlayMatch(setup);
  ExpectPlayersEndedByThemselves(match, 1.0);
  ASSERT_TRUE(match.summary.is_object());
  EXPECT_EQ(match.Player(1)["falls"], 0);
  const Trace& trace = match.trace;
  const size_t kickoff = trace.FirstInMode("KickOff_Left");
  const size_t far_ball = trace.RowAt(45.0);
  ASSERT_LT(far_ball, trace.size());

  // While the ball is inside the band the keeper stays inside it, on its goal line.
  for (size_t row = kickoff; row < far_ball; ++row) {
    ASSERT_NEAR(trace.Value(row, kKeeper.x()), -10.5, 0.1) << "at " << trace.Time(row);
    ASSERT_LE(std::fabs(trace.Value(row, kKeeper.y())), 0.9) << "at " << trace.Time(row);
  }
  // It has taken the ball's y by the end of each stretch.
  const struct { double at, ball_y; } kFollowed[] = {{24.9, 0.6}, {44.9, -0.5}};
  for (const auto& f : kFollowed) {
    EXPECT_NEAR(trace.Value(trace.RowAt(f.at), kKeeper.y()), f.ball_y, 0.15) << "at " << f.at;
  }
  // A ball beyond the band: one side step towards it, then, standing outside its band, the
  // keeper steps no more (it only steps from inside the band).
  const size_t still_from = trace.RowAt(65.0);
  EXPECT_LT(LargestMove(trace, kKeeper, still_from, trace.size()), 0.02);
  EXPECT_LT(trace.Value(trace.size() - 1, kKeeper.y()), -0.5);
  EXPECT_NEAR(trace.Value(trace.size() - 1, kKeeper.x()), -10.5, 0.1);
}

TEST(Defender, WaitsWhileTheBallIsFarAndWalksToItOnceItIsNear) {
  // The ball lies 4.5 m ahead of the defender; at 25 s it is put 1.5 m ahead.
  MatchOutcome match = PlayMatch({"defender_waits.json", {6}});
  ExpectPlayersEndedByThemselves(match, 1.0);
  ASSERT_TRUE(match.summary.is_object());
  const Trace& trace = match.trace;
  const size_t kickoff = trace.FirstInMode("KickOff_Left");
  const size_t near_ball = trace.RowAt(25.0);
  ASSERT_LT(near_ball, trace.size());
  EXPECT_LT(LargestMove(trace, kDefender, kickoff, near_ball), 0.1);

  EXPECT_EQ(match.summary["stop"], "near");
  EXPECT_LT(double(match.summary["duration"]) - 25.0, 20.0) << "it took too long to reach the ball";
  EXPECT_EQ(match.Player(6)["falls"], 0);
}

}  // namespace
}  // namespace e2e
