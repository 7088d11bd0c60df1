// The per-cycle update: one sample of the planned walk through its five phases.
#include <cmath>

#include "walk/profiles.h"
#include "walk/walk.h"
#include "walk/walk_math.h"

using walk_math::alternating;
using walk_math::nearest;
using walk_math::rotated;

namespace {
// Plays back a planned walk one sample per call, choosing the phase from the cycle counter alone.
// Each phase sets the COM, either from a precomputed profile or from the pendulum formula, and
// then hands foot positions to the joint command methods. Pendulum phases are chained through the
// seg_end members: the last sample of one saves the state from which the next starts. Around each
// step the placement histories move on by one, so the methods depend on being called at exactly
// the right sample. Problems are recorded in fault, which ends the walk.
constexpr double kPi = 3.141592653589793;
}

bool walk::update_walk() {
  if (walk_finished) return false;
  const int64_t k = ++cycle_count;
  const int64_t H = n_half;
  const int64_t N0 = H + n_start;
  const int64_t N1 = N0 + n_steps_total * n_sup;
  stepping = N0 < k && k <= N1;

  if (k <= H) {
    // COM shift over the first support foot.
    if (k == 1) fill_start_profiles();
    com_x = start_x_pos[k - 1];
    com_y = start_y_pos[k - 1];
    com_vx = start_x_vel[k - 1];
    com_vy = start_y_vel[k - 1];
    deal_with_joint_commands_both_feet_on_the_ground(foot_cur, foot_next, true);
  } else if (k <= N0) {
    // Pendulum start over p1.
    if (k == H + 1) {
      zmp_x = p1.x;
      zmp_y = p1.y;
      seg_x = com_init_x;
      seg_y = com_init_y;
      seg_vx = com_init_vx;
      seg_vy = com_init_vy;
      com_rel_x = seg_x - zmp_x;
      com_rel_y = seg_y - zmp_y;
      n_start0 = nearest(t_start / dt);
      start_time_rest = t_start - n_start0 * dt;
    }
    pendulum_sample((k - H - 1) * dt + start_time_rest);
    if (k == N0) {
      end_segment();
      step_count = 0;
      step_sample = 0;
    }
    deal_with_joint_commands_both_feet_on_the_ground(foot_cur, foot_next, true);
  } else if (k <= N1) {
    // The steps.
    const int64_t i = k - N0;
    if (i % n_sup == 1) begin_step();
    if (++step_sample == n_sup + 1) step_sample = 1;
    if (step_sample == 1) swing_flag = !swing_flag;
    pendulum_sample(static_cast<double>(step_sample) / n_sup * tsup);
    if (i % n_sup == 0) end_segment();
    double dx, dy, dz, yaw_inc;
    swing_trajectory(step_sample, dx, dy, dz, yaw_inc);
    deal_with_joint_commands_cruise_mode(foot_prev, foot_cur, dx, dy, dz, foot_yaw_prev,
                                         foot_yaw_cur, yaw_inc);
    if (k == N1) prepare_stop();
  } else if (k <= N1 + n_end) {
    // Pendulum stop over the last landed foot.
    const int64_t N2 = N1 + n_end;
    pendulum_sample(k < N2 ? (k - N1) * dt : t_end);
    if (k == N2) end_segment();
    deal_with_joint_commands_both_feet_on_the_ground(foot_prev, foot_cur, false);
  } else {
    // COM shift back between the feet.
    const int64_t N2 = N1 + n_end;
    if (k == N2 + 1) fill_stop_profiles();
    com_x = stop_x_pos[k - N2 - 1];
    com_y = stop_y_pos[k - N2 - 1];
    com_vx = stop_x_vel[k - N2 - 1];
    com_vy = stop_y_vel[k - N2 - 1];
    deal_with_joint_commands_both_feet_on_the_ground(foot_prev, foot_cur, false);
    if (k == N2 + H) walk_finished = true;
  }

  if (!fault && !outputs_finite()) fault = "a foot pose is not finite";
  if (fault) walk_finished = true;
  return !walk_finished;
}

