// The lean from the readings and the corrections each gain makes of it.
#include "walk/balance.h"

#include <algorithm>
#include <cmath>

namespace {
// Share of the accelerometer's tilt taken in each cycle: the lean follows it within a second.
constexpr double kAccelerometerShare = 0.05;
constexpr double kGravity = 9.81, kGravityTolerance = 2.0;  // m/s²
// The farthest a landing moves: beyond this, the foot would reach for the other leg.
constexpr double kMaxLandingShift = 0.05;
}  // namespace

balance_feedback::balance_feedback(const walk_params& params) : gains(params) {
  const walk_params& g = gains;
  legs_on_ = g.balance_ankle_pitch_tilt != 0 || g.balance_ankle_pitch_rate != 0 ||
             g.balance_ankle_pitch_cop != 0 || g.balance_ankle_roll_tilt != 0 ||
             g.balance_ankle_roll_rate != 0 || g.balance_ankle_roll_cop != 0 ||
             g.balance_hip_pitch_tilt != 0 || g.balance_hip_roll_tilt != 0;
  placement_on_ = g.balance_step_forward != 0 || g.balance_step_sideways != 0;
}

void balance_feedback::sense(const balance_reading& reading, double dt) {
  // Leaning forward turns the forward axis down: gravity's reaction then shows along -x.
  const double tilt_pitch = std::atan2(-reading.acc_x, reading.acc_z);
  const double tilt_roll = std::atan2(-reading.acc_y, reading.acc_z);
  pitch_rate = reading.rate_y;  // about the left axis: the forward axis goes down
  roll_rate = -reading.rate_x;  // about the forward axis: the left axis goes up, a lean right
  // Far from gravity's magnitude the accelerometer shows an impact or the body carried, not the
  // tilt: then only the gyroscope counts.
  const double g = std::sqrt(reading.acc_x * reading.acc_x + reading.acc_y * reading.acc_y +
                             reading.acc_z * reading.acc_z);
  const double a = std::fabs(g - kGravity) < kGravityTolerance ? kAccelerometerShare : 0;
  pitch = (1 - a) * (pitch + pitch_rate * dt) + a * tilt_pitch;
  roll = (1 - a) * (roll + roll_rate * dt) + a * tilt_roll;
  cop_x = reading.cop_x;
  cop_y = reading.cop_y;
}

void balance_feedback::correct_legs(double left[6], double right[6], bool left_supports,
                                    bool right_supports) const {
  if (!legs_on_) return;
  const walk_params& g = gains;
  const double ankle_pitch = g.balance_ankle_pitch_tilt * pitch +
                             g.balance_ankle_pitch_rate * pitch_rate +
                             g.balance_ankle_pitch_cop * cop_x;
  const double ankle_roll = g.balance_ankle_roll_tilt * roll +
                            g.balance_ankle_roll_rate * roll_rate +
                            g.balance_ankle_roll_cop * cop_y;
  const double hip_pitch = g.balance_hip_pitch_tilt * pitch;
  const double hip_roll = g.balance_hip_roll_tilt * roll;
  for (double* leg : {left_supports ? left : nullptr, right_supports ? right : nullptr}) {
    if (!leg) continue;
    leg[1] += hip_roll;
    leg[2] += hip_pitch;
    leg[4] += ankle_pitch;
    leg[5] += ankle_roll;
  }
}

double balance_feedback::landing_shift_forward() const {
  return std::clamp(gains.balance_step_forward * pitch, -kMaxLandingShift, kMaxLandingShift);
}

double balance_feedback::landing_shift_left() const {
  return std::clamp(gains.balance_step_sideways * roll, -kMaxLandingShift, kMaxLandingShift);
}
