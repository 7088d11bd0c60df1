// One simulated robot body: joint angles driven by speed commands, a kinematic torso pose
// carried by the support foot, falls, lying and getting up, and the body sensors.
#pragma once

#include "practice/body_model.h"

namespace practice {

enum class Posture { kStanding, kLyingOnFront, kLyingOnBack };

// Thresholds of the fall and get-up rules (see README.md).
constexpr double kFallLeanDeg = 45;       // torso lean that topples the robot at once
constexpr double kComMargin = 0.05;       // how far the COM may leave the support area
constexpr double kComOutsideTime = 0.2;   // for how long before the robot falls
constexpr double kGroundContact = 0.005;  // a sole this close to the ground touches it
constexpr double kSupportSwitch = 0.001;  // the other sole must be this much lower to take over
constexpr double kMinLyingTime = 1.0;     // a get-up cannot end sooner
constexpr double kFoldedHipDeg = 70;      // legs folded out like a frog's: hips bent this far, …
constexpr double kFoldedKneeDeg = -100;   // … knees bent this far, …
constexpr double kFrogYawPitchDeg = -60;  // … hip yaw-pitch turned this far …
constexpr double kFrogRollDeg = 10;       // … and hips rolled out this far (unlike any walk)
constexpr double kStandLeanDeg = 20;      // standing configuration: torso this upright …
constexpr double kStandHeight = 0.30;     // … this high above each sole …
constexpr double kStandSoleLevel = 0.02;  // … with the soles this level …
constexpr int kStandCycles = 5;           // … for this many cycles
constexpr double kSitArmsDeg = -100;      // lying on the back: both arms pushed behind this far …
constexpr double kSitHipDeg = 80;         // … while both hips bend this far …
constexpr double kSitKneeDeg = -30;       // … with the knees no more bent than this sit it up

struct FootContact {
  bool touching = false;
  Vec3 centre_of_pressure;  // in the foot's frame, server axes (m)
  Vec3 force;               // server axes (N)
};

class Robot {
 public:
  // A body of robot type `type` (0 … kRobotTypeCount - 1), standing at the origin.
  explicit Robot(int type = 0);

  int type() const { return type_; }
  bool has_toes() const { return kBodyTypes[type_].toe; }
  // The joint's speed cap (rad/s): kMaxJointSpeed, but the ankles of type 2; 0 for the toes of a
  // robot without them.
  double max_speed(int joint) const;

  // Sets a joint's angular velocity (rad/s), clamped to the joint's speed cap. It stays in force
  // until the next command.
  void command_speed(int joint, double speed);

  // Stands the body upright on its lower foot with the torso at (x, y) facing `heading` (rad),
  // whatever it was doing before; the joint angles are kept.
  void place(double x, double y, double heading);
  // Lays the body down where it stands.
  void knock_over(Posture onto);
  // Moves the standing body along the ground by `offset` as a whole, as a push would: not a
  // movement of its parts, not walked.
  void shove(Vec3 offset);

  // Advances the body by `dt` seconds: joints, pose, falls and getting up.
  void step(double dt);

  Posture posture() const { return posture_; }
  bool fallen() const { return posture_ != Posture::kStanding; }
  double x() const { return torso_.t.x; }
  double y() const { return torso_.t.y; }
  double heading() const { return heading_; }
  const Pose& torso() const { return torso_; }
  // Horizontal velocity of a foot centre over the last step (m/s).
  Vec3 foot_velocity(Side side) const;
  double angle(int joint) const { return q_[joint]; }
  void set_angle(int joint, double radians);

  // Body points in the field frame, valid after the last step or placement.
  Pose camera() const { return torso_ * body_.camera; }
  Vec3 foot_centre(Side side) const { return torso_ * body_.leg[side].foot_centre; }
  // Where others see the foot: the centre of its foot body (type 4: without the toe).
  Vec3 foot_body(Side side) const { return torso_ * body_.leg[side].foot_body; }
  Pose sole(Side side) const { return torso_ * body_.leg[side].sole; }
  Vec3 lower_arm(Side side) const { return torso_ * body_.arm[side].lower_arm; }
  Vec3 centre_of_mass() const { return torso_ * body_.com; }
  // True in the cycle in which the body was placed, laid down or stood up: its motion in that
  // cycle is not a movement of its parts.
  bool jumped() const { return jumped_; }
  // How often the body has been put somewhere as a whole: placed, laid down or stood up (a push
  // is not one: it moves the body as on the real server).
  long relocations() const { return relocations_; }

  // Sensors, in the torso's server frame (x right, y forward, z up).
  Vec3 gyro_deg_per_s() const;
  Vec3 acceleration() const;
  FootContact foot_contact(Side side) const;
  // Type 4's toe: touching only while it carries part of its foot's weight (see README.md).
  FootContact toe_contact(Side side) const;

  int falls = 0;
  int getups = 0;

 private:
  void update_standing_pose();
  void check_falls(double dt);
  void count_fall();
  void fall(Posture onto);
  void lie_down(Posture onto, Vec3 at);
  void update_lying(double dt);
  bool legs_in_standing_configuration() const;
  double support_area_excess(Vec3 point) const;
  // The weight a sole on the ground carries (N), and where, in its sole frame, the centre of mass
  // lies; false when the sole does not touch the ground or the robot lies.
  bool sole_load(Side side, double& weight, Vec3& com_on_sole) const;
  bool toe_touches(Side side) const;

  int type_ = 0;
  JointAngles q_{};
  double speed_[kJointCount] = {};
  BodyFrames body_;
  Posture posture_ = Posture::kStanding;
  Pose torso_;
  Pose previous_torso_;
  Vec3 previous_foot_[2];
  double heading_ = 0;  // facing direction on the ground (rad); kept while lying
  Side support_ = kLeft;
  Pose support_sole_;  // on the ground, flat
  double dt_ = 0.02;
  bool jumped_ = true;
  long relocations_ = 0;
  double com_outside_time_ = 0;
  bool placed_from_lying_ = false;  // placed while lying, and not yet stepped since
  // Get-up progress while lying.
  double lying_time_ = 0;
  bool legs_folded_ = false;
  int standing_cycles_ = 0;
  bool sat_up_ = false;      // lying on the back, it has sat up
  bool fold_counts_ = true;  // a fold of the legs now counts towards getting up
};

}  // namespace practice