// Moves the COM sideways only, from its resting place to com_init_y, where the pendulum start
// takes over at zero velocity. Half the samples go to each bump, 3 and 3 for n_half = 6. With
// n_half = 1 the second share is 0, the profile fails and the request is refused in rehearsal.
void walk::fill_start_profiles() {
  const int64_t n1 = nearest(n_half / 2.0);
  if (!profiles_5_parts(n1, n_half - n1, n_half, dt, y_pApZMP, com_init_y - y_pApZMP, start_y_pos,
                        start_y_vel))
    fault = "no COM shift profile for this step duration";
  for (int64_t i = 0; i < n_half; ++i) {
    start_x_pos[i] = x_pApZMP;
    start_x_vel[i] = 0;
  }
}

void walk::fill_stop_profiles() {
  const int64_t n1 = nearest(n_half / 2.0);
  const int64_t n2 = n_half - n1;
  bool filled;
  if (translate_mode) {
    // After prepare_stop, placement_next lies one foot distance beside the landed foot, so the
    // mean is the middle of the stance.
    const double y_end = (placement_next.y + placement_cur.y) / 2;
    filled =
        profiles_5_parts(n1, n2, n_half, dt, seg_end_y, y_end - seg_end_y, stop_y_pos, stop_y_vel);
    for (int64_t i = 0; i < n_half; ++i) {
      stop_x_pos[i] = seg_end_x;
      stop_x_vel[i] = 0;
    }
  } else {
    // In a turn placement_next is already rotated one step further, so the standing feet are prev
    // and cur. The COM has to move along both axes here.
    const double x_end = (placement_prev.x + placement_cur.x) / 2;
    const double y_end = (placement_prev.y + placement_cur.y) / 2;
    filled =
        profiles_5_parts(n1, n2, n_half, dt, seg_end_y, y_end - seg_end_y, stop_y_pos,
                         stop_y_vel) &&
        profiles_5_parts(n1, n2, n_half, dt, seg_end_x, x_end - seg_end_x, stop_x_pos, stop_x_vel);
  }
  if (!filled) fault = "no COM shift profile for this step duration";
}

// Closed-form motion of the linear inverted pendulum, t seconds after the segment began. com_rel
// must equal the segment's start position minus zmp; changing either one without updating it makes
// the COM jump.
void walk::pendulum_sample(double t) {
  const double ch = std::cosh(t / tc), sh = std::sinh(t / tc);
  com_x = zmp_x + com_rel_x * ch + tc * seg_vx * sh;
  com_y = zmp_y + com_rel_y * ch + tc * seg_vy * sh;
  com_vx = com_rel_x / tc * sh + seg_vx * ch;
  com_vy = com_rel_y / tc * sh + seg_vy * ch;
}

void walk::end_segment() {
  seg_end_x = com_x;
  seg_end_y = com_y;
  seg_end_vx = com_vx;
  seg_end_vy = com_vy;
}

// A segment starts from the COM state the one before it ended in.
void walk::start_segment() {
  seg_x = seg_end_x;
  seg_y = seg_end_y;
  seg_vx = seg_end_vx;
  seg_vy = seg_end_vy;
}

