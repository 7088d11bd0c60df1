// A team past a stock server's robot-type limits: the robot the server refuses a uniform number
// ends at once with one line that says why, and the others play on.
#include <gtest/gtest.h>

#include "e2e/practice_match.h"

namespace e2e {
namespace {

// The eight start at once: whichever registers last is the one refused.
TEST(RefusedRobot, TheEighthOfOneTypeSaysSoAndEndsWhileTheSevenPlay) {
  MatchSetup setup{"short_kickoff.json", {1, 2, 3, 4, 5, 6, 7, 8}};
  setup.types = {0, 0, 0, 0, 0, 0, 0, 0};
  setup.type_limits = true;
  setup.registering = 7;
  const MatchOutcome match = PlayMatch(setup);
  ASSERT_TRUE(match.summary.is_object());
  int refused = 0;
  for (const PlayerRun& run : match.players) {
    SCOPED_TRACE(testing::Message() << "player " << run.number);
    const std::string line = "vandrel: the server refused player " + std::to_string(run.number) +
                             " (robot type 0): no uniform number after registering, most likely "
                             "by its robot-type limits";
    if (run.status == 1) {
      ++refused;
      EXPECT_EQ(Count(run.err, line), 1u) << run.err;
      EXPECT_NE(match.server_log.find("number " + std::to_string(run.number) + " refused"),
                std::string::npos)
          << match.server_log;
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err.find("refused"), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(refused, 1);
}

}  // namespace
}  // namespace e2e
