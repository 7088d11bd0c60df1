// Walk requests: the behaviours state a walk, apply_walk runs it cycle by cycle (approach to the
// walk start pose, start of the generator, the walk, the stop commands) and reports the end.
#include "motion/walk_request.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "agent/joints.h"
#include "agent/nao_behavior.h"
#include "walk/leg_kinematics.h"
#include "walk/walk.h"

double theta_left[6];
double theta_right[6];

namespace {

constexpr double kPi = 3.141592653589793;
// Both shoulders' pitch in the walk start pose, radians, in the server's convention (the stand
// file's 103.97 degrees, turned).
constexpr double kStandShoulderPitch = -103.97 * kPi / 180;

// A violated request contract ends the process: the caller's state machine is broken.
[[noreturn]] void ContractViolated(const char* message) {
  std::fputs(message, stderr);
  std::exit(1);
}

NaoBehavior::JointID LeftLeg(int j) {
  return static_cast<NaoBehavior::JointID>(NaoBehavior::llj1 + 2 * j);
}
NaoBehavior::JointID RightLeg(int j) {
  return static_cast<NaoBehavior::JointID>(NaoBehavior::rlj1 + 2 * j);
}

// "(name speed)" for one leg joint: speed = (target - sensed) / 4 in degrees, as a float.
char* AppendSpeed(char* out, NaoBehavior::JointID id, double target, double sensed) {
  const float speed = static_cast<float>((180 * target / kPi - sensed) / 4);
  const std::string& name = gJointEff_2_Str[id];
  *out++ = '(';
  out = std::copy(name.begin(), name.end(), out);
  *out++ = ' ';
  out = AppendDecimal(out, speed, 2);
  *out++ = ')';
  return out;
}

}  // namespace

WalkRequestSequence& walk_request_sequence() {
  static WalkRequestSequence sequence;
  return sequence;
}

void ResetWalkRequestSequence() {
  walk_request_sequence() = WalkRequestSequence();
}

std::size_t FormatLegSpeedCommands(const double* target_left, const double* target_right,
                                   const double* sensed_left, const double* sensed_right,
                                   char* out) {
  char* end = out;
  for (int j = 0; j < 6; ++j) {
    end = AppendSpeed(end, LeftLeg(j), target_left[j], sensed_left[j]);
    end = AppendSpeed(end, RightLeg(j), target_right[j], sensed_right[j]);
  }
  *end = '\0';
  return static_cast<std::size_t>(end - out);
}

void NaoBehavior::init_apply(float f, float s, float angle) {
  if (!apply_walk_done) ContractViolated(" init_apply apply_walk_done == false ERROR\n");
  if (f != 0 && s != 0 && rot_angle != 0)
    ContractViolated(" (_f != 0.0 && _s != 0.0 && rot_angle != 0) ERROR\n");
  walk_f = f;
  walk_s = s;
  rot_angle = angle;
}

// The text goes into walk_commands, whose storage is reused from cycle to cycle.
const std::string& NaoBehavior::apply_walk(float step_time, float) {
  walk_commands.clear();
  WalkRequestSequence& sequence = walk_request_sequence();
  if (sequence.first_time) {
    // Move into the walk start pose.
    apply_walk_done = false;
    if (!stand3_motion.interpolate(0, output_stream, this, tunables.motion.walk_approach_steps)) {
      sequence.first_time = false;
    }
    return walk_commands;
  }
  if (sequence.first_time_end) {
    ClearAllEffector(output_stream);
    sequence.first_time_end = false;
    if (walk_f != 0 || walk_s != 0)
      walk_gen->init_walk_translate(walk_f, walk_s, step_time);
    else
      walk_gen->init_walk_rotate(rot_angle, rot_center_x,
                                 static_cast<float>(tunables.motion.turn_step_duration));
    return walk_commands;
  }
  if (sequence.first_move_end) {
    if (!check_walk()) {
      sequence.first_move_end = false;
      // The stop commands, as ClearAllEffector writes them; put into text once.
      static const std::string stop = [this] {
        std::ostringstream out;
        ClearAllEffector(out);
        return out.str();
      }();
      walk_commands = stop;
      return walk_commands;
    }
    // The pitch joints turn the other way in the server's convention.
    for (int j : {2, 3, 4}) {
      theta_left[j] = -theta_left[j];
      theta_right[j] = -theta_right[j];
    }
    double sensed_left[6], sensed_right[6];
    for (int j = 0; j < 6; ++j) {
      sensed_left[j] = GetJointAngleDeg(LeftLeg(j));
      sensed_right[j] = GetJointAngleDeg(RightLeg(j));
    }
    char commands[kLegCommandsCapacity];
    const std::size_t length =
        FormatLegSpeedCommands(theta_left, theta_right, sensed_left, sensed_right, commands);
    walk_commands.assign(commands, length);
    if (walk_gen->swings_arms()) AppendArmSwingCommands(walk_commands);
    return walk_commands;
  }
  sequence = WalkRequestSequence();
  apply_walk_done = true;
  return walk_commands;
}

void NaoBehavior::AppendArmSwingCommands(std::string& out) {
  const double swing = walk_gen->arm_swing();
  char text[2 * 64];
  char* end = AppendSpeed(text, laj1, kStandShoulderPitch - swing, GetJointAngleDeg(laj1));
  end = AppendSpeed(end, raj1, kStandShoulderPitch + swing, GetJointAngleDeg(raj1));
  out.append(text, end);
}

bool NaoBehavior::walk_is_active() {
  return !apply_walk_done;
}

bool NaoBehavior::check_walk() {
  const bool walking = walk_gen->update_walk();
  const Vector_<double> up(0, 0, 1);
  Vector_<double> left = walk_gen->getFootLeft(), right = walk_gen->getFootRight();
  Matrix_<double> left_direction =
      get_rotation_matrix_from_rotation_vector(walk_gen->getYawAngleFootLeft(), up);
  Matrix_<double> right_direction =
      get_rotation_matrix_from_rotation_vector(walk_gen->getYawAngleFootRight(), up);
  walk_gen->lean_torso(left, left_direction);
  walk_gen->lean_torso(right, right_direction);
  nao_inverse_geometric_model_left_leg(left, left_direction, theta_left, walk_gen->leg);
  nao_inverse_geometric_model_right_leg(right, right_direction, theta_right, walk_gen->leg);
  walk_gen->correct_legs(theta_left, theta_right);
  return walking;
}
