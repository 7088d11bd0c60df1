/*
 * Takes the defender from a standing pose to searching for the ball and running at it.
 * LOOK_FOR_BALL has no action and only chooses between the child machine and a search turn, and
 * both come back to it. The walk flags live in the agent, so a walk can outlast a change of state
 * and its flag leads the machine back to it.
 */
#include "behaviour/defender.h"

#include "agent/nao_behavior.h"

namespace {
constexpr float kEighthTurn = 0.7853982f;
}  // namespace

defender::defender(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent),
      root(root),
      log(log),
      goto_ball_and_defend_machine(std::make_unique<goto_ball_and_defend>(agent, root, log)),
      table(*this) {
  table.sub(GOTO_BALL_AND_DEFEND, *goto_ball_and_defend_machine)
      .leaf(INIT, &defender::what_to_do_in_state_init)
      .leaf(LOOK_FOR_BALL)
      .leaf(SEARCH_BALL, &defender::what_to_do_in_state_search_ball);
  table.from(GOTO_BALL_AND_DEFEND)
      .to(LOOK_FOR_BALL, &defender::transition_from_goto_ball_and_defend_to_look_for_ball_1_test);
  table.from(INIT).to(LOOK_FOR_BALL, &defender::transition_from_init_to_look_for_ball_1_test);
  // An idle defender that sees the ball passes both tests and the first true one fires, so this
  // order sends it to the ball instead of into another search turn.
  table.from(LOOK_FOR_BALL)
      .to(GOTO_BALL_AND_DEFEND,
          &defender::transition_from_look_for_ball_to_goto_ball_and_defend_1_test)
      .to(SEARCH_BALL, &defender::transition_from_look_for_ball_to_search_ball_2_test);
  table.from(SEARCH_BALL)
      .to(LOOK_FOR_BALL, &defender::transition_from_search_ball_to_look_for_ball_1_test);
  Init_behavior();
}

void defender::Init_behavior() {
  state = INIT;
}
void defender::Reinit_behavior() {
  state = INIT;
}
void defender::Apply_behavior() {
  table.apply();
}

void defender::SetLog() {
  log = true;
  goto_ball_and_defend_machine->SetLog();
}

bool defender::transition_from_goto_ball_and_defend_to_look_for_ball_1_test() {
  return idle() && !ball_seen();
}

bool defender::transition_from_init_to_look_for_ball_1_test() {
  return agent->init_pose_done;
}

bool defender::transition_from_look_for_ball_to_goto_ball_and_defend_1_test() {
  // Reinit_behavior puts the state back to INIT even while a child's walk runs; the flag then
  // returns control to the child without waiting for idle().
  if (agent->align_ball_local_init || agent->defend_walk_local_init) return true;
  return idle() && ball_seen();
}

// Fires for an idle player whenever the first test has not, that is when the ball is unseen.
bool defender::transition_from_look_for_ball_to_search_ball_2_test() {
  return agent->rotate_for_search_local_init || idle();
}

bool defender::transition_from_search_ball_to_look_for_ball_1_test() {
  return idle() && ball_seen();
}

void defender::what_to_do_in_state_init() {
  standing_pose_start(AfterPose::leave_joints);
}

void defender::what_to_do_in_state_search_ball() {
  // The transition test runs before this action, so the ball is checked between turns; eight turns
  // make a full circle.
  walk_action(agent->rotate_for_search_local_init, walk_period(), [] {
    return WalkRequest{0, 0, kEighthTurn};
  });
}
