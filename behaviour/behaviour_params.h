// Tunable constants of the behaviour machines. The defaults are the machines as designed.
#pragma once

struct behaviour_params {
  double walk_step_duration = 0.24;   // step duration of every walk but the shot, seconds
  double shot_step_duration = 0.17;   // shorter steps, to run through the ball, seconds
  double shot_run_through = 1.0;      // metres the shot walks on beyond the ball
  double ball_close_distance = 0.25;  // the ball is close enough to shoot or turn at, metres
  double ball_aligned_angle = 0.15;   // the ball counts as straight ahead within this, radians
  double approach_share = 0.95;       // share of the ball's distance each approach walk covers
  // 1: kick the ball when the goal is in range, else walk it on; 0 as designed: always walk.
  double use_kick = 0;
  double kick_range = 14;  // goal distance within which the striker kicks, metres
  // Where the kick wants the ball from the kicking foot's sole point, metres: ahead of it, and
  // inside its centre line towards the support foot; done within the tolerances.
  double kick_ball_ahead = 0.10;
  double kick_ball_inside = 0.03;
  double kick_tolerance_ahead = 0.1;
  double kick_tolerance_side = 0.08;
};
