// Construction, the two requests and the planning done when a walk starts.
#include "walk/walk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "walk/leg_kinematics.h"
#include "walk/walk_math.h"

using walk_math::nearest;

namespace {

// At the 0.02 s sample period this cap gives 12 samples a step and 6 per half step, which is what
// the profile arrays hold (kMaxHalf). Raising it alone would make plan() refuse the longer steps.
constexpr double kMaxStepDuration = 0.24;
constexpr double kMaxTurnCentre = 0.38;
// Steps of one request at most: far beyond any walk on a field (90 m straight ahead). More would
// overflow the step counts (a nonsense head angle once asked for a turn of 1e36 rad) or take the
// rehearsal ages.
constexpr double kMaxSteps = 1000;

void print_pose(const char* name, const Vector_<double>& p, const Matrix_<double>& R) {
  std::printf("%s=(%f,%f,%f)\n", name, p[0], p[1], p[2]);
  std::printf("RotM=[[%f,%f,%f]\n[%f,%f,%f]\n[%f,%f,%f]]\n", R[0][0], R[0][1], R[0][2], R[1][0],
              R[1][1], R[1][2], R[2][0], R[2][1], R[2][2]);
}

}  // namespace

// The order of the body matters: the leg lengths give the torso height, the COM offsets give the
// rest position, and the feet are laid out around it. Only then can the sole poses be computed and
// written to the stand file.
walk::walk(const walk_params& params, const body_type& body)
    : leg(body.leg), feedback(params), stand_file(body.stand_file) {
  gravity = 9.8;
  still_threshold = 0.0005;

  // The stand posture of one leg: -0.09, -0.09, -22.85, 52.56, -31.03, 1.76 degrees.
  const double stand[6] = {-0.0015707963267948967, -0.0015707963267948967, -0.3988077340807043,
                           0.9173450548482197,     -0.5415756668938404,    0.030717794835100197};
  std::copy(stand, stand + 6, stand_angles);
  Matrix_<double> R;
  nao_direct_geometric_model_left_leg(stand_angles, ML, R, leg);
  print_pose("ML", ML, R);
  nao_direct_geometric_model_right_leg(stand_angles, MR, R, leg);
  print_pose("MR", MR, R);

  // Longer legs flex by the same ratio, and wider hips keep the feet below them: the torso
  // and the COM rise by the extra flexed length, the feet part by the extra hip distance.
  const double plain_leg = leg_geometry().stretched_length();
  length_stretched_leg = leg.stretched_length();
  // The first two factors are the plain body's flexion ratio, so the rise is 0 for the plain legs
  // of 0.27 m. With an unchanged hip_offset_z, ratio_flexion below comes out the same for every
  // leg length.
  const double rise = (params.torso_center_height_default - HipOffsetZ) / plain_leg *
                      (length_stretched_leg - plain_leg);
  torso_center_height_default = params.torso_center_height_default + rise;
  dist_between_feet_p_points =
      params.dist_between_feet_p_points + 2 * (leg.hip_offset_y - HipOffsetY);
  dpx = (ML[0] + MR[0]) / 2;
  ratio_flexion = (torso_center_height_default - leg.hip_offset_z) / length_stretched_leg;

  com_height = params.com_height + rise;
  tsup = 0.24;
  dt = 0.02;
  step_height = params.step_height;
  long_offset_Torso_2_COM = params.long_offset_Torso_2_COM;
  long_offset_MidAnkles_2_Torso_Init = params.long_offset_MidAnkles_2_Torso_Init;
  double_support_ratio = params.double_support_ratio;
  flexed_leg_length = length_stretched_leg * ratio_flexion;
  torso_center_height = flexed_leg_length + leg.hip_offset_z;
  std::printf("ratio_flexion (default) = %f\n", ratio_flexion);
  std::printf("\n***** => old torso_center_height (0.8 of length_stretched_leg) = %f,\n",
              0.8 * length_stretched_leg + leg.hip_offset_z);
  std::printf(
      "dpx=%f,dist_between_feet_p_points=%f,\nnew torso_center_height=%f, "
      "length_stretched_leg+HipOffsetZ = %f\n",
      dpx, dist_between_feet_p_points, torso_center_height,
      length_stretched_leg + leg.hip_offset_z);
  std::printf("torso_center_height = %f, torso_center_height_default = %f\n", torso_center_height,
              torso_center_height_default);

  step_x_default = step_x = params.step_x_default;
  step_y_default = step_y = params.step_y_default;
  step_turn_max = params.step_turn_max;
  step_angle_default = step_angle = step_turn_max;
  rot_center_x = rot_center_y = 0;
  x_pApZMP_Init = long_offset_Torso_2_COM + long_offset_MidAnkles_2_Torso_Init;
  std::printf(
      "long_offset_Torso_2_COM = %f, long_offset_MidAnkles_2_Torso_Init = %f, x_pApZMP_Init=%f\n",
      long_offset_Torso_2_COM, long_offset_MidAnkles_2_Torso_Init, x_pApZMP_Init);

  walk_finished = true;
  side_sign = 1;
  x_pApZMP = x_pApZMP_Init;
  com_x = x_pApZMP;
  com_y = y_pApZMP;
  com_vx = vx_pApZMP;
  com_vy = vy_pApZMP;
  // The feet lie symmetric about y = 0, where the COM rests: p1 is the right foot, p2 the left.
  // plan() lays them out again for each walk and may swap the sides.
  p1 = {x_pApZMP, -dist_between_feet_p_points / 2};
  p2 = {p1.x, p1.y + dist_between_feet_p_points};
  prim_first = {0, dist_between_feet_p_points, 0};

  n_sup = nearest(tsup / dt);
  // The step is made a whole number of samples: 0.24 s / 0.02 s = 12. plan() repeats this with the
  // duration of each request.
  tsup = n_sup * dt;
  std::printf(">>>!!!>>> tsup recalculated = %f\n", tsup);
  n_half = nearest(n_sup / 2.0);

  foot_prev = foot_cur = {p1.x - x_pApZMP_Init, p1.y};
  foot_next = {p2.x - x_pApZMP_Init, p2.y};

  // This must precede writeStand3File, which solves the leg angles from the foot positions set
  // here.
  deal_with_joint_commands_both_feet_on_the_ground(foot_cur, foot_next, true);
  writeStand3File();
}

