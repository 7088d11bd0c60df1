// Every tunable constant of the player, each group owned by the layer that reads it. Defaults
// give the player as designed; runtime/params.h reads a params file into one of these.
#pragma once

#include "behaviour/behaviour_params.h"
#include "motion/motion_params.h"
#include "walk/walk_params.h"

struct Tunables {
  walk_params walk;
  motion_params motion;
  behaviour_params behaviour;
};
