/*
 * Adds up the path between the mean positions of consecutive clean seconds; a second counts only
 * once a cycle of a later one arrives, so the distance lags.
 */
#include "practice/walk_meter.h"

#include <cmath>

namespace practice {

void WalkMeter::cycle(long game_cycle, const Robot& robot) {
  const long second = game_cycle / kSecondCycles;
  if (second != second_) {
    if (second_ >= 0) close_second();
    // A gap breaks the path: when 5 follows 3, no step joins their means.
    has_last_mean_ = has_last_mean_ && second == second_ + 1;
    second_ = second;
    sum_x_ = sum_y_ = 0;
    samples_ = 0;
    clean_ = true;
  }
  // Checked after the rollover, so a move first seen at cycle 50 spoils second 1, not second 0.
  const bool moved = relocations_ >= 0 && robot.relocations() != relocations_;
  clean_ = clean_ && !robot.fallen() && !moved;
  relocations_ = robot.relocations();
  if (game_cycle % kSampleCycles == 0) {
    sum_x_ += robot.x();
    sum_y_ += robot.y();
    ++samples_;
  }
}

void WalkMeter::close_second() {
  if (!clean_ || samples_ == 0) {
    // The next clean second then only sets a new starting point.
    has_last_mean_ = false;
    return;
  }
  const double x = sum_x_ / samples_, y = sum_y_ / samples_;
  if (has_last_mean_) distance_ += std::hypot(x - last_x_, y - last_y_);
  has_last_mean_ = true;
  last_x_ = x;
  last_y_ = y;
}

}  // namespace practice