// The arguments overwrite tsup and the request fields before init_walk looks at walk_finished, so
// a call during a walk would alter the values that walk is using. A NaN duration passes through
// std::min and is caught by the finite test there.
bool walk::init_walk_translate(double x, double y, double t) {
  tsup = std::min(t, kMaxStepDuration);
  walk_x = x;
  walk_y = y;
  walk_angle = 0;
  return init_walk();
}

bool walk::init_walk_rotate(double angle, double cx, double t) {
  tsup = std::min(t, kMaxStepDuration);
  walk_angle = angle;
  rot_center_x = std::clamp(cx, -kMaxTurnCentre, kMaxTurnCentre);
  walk_x = walk_y = 0;
  // An arc of 4 or 5 cm per step; on the spot, the default turn per step.
  const double arm = std::fabs(rot_center_x);
  // The first case keeps the division away from a zero radius. A centre 0.2 m away gives 0.04 /
  // 0.2 = 0.2 rad per step.
  step_angle_default = arm <= 0.001 ? step_turn_max : (arm > 0.04 ? 0.04 : 0.05) / arm;
  return init_walk();
}

bool walk::init_walk() {
  if (!walk_finished) return true;

  const char* refusal = nullptr;
  if (!std::isfinite(walk_x) || !std::isfinite(walk_y) || !std::isfinite(walk_angle) ||
      !std::isfinite(rot_center_x) || !std::isfinite(tsup)) {
    refusal = "not a finite request";
  } else {
    // Translation takes precedence, so at most one mode is set. The same threshold decides the
    // rounding up in plan(), which therefore finds at least one step and never divides by a zero
    // count.
    translate_mode = std::fabs(walk_x) > still_threshold || std::fabs(walk_y) > still_threshold;
    rotate_mode = !translate_mode && std::fabs(walk_angle) > still_threshold;
    if (!translate_mode && !rotate_mode) {
      std::printf("nothing to do, standing still on the spot\n");
      return false;
    }
    // Plan on a copy and walk it through once: a request is taken only if every sample of its
    // walk is well defined.
    walk planned(*this);
    // plan() clears walk_finished and may return halfway through its work. On the copy, a refusal
    // leaves this object idle with its last pose intact.
    refusal = planned.plan();
    // The rehearsal uses up the walk it runs, so it gets a second copy and `planned` stays at its
    // first sample.
    if (!refusal) refusal = walk(planned).rehearse();
    if (!refusal) {
      *this = planned;
      return true;
    }
  }
  std::fprintf(stderr, "walk request (x %g, y %g, angle %g, step %g s) refused: %s\n", walk_x,
               walk_y, walk_angle, tsup, refusal);
  return false;
}

