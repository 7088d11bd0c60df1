// Tunable constants of the behaviour machines. The defaults are the machines as designed.
#pragma once

struct behaviour_params {
  double walk_step_duration = 0.24;  // step duration of every walk but the shot, seconds
  double shot_step_duration = 0.17;  // shorter steps, to run through the ball, seconds
};
