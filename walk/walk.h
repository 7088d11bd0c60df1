// The walk pattern generator: one complete walk at a time, either a straight displacement or a
// turn about a centre on the forward axis, planned with the linear inverted pendulum and the
// modified foot placement of three-dimensional LIPM pattern generation, and sampled once per
// agent cycle into the two sole poses relative to the torso.
//
// Walk frame: fixed for one walk; x forward, y left, z up; origin midway between the feet when
// the walk starts. Metres, radians, seconds. Phases of a walk, in samples: COM shift over the
// first support foot, pendulum start, the steps, pendulum stop, COM shift back between the feet.
//
// Calling order: one request (init_walk_translate or init_walk_rotate) while idle, then once per
// cycle update_walk followed by the four foot accessors, until update_walk returns false.
#pragma once

#include <cstdint>

#include "walk/balance.h"
#include "walk/body_types.h"
#include "walk/cmat.h"
#include "walk/walk_params.h"

class walk {
 public:
  struct Point {
    double x = 0, y = 0;
  };
  // A walk primitive: step length, step width, foot direction.
  struct Primitive {
    double sx = 0, sy = 0, theta = 0;
  };

  // The profile arrays hold n_half samples; tsup is capped at 0.24 s, so n_half is at most 6.
  static constexpr int kMaxHalf = 6;

  // Prints the set-up values on stdout and writes the body's stand file ("dataWalk/stand3.dat"
  // for the plain body). The heights and the distance between the feet of `params` are the plain
  // body's; another body's legs move them by its own dimensions.
  explicit walk(const walk_params& params = walk_params(), const body_type& body = BodyType(0));
  // Copies plan and rehearse a walk, and let the agent start over from a saved state.
  walk(const walk&) = default;
  walk& operator=(const walk&) = default;

  // Requests. Both store their arguments and return init_walk(); call them only while idle.
  bool init_walk_translate(double x, double y, double t);
  bool init_walk_rotate(double angle, double cx, double t);
  // True when a walk was started or one is already in progress; false when the request is too
  // small or cannot be walked (a one-line diagnostic on stderr says why).
  bool init_walk();
  // Next sample; true while the walk goes on, false on its last sample and while idle.
  bool update_walk();

  // Soles relative to the torso and their directions, for the inverse kinematics.
  Vector_<double> getFootLeft() const;
  Vector_<double> getFootRight() const;
  double getYawAngleFootLeft() const { return yaw_foot_left; }
  double getYawAngleFootRight() const { return yaw_foot_right; }

  // Balance feedback (walk/balance.h); every gain 0 leaves the walk as designed. The readings of
  // a cycle come before its update_walk; the corrections apply to the sample it made.
  void sense(const balance_reading& reading) { feedback.sense(reading, dt); }
  // The sole and its direction (for the inverse kinematics) in the frame of the torso leaned
  // forward by the torso_lean tunable.
  void lean_torso(Vector_<double>& sole, Matrix_<double>& direction) const;
  // Adds the ankle and hip corrections to the leg angles the kinematics gave for this sample.
  void correct_legs(double left[6], double right[6]) const;
  // The shoulders' pitch away from the walk start pose: the left arm back by this, the right
  // forward, rad.
  double arm_swing() const { return feedback.arm_swing(foot_left_x - foot_right_x); }
  bool swings_arms() const { return feedback.arms_on(); }

  void deal_with_joint_commands_both_feet_on_the_ground(Point a, Point b, bool start);
  void deal_with_joint_commands_cruise_mode(Point lift_from, Point support, double dx, double dy,
                                            double dz, double yaw_prev, double yaw_cur,
                                            double yaw_inc);
  void writeStand3File();

