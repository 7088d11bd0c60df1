// The real server's touching rule, as its recorded frames show it: a robot is lifted out of a
// crowd of more than two and set down outside a side line, from where it walks back (measured in
// two real halves of eleven a side; see README.md). Seeded, so that a match stays reproducible.
#pragma once

#include <random>
#include <vector>

#include "practice/geometry.h"
#include "practice/robot.h"

namespace practice {

constexpr int kMaxTouchGroupSize = 2;    // the stock server's naosoccersim.rb
constexpr double kTouchDistance = 0.5;   // m between torsos: *chosen*, the frames' group reach
constexpr double kTouchGroupTime = 1.0;  // s a robot is in the group first: *chosen*, the median
constexpr double kPlacedOutside = 0.5;   // m beyond the side line
// Where along the side line a number is set down, for the right team (the left's is mirrored).
constexpr double kPlacedXFirst = 4.2;  // m, x of number 0
constexpr double kPlacedXStep = 0.6;   // m towards the left team's goal per number

// A registered robot on the field as the rule sees it.
struct TouchCandidate {
  Robot* robot;
  int team;  // robots of one team share it
  int unum;
  bool left;  // plays on the left side
};

class TouchRule {
 public:
  TouchRule(bool enabled, unsigned seed, double half_width);

  // In play, after the bodies' step: groups of robots whose torsos are closer than
  // kTouchDistance, chained; in a group of more than kMaxTouchGroupSize where one has been
  // kTouchGroupTime, one robot of its larger team (either team when even, drawn) is placed at
  // its spot on the side line away from the ball, and the group's clock starts afresh. The
  // candidates come in play order. Does nothing when disabled.
  void step(const std::vector<TouchCandidate>& robots, Vec3 ball, double dt);

  // Where the rule sets a robot down.
  Vec3 spot(const TouchCandidate& c, Vec3 ball) const;

 private:
  // The group of each robot: an index shared by the robots of one group.
  static std::vector<size_t> groups(const std::vector<TouchCandidate>& robots);
  void place_one(const std::vector<TouchCandidate>& robots, const std::vector<size_t>& members,
                 Vec3 ball);

  bool enabled_;
  double half_width_;
  std::mt19937 random_;
  std::vector<double> crowded_;  // by candidate: seconds in a group of more than the limit
  std::vector<const Robot*> tracked_;
};

}  // namespace practice
