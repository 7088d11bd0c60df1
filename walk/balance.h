// Balance feedback of the walk: what the body senses, the lean it shows, and the corrections the
// gains of walk_params make of it. The readings come in from outside, in the walk's axes (x
// forward, y left, z up): the walk knows nothing of where they were measured.
#pragma once

#include "walk/walk_params.h"

// One cycle's readings.
struct balance_reading {
  double acc_x = 0, acc_y = 0, acc_z = 9.81;  // accelerometer, m/s², gravity's reaction included
  double rate_x = 0, rate_y = 0;              // gyroscope about the forward and left axes, rad/s
  double cop_x = 0, cop_y = 0;  // centre of pressure from the middle of the soles on the ground, m
};

class balance_feedback {
 public:
  explicit balance_feedback(const walk_params& params = walk_params());

  // Folds one cycle's readings into the lean: the gyroscope's rate integrated, pulled slowly
  // towards the accelerometer's tilt, which is true on average but shaken by every step.
  void sense(const balance_reading& reading, double dt);

  // Adds the ankle and hip corrections to the leg angles of the inverse kinematics (hip yaw-pitch
  // to ankle roll, radians) of the legs that support the body: the one in the air keeps its
  // course.
  void correct_legs(double left[6], double right[6], bool left_supports, bool right_supports) const;
  // How far the next landing moves, forward and to the left, m: out along the lean, so that the
  // step catches it.
  double landing_shift_forward() const;
  double landing_shift_left() const;
  // The shoulders' pitch away from the walk start pose when the left foot leads by `lead` m: the
  // left arm back, the right forward.
  double arm_swing(double lead) const { return gains.arm_swing * lead; }
  double torso_lean() const { return gains.torso_lean; }

  // Whether any gain of each kind is on; with none, the walk is exactly as designed.
  bool placement_on() const { return placement_on_; }
  bool arms_on() const { return gains.arm_swing != 0; }

  // The lean seen so far: forward and to the left, rad and rad/s; the centre of pressure, m.
  double pitch = 0, roll = 0, pitch_rate = 0, roll_rate = 0, cop_x = 0, cop_y = 0;

 private:
  walk_params gains;
  bool legs_on_ = false, placement_on_ = false;
};