  double gravity = 0;
  double still_threshold = 0;  // a request component counts only above this magnitude
  double dist_between_feet_p_points = 0;
  double dpx = 0;
  double length_stretched_leg = 0;
  double com_height = 0;
  double tsup = 0;  // duration of one step
  double dt = 0;    // sample period, one agent cycle
  double step_height = 0;
  double long_offset_Torso_2_COM = 0;
  double long_offset_MidAnkles_2_Torso_Init = 0;
  double double_support_ratio = 0;
  double ratio_flexion = 0;
  double flexed_leg_length = 0;
  double torso_center_height = 0;  // torso reference point above the soles
  double step_x_default = 0, step_y_default = 0, step_angle_default = 0;
  double step_x = 0, step_y = 0, step_angle = 0;
  int64_t n_sup = 0;   // samples per step
  int64_t n_half = 0;  // samples of each COM shift
  double tc = 0, ch_sup = 0, sh_sup = 0;
  double walk_y = 0, walk_x = 0, walk_angle = 0;  // the request
  int64_t cycle_count = 0;
  bool walk_finished = false;
  int64_t n_steps_x = 0, n_steps_y = 0, n_steps = 0;
  double rest_x = 0, rest_y = 0, rest_angle = 0;
  // COM at rest, where every walk starts
  double x_pApZMP = 0, y_pApZMP = 0, vx_pApZMP = 0, vy_pApZMP = 0;
  double com_init_x = 0, com_init_y = 0, com_init_vx = 0, com_init_vy = 0;
  Point p1, p2, p3;  // first support, the other foot, first landing
  Point placement_cur, placement_prev, placement_next;
  Point foot_prev, foot_cur, foot_next;
  Primitive prim_first, prim_second;
  Primitive prim_cur, prim_prev, prim_next;
  double foot_yaw_prev = 0, foot_yaw_cur = 0, foot_yaw_next = 0;
  double gain_pos = 0, gain_vel = 0;
  double start_x_pos[kMaxHalf] = {}, start_y_pos[kMaxHalf] = {};
  double stop_x_pos[kMaxHalf] = {}, stop_y_pos[kMaxHalf] = {};
  double start_x_vel[kMaxHalf] = {}, start_y_vel[kMaxHalf] = {};
  double stop_x_vel[kMaxHalf] = {}, stop_y_vel[kMaxHalf] = {};
  double start_time_rest = 0;
  double com_rel_x = 0, com_rel_y = 0;
  double seg_x = 0, seg_y = 0;
  double seg_end_x = 0, seg_end_y = 0;
  double rot_state1_x = 0, rot_state1_y = 0, rot_state2_x = 0, rot_state2_y = 0;
  double seg_vx = 0, seg_vy = 0, seg_end_vx = 0, seg_end_vy = 0;
  double rot_state1_vx = 0, rot_state1_vy = 0, rot_state2_vx = 0, rot_state2_vy = 0;
  double rot_phi = 0, rot_cos = 0, rot_sin = 0;
  double zmp_x = 0, zmp_y = 0;
  double zmp_saved_x = 0, zmp_saved_y = 0, zmp_first_x = 0, zmp_first_y = 0;
  int64_t step_count = 0, step_sample = 0;
  double side_sign = 0;  // mirrors the lateral layout: which foot supports first
  double t_start = 0;
  int64_t n_start0 = 0, n_start = 0;
  int64_t n_steps_total = 0;
  bool swing_flag = false;  // false: the left foot swings
  double com_x = 0, com_y = 0, com_vx = 0, com_vy = 0;
  double torso_x = 0, torso_y = 0, torso_yaw = 0;
  double foot_right_x = 0, foot_right_y = 0, foot_right_z = 0;
  double foot_left_x = 0, foot_left_y = 0, foot_left_z = 0;
  double yaw_foot_left = 0, yaw_foot_right = 0;
  int64_t n_end = 0;
  double t_end = 0;
  double stand_angles[6] = {};
  Vector_<double> ML{0, 0, 0}, MR{0, 0, 0};
  double torso_center_height_default = 0;
  double x_pApZMP_Init = 0;
  double rot_center_x = 0, rot_center_y = 0;
  bool translate_mode = false, rotate_mode = false;
  double step_turn_max = 0;   // the turn per step of a turn on the spot
  leg_geometry leg;           // the body's legs, for the kinematics
  balance_feedback feedback;  // its gains and the lean read so far
  bool stepping = false;      // this sample is of the steps: the swing foot is off the ground
  // How far the landing of the swing foot and the support foot's landing were moved by the
  // feedback, from where the plan puts them.
  Point landing_shift, support_shift;
  const char* stand_file = "";  // where writeStand3File writes

 private:
  const char* plan();
  const char* rehearse();
  const char* plan_turn_start();
  void torso_from_com();
  void turn_outputs(double phi);
  void pendulum_sample(double t);
  void end_segment();
  void start_segment();
  void begin_step();
  void place_turn_support(int64_t n);
  void swing_trajectory(int64_t j, double& dx, double& dy, double& dz, double& yaw_inc) const;
  void shift_histories();
  void place_swing_foot(double forward, double across);
  void shift_landing();
  void prepare_stop();
  void fill_start_profiles();
  void fill_stop_profiles();
  bool outputs_finite() const;

  // Set by update_walk when a sample leaves a function's domain; a rehearsed walk never does.
  const char* fault = nullptr;
};
