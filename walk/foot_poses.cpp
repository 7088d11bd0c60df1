// Walk-frame state to sole poses relative to the torso, and the walk start pose file.
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "walk/leg_kinematics.h"
#include "walk/walk.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Degrees for the stand file; values that would print as "-0.00" print as "0.00".
double file_degrees(double radians) {
  const double degrees = radians * 180 / kPi;
  return std::fabs(degrees) < 0.005 ? 0.0 : degrees;
}

}  // namespace

Vector_<double> walk::getFootLeft() const {
  return Vector_<double>(foot_left_x, foot_left_y, foot_left_z);
}

Vector_<double> walk::getFootRight() const {
  return Vector_<double>(foot_right_x, foot_right_y, foot_right_z);
}

void walk::torso_from_com() {
  if (translate_mode) {
    torso_x = com_x - long_offset_Torso_2_COM;
    torso_y = com_y;
  } else {
    torso_x = com_x - long_offset_Torso_2_COM * std::cos(torso_yaw);
    torso_y = com_y - long_offset_Torso_2_COM * std::sin(torso_yaw);
  }
}

// Expresses both outputs in a frame turned by phi.
void walk::turn_outputs(double phi) {
  const double c = std::cos(phi), s = std::sin(phi);
  const double lx = foot_left_x, ly = foot_left_y, rx = foot_right_x, ry = foot_right_y;
  foot_left_x = lx * c + ly * s;
  foot_left_y = -lx * s + ly * c;
  foot_right_x = rx * c + ry * s;
  foot_right_y = -rx * s + ry * c;
}

void walk::deal_with_joint_commands_both_feet_on_the_ground(Point a, Point b, bool start) {
  torso_from_com();
  const double side =
      std::cos(torso_yaw) * (a.y - (a.y + b.y) / 2) - std::sin(torso_yaw) * (a.x - (a.x + b.x) / 2);
  const Point left = side >= 0 ? a : b;
  const Point right = side >= 0 ? b : a;
  foot_left_x = left.x - torso_x;
  foot_left_y = left.y - torso_y;
  foot_left_z = -torso_center_height;
  foot_right_x = right.x - torso_x;
  foot_right_y = right.y - torso_y;
  foot_right_z = -torso_center_height;
  yaw_foot_left = yaw_foot_right = 0;
  // After a turn the feet are expressed in the new heading.
  if (!start && rotate_mode) turn_outputs(n_steps_total * step_angle / 2);
}

void walk::deal_with_joint_commands_cruise_mode(Point lift_from, Point support, double dx,
                                                double dy, double dz, double yaw_prev,
                                                double yaw_cur, double yaw_inc) {
  double support_yaw = 0, swing_yaw = 0;
  if (!translate_mode) {
    torso_yaw = (yaw_cur + yaw_prev + yaw_inc) / 2;
    support_yaw = yaw_cur - torso_yaw;
    swing_yaw = yaw_prev + yaw_inc - torso_yaw;
  }
  // Relative to the torso of the previous sample; the torso follows below.
  const double support_x = support.x - torso_x, support_y = support.y - torso_y;
  const double swing_x = lift_from.x + dx - torso_x, swing_y = lift_from.y + dy - torso_y;
  const bool left_swings = !swing_flag;
  foot_left_x = left_swings ? swing_x : support_x;
  foot_left_y = left_swings ? swing_y : support_y;
  foot_left_z = (left_swings ? dz : 0) - torso_center_height;
  yaw_foot_left = left_swings ? swing_yaw : support_yaw;
  foot_right_x = left_swings ? support_x : swing_x;
  foot_right_y = left_swings ? support_y : swing_y;
  foot_right_z = (left_swings ? 0 : dz) - torso_center_height;
  yaw_foot_right = left_swings ? support_yaw : swing_yaw;
  torso_from_com();
  if (rotate_mode) turn_outputs(torso_yaw);
}

void walk::lean_torso(Vector_<double>& sole, Matrix_<double>& direction) const {
  const double lean = feedback.torso_lean();
  if (lean == 0) return;
  // The torso turned forward about its left axis: the soles, seen from it, turn back.
  const Matrix_<double> back =
      get_rotation_matrix_from_rotation_vector(-lean, Vector_<double>(0, 1, 0));
  sole = back * sole;
  direction = back * direction;
}

void walk::correct_legs(double left[6], double right[6]) const {
  const bool left_swings = stepping && !swing_flag;
  const bool right_swings = stepping && swing_flag;
  feedback.correct_legs(left, right, !left_swings, !right_swings);
}

void walk::writeStand3File() {
  std::printf("writing into stand3 file...\n");
  double left[6], right[6];
  const Matrix_<double> identity;
  nao_inverse_geometric_model_left_leg(getFootLeft(), identity, left, leg);
  nao_inverse_geometric_model_right_leg(getFootRight(), identity, right, leg);

  // Players started together from one directory all write this file while others read it:
  // write a private copy and rename it into place, so a reader never sees a partial file.
  char temporary[128];
  std::snprintf(temporary, sizeof temporary, "%s.%ld", stand_file, static_cast<long>(getpid()));
  FILE* file = std::fopen(temporary, "w+");
  if (!file) {
    std::printf("error, cannot open file...\n");
    return;
  }
  std::fprintf(file, " ");
  for (int j = 1; j <= 2; ++j) std::fprintf(file, "hj%d ", j);
  for (int j = 1; j <= 4; ++j) std::fprintf(file, "laj%d ", j);
  for (int j = 1; j <= 6; ++j) std::fprintf(file, "llj%d ", j);
  for (int j = 1; j <= 6; ++j) std::fprintf(file, "rlj%d ", j);
  for (int j = 1; j <= 4; ++j) std::fprintf(file, "raj%d ", j);
  std::fprintf(file, "\n ");

  const double head_and_left_arm[6] = {0.09, 12.21, 103.97, 11.51, -84.55, -30.85};
  const double right_arm[4] = {103.97, -11.51, 84.55, 30.85};
  for (double v : head_and_left_arm) std::fprintf(file, "%4.2f ", v);
  for (double a : left) std::fprintf(file, "%4.2f ", file_degrees(a));
  for (double a : right) std::fprintf(file, "%4.2f ", file_degrees(a));
  for (double v : right_arm) std::fprintf(file, "%4.2f ", v);
  std::fprintf(file, "\n");
  const bool written = std::fclose(file) == 0;
  if (!written || std::rename(temporary, stand_file) != 0) {
    std::printf("error, cannot write file...\n");
    std::remove(temporary);
  }
}
