// Playback state shared by every keyframe motion: one pacing phase and one approach exist at a
// time for the whole process.
#pragma once

#include "motion/bh_step.h"

// Increments of one approach (bh_step::interpolate).
extern int nb_static_interpolate;

struct KeyframePlayback {
  int pass = 0;                    // pacing counter of sequential playback
  bool cur_set = false;            // the start angles of the current approach are captured
  int nb_cur_inc = 0;              // increments of the current approach done so far
  float cur0[BH_STEP_WIDTH] = {};  // start angle of each column position, degrees
};

// The one process-wide set.
KeyframePlayback& keyframe_playback();

// Back to the start values, so that a test can begin from a clean state.
void ResetKeyframePlayback();
