/*
 * Decides, one walk at a time, how the player gets to the ball and when it shoots.
 * READY_TO_GOTO_BALL is the hub: a close ball leads to a shot or a turn on the spot, a far one to
 * APPROACH_TO_BALL, which in turn picks between turning and walking. The choices wait for idle(),
 * so a walk is finished before the ball is judged again. The agent's walk flags outlive a change
 * of state here and lead the machine back to the walk they belong to. A cycle that fires a
 * transition runs no action, so a new walk starts in a later cycle.
 */
#include "behaviour/goto_ball.h"

#include "agent/nao_behavior.h"

goto_ball::goto_ball(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent),
      root(root),
      log(log),
      shoot_machine(std::make_unique<shoot>(agent, root, log)),
      table(*this) {
  table.sub(SHOOT, *shoot_machine)
      .leaf(READY_TO_GOTO_BALL)
      .leaf(ROTATE_TO_BALL, &goto_ball::what_to_do_in_state_rotate_to_ball)
      .leaf(APPROACH_TO_BALL)
      .leaf(ROTATE_TO_APPROACH_TO_BALL, &goto_ball::what_to_do_in_state_rotate_to_approach_to_ball)
      .leaf(WALK_TO_APPROACH_TO_BALL, &goto_ball::what_to_do_in_state_walk_to_approach_to_ball);
  table.from(SHOOT).to(READY_TO_GOTO_BALL,
                       &goto_ball::transition_from_shoot_to_ready_to_goto_ball_1_test);
  // The order of the rows is their priority: if several tests hold, the first one listed fires.
  table.from(READY_TO_GOTO_BALL)
      .to(SHOOT, &goto_ball::transition_from_ready_to_goto_ball_to_shoot_1_test)
      .to(ROTATE_TO_BALL, &goto_ball::transition_from_ready_to_goto_ball_to_rotate_to_ball_2_test)
      .to(APPROACH_TO_BALL,
          &goto_ball::transition_from_ready_to_goto_ball_to_approach_to_ball_3_test);
  table.from(ROTATE_TO_BALL)
      .to(READY_TO_GOTO_BALL,
          &goto_ball::transition_from_rotate_to_ball_to_ready_to_goto_ball_1_test);
  table.from(APPROACH_TO_BALL)
      .to(READY_TO_GOTO_BALL,
          &goto_ball::transition_from_approach_to_ball_to_ready_to_goto_ball_1_test)
      .to(ROTATE_TO_APPROACH_TO_BALL,
          &goto_ball::transition_from_approach_to_ball_to_rotate_to_approach_to_ball_2_test)
      .to(WALK_TO_APPROACH_TO_BALL,
          &goto_ball::transition_from_approach_to_ball_to_walk_to_approach_to_ball_3_test);
  table.from(ROTATE_TO_APPROACH_TO_BALL)
      .to(APPROACH_TO_BALL,
          &goto_ball::transition_from_rotate_to_approach_to_ball_to_approach_to_ball_1_test);
  table.from(WALK_TO_APPROACH_TO_BALL)
      .to(APPROACH_TO_BALL,
          &goto_ball::transition_from_walk_to_approach_to_ball_to_approach_to_ball_1_test);
  Init_behavior();
}

void goto_ball::Init_behavior() {
  state = READY_TO_GOTO_BALL;
}
void goto_ball::Reinit_behavior() {
  // Re-entry starts at the hub even with a walk under way; the set flags then lead from there back
  // to the state that continues it.
  state = READY_TO_GOTO_BALL;
}
void goto_ball::Apply_behavior() {
  table.apply();
}

void goto_ball::SetLog() {
  log = true;
  shoot_machine->SetLog();
}

// In every test that reads walk flags, a set flag decides alone: its walk is to be continued.

bool goto_ball::transition_from_shoot_to_ready_to_goto_ball_1_test() {
  // When the shot is over, the machine stays in it for another only if the ball is still seen,
  // close and straight ahead.
  return idle() && !(ball_seen() && ball_close() && ball_aligned());
}

bool goto_ball::transition_from_ready_to_goto_ball_to_shoot_1_test() {
  // A set kick_local_init makes idle() false, so without this check a kick in progress could not
  // get back to SHOOT.
  if (agent->real_shoot_local_init || agent->align_to_goal_local_init ||
      agent->place_for_kick_local_init || agent->kick_local_init) {
    return true;
  }
  return idle() && ball_close() && ball_aligned();
}

bool goto_ball::transition_from_ready_to_goto_ball_to_rotate_to_ball_2_test() {
  if (agent->rotate_to_ball_local_init) return true;
  return idle() && ball_close() && ball_misaligned();
}

bool goto_ball::transition_from_ready_to_goto_ball_to_approach_to_ball_3_test() {
  if (agent->rotate_to_approach_to_ball_local_init || agent->walk_to_approach_to_ball_local_init) {
    return true;
  }
  return idle() && ball_far();
}

bool goto_ball::transition_from_rotate_to_ball_to_ready_to_goto_ball_1_test() {
  // If the ball is still close but off to the side after a turn, the state is kept and walk_action
  // requests a further turn.
  return idle() && !(ball_seen() && ball_close() && ball_misaligned());
}

bool goto_ball::transition_from_approach_to_ball_to_ready_to_goto_ball_1_test() {
  return idle() && (!ball_seen() || (ball_close() && ball_aligned()));
}

bool goto_ball::transition_from_approach_to_ball_to_rotate_to_approach_to_ball_2_test() {
  if (agent->rotate_to_approach_to_ball_local_init) return true;
  // A ball 2 m away at 0.3 rad satisfies this test and the walking one; this one is listed first,
  // so the player turns before it walks.
  return idle() && ball_misaligned();
}

bool goto_ball::transition_from_approach_to_ball_to_walk_to_approach_to_ball_3_test() {
  if (agent->walk_to_approach_to_ball_local_init) return true;
  return idle() && ball_far();
}

bool goto_ball::transition_from_rotate_to_approach_to_ball_to_approach_to_ball_1_test() {
  return idle() && !ball_misaligned();
}

bool goto_ball::transition_from_walk_to_approach_to_ball_to_approach_to_ball_1_test() {
  // A seen ball that is still far keeps the state, so the next walk follows without a new look at
  // the bearing.
  return idle() && (!ball_seen() || ball_close());
}

// Turn by the ball's bearing relative to the body.
void goto_ball::what_to_do_in_state_rotate_to_ball() {
  walk_action(agent->rotate_to_ball_local_init, walk_period(), [this] {
    return WalkRequest{0, 0, ball_angle()};
  });
}

// Turn by the ball's bearing relative to where the head looks.
void goto_ball::what_to_do_in_state_rotate_to_approach_to_ball() {
  walk_action(agent->rotate_to_approach_to_ball_local_init, walk_period(), [this] {
    const double head_yaw = agent->GetJointAngleRad(NaoBehavior::hj1);
    // With the ball at 0.5 rad and the head turned 0.2 rad, the requested turn is 0.3 rad.
    return WalkRequest{0, 0, static_cast<float>(ball_angle() - head_yaw)};
  });
}

void goto_ball::what_to_do_in_state_walk_to_approach_to_ball() {
  walk_action(agent->walk_to_approach_to_ball_local_init, walk_period(), [this] {
    // Stop short of the ball, then decide again.
    const double share = agent->tunables.behaviour.approach_share;
    // The distance is read once, when the walk is requested; a ball that moves meanwhile does not
    // change the walk's length.
    return WalkRequest{static_cast<float>(ball_distance() * share), 0, 0};
  });
}
