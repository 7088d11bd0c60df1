// The ball on the field: the last fix plus the ball's ground offset turned by the head's heading.
#include <cmath>

#include "agent/nao_behavior.h"
#include "world/angles.h"
#include "world/landmarks.h"

namespace {
constexpr double kBallDistanceMargin = 0.2;  // metres
}  // namespace

void NaoBehavior::LocalizeBall() {
  const VisionSense_t& ball = vision_sense[VO_BALL];
  if (!ball.seen) return;

  const float direction = WrapAngle(static_cast<float>(ball.phi * kPi / 180 + head_orientation));
  const double ground = GroundDistance(ball.dist);
  const float x = static_cast<float>(info_status.fix_x + std::cos(direction) * ground);
  const float y = static_cast<float>(info_status.fix_y + std::sin(direction) * ground);
  // An absurd distance overflows; the behaviours would walk towards infinity.
  if (!std::isfinite(x) || !std::isfinite(y)) return;

  head_scan_swap_ball_unseen = 0;
  ball_direction = direction;
  ball_x = x;
  ball_y = y;
}

float NaoBehavior::get_ball_distance() {
  const double dx = static_cast<double>(info_status.fix_x) - ball_x;
  const double dy = static_cast<double>(info_status.fix_y) - ball_y;
  ball_distance_calc = std::fabs(std::sqrt(dx * dx + dy * dy) - kBallDistanceMargin);
  return static_cast<float>(ball_distance_calc);
}
