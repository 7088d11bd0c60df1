// Players started without --field on the 30 x 20 m field of current servers: before the
// kick-off the landmarks show them that field, they say so once and are placed again on it.
#include <gtest/gtest.h>

#include "e2e/practice_match.h"

namespace e2e {
namespace {

TEST(Field, PlayersToldNoFieldTakeTheOneTheLandmarksShowBeforeTheKickOff) {
  MatchSetup setup{"untold_wide_field.json", {1, 6}};
  setup.field = "30x20x2.1";
  setup.players_told_field = false;
  const MatchOutcome match = PlayMatch(setup);
  ExpectPlayersEndedByThemselves(match, 1.0);
  ASSERT_TRUE(match.summary.is_object());
  EXPECT_EQ(match.summary["field"], "30x20x2.1");
  for (const PlayerRun& run : match.players) {
    EXPECT_EQ(Count(run.err,
                    "vandrel: the landmarks fit the 30x20x2.1 field, not 21x14x2: "
                    "playing on 30x20x2.1\n"),
              1u)
        << "player " << run.number << ":\n"
        << run.err;
  }
  // Placed first where the default field has them, while they settle and do not look; at the
  // kick-off each stands at its formation place on this field.
  const Trace& trace = match.trace;
  const size_t settling = trace.RowAt(0.5);
  const size_t kickoff = trace.FirstInMode("KickOff_Left");
  ASSERT_LT(kickoff, trace.size());
  const struct {
    int unum;
    double default_x, default_y, x, y;
  } kPlaces[] = {{1, -10.5, 0, -15, 0}, {6, -8.1, 1.3, -11.5, 1.8}};
  for (const auto& place : kPlaces) {
    SCOPED_TRACE(testing::Message() << "player " << place.unum);
    const Robot robot(place.unum);
    EXPECT_NEAR(trace.Value(settling, robot.x()), place.default_x, 0.1);
    EXPECT_NEAR(trace.Value(settling, robot.y()), place.default_y, 0.1);
    EXPECT_NEAR(trace.Value(kickoff, robot.x()), place.x, 0.1);
    EXPECT_NEAR(trace.Value(kickoff, robot.y()), place.y, 0.1);
  }
}

}  // namespace
}  // namespace e2e
