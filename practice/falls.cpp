/*
 * Decides once per cycle which robots topple. Standing robots that overlap are first shoved apart;
 * then each standing robot gets a fall rate from its movement, its neighbours and the ball, and a
 * random draw against that rate may knock it over. Poses are recorded last, because the next cycle
 * measures speed and turning against them. The draws come from one seeded generator, so the order
 * of the robots affects the outcome.
 */
#include "practice/falls.h"

#include <cmath>

namespace practice {

namespace {

constexpr unsigned kStreamTag = 0x46616c6c;  // the falls draw from a stream of their own

double wrapped_deg(double radians) {
  // remainder brings the difference into -180 to 180 degrees, so a turn from 179 to -179 counts as
  // 2 degrees, not 358.
  return std::remainder(radians, 2 * kPi) * kDegPerRad;
}

// Lying with its face towards `towards` (onto the back when it lies ahead of the robot).
Posture away_from(const Robot& robot, Vec3 towards) {
  const Vec3 forward{std::cos(robot.heading()), std::sin(robot.heading()), 0};
  return dot(towards - robot.torso().t, forward) > 0 ? Posture::kLyingOnBack
                                                     : Posture::kLyingOnFront;
}

}  // namespace

FallModel::FallModel(bool enabled, unsigned seed) : enabled_(enabled) {
  std::seed_seq sequence{seed, kStreamTag};
  random_.seed(sequence);
}

void FallModel::step(const std::vector<FallCandidate>& robots, Vec3 ball, double time, double dt) {
  if (!enabled_) return;
  const std::vector<bool> pushed = push_apart(robots);
  for (size_t i = 0; i < robots.size(); ++i) {
    Robot& robot = *robots[i].robot;
    if (!robot.fallen() && !robot.jumped()) {
      std::optional<Posture> onto;
      const double per_minute = rate(robots, i, pushed[i], ball, time, dt, onto);
      // The chance of a fall within dt at a constant rate: 3 per minute over 0.02 s gives 1 -
      // exp(-0.001), about 0.001. expm1 keeps precision at such small values. A rate of zero uses
      // up no draw.
      if (per_minute > 0 && uniform_(random_) < -std::expm1(-per_minute / 60 * dt)) {
        if (!onto) onto = uniform_(random_) < 0.5 ? Posture::kLyingOnFront : Posture::kLyingOnBack;
        robot.knock_over(*onto);
      }
    }
  }
  for (const FallCandidate& c : robots) remember(c, time);
}

std::vector<bool> FallModel::push_apart(const std::vector<FallCandidate>& robots) {
  std::vector<bool> pushed(robots.size());
  for (size_t i = 0; i < robots.size(); ++i) {
    Robot& a = *robots[i].robot;
    if (a.fallen()) continue;
    for (size_t j = i + 1; j < robots.size(); ++j) {
      Robot& b = *robots[j].robot;
      if (b.fallen()) continue;
      const double dx = b.x() - a.x(), dy = b.y() - a.y();
      const double d = std::hypot(dx, dy);
      if (d >= kTorsoContact) continue;
      // Each gives way by half the overlap; two on the very same spot part along x.
      const Vec3 along = d > 1e-9 ? Vec3{dx / d, dy / d, 0} : Vec3{1, 0, 0};
      // At d = 0.16 each robot gives way by 0.02, which brings the pair to 0.2 apart.
      const double half = (kTorsoContact - d) / 2;
      a.shove(-half * along);
      b.shove(half * along);
      pushed[i] = pushed[j] = true;
    }
  }
  return pushed;
}

double FallModel::rate(const std::vector<FallCandidate>& robots, size_t i, bool pushed, Vec3 ball,
                       double time, double dt, std::optional<Posture>& onto) {
  const FallCandidate& me = robots[i];
  const Robot& robot = *me.robot;
  const Track& track = me.body < int(tracks_.size()) ? tracks_[me.body] : Track{};
  double speed = 0, turn = 0;
  // Without a standing pose from the cycle before, the displacement would not be a walking speed,
  // so both stay 0.
  if (track.moved_from && dt > 0) {
    speed = std::hypot(robot.x() - track.x, robot.y() - track.y) / dt;
    turn = std::abs(wrapped_deg(robot.heading() - track.heading)) / dt;
  }
  const bool moving = speed >= kMoving;
  const bool turning = !moving && turn > kTurning;
  // Standing still, a robot keeps its feet, unless another pushes it.
  const bool unsteady = moving || turning || pushed;
  // This case shuts out the rest: until kAfterGetup has passed, a push, a neighbour or the ball
  // changes nothing.
  if (time - track.stood_at < kAfterGetup) return moving || turning ? rates_.after_getup : 0;
  bool in_a_crowd = false;
  for (const FallCandidate& other : robots) {
    if (other.robot == me.robot) continue;
    const Vec3 at = other.robot->torso().t;
    const double apart = std::hypot(at.x - robot.x(), at.y - robot.y());
    // The first robot in list order within range decides, even when a later one is nearer, and it
    // goes before the ball. Fallen robots count as neighbours too.
    if (apart < kNearTorso) {
      if (!unsteady) return 0;
      onto = away_from(robot, at);
      return other.team == me.team ? rates_.near_teammate : rates_.near_opponent;
    }
    in_a_crowd |= apart < kCrowd;
  }
  if (std::hypot(ball.x - robot.x(), ball.y - robot.y()) < kAtBall) return rates_.at_ball;
  return moving && in_a_crowd ? rates_.walking : 0;
}

void FallModel::remember(const FallCandidate& c, double time) {
  if (c.body >= int(tracks_.size())) tracks_.resize(c.body + 1);
  Track& track = tracks_[c.body];
  const Robot& robot = *c.robot;
  // The `seen` test keeps getups made before the first record from looking recent.
  if (track.seen && robot.getups > track.getups) track.stood_at = time;
  track.seen = true;
  track.moved_from = !robot.fallen() && !robot.jumped();
  track.getups = robot.getups;
  track.x = robot.x();
  track.y = robot.y();
  track.heading = robot.heading();
}

}  // namespace practice