void walk::begin_step() {
  start_segment();
  const int64_t n = ++step_count;
  const Point centre{rot_center_x, rot_center_y};

  // A turning walk repeats the COM states of its first two steps, turned.
  if (rotate_mode) {
    if (n == 1) {
      rot_state1_x = seg_x, rot_state1_y = seg_y, rot_state1_vx = seg_vx, rot_state1_vy = seg_vy;
    } else if (n == 2) {
      rot_state2_x = seg_x, rot_state2_y = seg_y, rot_state2_vx = seg_vx, rot_state2_vy = seg_vy;
    } else {
      if (n % 2 != 0) {
        rot_phi = (n - 1) * step_angle / 2;
        rot_cos = std::cos(rot_phi);
        rot_sin = std::sin(rot_phi);
      }
      const bool odd = n % 2 != 0;
      const Point pos = odd ? Point{rot_state1_x, rot_state1_y} : Point{rot_state2_x, rot_state2_y};
      const double vx = odd ? rot_state1_vx : rot_state2_vx;
      const double vy = odd ? rot_state1_vy : rot_state2_vy;
      const Point turned = rotated(pos, rot_phi, centre);
      seg_x = turned.x;
      seg_y = turned.y;
      seg_vx = vx * rot_cos - vy * rot_sin;
      seg_vy = vx * rot_sin + vy * rot_cos;
    }
  }

  // Primitives: lengths and widths move down the history, directions stay.
  const double d = dist_between_feet_p_points;
  prim_prev.sx = prim_cur.sx, prim_prev.sy = prim_cur.sy;
  prim_cur.sx = prim_next.sx, prim_cur.sy = prim_next.sy;
  if (n == n_steps_total)
    prim_next = {0, d, walk_angle};  // the closing step
  else
    prim_next = {step_x, n % 2 != 0 ? step_y + d : d, n * step_angle};
  if (walk_x < 0) prim_next.sx = -prim_next.sx;
  prim_next.sy *= side_sign;

  shift_histories();
  place_swing_foot(prim_next.sx, -alternating(n - 1) * prim_next.sy);
  if (translate_mode && feedback.placement_on()) shift_landing();

  // Support point of the pendulum.
  if (translate_mode) {
    // Modified foot placement: the support point that best reaches the nominal end-of-step
    // state (x_bar, y_bar) with its pendulum velocity.
    const double C = ch_sup, S = sh_sup;
    const double x_bar = prim_next.sx / 2, y_bar = alternating(n) * prim_next.sy / 2;
    const double xd = placement_cur.x + x_bar, yd = placement_cur.y + y_bar;
    const double vxd = (C + 1) / (S * tc) * x_bar, vyd = (C - 1) / (S * tc) * y_bar;
    zmp_x = gain_pos * (xd - C * seg_x - S * tc * seg_vx) +
            gain_vel * (vxd - S / tc * seg_x - C * seg_vx);
    zmp_y = gain_pos * (yd - C * seg_y - S * tc * seg_vy) +
            gain_vel * (vyd - S / tc * seg_y - C * seg_vy);
  } else {
    place_turn_support(n);
  }
  com_rel_x = seg_x - zmp_x;
  com_rel_y = seg_y - zmp_y;
}

// Sets zmp for a turning step. Odd steps use the planned point, rotated once more each time, and
// keep it in zmp_saved; even steps mirror the current point and leave zmp_saved alone.
void walk::place_turn_support(int64_t n) {
  if (n == 1) {
    zmp_x = zmp_saved_x = zmp_first_x;
    zmp_y = zmp_saved_y = zmp_first_y;
  } else if (n % 2 == 0) {
    // Mirror across the perpendicular bisector of the last two placements.
    const double ex = placement_cur.x - placement_prev.x, ey = placement_cur.y - placement_prev.y;
    const double len = std::hypot(ex, ey);
    if (len == 0) {
      fault = "two turn placements coincide";
      return;
    }
    // Unit vector along the bisector. With placements (0, -0.055) and (0, 0.055), the point (0.01,
    // -0.05) is mirrored to (0.01, 0.05).
    const double nx = -ey / len, ny = ex / len;
    const double mx = (placement_prev.x + placement_cur.x) / 2;
    const double my = (placement_prev.y + placement_cur.y) / 2;
    const double rx = mx - zmp_x, ry = my - zmp_y;
    const double along = rx * nx + ry * ny;
    zmp_x = mx + rx - 2 * along * nx;
    zmp_y = my + ry - 2 * along * ny;
  } else {
    const Point turned =
        rotated({zmp_saved_x, zmp_saved_y}, step_angle, {rot_center_x, rot_center_y});
    zmp_x = zmp_saved_x = turned.x;
    zmp_y = zmp_saved_y = turned.y;
  }
}

