// Tunable constants of the behaviour machines. The defaults are the machines as designed.
#pragma once

struct behaviour_params {
  double walk_step_duration = 0.24;   // step duration of every walk but the shot, seconds
  double shot_step_duration = 0.17;   // shorter steps, to run through the ball, seconds
  double shot_run_through = 1.0;      // metres the shot walks on beyond the ball
  double ball_close_distance = 0.25;  // the ball is close enough to shoot or turn at, metres
  double ball_aligned_angle = 0.15;   // the ball counts as straight ahead within this, radians
  double approach_share = 0.95;       // share of the ball's distance each approach walk covers
};