// Runs the walk to its end and returns the fault met on the way, or null. The step limit in plan()
// keeps this loop short enough to run within a request.
const char* walk::rehearse() {
  while (update_walk()) {
  }
  return fault;
}

// Turns the stored request into step counts, foot placements, start timing and gains. Returns null
// on success, otherwise the reason for refusal, with the fields partly written.
const char* walk::plan() {
  walk_finished = false;
  n_sup = nearest(tsup / dt);
  if (n_sup < 2) return "step duration too short";
  tsup = n_sup * dt;
  n_half = nearest(n_sup / 2.0);
  if (n_half > kMaxHalf) return "step duration too long";
  // Time constant of the pendulum. The hyperbolic values are those at the end of a step, so they
  // need the tsup already rounded to samples.
  tc = std::sqrt(com_height / gravity);
  ch_sup = std::cosh(tsup / tc);
  sh_sup = std::sinh(tsup / tc);
  cycle_count = 0;

  if (translate_mode) {
    // The sign puts p1 on the side the walk goes to. For a walk to the left, p1.y = d/2, p2.y =
    // -d/2 and p3.y = d/2 + step_y, so the first landing widens the stance instead of crossing the
    // feet.
    side_sign = walk_y >= 0 ? -1 : 1;
  } else {
    const bool same_sign =
        (walk_angle < 0 && rot_center_x < 0) || (walk_angle > 0 && rot_center_x > 0);
    side_sign = same_sign ? 1 : -1;
  }
  swing_flag = side_sign < 0;

  if (translate_mode) {
    const double ax = std::fabs(walk_x), ay = std::fabs(walk_y);
    if (ax / step_x_default > kMaxSteps || ay / step_y_default > kMaxSteps) {
      return "walk too long";
    }
    // With a default step of 0.04 m, 0.13 m rounds to 3 steps with 0.01 m left over, hence 4 steps
    // of 0.0325 m. For 0.15 m the rest is negative and the 4 steps stand.
    n_steps_x = nearest(ax / step_x_default);
    rest_x = ax - n_steps_x * step_x_default;
    if (rest_x > 0 && std::fabs(rest_x) > still_threshold) ++n_steps_x;
    // Sideways distance is covered in pairs of steps, so the count must be even; step_y below is
    // the distance per pair.
    if (ay > still_threshold && n_steps_x % 2 != 0) ++n_steps_x;
    n_steps_y = nearest(ay / step_y_default);
    rest_y = ay - n_steps_y * step_y_default;
    n_steps_y *= 2;
    if (rest_y > 0 && std::fabs(rest_y) > still_threshold) n_steps_y += 2;
    n_steps = std::max(n_steps_x, n_steps_y);
    step_x = ax / n_steps;
    step_y = ay / (n_steps / 2.0);  // a one-step walk has half a step pair
    step_angle = 0;
  } else {
    n_steps_x = n_steps_y = 0;
    step_x = step_y = 0;
    rest_x = rest_y = 0;
    const double aa = std::fabs(walk_angle);
    if (aa / step_angle_default > kMaxSteps) return "turn too long";
    int64_t k = nearest(aa / step_angle_default);
    rest_angle = aa - k * step_angle_default;
    if (rest_angle > 0 && std::fabs(rest_angle) > still_threshold) ++k;
    // k counts turn increments, with two steps to each, and the sign of the request is kept. At
    // 0.2 rad per increment, 0.45 rad gives k = 3, 0.15 rad each and 6 steps.
    step_angle = walk_angle / k;
    n_steps = 2 * k;
  }

  const double d = dist_between_feet_p_points;
  prim_first = {0, side_sign * d, 0};
  prim_second = {step_x, side_sign * (step_y + d), step_angle};
  // step_x is a magnitude, so the backward direction enters here; the sideways direction is
  // already in side_sign.
  if (walk_x < 0) prim_second.sx = -prim_second.sx;

  const Point centre{rot_center_x, rot_center_y};
  p1 = {x_pApZMP, -prim_first.sy / 2};
  p2 = {p1.x + prim_first.sx, p1.y + prim_first.sy};
  p3 = translate_mode ? Point{p2.x + prim_second.sx, p2.y - prim_second.sy}
                      : walk_math::rotated(p1, step_angle, centre);

  placement_prev = placement_cur = p1;
  placement_next = p2;
  prim_prev = Primitive{};
  prim_cur = prim_first;
  prim_next = prim_second;

  const double C = ch_sup, S = sh_sup;
  if (translate_mode) {
    const double m = (p3.y + p2.y) / 2;
    // Without sideways motion m is 0 and the argument is (C - 1) / S = tanh(tsup / (2 tc)), so
    // t_start is half a step: 0.12 s for 0.24 s. Sideways steps shorten it, and artanh has a value
    // only between -1 and 1.
    if (!walk_math::artanh(((1 - C) * p2.y - m) / (p1.y * S), t_start))
      return "start phase timing out of range";
    t_start *= tc;
  } else if (const char* why = plan_turn_start()) {
    return why;
  }

  // Started from here at rest over p1, the pendulum reaches y = 0 after exactly t_start.
  const double h = std::cosh(t_start / tc);
  com_init_x = x_pApZMP;
  // From rest at y0, y(t) = p1.y + (y0 - p1.y) cosh(t / tc). Setting y(t_start) = 0 gives this y0,
  // which lies between the centre line and p1.
  com_init_y = (h - 1) / h * p1.y;
  com_init_vx = com_init_vy = 0;

  n_start0 = nearest(t_start / dt);
  n_start = n_start0 + 1;
  // A wide sideways step can make t_start negative, which would leave this phase without samples.
  if (n_start < 1) return "start phase of negative duration";
  n_steps_total = translate_mode ? n_steps + 1 : n_steps;

  // Modified foot placement: weights of the end-of-step position and velocity errors.
  const double a = translate_mode ? 80 : 5, b = translate_mode ? 0.8 : 50;
  // D is positive because a step lasts at least two samples, so S > 0. The weights favour position
  // when translating (80 to 0.8) and velocity when turning (5 to 50).
  const double D = b * (S / tc) * (S / tc) + a * (C - 1) * (C - 1);
  gain_pos = -a * (C - 1) / D;
  gain_vel = -b * S / (tc * D);

  // The object still holds the state of the walk before, so the running values are cleared here.
  // torso_yaw must be 0 before the standing pose below is computed from it.
  start_time_rest = 0;
  com_rel_x = com_rel_y = 0;
  seg_x = seg_y = seg_vx = seg_vy = 0;
  seg_end_x = seg_end_y = seg_end_vx = seg_end_vy = 0;
  zmp_x = zmp_y = 0;
  step_count = step_sample = 0;
  foot_prev = foot_cur = {p1.x - x_pApZMP_Init, p1.y};
  foot_next = {p2.x - x_pApZMP_Init, p2.y};
  foot_yaw_prev = foot_yaw_cur = foot_yaw_next = 0;
  landing_shift = support_shift = Point{};
  torso_yaw = 0;

  deal_with_joint_commands_both_feet_on_the_ground(foot_cur, foot_next, true);
  return nullptr;
}

