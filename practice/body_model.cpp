/*
 * Turns joint angles into torso-frame positions and orientations of head, arms and legs, plus the
 * centre of mass. Points are written as they lie in the zero pose; hinge motions, composed from
 * the torso outwards, then carry them to where the angles put them. The limb functions add to one
 * shared mass sum, which forward_kinematics divides by the total mass once head, torso and limbs
 * are in. The tables of joints and robot types supply the axes and the dimensions that vary.
 */
#include "practice/body_model.h"

#include <initializer_list>

namespace practice {

namespace {

// Both parts of the slanted hip axis have this size, which keeps the axis at unit length: 0.5 +
// 0.5 = 1.
constexpr double kHalfSqrt2 = 0.70710678118654752;
const Vec3 kPitchAxis{0, -1, 0};
const Vec3 kRollAxis{1, 0, 0};
const Vec3 kYawAxis{0, 0, 1};

// Body points in the zero pose, torso frame.
const Vec3 kNeck{0, 0, 0.09};
const Vec3 kHeadCentre{0, 0, 0.155};
constexpr double kShoulderY = 0.098, kShoulderZ = 0.075;
// Shoulder to elbow of type 0 (0.02 to the upper arm, then its elbow offset 0.07); the other types
// lengthen it by their longer elbow offset.
constexpr double kShoulderToElbow = 0.09;
const Vec3 kLowerArmPoint{0.05, 0, 0.009};  // from the elbow; seen about 0.18 m from the camera
constexpr double kHipX = -0.01, kHipZ = -0.115;
constexpr double kAnkleToSole = 0.05, kAnkleToFootCentre = 0.04;

// Masses (kg). What the model lists beside these (neck, shoulder joints) is added to the torso.
constexpr double kHeadMass = 0.35, kUpperArmMass = 0.15, kLowerArmMass = 0.2;
constexpr double kThighMass = 0.275, kShankMass = 0.225, kFootMass = 0.2;
constexpr double kHipJointsMass = 0.09 + 0.125, kAnkleJointMass = 0.125;
constexpr double kLimbsMass =
    kHeadMass + 2 * (kUpperArmMass + kLowerArmMass + kThighMass + kShankMass + kFootMass +
                     kHipJointsMass + kAnkleJointMass);
// The limbs come to 0.35 + 2 · 1.39 = 3.13 kg, which leaves 1.48 kg here. Taking the remainder
// keeps the parts summing to kTotalMass, the divisor of the centre of mass, when a limb's mass
// changes.
constexpr double kTorsoMass = kTotalMass - kLimbsMass;

// The turn of a hinge at `centre` (zero-pose coordinates) composed onto its parent's motion.
Pose hinge(const Pose& parent, const Vec3& centre, const Vec3& axis, double angle) {
  const Rot r = axis_angle(axis, angle);
  // The translation makes `centre` the fixed point: r * centre + centre - r * centre = centre. A
  // quarter turn about z at (1, 0, 0) takes (2, 0, 0) to (1, 1, 0).
  return parent * Pose{r, centre - r * centre};
}

struct MassSum {
  Vec3 moment;
  void add(double mass, const Vec3& at) { moment = moment + mass * at; }
};

ArmFrames arm_frames(const JointAngles& q, const BodyType& type, Side side, MassSum& mass) {
  const double s = side == kLeft ? 1 : -1;
  // The arm's other joints are reached as first + 1 to first + 3, so they must stay consecutive in
  // Joint and kJoints.
  const int first = side == kLeft ? kLShoulderPitch : kRShoulderPitch;
  const Vec3 shoulder{0, s * kShoulderY, kShoulderZ};
  Pose g = hinge(Pose{}, shoulder, kJoints[first].axis, q[first]);
  g = hinge(g, shoulder, kJoints[first + 1].axis, q[first + 1]);
  g = hinge(g, shoulder, kJoints[first + 2].axis, q[first + 2]);
  // For type 1 this is 0.09 + (0.10664 - 0.07) = 0.12664.
  const double upper_arm = kShoulderToElbow + (type.elbow - kBodyTypes[0].elbow);
  const Vec3 elbow = shoulder + Vec3{upper_arm, 0, 0};
  const Pose lower = hinge(g, elbow, kJoints[first + 3].axis, q[first + 3]);
  ArmFrames arm{shoulder, g * elbow, lower * (elbow + kLowerArmPoint)};
  mass.add(kUpperArmMass, g * (shoulder + Vec3{upper_arm / 2, 0, 0}));
  mass.add(kLowerArmMass, arm.lower_arm);
  return arm;
}

LegFrames leg_frames(const JointAngles& q, int type_index, Side side, MassSum& mass) {
  const BodyType& type = kBodyTypes[type_index];
  const double s = side == kLeft ? 1 : -1;
  const int first = side == kLeft ? kLHipYawPitch : kRHipYawPitch;
  const Vec3 hip{kHipX, s * type.hip_y, kHipZ};
  const Vec3 knee = hip + Vec3{0, 0, -type.thigh};
  const Vec3 ankle = knee + Vec3{0, 0, -type.tibia};
  Pose g = hinge(Pose{}, hip, kJoints[first].axis, q[first]);
  g = hinge(g, hip, kJoints[first + 1].axis, q[first + 1]);
  const Pose thigh = hinge(g, hip, kJoints[first + 2].axis, q[first + 2]);
  const Pose shank = hinge(thigh, knee, kJoints[first + 3].axis, q[first + 3]);
  g = hinge(shank, ankle, kJoints[first + 4].axis, q[first + 4]);
  const Pose foot = hinge(g, ankle, kJoints[first + 5].axis, q[first + 5]);
  LegFrames leg;
  leg.hip = hip;
  leg.knee = thigh * knee;
  leg.ankle = shank * ankle;
  // `foot` acts on zero-pose coordinates. Keeping its rotation but moving the origin to the sole
  // point gives a frame for coordinates measured from the sole, which is how push_ball places the
  // foot box.
  leg.sole = Pose{foot.R, foot * (ankle + Vec3{0, 0, -kAnkleToSole})};
  leg.foot_centre = foot * (ankle + Vec3{kFootCentreAhead, 0, -kAnkleToFootCentre});
  leg.foot_body = foot * (ankle + Vec3{foot_body_ahead(type_index), 0, -kAnkleToFootCentre});
  if (type.toe) {
    // The hinge runs across the foot where the toe begins, at the foot box's middle height.
    const Vec3 toe_hinge =
        ankle + Vec3{kFootCentreAhead + kFootLength / 2 - kToeLength, 0, -kAnkleToFootCentre};
    const int toe = side == kLeft ? kLToe : kRToe;
    const Pose toe_pose = hinge(foot, toe_hinge, kJoints[toe].axis, q[toe]);
    leg.toe = Pose{toe_pose.R, toe_pose * (ankle + Vec3{kToeCentreAhead, 0, -kAnkleToSole})};
  } else {
    leg.toe = Pose{foot.R, foot * (ankle + Vec3{kToeCentreAhead, 0, -kAnkleToSole})};
  }
  mass.add(kHipJointsMass, hip);
  mass.add(kThighMass, 0.5 * (leg.hip + leg.knee));
  mass.add(kShankMass, 0.5 * (leg.knee + leg.ankle));
  mass.add(kAnkleJointMass, leg.ankle);
  // Uses the whole foot box with the toe straight, so bending type 4's toe does not shift the
  // centre of mass.
  mass.add(kFootMass, leg.foot_centre);
  return leg;
}

}  // namespace

// Rows are indexed by Joint, so their order must follow the enum. The two hip yaw-pitch axes
// mirror each other: equal angles move the legs symmetrically and the ranges agree. Roll and arm
// yaw axes are the same on both sides, so symmetric movement needs opposite signs and the ranges
// swap, as in -95 to 1 for raj2 and -1 to 95 for laj2.
const JointInfo kJoints[kJointCount] = {
    {"hj1", "he1", kYawAxis, -120, 120},
    {"hj2", "he2", kPitchAxis, -45, 45},
    {"raj1", "rae1", kPitchAxis, -120, 120},
    {"raj2", "rae2", kYawAxis, -95, 1},
    {"raj3", "rae3", kRollAxis, -120, 120},
    {"raj4", "rae4", kYawAxis, -1, 90},
    {"laj1", "lae1", kPitchAxis, -120, 120},
    {"laj2", "lae2", kYawAxis, -1, 95},
    {"laj3", "lae3", kRollAxis, -120, 120},
    {"laj4", "lae4", kYawAxis, -90, 1},
    {"rlj1", "rle1", {0, kHalfSqrt2, kHalfSqrt2}, -90, 1},
    {"rlj2", "rle2", kRollAxis, -45, 25},
    {"rlj3", "rle3", kPitchAxis, -25, 100},
    {"rlj4", "rle4", kPitchAxis, -130, 1},
    {"rlj5", "rle5", kPitchAxis, -45, 75},
    {"rlj6", "rle6", kRollAxis, -25, 45},
    {"llj1", "lle1", {0, kHalfSqrt2, -kHalfSqrt2}, -90, 1},
    {"llj2", "lle2", kRollAxis, -25, 45},
    {"llj3", "lle3", kPitchAxis, -25, 100},
    {"llj4", "lle4", kPitchAxis, -130, 1},
    {"llj5", "lle5", kPitchAxis, -45, 75},
    {"llj6", "lle6", kRollAxis, -45, 25},
    {"rlj7", "rle7", kPitchAxis, -1, 70},
    {"llj7", "lle7", kPitchAxis, -1, 70},
};

// The robot types' body facts, as rcssserver3d 0.7.2 builds them (its common joint speed,
// 6.1395 rad/s, is kMaxJointSpeed here).
const BodyType kBodyTypes[kRobotTypeCount] = {
    {0.12, 0.10, 0.055, 0.07, kMaxJointSpeed, kMaxJointSpeed, false},
    {0.13832, 0.11832, 0.055, 0.10664, kMaxJointSpeed, kMaxJointSpeed, false},
    {0.12, 0.10, 0.055, 0.07, 8.80667, 3.47234, false},
    {0.147868424, 0.127868424, 0.072954143, 0.125736848, kMaxJointSpeed, kMaxJointSpeed, false},
    {0.12, 0.10, 0.055, 0.07, kMaxJointSpeed, kMaxJointSpeed, true},
};

BodyFrames forward_kinematics(const JointAngles& q, int type) {
  BodyFrames body;
  MassSum mass;
  Pose head = hinge(Pose{}, kNeck, kYawAxis, q[kHeadYaw]);
  head = hinge(head, kNeck, kPitchAxis, q[kHeadPitch]);
  body.camera = Pose{head.R, head * kHeadCentre};
  mass.add(kHeadMass, body.camera.t);
  // The torso's mass sits at the origin and adds no moment; it counts through the division by
  // kTotalMass below.
  mass.add(kTorsoMass, {});
  for (Side side : {kLeft, kRight}) {
    body.arm[side] = arm_frames(q, kBodyTypes[type], side, mass);
    body.leg[side] = leg_frames(q, type, side, mass);
  }
  body.com = (1.0 / kTotalMass) * mass.moment;
  return body;
}

}  // namespace practice
