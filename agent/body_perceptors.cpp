// HJ, UJ, GYR, ACC and FRP reports: joint angles, the fall state and the walk's balance readings.
#include <cmath>
#include <cstdio>
#include <iostream>

#include "agent/nao_behavior.h"
#include "walk/body_types.h"

namespace {
constexpr double kFallThreshold = 9.0;

bool BeyondThreshold(float a) {
  return a > kFallThreshold || a < -kFallThreshold;
}
}  // namespace

int nb_parse_inc = 0;

// The joint a report names; false (reported when the name is unknown) when there is none.
bool NaoBehavior::ReportedJoint(const sexp::Predicate::Iterator& it, JointID& id) const {
  std::string_view name;
  if (!sexp::GetValue(it, "n", name)) return false;
  const auto joint = joint_id_map.find(name);
  if (joint == joint_id_map.end()) {
    std::cerr << "(NaoBehavior) unknown joint id!" << std::endl;
    return false;
  }
  id = joint->second;
  return true;
}

void NaoBehavior::ParseHingeJointInfo(const sexp::Predicate& predicate) {
  const sexp::Predicate::Iterator it(predicate);
  std::string_view name;
  float angle;
  if (sexp::GetValue(it, "n", name) && (name == "llj7" || name == "rlj7")) {
    if (sexp::GetValue(it, "ax", angle) && std::isfinite(angle)) toe_angle[name[0] == 'r'] = angle;
    return;
  }
  JointID id;
  if (ReportedJoint(it, id) && sexp::GetValue(it, "ax", angle)) {
    hinge_joints[id] = HingeJointSense{angle, 0};
  }
}

std::string NaoBehavior::ToeCommands() const {
  if (robot_type == kPlainBody || BodyType(robot_type).toe_length <= 0) return {};
  // A toe that bends lets the sole roll on its front edge: drive both back to flat, gently.
  char text[64];
  std::snprintf(text, sizeof text, "(lle7 %.2f)(rle7 %.2f)", -toe_angle[0] / 8, -toe_angle[1] / 8);
  return text;
}

void NaoBehavior::ParseUniversalJointInfo(const sexp::Predicate& predicate) {
  const sexp::Predicate::Iterator it(predicate);
  JointID id;
  if (!ReportedJoint(it, id)) return;
  float angle1, angle2;
  if (!sexp::GetValue(it, "ax1", angle1)) {
    std::cerr << "(NaoBehavior) could not parse universal joint angle1!" << std::endl;
    return;
  }
  if (!sexp::GetValue(it, "ax2", angle2)) {
    std::cerr << "(NaoBehavior) could not parse universal joint angle2!" << std::endl;
    return;
  }
  universal_joints[id] = UniversalJointSense{angle1, angle2, 0, 0};
}

// The server's body frame has x to the right and y forward: the walk's axes are (y, -x, z).
void NaoBehavior::ParseGyrInfo(const sexp::Predicate& predicate) {
  const sexp::Predicate::Iterator it(predicate);
  std::string_view name;
  sexp::Vector3f rate;
  if (!sexp::GetValue(it, "n", name) || !sexp::GetValue(it, "rt", rate)) return;
  if (!std::isfinite(rate.x) || !std::isfinite(rate.y)) return;
  constexpr double kRadiansPerDegree = 3.141592653589793 / 180;
  body_reading.rate_x = rate.y * kRadiansPerDegree;
  body_reading.rate_y = -rate.x * kRadiansPerDegree;
}

void NaoBehavior::ParseFrpInfo(const sexp::Predicate& predicate) {
  const sexp::Predicate::Iterator it(predicate);
  std::string_view name;
  sexp::Vector3f centre, force;
  if (!sexp::GetValue(it, "n", name) || !sexp::GetValue(it, "c", centre) ||
      !sexp::GetValue(it, "f", force))
    return;
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(force.z) ||
      force.z <= 0)
    return;
  foot_force += force.z;
  foot_moment_x += force.z * centre.y;
  foot_moment_y -= force.z * centre.x;
}

balance_reading NaoBehavior::BodyReading() const {
  balance_reading reading = body_reading;
  if (foot_force > 0) {
    reading.cop_x = foot_moment_x / foot_force;
    reading.cop_y = foot_moment_y / foot_force;
  }
  return reading;
}

// A fall is confirmed on the sixth consecutive reading beyond the threshold; the lying
// direction comes from the y component.
void NaoBehavior::ParseAccInfo(const sexp::Predicate& predicate) {
  const sexp::Predicate::Iterator it(predicate);
  std::string_view name;
  sexp::Vector3f a;
  if (!sexp::GetValue(it, "n", name) || !sexp::GetValue(it, "a", a)) return;
  if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) {
    body_reading.acc_x = a.y;
    body_reading.acc_y = -a.x;
    body_reading.acc_z = a.z;
  }

  if (BeyondThreshold(a.x)) fallen = true;
  if (BeyondThreshold(a.y)) fallen = true;
  if (!fallen) {
    nb_parse_inc = 0;
    return;
  }
  if (nb_parse_inc > 4) {
    if (a.y < -kFallThreshold) fallen_on_front = true;
    if (a.y > kFallThreshold) fallen_on_back = true;
    return;
  }
  ++nb_parse_inc;
  fallen = false;
}
