// Tunable constants of the walk requests and the alignment before a shot (walk/tunable.h). The
// defaults are the requests as designed.
#pragma once

#include "walk/tunable.h"

// Each row gives a default, then its lower and upper bound, and whoever expands the list decides
// through X and X_AS what a row becomes. The values act at different times: searched_getups is
// read while LoadMotions picks the get-up files, so a later change leaves loaded motions as they
// are, while kick_speed_divisor is read on each playback cycle and must stay above zero: at 2.75,
// a joint 11 degrees short is driven at 4.
#define MOTION_TUNABLES(X, X_AS)                                                          \
  X(align_side_step, 0.15, 0.05, 0.3,                                                     \
    "side step that brings the heading onto the goal before a shot, m")                   \
  X(align_side_from_miss, 0, 0, 1,                                                        \
    "1: a heading that misses the goal picks the side step's side from where it misses "  \
    "(0: only one through the mouth does, and a miss keeps the last side)")               \
  X(turn_step_duration, 0.18, 0.12, 0.24, "step duration of a turn, s")                   \
  X_AS(rot_center_x, turn_centre, -0.01, -0.1, 0.1, "turn centre on the forward axis, m") \
  X(walk_approach_steps, 15, 1, 30,                                                       \
    "cycles of the move into the walk start pose before every walk, less two")            \
  X(searched_getups, 0, 0, 1,                                                             \
    "1: the get-ups of dataGetup/ (a robot type's own in types/N/), 0: those of data2/")  \
  X(kick_speed_divisor, 2.75, 1.0, 4.0,                                                   \
    "kick motions' joint speed, (target - angle) / this, one step a cycle: smaller is quicker")

// Expands the list into members, so a tunable is added or removed in the list and not here; the
// motion code reads them through tunables.motion.
struct motion_params {
  MOTION_TUNABLES(TUNABLE_MEMBER, TUNABLE_MEMBER_AS)
};
