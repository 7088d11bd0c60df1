// Distance walked as both servers' series measure it: one-second means of the torso.
#include "practice/walk_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "practice/match.h"

namespace practice {
namespace {

constexpr double kSpeed = 0.3;  // m/s

// A robot played for `seconds` of game time from the start of second 1 (seconds 1 to
// `seconds` are whole), `each` doing something to it before every cycle.
double walked(int seconds, const std::function<void(Robot&, long)>& each) {
  Robot robot;
  WalkMeter meter;
  const long first = WalkMeter::kSecondCycles;
  for (long n = first; n <= first + seconds * WalkMeter::kSecondCycles; ++n) {
    each(robot, n);
    robot.step(Match::kCycle);
    meter.cycle(n, robot);
  }
  return meter.distance();
}

// Moved along x at kSpeed as a whole while it stands, as a push would move it.
void walk(Robot& robot) {
  if (!robot.fallen()) robot.shove({kSpeed * Match::kCycle, 0, 0});
}

TEST(WalkMeter, ARobotSwayingInPlaceWalksNearlyNothing) {
  // The ankles rock the torso 4 cm back and forth twice a second, as the steps do.
  const double metres = walked(20, [](Robot& robot, long n) {
    const double ankle = 4 * kRadPerDeg * std::sin(2 * kPi * n * Match::kCycle / 0.5);
    robot.set_angle(kLAnklePitch, ankle);
    robot.set_angle(kRAnklePitch, ankle);
  });
  EXPECT_LT(metres, 0.01);
}

TEST(WalkMeter, WalkingStraightGivesItsSpeed) {
  // Ten whole seconds: nine steps between their means.
  EXPECT_NEAR(walked(10, [](Robot& robot, long) { walk(robot); }), 9 * kSpeed, 1e-9);
}

TEST(WalkMeter, ASecondWithAFallOrAMoveAsAWholeDropsOut) {
  struct Case {
    const char* what;
    std::function<void(Robot&)> at_cycle;  // cycle 5 of second 4
    long stands_at;                        // placed standing again at this cycle, or never
  };
  const Case cases[] = {
      {"falls, and stands again within the second",
       [](Robot& r) { r.knock_over(Posture::kLyingOnFront); }, 230},
      {"is beamed 2 m on", [](Robot& r) { r.place(r.x() + 2, r.y(), r.heading()); }, -1},
      {"is placed where it stands", [](Robot& r) { r.place(r.x(), r.y(), r.heading()); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double metres = walked(10, [&](Robot& robot, long n) {
      if (n == 4 * WalkMeter::kSecondCycles + 5) c.at_cycle(robot);
      if (n == c.stands_at) robot.place(robot.x(), robot.y(), robot.heading());
      walk(robot);
    });
    // Second 4 counts neither from second 3 nor to second 5.
    EXPECT_NEAR(metres, 7 * kSpeed, 1e-9);
  }
}

}  // namespace
}  // namespace practice
