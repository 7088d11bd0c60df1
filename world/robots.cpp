/*
 * Keeps the newest news of each robot in two tables indexed by player number and estimates how
 * long a robot needs to reach the ball. Sightings and reports both overwrite the robot's slot and
 * stamp it with the cycle, from which Age is later computed. Slot 0 is never written and answers
 * lookups of invalid numbers.
 */
#include "world/robots.h"

#include <cmath>
#include <limits>

#include "world/angles.h"

namespace {
constexpr float kWalkSpeed = 0.25f;  // m/s, the designed walk with its stops between walks
constexpr float kTurnSpeed = 1.0f;   // rad/s
constexpr float kGetUpTime = 6.0f;   // s
constexpr float kBallReach = 0.2f;   // m: standing this close, the robot is at the ball
constexpr int kNever = std::numeric_limits<int>::max() / 2;

bool InRange(int number) {
  return number >= 1 && number <= RobotTracker::kMaxNumber;
}

float WalkTime(float x, float y, bool down, float ball_x, float ball_y) {
  const float distance = std::hypot(ball_x - x, ball_y - y);
  // Within kBallReach the walk costs 0 rather than a negative time. A ball 1.2 m away gives (1.2 -
  // 0.2) / 0.25 = 4 s, or 10 s when down.
  return std::fmax(0.0f, distance - kBallReach) / kWalkSpeed + (down ? kGetUpTime : 0.0f);
}
}  // namespace

void RobotTracker::See(const RobotSighting& sighting, int cycle) {
  if (!InRange(sighting.number)) return;
  TrackedRobot& robot = (sighting.team_mate ? mates_ : opponents_)[sighting.number];
  robot.known = true;
  robot.x = sighting.x;
  robot.y = sighting.y;
  // Without a measured posture the earlier one stands.
  if (sighting.posture_known) robot.down = sighting.down;
  robot.news_cycle = cycle;
  // The heading and reach_time of an older report stay in the slot; this marks them as outdated.
  robot.heard = false;
}

void RobotTracker::Hear(const TeamReport& report, int cycle) {
  if (!InRange(report.number)) return;
  TrackedRobot& robot = mates_[report.number];
  // Positional: the values must follow the member order of TrackedRobot.
  robot = TrackedRobot{true,  report.x, report.y,       report.down,
                       cycle, true,     report.heading, report.reach_time};
}

void RobotTracker::Clear() {
  mates_.fill(TrackedRobot());
  opponents_.fill(TrackedRobot());
}

const TrackedRobot& RobotTracker::TeamMate(int number) const {
  return mates_[InRange(number) ? number : 0];
}

const TrackedRobot& RobotTracker::Opponent(int number) const {
  return opponents_[InRange(number) ? number : 0];
}

int RobotTracker::Age(const TrackedRobot& robot, int cycle) {
  return robot.known ? cycle - robot.news_cycle : kNever;
}

float ReachTime(float x, float y, float heading, bool down, float ball_x, float ball_y) {
  const float bearing = std::atan2(ball_y - y, ball_x - x);
  const float turn = std::fabs(WrapAngle(bearing - heading));
  return WalkTime(x, y, down, ball_x, ball_y) + turn / kTurnSpeed;
}

float ReachTimeUnturned(float x, float y, bool down, float ball_x, float ball_y) {
  return WalkTime(x, y, down, ball_x, ball_y) + static_cast<float>(kPi / 2) / kTurnSpeed;
}
