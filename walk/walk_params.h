// The walk generator's tunable constants. The defaults are the walk as designed; a params file
// may move them within the ranges the player's table of tunables gives.
#pragma once

struct walk_params {
  double step_x_max = 0.09;                    // largest step forward, metres
  double step_y_max = 0.07;                    // largest step sideways, metres
  double step_angle_max = 0.6981317007977318;  // largest turn per step on the spot, radians
  double step_height = 0.025;                  // swing foot's highest lift, metres
  double com_height = 0.3;                     // pendulum height, metres
  double double_support_ratio = 0;             // share of a step with both feet down
  double torso_com_offset = 0;                 // COM ahead of the torso reference, metres
  double torso_ankle_offset = 0.0108;          // torso ahead of the mid-ankles at rest, metres
  double torso_height = 0.311486;              // torso reference above the soles, metres
  double feet_distance = 0.11;                 // lateral distance between the feet, metres
};
