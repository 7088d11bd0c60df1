// Kick or walk the ball on: the choice of the shot, once the heading passes through the goal.
#pragma once

enum class Shot { dribble, kick };

// A kick when the kick is on and the goal lies within its range; the designed walk through the
// ball otherwise.
Shot ChooseShot(bool kick_on, double goal_distance, double kick_range);
