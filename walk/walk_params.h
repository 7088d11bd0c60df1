// The walk generator's tunable constants (walk/tunable.h). The defaults are the walk as designed;
// a params file may move them within their ranges. The heights and the distance between the
// feet are the plain body's: walk::walk fits them to the body's legs.
#pragma once

#include "walk/tunable.h"

#define WALK_TUNABLES(X, X_AS)                                                          \
  X_AS(step_x_default, step_forward_max, 0.09, 0.04, 0.16,                              \
       "largest step forward, m: longer strides, fewer steps")                          \
  X_AS(step_y_default, step_sideways_max, 0.07, 0.03, 0.12, "largest step sideways, m") \
  X(step_turn_max, 0.6981317007977318, 0.2, 1.0,                                        \
    "largest turn per step of a turn on the spot, rad")                                 \
  X(step_height, 0.025, 0.01, 0.05, "highest lift of the swing foot, m")                \
  X_AS(com_height, pendulum_height, 0.3, 0.2, 0.4,                                      \
       "height of the inverted pendulum, m: the sway's time constant")                  \
  X(double_support_ratio, 0, 0, 0.5, "share of each step with both feet on the ground") \
  X_AS(long_offset_Torso_2_COM, torso_com_offset, 0, -0.03, 0.03,                       \
       "centre of mass ahead of the torso reference point, m: leans the walk")          \
  X_AS(long_offset_MidAnkles_2_Torso_Init, torso_ankle_offset, 0.0108, -0.02, 0.04,     \
       "torso ahead of the mid-ankles at rest, m: leans the stance")                    \
  X_AS(torso_center_height_default, torso_height, 0.311486, 0.26, 0.34,                 \
       "torso reference point above the soles, m: how bent the knees walk")             \
  X_AS(dist_between_feet_p_points, feet_distance, 0.11, 0.08, 0.14,                     \
       "lateral distance between the feet, m")                                          \
  BALANCE_TUNABLES(X)

// The balance feedback's gains (walk/balance.h): each 0 leaves the walk as designed. Lean is the
// body's tilt forward or to the left, as the gyroscope and the accelerometer show it; the centre
// of pressure is the feet's, from the middle of the soles on the ground.
#define BALANCE_TUNABLES(X)                                                                       \
  X(balance_ankle_pitch_tilt, 0.0, -0.3, 0.3,                                                     \
    "the supporting ankles' pitch per rad of forward lean")                                       \
  X(balance_ankle_pitch_rate, 0.0, -0.1, 0.1,                                                     \
    "the supporting ankles' pitch per rad/s of forward tilt rate, s")                             \
  X(balance_ankle_pitch_cop, 0.0, -1.5, 1.5,                                                      \
    "the supporting ankles' pitch per metre of the centre of pressure ahead, rad/m")              \
  X(balance_ankle_roll_tilt, 0.0, -0.3, 0.3, "the supporting ankles' roll per rad of lean left")  \
  X(balance_ankle_roll_rate, 0.0, -0.1, 0.1,                                                      \
    "the supporting ankles' roll per rad/s of tilt rate left, s")                                 \
  X(balance_ankle_roll_cop, 0.0, -1.5, 1.5,                                                       \
    "the supporting ankles' roll per metre of the centre of pressure left, rad/m")                \
  X(balance_hip_pitch_tilt, 0.0, -0.3, 0.3, "the supporting hips' pitch per rad of forward lean") \
  X(balance_hip_roll_tilt, 0.0, -0.3, 0.3, "the supporting hips' roll per rad of lean left")      \
  X(balance_step_forward, 0.0, -0.3, 0.3,                                                         \
    "the next landing moved forward per rad of forward lean, m/rad")                              \
  X(balance_step_sideways, 0.0, -0.3, 0.3,                                                        \
    "the next landing moved left per rad of lean left, m/rad")                                    \
  X(arm_swing, 0.0, 0.0, 3.0,                                                                     \
    "shoulder pitch against the leg of its side, rad per metre the foot leads")                   \
  X(torso_lean, 0.0, -0.1, 0.1, "the torso pitched forward over the walking legs, rad")

struct walk_params {
  WALK_TUNABLES(TUNABLE_MEMBER, TUNABLE_MEMBER_AS)
};
