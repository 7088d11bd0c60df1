#include "practice/robot.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace practice {

namespace {

// Lying orientations: pitched about the torso's left axis so that the accelerometer reads what
// the robot model lists for lying on the back (0, 9.81, -0.2) and on the front (0, -9.5, 2.4).
const double kLyingPitchBack = std::atan2(-9.81, -0.2);
const double kLyingPitchFront = std::atan2(9.5, 2.4);
constexpr double kLyingHeightBack = 0.05;   // torso centre: half the torso's depth
constexpr double kLyingHeightFront = 0.08;  // resting on the arms
constexpr double kFallDistance = 0.2;       // the torso lands this far from where it stood
constexpr double kTipDistance = 0.2;        // tipping from sitting onto the front moves it this far

Vec3 to_server_axes(const Vec3& v) {
  return {-v.y, v.x, v.z};
}

// The same frame laid flat on the ground: its yaw kept, its tilt removed, its height 0.
Pose flattened(const Pose& p) {
  const Vec3 forward = p.R.column(0);
  return Pose{rot_z(std::atan2(forward.y, forward.x)), {p.t.x, p.t.y, 0}};
}

struct Point2 {
  double x, y;
};

double cross2(const Point2& o, const Point2& a, const Point2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double segment_distance(const Point2& p, const Point2& a, const Point2& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Distance from `p` to the convex hull of `points` (0 inside). Monotone chain; n <= 8.
double hull_excess(Point2 p, Point2* points, int n) {
  for (int i = 1; i < n; ++i) {  // insertion sort by x, then y
    for (int j = i; j > 0 && (points[j].x < points[j - 1].x ||
                              (points[j].x == points[j - 1].x && points[j].y < points[j - 1].y));
         --j) {
      std::swap(points[j], points[j - 1]);
    }
  }
  Point2 hull[16];
  int k = 0;
  for (int i = 0; i < n; ++i) {
    while (k >= 2 && cross2(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  for (int i = n - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && cross2(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  --k;  // the last point repeats the first
  bool inside = k >= 3;
  double distance = 1e9;
  for (int i = 0; i < k; ++i) {
    const Point2& a = hull[i];
    const Point2& b = hull[(i + 1) % k];
    if (cross2(a, b, p) < 0) inside = false;
    distance = std::min(distance, segment_distance(p, a, b));
  }
  return inside ? 0 : distance;
}

int first_leg_joint(Side side) {
  return side == kLeft ? kLHipYawPitch : kRHipYawPitch;
}

double joint_deg(const JointAngles& q, int joint) {
  return q[joint] / kRadPerDeg;
}

// How far a leg is rolled out to its own side, in degrees.
double outward_hip_roll_deg(const JointAngles& q, Side side) {
  const double roll = joint_deg(q, first_leg_joint(side) + 1);
  return side == kLeft ? roll : -roll;
}

// Both legs folded out like a frog's, knees bent at least `knee_deg` (negative).
bool legs_frogged(const JointAngles& q, double knee_deg) {
  for (Side side : {kLeft, kRight}) {
    const int first = first_leg_joint(side);
    if (joint_deg(q, first) > kFrogYawPitchDeg || outward_hip_roll_deg(q, side) < kFrogRollDeg ||
        joint_deg(q, first + 3) > knee_deg) {
      return false;
    }
  }
  return true;
}

}  // namespace

Robot::Robot(int type) : type_(type) {
  place(0, 0, 0);
}

double Robot::max_speed(int joint) const {
  const BodyType& type = kBodyTypes[type_];
  switch (joint) {
    case kLAnklePitch:
    case kRAnklePitch:
      return type.ankle_pitch_speed;
    case kLAnkleRoll:
    case kRAnkleRoll:
      return type.ankle_roll_speed;
    case kLToe:
    case kRToe:
      return type.toe ? kMaxJointSpeed : 0;
    default:
      return kMaxJointSpeed;
  }
}

void Robot::command_speed(int joint, double speed) {
  const double cap = max_speed(joint);
  speed_[joint] = std::clamp(speed, -cap, cap);
}

void Robot::set_angle(int joint, double radians) {
  q_[joint] =
      std::clamp(radians, kJoints[joint].min_deg * kRadPerDeg, kJoints[joint].max_deg * kRadPerDeg);
}

void Robot::place(double x, double y, double heading) {
  placed_from_lying_ = fallen();
  ++relocations_;
  posture_ = Posture::kStanding;
  body_ = forward_kinematics(q_, type_);
  support_ = body_.leg[kRight].sole.t.z < body_.leg[kLeft].sole.t.z ? kRight : kLeft;
  // Stand on the support sole at the origin, then turn and shift the whole body into place.
  const Pose standing = inverse(body_.leg[support_].sole);
  const Rot turn = rot_z(heading - heading_of(standing.R));
  const Vec3 offset = turn * standing.t;
  support_sole_ = Pose{turn, {x - offset.x, y - offset.y, 0}};
  torso_ = support_sole_ * inverse(body_.leg[support_].sole);
  previous_torso_ = torso_;
  for (Side s : {kLeft, kRight}) previous_foot_[s] = foot_centre(s);
  heading_ = heading_of(torso_.R);
  com_outside_time_ = 0;
}

void Robot::knock_over(Posture onto) {
  if (onto == Posture::kStanding) return;
  if (posture_ == Posture::kStanding) {
    ++falls;
    fall(onto);
  } else {
    lie_down(onto, torso_.t);
  }
}

void Robot::shove(Vec3 offset) {
  if (posture_ != Posture::kStanding) return;
  offset.z = 0;
  support_sole_.t = support_sole_.t + offset;
  torso_.t = torso_.t + offset;
  previous_torso_.t = previous_torso_.t + offset;
  for (Side s : {kLeft, kRight}) previous_foot_[s] = previous_foot_[s] + offset;
}

void Robot::step(double dt) {
  dt_ = dt;
  previous_torso_ = torso_;
  for (Side side : {kLeft, kRight}) previous_foot_[side] = foot_centre(side);
  jumped_ = false;
  for (int j = 0; j < kJointCount; ++j) set_angle(j, q_[j] + speed_[j] * dt);
  if (posture_ == Posture::kStanding) {
    update_standing_pose();
    check_falls(dt);
    placed_from_lying_ = false;
  } else {
    update_lying(dt);
  }
}

void Robot::update_standing_pose() {
  body_ = forward_kinematics(q_, type_);
  torso_ = support_sole_ * inverse(body_.leg[support_].sole);
  const Side other = support_ == kLeft ? kRight : kLeft;
  const Pose other_sole = torso_ * body_.leg[other].sole;
  if (other_sole.t.z < -kSupportSwitch) {
    support_ = other;
    support_sole_ = flattened(other_sole);
    torso_ = support_sole_ * inverse(body_.leg[support_].sole);
  }
  heading_ = heading_of(torso_.R);
}

void Robot::check_falls(double dt) {
  const Vec3 up = torso_.R.column(2);
  const Vec3 forward{std::cos(heading_), std::sin(heading_), 0};
  const double lean = std::acos(std::clamp(up.z, -1.0, 1.0)) / kRadPerDeg;
  if (lean > kFallLeanDeg) {
    fall(dot(up, forward) >= 0 ? Posture::kLyingOnFront : Posture::kLyingOnBack);
    count_fall();
    return;
  }
  const Vec3 com = centre_of_mass();
  if (support_area_excess(com) <= kComMargin) {
    com_outside_time_ = 0;
    return;
  }
  com_outside_time_ += dt;
  if (com_outside_time_ + 1e-9 < kComOutsideTime) return;
  const Vec3 support = 0.5 * (foot_centre(kLeft) + foot_centre(kRight));
  fall(dot(com - support, forward) >= 0 ? Posture::kLyingOnFront : Posture::kLyingOnBack);
  count_fall();
}

void Robot::count_fall() {
  // A lying robot that a beam stood up in a pose it cannot stand in never stood: however often
  // the beam is repeated, it is the one fall.
  if (!placed_from_lying_) ++falls;
}

double Robot::support_area_excess(Vec3 point) const {
  Point2 corners[8];
  int n = 0;
  for (Side side : {kLeft, kRight}) {
    const Pose s = sole(side);
    if (s.t.z > kGroundContact) continue;
    for (double dx : {-kFootLength / 2, kFootLength / 2}) {
      for (double dy : {-kFootWidth / 2, kFootWidth / 2}) {
        const Vec3 c = s * Vec3{kFootCentreAhead + dx, dy, 0};
        corners[n++] = {c.x, c.y};
      }
    }
  }
  return hull_excess({point.x, point.y}, corners, n);
}

void Robot::fall(Posture onto) {
  const double direction = onto == Posture::kLyingOnFront ? 1 : -1;
  const Vec3 forward{std::cos(heading_), std::sin(heading_), 0};
  lie_down(onto, torso_.t + (direction * kFallDistance) * forward);
  lying_time_ = 0;
}

void Robot::lie_down(Posture onto, Vec3 at) {
  posture_ = onto;
  ++relocations_;
  const bool front = onto == Posture::kLyingOnFront;
  torso_.R = rot_z(heading_) * axis_angle({0, 1, 0}, front ? kLyingPitchFront : kLyingPitchBack);
  torso_.t = {at.x, at.y, front ? kLyingHeightFront : kLyingHeightBack};
  body_ = forward_kinematics(q_, type_);
  jumped_ = true;
  com_outside_time_ = 0;
  legs_folded_ = false;
  standing_cycles_ = 0;
  sat_up_ = false;
  fold_counts_ = true;
}

void Robot::update_lying(double dt) {
  body_ = forward_kinematics(q_, type_);
  lying_time_ += dt;
  if (posture_ == Posture::kLyingOnBack) {
    if (!sat_up_) {
      // Arms pushed down behind the back lift the shoulders while the hips bend and the
      // straight legs hold the ground: it sits up.
      sat_up_ = true;
      for (Side side : {kLeft, kRight}) {
        const int first = first_leg_joint(side);
        sat_up_ &=
            joint_deg(q_, side == kLeft ? kLShoulderPitch : kRShoulderPitch) <= kSitArmsDeg &&
            joint_deg(q_, first + 2) >= kSitHipDeg && joint_deg(q_, first + 3) >= kSitKneeDeg;
      }
    } else if (legs_frogged(q_, kFoldedKneeDeg)) {
      // Sitting, it folds its legs out and tips forward over them onto its front, facing the
      // way it lay.
      const Vec3 forward{std::cos(heading_), std::sin(heading_), 0};
      lie_down(Posture::kLyingOnFront, torso_.t + kTipDistance * forward);
      fold_counts_ = false;  // the legs it tipped over on are not yet drawn in to stand
    }
    return;
  }
  bool folded = legs_frogged(q_, kFoldedKneeDeg);
  for (Side side : {kLeft, kRight}) {
    folded &= joint_deg(q_, first_leg_joint(side) + 2) >= kFoldedHipDeg;
  }
  fold_counts_ |= !folded;
  legs_folded_ |= folded && fold_counts_;
  const bool ready = legs_folded_ && lying_time_ + 1e-9 >= kMinLyingTime;
  standing_cycles_ = ready && legs_in_standing_configuration() ? standing_cycles_ + 1 : 0;
  if (standing_cycles_ >= kStandCycles) {
    place(torso_.t.x, torso_.t.y, heading_);
    placed_from_lying_ = false;
    jumped_ = true;
    ++getups;
  }
}

bool Robot::legs_in_standing_configuration() const {
  for (Side side : {kLeft, kRight}) {
    const Pose torso_on_sole = inverse(body_.leg[side].sole);
    const Vec3 up = torso_on_sole.R.column(2);
    if (std::acos(std::clamp(up.z, -1.0, 1.0)) / kRadPerDeg > kStandLeanDeg) return false;
    if (torso_on_sole.t.z < kStandHeight) return false;
  }
  const Vec3 right_on_left = inverse(body_.leg[kLeft].sole) * body_.leg[kRight].sole.t;
  return std::fabs(right_on_left.z) <= kStandSoleLevel;
}

Vec3 Robot::foot_velocity(Side side) const {
  const Vec3 v = (1 / dt_) * (foot_centre(side) - previous_foot_[side]);
  return {v.x, v.y, 0};
}

Vec3 Robot::gyro_deg_per_s() const {
  if (jumped_ || dt_ <= 0) return {};
  const Vec3 turn = rotation_vector(transpose(previous_torso_.R) * torso_.R);
  return to_server_axes((kDegPerRad / dt_) * turn);
}

Vec3 Robot::acceleration() const {
  return to_server_axes(transpose(torso_.R) * Vec3{0, 0, kGravity});
}

bool Robot::sole_load(Side side, double& weight, Vec3& com_on_sole) const {
  if (posture_ != Posture::kStanding) return false;
  const Pose s = sole(side);
  if (s.t.z > kGroundContact) return false;
  const Vec3 com = centre_of_mass();
  double share = 1;
  const Side other = side == kLeft ? kRight : kLeft;
  if (sole(other).t.z <= kGroundContact) {
    const Vec3 a = foot_centre(side), b = foot_centre(other);
    const Vec3 ab{b.x - a.x, b.y - a.y, 0};
    const double len2 = dot(ab, ab);
    share = len2 > 0 ? 1 - std::clamp(dot(com - a, ab) / len2, 0.0, 1.0) : 0.5;
  }
  weight = share * kTotalMass * kGravity;
  com_on_sole = inverse(s) * com;
  return true;
}

bool Robot::toe_touches(Side side) const {
  if (!has_toes()) return false;
  // The toe lies on the ground: its bottom, at its back and front edges.
  const Pose toe = torso_ * body_.leg[side].toe;
  for (double dx : {-kToeLength / 2, kToeLength / 2}) {
    if ((toe * Vec3{dx, 0, 0}).z > kGroundContact) return false;
  }
  return true;
}

namespace {

// Type 4's sole in two parts, the foot body and the toe: a toe on the ground takes a share of
// the sole's weight as the two soles share the robot's, by where the centre of mass lies between
// their centres, and each part's centre of pressure lies at its own centre (below the centre of
// mass once it lies beyond them), so that the two add up to the sole's.
struct SoleSplit {
  double toe_share = 0;          // of the sole's weight
  double foot_x = 0, toe_x = 0;  // centres of pressure along the sole, from below the ankle
};

SoleSplit split_sole(double com_x, bool toe_touches) {
  constexpr double kBack = kFootCentreAhead - kFootLength / 2;
  const double foot_centre = kToeFootCentreAhead, foot_front = kBack + kToeFootLength;
  SoleSplit split;
  if (!toe_touches) {
    split.foot_x = std::clamp(com_x, kBack, foot_front);
    return split;
  }
  const double x = std::clamp(com_x, kBack, kFootCentreAhead + kFootLength / 2);
  split.toe_share = std::clamp((x - foot_centre) / (kToeCentreAhead - foot_centre), 0.0, 1.0);
  split.foot_x = std::min(x, foot_centre);
  split.toe_x = std::max(x, kToeCentreAhead);
  return split;
}

}  // namespace

FootContact Robot::foot_contact(Side side) const {
  FootContact contact;
  double weight;
  Vec3 local;
  if (!sole_load(side, weight, local)) return contact;
  contact.touching = true;
  // Centre of pressure: below the centre of mass, kept on the sole, at the bottom of the foot;
  // relative to the foot body's centre.
  Vec3 cop{std::clamp(local.x - kFootCentreAhead, -kFootLength / 2, kFootLength / 2),
           std::clamp(local.y, -kFootWidth / 2, kFootWidth / 2), -kFootBoxHeight / 2};
  if (has_toes()) {
    const SoleSplit split = split_sole(local.x, toe_touches(side));
    cop.x = split.foot_x - kToeFootCentreAhead;
    weight *= 1 - split.toe_share;
  }
  contact.centre_of_pressure = to_server_axes(cop);
  contact.force = to_server_axes(Vec3{0, 0, weight});
  return contact;
}

FootContact Robot::toe_contact(Side side) const {
  FootContact contact;
  double weight;
  Vec3 local;
  if (!has_toes() || !sole_load(side, weight, local) || !toe_touches(side)) return contact;
  const SoleSplit split = split_sole(local.x, true);
  if (split.toe_share <= 0) return contact;
  contact.touching = true;
  const Vec3 cop{split.toe_x - kToeCentreAhead,
                 std::clamp(local.y, -kFootWidth / 2, kFootWidth / 2), -kFootBoxHeight / 2};
  contact.centre_of_pressure = to_server_axes(cop);
  contact.force = to_server_axes(Vec3{0, 0, split.toe_share * weight});
  return contact;
}

}  // namespace practice
