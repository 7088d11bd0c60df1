// Kick or walk the ball on.
#include "behaviour/shot_choice.h"

#include <gtest/gtest.h>

namespace {

struct ShotCase {
  const char* what;
  bool kick_on;
  double goal_distance;
  Shot shot;
};

const ShotCase kShots[] = {
    {"as designed: always walk through", false, 3, Shot::dribble},
    {"kick on, goal in range", true, 8, Shot::kick},
    {"kick on, goal at the edge of the range", true, 12, Shot::kick},
    {"kick on, goal out of range", true, 12.5, Shot::dribble},
};

TEST(ShotChoice, KicksWhenOnAndTheGoalIsInRangeElseWalksTheBallOn) {
  for (const ShotCase& c : kShots) {
    SCOPED_TRACE(c.what);
    // The range is 12 for every row and its bound is inclusive: 12 kicks, 12.5 walks on. The first
    // row's 3 is within range, so there the switch alone decides.
    EXPECT_EQ(ChooseShot(c.kick_on, c.goal_distance, 12), c.shot);
  }
}

}  // namespace