// Gives the swing foot's offset from foot_prev, its height and its added yaw at sample j, counted
// from 1 to n_sup.
void walk::swing_trajectory(int64_t j, double& dx, double& dy, double& dz, double& yaw_inc) const {
  int64_t ds = nearest(n_sup * double_support_ratio);
  // An even count splits equally between the start and the end of the step.
  if (ds % 2 != 0) ++ds;
  const int64_t m = n_sup - 1 - ds;
  if (j < ds / 2) {  // not lifted yet
    dx = dy = dz = yaw_inc = 0;
    return;
  }
  if (j > ds / 2 + m) {  // landed
    dz = 0;
    dx = foot_next.x - foot_prev.x;
    dy = foot_next.y - foot_prev.y;
    yaw_inc = step_angle;
    return;
  }
  // The horizontal motion ends one sample before the height reaches 0, so the foot is set down
  // vertically. With 12 samples and no double support, m = 11: the lift peaks at j = 6, f is 1 at
  // j = 11 and the foot is down at j = 12.
  const double u = j - ds / 2.0;
  dz = step_height * (1 - std::cos(2 * kPi * u / (m + 1))) / 2;
  const double f = (1 - std::cos(kPi * u / m)) / 2;
  yaw_inc = f * step_angle;
  if (translate_mode) {
    dx = f * (foot_next.x - foot_prev.x);
    dy = f * (foot_next.y - foot_prev.y);
  } else {
    // Along the circle about the turn centre.
    const double cx = rot_center_x, cy = rot_center_y;
    const double a0 = std::atan2(foot_prev.y - cy, foot_prev.x - cx);
    // foot_next is foot_prev rotated about the centre, so both have this radius and the arc ends
    // on foot_next when f is 1.
    const double r = std::hypot(foot_next.x - cx, foot_next.y - cy);
    dx = cx + r * std::cos(a0 + yaw_inc) - foot_prev.x;
    dy = cy + r * std::sin(a0 + yaw_inc) - foot_prev.y;
  }
}

// The placements, feet and foot directions move one step on: prev <- cur <- next.
void walk::shift_histories() {
  // Oldest entries first, or values would be overwritten before being copied. The next entries
  // keep their old values until the caller computes new ones.
  placement_prev = placement_cur;
  placement_cur = placement_next;
  foot_prev = foot_cur;
  foot_cur = foot_next;
  foot_yaw_prev = foot_yaw_cur;
  foot_yaw_cur = foot_yaw_next;
}

// Where the swing foot lands next: on a straight walk `forward` ahead of and `across` beside where
// the support foot landed; on a turn, where the foot before it stood, turned on about the centre.
void walk::place_swing_foot(double forward, double across) {
  if (translate_mode) {
    placement_next = {placement_cur.x + forward, placement_cur.y + across};
    foot_next = {foot_cur.x + forward, foot_cur.y + across};
    foot_yaw_next = 0;
  } else {
    const Point centre{rot_center_x, rot_center_y};
    placement_next = rotated(placement_prev, step_angle, centre);
    foot_next = rotated(foot_prev, step_angle, centre);
    foot_yaw_next = step_angle + foot_yaw_prev;
  }
}

// The landing moves out along the lean; the support foot's own shift, which the landing took
// over from it, is not passed on, so that the shifts never add up over the steps.
void walk::shift_landing() {
  support_shift = landing_shift;
  landing_shift = {feedback.landing_shift_forward(), feedback.landing_shift_left()};
  foot_next.x += landing_shift.x - support_shift.x;
  foot_next.y += landing_shift.y - support_shift.y;
}

void walk::prepare_stop() {
  prim_prev = prim_cur;
  prim_cur = prim_next;
  prim_next = {0, side_sign * dist_between_feet_p_points, walk_angle};

  shift_histories();
  place_swing_foot(0, -alternating(step_count) * prim_next.sy);

  // The last landed foot carries the COM to rest.
  zmp_x = placement_cur.x;
  zmp_y = placement_cur.y;
  start_segment();
  com_rel_x = seg_x - zmp_x;
  com_rel_y = seg_y - zmp_y;

  if (translate_mode) {
    // When the lateral COM velocity over the last support foot reaches 0.
    if (!walk_math::artanh(tc * seg_vy / (zmp_y - seg_y), t_end)) {
      fault = "the COM does not come to rest over the last foot";
      return;
    }
    t_end *= tc;
  } else {
    t_end = t_start;
  }
  n_end = nearest(t_end / dt) + 1;
  if (n_end < 1) fault = "stop phase of negative duration";
}

// In the rehearsal this turns a NaN or infinity that reaches the feet into a refusal before the
// walk begins.
bool walk::outputs_finite() const {
  return std::isfinite(foot_left_x) && std::isfinite(foot_left_y) && std::isfinite(foot_left_z) &&
         std::isfinite(foot_right_x) && std::isfinite(foot_right_y) &&
         std::isfinite(foot_right_z) && std::isfinite(yaw_foot_left) &&
         std::isfinite(yaw_foot_right);
}
