// One keyframe motion: a table of joint target angles, one column per joint, one row per step.
#pragma once

#include <ostream>

class NaoBehavior;

constexpr int BH_STEP_WIDTH = 22;     // most columns one motion holds
constexpr int BH_STEP_HEIGHT = 1024;  // most steps one motion holds

class bh_step {
 public:
  int joint_id[BH_STEP_WIDTH];  // JointID of each column, -1 beyond head_size
  int head_size;                // columns in use
  // Target angles in degrees, in the file's sign convention; step s, column c is at
  // s * head_size + c.
  float values[BH_STEP_WIDTH * BH_STEP_HEIGHT];
  int height;        // steps read
  int current_step;  // play position of sequential playback

  bh_step() { init(); }

  void init();
  bool load(const char* path, NaoBehavior* agent);

  // Sequential playback: one cycle of the step at current_step; false once the last step has
  // been played for the last time.
  bool next(std::ostream& out, NaoBehavior* agent);
  // The kick's quicker playback: one step a cycle, each joint driven at (target - angle) /
  // divisor, without the dead band; false once the last step has been played.
  bool next_quick(std::ostream& out, NaoBehavior* agent, double divisor);
  // One increment of the approach to step `row`; false on its last call.
  bool interpolate(int row, std::ostream& out, NaoBehavior* agent);
  // The same approach in `increments` increments instead of nb_static_interpolate.
  bool interpolate(int row, std::ostream& out, NaoBehavior* agent, int increments);
};
