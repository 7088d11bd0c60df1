// Tunable constants of the walk requests. The defaults are the requests as designed.
#pragma once

struct motion_params {
  double turn_step_duration = 0.18;  // step duration of a turn, seconds
  double turn_centre = -0.01;        // turn centre on the forward axis, metres
  double walk_approach_steps = 15;   // cycles of the approach to the walk start pose, less two
  double align_side_step = 0.15;     // side step that brings the heading onto the goal, metres
  // 1: a heading that misses the goal also picks the side step's side, from where it misses;
  // 0 as designed: only a heading through the mouth does, so a miss keeps the last side.
  double align_side_from_miss = 0;
  // The kick motions' joint speed: (target - angle) / this, one step a cycle.
  double kick_speed_divisor = 2.8;
};
