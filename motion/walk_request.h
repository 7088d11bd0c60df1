// Walk requests: the sequencing state of NaoBehavior::apply_walk, the leg angle buffers filled
// by NaoBehavior::check_walk, and their conversion into leg speed commands.
#pragma once

#include <cstddef>

// Leg angles from the inverse kinematics, radians, hip yaw-pitch to ankle roll; entry j belongs
// to joint llj(j+1) on the left and rlj(j+1) on the right.
extern double theta_left[6];
extern double theta_right[6];

// Sequencing state of apply_walk: one set for the process, so one walk request at a time.
struct WalkRequestSequence {
  bool first_time = true;      // the walk start pose is still being approached
  bool first_time_end = true;  // the walk generator has not been started yet
  bool first_move_end = true;  // the walk has not ended yet
};

// The one process-wide set.
WalkRequestSequence& walk_request_sequence();

// Back to the start values, so that a test can begin from a clean state.
void ResetWalkRequestSequence();

// Always enough for the twelve leg commands, whatever the angles.
inline constexpr std::size_t kLegCommandsCapacity = 12 * 64;

// The twelve commands "(%s %.2f)" in the order lle1, rle1, lle2, rle2, ... lle6, rle6, from the
// target angles (radians, in the server's sign convention) and the sensed angles (degrees):
// speed = (target - sensed) / 4, in degrees. Writes into `out` (kLegCommandsCapacity chars) and
// returns the length of the text.
std::size_t FormatLegSpeedCommands(const double* target_left, const double* target_right,
                                   const double* sensed_left, const double* sensed_right,
                                   char* out);
