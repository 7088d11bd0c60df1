#include "practice/ball.h"

#include <algorithm>
#include <cmath>

#include "practice/body_model.h"

namespace practice {

namespace {

void roll_with_drag(Ball& ball, double dt) {
  const BallPhysics& physics = ball.physics;
  double &x = ball.x, &y = ball.y, &vx = ball.vx, &vy = ball.vy;
  const double speed = std::hypot(vx, vy);
  if (speed == 0) return;
  // dv/dt = -b (v + a / b): v + a / b decays exponentially; the distance is its integral.
  const double floor = physics.deceleration / physics.drag;
  const double stop_time = std::log((speed + floor) / (kBallStopSpeed + floor)) / physics.drag;
  const double t = std::min(dt, stop_time);
  const double decay = std::exp(-physics.drag * t);
  const double travelled = (speed + floor) * (1 - decay) / physics.drag - floor * t;
  const double slower = dt < stop_time ? ((speed + floor) * decay - floor) / speed : 0;
  x += vx / speed * travelled;
  y += vy / speed * travelled;
  vx *= slower;
  vy *= slower;
}

// The ball's speed along the contact normal after meeting a foot (see BallPhysics); a speed
// no higher than `ball_along`, the one it had, leaves it as it was.
double leaving_speed(const BallPhysics& physics, double approach, double ball_along) {
  if (physics.rebounds) {
    return approach + (physics.push_factor - 1) * (approach - ball_along);
  }
  return approach > 0 ? physics.push_factor * approach : ball_along;
}

}  // namespace

void Ball::roll(double dt) {
  if (physics.drag > 0) {
    roll_with_drag(*this, dt);
    return;
  }
  const double deceleration = physics.deceleration;
  const double speed = std::hypot(vx, vy);
  if (speed <= deceleration * dt) {  // stops within this step, after v² / (2 a)
    if (speed > 0) {
      x += vx * speed / (2 * deceleration);
      y += vy * speed / (2 * deceleration);
    }
    vx = vy = 0;
    return;
  }
  // Average of the speeds at both ends of the step, so that the distance rolled to a stop is
  // exactly v² / (2 a).
  const double slower = (speed - deceleration * dt) / speed;
  x += 0.5 * (1 + slower) * vx * dt;
  y += 0.5 * (1 + slower) * vy * dt;
  vx *= slower;
  vy *= slower;
}

bool push_ball(Ball& ball, const Pose& sole, const Vec3& foot_velocity) {
  // The foot box, upright and turned with the foot's yaw (its tilt is ignored).
  const Vec3 forward = sole.R.column(0);
  const double yaw = std::atan2(forward.y, forward.x);
  const double c = std::cos(yaw), s = std::sin(yaw);
  const Vec3 box_centre = sole * Vec3{kFootCentreAhead, 0, kFootBoxHeight / 2};
  const Vec3 d = ball.centre() - box_centre;
  const Vec3 local{c * d.x + s * d.y, -s * d.x + c * d.y, d.z};
  const Vec3 half{kFootLength / 2, kFootWidth / 2, kFootBoxHeight / 2};
  const Vec3 nearest{std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y),
                     std::clamp(local.z, -half.z, half.z)};
  const Vec3 gap = local - nearest;
  if (norm(gap) >= kBallRadius) return false;

  // Horizontal contact normal, from the foot to the ball, and how far the ball must move along
  // it to leave the box: until the horizontal gap is the ball's radius at the contact height.
  const double reach = std::sqrt(kBallRadius * kBallRadius - gap.z * gap.z);
  const double gap_xy = std::hypot(gap.x, gap.y);
  Vec3 normal_local;
  double push_out;
  if (gap_xy > 1e-9) {
    normal_local = (1 / gap_xy) * Vec3{gap.x, gap.y, 0};
    push_out = std::max(0.0, reach - gap_xy);
  } else {  // the centre is over or under the box: out through the nearest side
    const double depth_x = half.x - std::fabs(local.x), depth_y = half.y - std::fabs(local.y);
    normal_local = depth_x < depth_y ? Vec3{local.x < 0 ? -1.0 : 1.0, 0, 0}
                                     : Vec3{0, local.y < 0 ? -1.0 : 1.0, 0};
    push_out = std::min(depth_x, depth_y) + reach;
  }
  const Vec3 normal{c * normal_local.x - s * normal_local.y,
                    s * normal_local.x + c * normal_local.y, 0};
  ball.x += push_out * normal.x;
  ball.y += push_out * normal.y;

  const double approach = dot(foot_velocity, normal);
  const double ball_along = ball.vx * normal.x + ball.vy * normal.y;
  const double wanted = leaving_speed(ball.physics, approach, ball_along);
  if (wanted > ball_along) {
    ball.vx += (wanted - ball_along) * normal.x;
    ball.vy += (wanted - ball_along) * normal.y;
  }
  return true;
}

}  // namespace practice
