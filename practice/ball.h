// The ball: a sphere that rolls on the ground with a constant deceleration and is pushed by
// the robots' feet.
#pragma once

#include "practice/geometry.h"

namespace practice {

constexpr double kBallRadius = 0.042;
// Chosen, not measured (see README.md): how quickly a rolling ball stops, and how much faster
// than the foot's approach the ball leaves it (a light ball bouncing off a heavy foot).
constexpr double kBallDeceleration = 0.6;  // m/s²
constexpr double kPushFactor = 1.5;

struct Ball {
  double x = 0, y = 0;
  double vx = 0, vy = 0;

  Vec3 centre() const { return {x, y, kBallRadius}; }
  void place(double at_x, double at_y) {
    x = at_x;
    y = at_y;
    vx = vy = 0;
  }
  void roll(double dt);
};

// A foot box (its sole frame and its horizontal velocity) meeting the ball. On contact the ball
// is moved out of the box and, if the foot moves towards it, takes the foot's approach speed
// times kPushFactor along the contact normal. Returns true on contact.
bool push_ball(Ball& ball, const Pose& sole, const Vec3& foot_velocity);

}  // namespace practice
