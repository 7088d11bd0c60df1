// The simulated Nao as the practice server models it: its 22 hinge joints (names, axes, ranges),
// the two toe joints of robot type 4, the body facts of the five robot types and the forward
// kinematics of the whole body in the torso frame (x forward, y left, z up, origin at the torso
// centre). Dimensions and masses are those of the robot model.
#pragma once

#include "practice/geometry.h"

namespace practice {

// The 22 hinges in the order the server reports them, then the toes of robot type 4 (reported
// after the ankle roll of their leg).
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
  kRToe,
  kLToe,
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

constexpr double kMaxJointSpeed = 6.14;  // rad/s, every joint but the ankles of robot type 2
constexpr double kTotalMass = 4.61;      // kg
constexpr double kGravity = 9.81;

// Sole: the foot box is 0.16 long and 0.08 wide; its centre lies 0.03 in front of the point
// below the ankle that the sole frame is attached to.
constexpr double kFootLength = 0.16;
constexpr double kFootWidth = 0.08;
constexpr double kFootCentreAhead = 0.03;
constexpr double kFootBoxHeight = 0.02;

enum Side { kLeft = 0, kRight = 1 };

// The heterogeneous robots of the server, `(scene rsg/agent/nao/nao_hetero.rsg N)`; `nao.rsg`
// is type 0. What differs between them; everything else is the same body.
constexpr int kRobotTypeCount = 5;
struct BodyType {
  double thigh;  // hip joint to knee joint
  double tibia;  // knee joint to ankle joint
  double hip_y;  // lateral offset of each hip joint from the torso centre line
  double elbow;  // elbow offset along the upper arm (the shoulder lies 0.02 further back)
  double ankle_pitch_speed, ankle_roll_speed;  // speed caps of lj5 and lj6 (rad/s)
  bool toe;                                    // a toe hinge lj7 at the front of each foot
};
extern const BodyType kBodyTypes[kRobotTypeCount];

// Type 4's toe: the front of the 0.16 foot box, hinged to the foot's back part at the foot box's
// middle height. With the toe at 0 the two make the sole of the other types. Along the foot, from
// the point below the ankle: the foot part's centre and the toe's.
constexpr double kToeLength = 0.035517656;
constexpr double kToeFootLength = kFootLength - kToeLength;  // the foot part: 0.124482344
constexpr double kToeFootCentreAhead = kFootCentreAhead - kToeLength / 2;
constexpr double kToeCentreAhead = kFootCentreAhead + kFootLength / 2 - kToeLength / 2;

// How far the centre of a robot type's foot body lies ahead of the point below the ankle (type 4:
// the foot part without the toe).
inline double foot_body_ahead(int type) {
  return kBodyTypes[type].toe ? kToeFootCentreAhead : kFootCentreAhead;
}

struct LegFrames {
  Vec3 hip, knee, ankle;
  Pose sole;         // origin 0.05 below the ankle joint; axes of the foot
  Vec3 foot_centre;  // centre of the whole foot box (with the toe at 0, for type 4)
  Vec3 foot_body;    // centre of the foot body's box (type 4: the foot part without the toe)
  Pose toe;          // type 4: origin at the middle of the toe's bottom; axes of the toe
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

// `type`: 0 … kRobotTypeCount - 1.
BodyFrames forward_kinematics(const JointAngles& q, int type = 0);

}  // namespace practice
