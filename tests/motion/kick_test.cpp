// The kick's geometry: the ball seen from the torso, the foot that kicks and the step that puts
// the ball on its spot; and the quicker playback of the kick motions.
#include "motion/kick.h"

#include <cmath>
#include <sstream>

#include "motion_fixture.h"

namespace {

const KickSpot kSpot{0.16, 0.01, 0.04, 0.025};

struct PlacementCase {
  const char* what;
  GroundOffset from_left, from_right;
  KickFoot foot;
  double forward, sideways;
  bool ready;
};

// The feet 0.11 m apart: the ball from the right foot is the ball from the left one, 0.11 m
// further to the left.
const PlacementCase kPlacements[] = {
    {"on the right foot's spot", {0.16, -0.1}, {0.16, 0.01}, KickFoot::right, 0, 0, true},
    {"on the left foot's spot", {0.17, -0.01}, {0.17, 0.1}, KickFoot::left, 0, 0, true},
    {"within the tolerances", {0.19, -0.08}, {0.19, 0.03}, KickFoot::right, 0, 0, true},
    {"too far ahead: walk on", {0.26, -0.1}, {0.26, 0.01}, KickFoot::right, 0.1, 0, false},
    {"too close: step back", {0.1, -0.1}, {0.1, 0.01}, KickFoot::right, -0.06, 0, false},
    {"off to the side: across first", {0.3, -0.16}, {0.3, -0.05}, KickFoot::right, 0, -0.06, false},
    {"between the feet, nearer the left",
     {0.16, 0.03},
     {0.16, 0.14},
     KickFoot::left,
     0,
     0.04,
     false},
    {"midway: the right foot", {0.16, -0.055}, {0.16, 0.055}, KickFoot::right, 0, 0.045, false},
};

TEST(KickPlacement, ChoosesTheFootAndTheStepThatPutsTheBallOnItsSpot) {
  for (const PlacementCase& c : kPlacements) {
    SCOPED_TRACE(c.what);
    const KickPlacement placement = PlaceForKick(c.from_left, c.from_right, kSpot);
    EXPECT_EQ(placement.foot, c.foot);
    EXPECT_NEAR(placement.forward, c.forward, 1e-9);
    EXPECT_NEAR(placement.sideways, c.sideways, 1e-9);
    EXPECT_EQ(placement.ready, c.ready);
  }
}

struct BallCase {
  const char* what;
  double distance, horizontal, vertical, yaw, pitch;
  double x, y;
};

// The camera 0.065 m above the neck, which it turns about.
const BallCase kBalls[] = {
    {"straight ahead, head level", 1.0, 0, 0, 0, 0, 1.0, 0},
    {"to the left in the picture", 1.0, 30, 0, 0, 0, std::cos(M_PI / 6), 0.5},
    {"head turned right, ball in the middle", 1.0, 0, 0, -90, 0, 0, -1.0},
    // Looking down 45 degrees moves the camera forward by 0.065 sin 45.
    {"head down, ball in the middle", 0.4, 0, 0, 0, -45, 0.4 * M_SQRT1_2 + 0.065 * M_SQRT1_2, 0},
    {"head level, ball low in the picture", 0.5, 0, -60, 0, 0, 0.25, 0},
};

TEST(KickBall, TheCameraReportTurnsIntoThePlaceBeforeTheTorso) {
  for (const BallCase& c : kBalls) {
    SCOPED_TRACE(c.what);
    const GroundOffset ball = BallFromTorso(c.distance, c.horizontal, c.vertical, c.yaw, c.pitch);
    EXPECT_NEAR(ball.x, c.x, 1e-9);
    EXPECT_NEAR(ball.y, c.y, 1e-9);
  }
}

TEST(KickPlayback, OneStepACycleAtTheGivenGainWithoutDeadBand) {
  auto agent = MakeAgent();
  ResetKeyframePlayback();
  // llj3 is mirrored: a stored 10 is driven towards -10.
  auto motion = MakeMotion({NaoBehavior::llj2, NaoBehavior::llj3}, {{1, 10}, {4, -2}});
  SetAngle(*agent, NaoBehavior::llj2, 0);
  SetAngle(*agent, NaoBehavior::llj3, 0);
  std::ostringstream first, second, after;
  EXPECT_TRUE(motion->next_quick(first, agent.get(), 2));
  EXPECT_EQ(first.str(), "(lle2 0.50)(lle3 -5.00)");
  EXPECT_FALSE(motion->next_quick(second, agent.get(), 2));
  EXPECT_EQ(second.str(), "(lle2 2.00)(lle3 1.00)");
  EXPECT_FALSE(motion->next_quick(after, agent.get(), 2));
  EXPECT_EQ(after.str(), "");
}

}  // namespace
