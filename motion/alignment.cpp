// Lining ball and goal up: the ball's bearing from the body and the heading ray's crossing of
// the goal mouth.
#include "motion/alignment.h"

#include <cmath>

#include "agent/nao_behavior.h"
#include "world/angles.h"

namespace {
// The mouth counts wider from afar, where the heading error matters less: half-widths for a
// goal 2 m wide (a wider or narrower goal scales them), by the distance from its line.
float GoalMouthHalfWidth(float distance_along_x) {
  if (distance_along_x > 9) return 2.5f;
  if (distance_along_x > 8) return 1.8f;
  if (distance_along_x > 6) return 1.1f;
  return 0.95f;
}

// To the side of the goal's middle where the heading's line crosses the goal line (`crossing`,
// to the robot's own left when positive): stepping there puts the ball on the other side, and
// turning to it swings the heading back across the goal.
float SideStepTowards(double crossing, double step) {
  const auto side_step = static_cast<float>(step);
  return crossing < 0 ? -side_step : side_step;
}
}  // namespace

float NaoBehavior::GetAlignBallAngle_Rel() {
  return WrapAngle(
      static_cast<float>(GetJointAngleRad(hj1) + vision_sense[VO_BALL].phi * kPi / 180));
}

bool NaoBehavior::IsAlignForRotateAndShoot() {
  const float goal_x = side_number == 0 ? field.HalfLength() : -field.HalfLength();
  const float dx = goal_x - self_x;
  const float dy = -self_y;
  const float dist = std::sqrt(dx * dx + dy * dy);
  const float w = GoalMouthHalfWidth(std::fabs(dx)) * (field.goal_width / FieldSize{}.goal_width);

  const Point_t a{self_x, self_y};
  const Point_t b{self_x + 10.0 * dist * std::cos(body_orientation),
                  self_y + 10.0 * dist * std::sin(body_orientation)};
  const Point_t c{goal_x, w};
  const Point_t d{goal_x, -w};
  Point_t p{0, 0};
  const bool aligned = SegSegInt(a, b, c, d, p) != '0';
  if (aligned || tunables.motion.align_side_from_miss != 0) {
    align_side_step = SideStepTowards(p.y * OwnSideSign(), tunables.motion.align_side_step);
  }
  return aligned;
}

char SegSegInt(Point_t a, Point_t b, Point_t c, Point_t d, Point_t& p) {
  char code = '?';
  const double denom =
      a.x * (d.y - c.y) + b.x * (c.y - d.y) + d.x * (b.y - a.y) + c.x * (a.y - b.y);
  if (denom == 0) return ParallelInt(a, b, c, d, p);

  double num = a.x * (d.y - c.y) + c.x * (a.y - d.y) + d.x * (c.y - a.y);
  if (num == 0 || num == denom) code = 'v';
  const double s = num / denom;

  num = -(a.x * (c.y - b.y) + b.x * (a.y - c.y) + c.x * (b.y - a.y));
  if (num == 0 || num == denom) code = 'v';
  const double t = num / denom;

  if (0 < s && s < 1 && 0 < t && t < 1) {
    code = '1';
  } else if (s < 0 || s > 1 || t < 0 || t > 1) {
    code = '0';
  }
  p.x = a.x + s * (b.x - a.x);
  p.y = a.y + s * (b.y - a.y);
  return code;
}

char ParallelInt(Point_t a, Point_t b, Point_t c, Point_t d, Point_t& p) {
  if (!Collinear(a, b, c)) return '0';
  if (Between(a, b, c)) {
    Assigndi(p, c);
  } else if (Between(a, b, d)) {
    Assigndi(p, d);
  } else if (Between(c, d, a)) {
    Assigndi(p, a);
  } else if (Between(c, d, b)) {
    Assigndi(p, b);
  } else {
    return '0';
  }
  return 'e';
}

bool Between(Point_t a, Point_t b, Point_t c) {
  if (a.x != b.x) return (a.x <= c.x && c.x <= b.x) || (a.x >= c.x && c.x >= b.x);
  return (a.y <= c.y && c.y <= b.y) || (a.y >= c.y && c.y >= b.y);
}

bool Collinear(Point_t a, Point_t b, Point_t c) {
  return AreaSign(a, b, c) == 0;
}

int AreaSign(const Point_t& a, const Point_t& b, const Point_t& c) {
  const double area2 = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (area2 > 0.5) return 1;
  if (area2 < -0.5) return -1;
  return 0;
}

void Assigndi(Point_t& p, Point_t a) {
  p = a;
}
