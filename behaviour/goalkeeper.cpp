/*
 * Keeps the keeper level with the ball by side-steps once it has taken the standing pose.
 * LOOK_FOR_BALL only waits, while the side-step state acts; the agent's unseen counter and walk
 * state move the machine between them. Re-entry starts at INIT, but init_pose_done stays set, so
 * the pose is not repeated.
 */
#include "behaviour/goalkeeper.h"

#include "agent/nao_behavior.h"

namespace {
// Half-width of the goal line the keeper covers, as a part of the goal's half-width.
constexpr double kBandOfGoal = 0.9;
}  // namespace

goalkeeper::goalkeeper(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent), root(root), log(log), table(*this) {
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

void goalkeeper::Init_behavior() {
  state = INIT;
}
void goalkeeper::Reinit_behavior() {
  state = INIT;
}
void goalkeeper::Apply_behavior() {
  table.apply();
}
void goalkeeper::SetLog() {
  log = true;
}

bool goalkeeper::transition_from_init_to_look_for_ball_1_test() {
  return agent->init_pose_done;
}

// A running walk is the side-step's own in this role, so it is followed back to its state.
bool goalkeeper::transition_from_look_for_ball_to_translate_as_y_ball_1_test() {
  return agent->goalkeeper_translate_local_init || agent->walk_is_active() ||
         agent->head_scan_swap_ball_unseen <= 1;
}

bool goalkeeper::transition_from_translate_as_y_ball_to_look_for_ball_1_test() {
  // A counter of 1 keeps the keeper in the side-step state and 2 sends it back, but only when
  // idle, so a step under way is finished first.
  return idle() && agent->head_scan_swap_ball_unseen > 1;
}

void goalkeeper::what_to_do_in_state_init() {
  standing_pose_start(AfterPose::stop_joints);
}

void goalkeeper::what_to_do_in_state_translate_as_y_ball() {
  // The request is made only when a new step is due. A goal half-width of 1 m gives a band of 0.9
  // m.
  walk_action(agent->goalkeeper_translate_local_init, walk_period(),
              [this] { return side_step_to_ball_y(kBandOfGoal * agent->field.GoalHalfWidth()); });
}