// Start timing and first support point of a turn.
const char* walk::plan_turn_start() {
  const double C = ch_sup, S = sh_sup;
  const double dx = p3.x - p2.x, dy = p3.y - p2.y;
  const double sigma = S / tc, x0 = x_pApZMP, cx = rot_center_x, cy = rot_center_y;
  const double e1 = -sigma * dy, e2 = sigma * dx, e3 = -C * dx, e4 = sigma * x0 * dy;
  const double e5 = (1 - C) * dx, e6 = (1 - C) * dy, e7 = S * tc * dy;
  const double e8 = C * x0 * dx - cx * dx - cy * dy;
  const double Q = -sigma * (1 - C) * (dx * dx + dy * dy);
  if (Q == 0) return "turn step of zero length";
  const double A = (e2 * e7 - e3 * e6) / Q, B = (e2 * e8 - e4 * e6) / Q;
  const double Cc = (e5 * e3 - e1 * e7) / Q, Dd = (e4 * e5 - e1 * e8) / Q;
  const double norm = A * A + Cc * Cc;
  if (norm == 0) return "turn start point undetermined";
  // The candidate support points form the line lambda * (A, Cc) + (B, Dd), and this lambda picks
  // the one nearest to p2. It is also the sideways COM speed at the end of the start phase, -p1.y
  // / tc * tanh(t_start / tc), which the next line inverts for the time.
  const double lambda = -((B - p2.x) * A + (Dd - p2.y) * Cc) / norm;
  if (!walk_math::artanh(-lambda * tc / p1.y, t_start)) return "turn start timing out of range";
  t_start *= tc;
  zmp_first_x = lambda * A + B;
  zmp_first_y = lambda * Cc + Dd;
  return nullptr;
}
