// Distance walked, measured as toolkit/ground_truth.py measures it off the real server's monitor,
// so that the two servers' figures compare: the torso sampled every 0.2 s of game time and
// averaged over each whole second, the path through the means of consecutive seconds in which
// the robot stood all through and was not moved as a whole (placed, beamed, fallen, stood up).
// Summed every cycle, the sway of the steps would add up.
#pragma once

#include "practice/robot.h"

namespace practice {

class WalkMeter {
 public:
  static constexpr int kSampleCycles = 10;  // 0.2 s, as the monitor lines there
  static constexpr int kSecondCycles = 50;

  // Once per cycle of game time, after the robot has moved: `game_cycle` counts them, 1 at the
  // end of the first cycle after the kick-off.
  void cycle(long game_cycle, const Robot& robot);
  double distance() const { return distance_; }

 private:
  void close_second();

  double distance_ = 0;
  long second_ = -1;
  double sum_x_ = 0, sum_y_ = 0;
  int samples_ = 0;
  bool clean_ = true;
  long relocations_ = -1;       // the robot's count when last seen; -1: not yet seen
  bool has_last_mean_ = false;  // the second before the current one was clean
  double last_x_ = 0, last_y_ = 0;
};

}  // namespace practice
