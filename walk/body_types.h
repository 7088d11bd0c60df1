// The server's five robot types as facts of their bodies: what the leg kinematics, the walk's
// geometry and the joint commands of each type must know. Type 0 is the plain body.
#pragma once

#include "walk/leg_kinematics.h"

struct body_type {
  leg_geometry leg;
  double ankle_pitch_speed;  // largest joint speeds of the ankle, rad/s; the others are 6.1395
  double ankle_roll_speed;
  double toe_length;       // 0 for a body without toe joints
  const char* stand_file;  // the walk start pose written for these legs
};

inline constexpr int kBodyTypeCount = 5;

// The body of type 0 to kBodyTypeCount - 1.
const body_type& BodyType(int type);
