/*
 * Wires up the keeper's three states and supplies the tests, walk flag and limit that are its own.
 * Once the standing pose is done, the keeper alternates between waiting for the ball and stepping
 * sideways to the ball's y. The flag lives in the agent, and the limit follows the field's goal
 * width.
 */
#include "behaviour/goalkeeper.h"

#include "agent/nao_behavior.h"

namespace {
// Half-width of the goal line the keeper covers, as a part of the goal's half-width.
constexpr double kBandOfGoal = 0.9;
}  // namespace

goalkeeper::goalkeeper(NaoBehavior* agent, hfsm* root, bool log)
    : side_step_machine(agent, root, log, *this) {
  table.leaf(INIT, &goalkeeper::what_to_do_in_state_init)
      .leaf(LOOK_FOR_BALL)
      .leaf(TRANSLATE_AS_Y_BALL, &goalkeeper::what_to_do_in_state_translate_as_y_ball);
  table.from(INIT).to(LOOK_FOR_BALL, &goalkeeper::transition_from_init_to_look_for_ball_1_test);
  table.from(LOOK_FOR_BALL)
      .to(TRANSLATE_AS_Y_BALL,
          &goalkeeper::transition_from_look_for_ball_to_translate_as_y_ball_1_test);
  table.from(TRANSLATE_AS_Y_BALL)
      .to(LOOK_FOR_BALL, &goalkeeper::transition_from_translate_as_y_ball_to_look_for_ball_1_test);
  Init_behavior();
}

bool goalkeeper::transition_from_init_to_look_for_ball_1_test() {
  return agent->init_pose_done;
}

bool goalkeeper::transition_from_translate_as_y_ball_to_look_for_ball_1_test() {
  // Losing the ball does not cut a step short: the walk must be over first, and an unseen count of
  // 1 is not yet enough.
  return idle() && agent->head_scan_swap_ball_unseen > 1;
}

void goalkeeper::what_to_do_in_state_init() {
  standing_pose_start(AfterPose::stop_joints);
}

bool& goalkeeper::walk_flag() {
  return agent->goalkeeper_translate_local_init;
}

double goalkeeper::band() const {
  return kBandOfGoal * agent->field.GoalHalfWidth();
}
