// A robot knocked over before the kick-off stands at its place again when play starts: the
// player beams it again, and a beam sets a robot upright.
#include <gtest/gtest.h>

#include "e2e/practice_match.h"

namespace e2e {
namespace {

TEST(BeforeKickOff, ARobotKnockedOverIsBeamedBackOntoItsFeetAtItsPlace) {
  MatchSetup setup{"knocked_before_kickoff.json", {3}};
  setup.noise = false;
  const MatchOutcome match = PlayMatch(setup);
  ExpectPlayersEndedByThemselves(match, 1.0);
  const Trace& trace = match.trace;
  const Robot robot(3);
  size_t fall = trace.RowAt(3.0);
  while (fall < trace.RowAt(3.1) && trace.Value(fall, robot.fallen()) == 0) ++fall;
  ASSERT_EQ(trace.Value(fall, robot.fallen()), 1) << "the knock at 3 s did not fell it";
  size_t up = fall;
  while (up < trace.size() && trace.Value(up, robot.fallen()) == 1) ++up;
  const size_t kickoff = trace.FirstInMode("KickOff_Left");
  ASSERT_LT(kickoff, trace.size());
  EXPECT_LT(up, trace.RowAt(4.0)) << "still lying a second after the knock";
  for (const size_t row : {up, kickoff}) {
    EXPECT_EQ(trace.Value(row, robot.fallen()), 0);
    EXPECT_NEAR(trace.Value(row, robot.x()), -3.0, 0.1);  // the beam gives one decimal
    EXPECT_NEAR(trace.Value(row, robot.y()), 1.75, 0.1);
  }
}

}  // namespace
}  // namespace e2e
