// Tunable constants of the behaviour machines (walk/tunable.h). The defaults are the machines as
// designed.
#pragma once

#include "walk/tunable.h"

// Each row gives a name, its default, two numbers that enclose the default, and a description; the
// user of the list passes in the macros that say what a row becomes. Every line but the last needs
// its trailing backslash, and a // comment inside would swallow the rows after it, since lines are
// joined before comments are removed. Some rows work together: with approach_share 0.95, a walk
// towards a ball 2 m away leaves 0.1 m, inside ball_close_distance, but from 6 m it leaves 0.3 m
// and another walk is needed.
#define BEHAVIOUR_TUNABLES(X, X_AS)                                                           \
  X(walk_step_duration, 0.24, 0.12, 0.24, "step duration of every walk but the shot, s")      \
  X(shot_step_duration, 0.17, 0.12, 0.24, "step duration of the walk through the ball, s")    \
  X(shot_run_through, 1.0, 0.2, 3.0,                                                          \
    "metres the shot walks on beyond the ball: a longer shot dribbles further")               \
  X(ball_close_distance, 0.25, 0.15, 0.5,                                                     \
    "ball distance within which a player shoots or turns at the ball, m")                     \
  X(ball_aligned_angle, 0.15, 0.05, 0.5,                                                      \
    "ball bearing that counts as straight ahead, rad: fewer, coarser turns")                  \
  X(approach_share, 0.95, 0.5, 1.2, "share of the ball's distance each approach walk covers") \
  X(use_kick, 0, 0, 1, "kick instead of walking through the ball")                            \
  X(kick_range, 14.0, 2.0, 20.0,                                                              \
    "goal distance within which the striker kicks rather than walks the ball on, m")          \
  X(kick_ball_ahead, 0.076, 0.05, 0.3,                                                        \
    "ball centre ahead of the kicking foot's sole point before a kick, m")                    \
  X(kick_ball_inside, -0.019, -0.06, 0.06,                                                    \
    "ball centre inside the kicking foot's centre line before a kick, m")                     \
  X(kick_tolerance_ahead, 0.034, 0.01, 0.15,                                                  \
    "how far ahead or short of its spot the ball may lie for a kick, m")                      \
  X(kick_tolerance_side, 0.089, 0.005, 0.12,                                                  \
    "how far to either side of its spot the ball may lie for a kick, m")                      \
  X(team_play, 0, 0, 1,                                                                       \
    "team play: robots tracked and heard, one striker to the ball, the others to places")     \
  X(team_play_all, 0, 0, 1,                                                                   \
    "with team play, every field player to the ball or its place, not only the strikers")

// The members come from the list, so a new row needs no edit here. A renamed row must also be
// renamed where it is read, as in Behavior::walk_period.
struct behaviour_params {
  BEHAVIOUR_TUNABLES(TUNABLE_MEMBER, TUNABLE_MEMBER_AS)
};
