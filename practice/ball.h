// The ball: a sphere that rolls on the ground, slowing by friction and drag, and is pushed by
// the robots' feet.
#pragma once

#include "practice/geometry.h"

namespace practice {

constexpr double kBallRadius = 0.042;

// How a rolling ball slows, dv/dt = -(deceleration + drag · v), and how it leaves a foot that
// meets it: a still ball at push_factor times the foot's approach speed. A ball that rebounds
// does so off any foot it closes in on, a still foot too, at the foot's speed plus
// (push_factor − 1) times the speed at which they closed (a light ball off a heavy body);
// otherwise only a foot moving towards it speeds it up, and a still foot lets it pass round.
struct BallPhysics {
  double deceleration;  // m/s²
  double drag;          // 1/s
  double push_factor;
  bool rebounds;
};
// Chosen, not measured (see README.md). Without --noise, so that a noise-free match is what it
// always was.
constexpr BallPhysics kPlainBall{0.6, 0, 1.5, false};
// Measured on rcssserver3d (scripts/real-ball, README.md): a ball's speed decays with a time
// constant of 0.94 s and no friction to speak of; a striker's touch sends it off at 0.8 m/s
// (median), which the practice striker's feet give with 1.2; a ball stops against a robot's
// feet there, where it used to roll past the goalkeeper here.
constexpr BallPhysics kMeasuredBall{0, 1.06, 1.2, true};
// Below this a ball with drag alone counts as stopped (it would roll on v / drag, under 1 cm).
constexpr double kBallStopSpeed = 0.01;  // m/s

struct Ball {
  double x = 0, y = 0;
  double vx = 0, vy = 0;
  BallPhysics physics = kPlainBall;

  Vec3 centre() const { return {x, y, kBallRadius}; }
  void place(double at_x, double at_y) {
    x = at_x;
    y = at_y;
    vx = vy = 0;
  }
  void roll(double dt);
};

// A foot box (its sole frame and its horizontal velocity) meeting the ball. On contact the ball
// is moved out of the box and leaves it along the contact normal as its BallPhysics say.
// Returns true on contact.
bool push_ball(Ball& ball, const Pose& sole, const Vec3& foot_velocity);

}  // namespace practice
