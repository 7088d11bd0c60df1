// The simulated Nao as the practice server models it: its 22 hinge joints (names, axes, ranges)
// and the forward kinematics of the whole body in the torso frame (x forward, y left, z up,
// origin at the torso centre). Dimensions and masses are those of the robot model.
#pragma once

#include "practice/geometry.h"

namespace practice {

// In the order the server reports them.
enum Joint {
  kHeadYaw,
  kHeadPitch,
  kRShoulderPitch,
  kRShoulderRoll,
  kRUpperArmYaw,
  kRElbow,
  kLShoulderPitch,
  kLShoulderRoll,
  kLUpperArmYaw,
  kLElbow,
  kRHipYawPitch,
  kRHipRoll,
  kRHipPitch,
  kRKnee,
  kRAnklePitch,
  kRAnkleRoll,
  kLHipYawPitch,
  kLHipRoll,
  kLHipPitch,
  kLKnee,
  kLAnklePitch,
  kLAnkleRoll,
  kJointCount
};

struct JointInfo {
  const char* perceptor;  // "hj1"
  const char* effector;   // "he1"
  Vec3 axis;              // in the zero pose, torso frame
  double min_deg, max_deg;
};

extern const JointInfo kJoints[kJointCount];

// Joint angles in radians, indexed by Joint.
using JointAngles = double[kJointCount];

constexpr double kMaxJointSpeed = 6.14;  // rad/s
constexpr double kTotalMass = 4.61;      // kg
constexpr double kGravity = 9.81;

// Sole: the foot box is 0.16 long and 0.08 wide; its centre lies 0.03 in front of the point
// below the ankle that the sole frame is attached to.
constexpr double kFootLength = 0.16;
constexpr double kFootWidth = 0.08;
constexpr double kFootCentreAhead = 0.03;
constexpr double kFootBoxHeight = 0.02;

enum Side { kLeft = 0, kRight = 1 };

struct LegFrames {
  Vec3 hip, knee, ankle;
  Pose sole;         // origin 0.05 below the ankle joint; axes of the foot
  Vec3 foot_centre;  // centre of the foot box
};

struct ArmFrames {
  Vec3 shoulder, elbow;
  Vec3 lower_arm;  // the point the camera reports for the lower arm
};

struct BodyFrames {
  Pose camera;  // at the head centre, turned with head yaw and pitch
  LegFrames leg[2];
  ArmFrames arm[2];
  Vec3 com;  // centre of mass
};

BodyFrames forward_kinematics(const JointAngles& q);

}  // namespace practice
