/*
 * Runs the shot in rounds: a test from INIT picks the next action, the action runs in its own
 * state, and control returns to INIT to judge afresh. Progress of the walks and the kick is kept
 * in flags on the agent, which Init_behavior and Reinit_behavior leave alone, so an interrupted
 * shot can be resumed. kick_chosen separates the two endings: walking through the ball, or placing
 * and kicking it.
 */
#include "behaviour/shoot.h"

#include <cmath>
#include <cstdio>

#include "agent/nao_behavior.h"
#include "behaviour/shot_choice.h"

shoot::shoot(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent), root(root), log(log), table(*this) {
  table.leaf(INIT)
      .leaf(ALIGN_TO_GOAL, &shoot::what_to_do_in_state_align_to_goal)
      .leaf(REAL_SHOOT, &shoot::what_to_do_in_state_real_shoot)
      .leaf(PLACE_FOR_KICK, &shoot::what_to_do_in_state_place_for_kick)
      .leaf(KICK, &shoot::what_to_do_in_state_kick);
  // PLACE_FOR_KICK is listed before KICK because the kick's test does not look at the placement:
  // with the ball close and aligned but off its spot, both tests hold and the step has to win.
  table.from(INIT)
      .to(ALIGN_TO_GOAL, &shoot::transition_from_init_to_align_to_goal_1_test)
      .to(REAL_SHOOT, &shoot::transition_from_init_to_real_shoot_2_test)
      .to(PLACE_FOR_KICK, &shoot::transition_from_init_to_place_for_kick_3_test)
      .to(KICK, &shoot::transition_from_init_to_kick_4_test,
          &shoot::transition_from_init_to_kick_4_do);
  table.from(ALIGN_TO_GOAL).to(INIT, &shoot::transition_from_align_to_goal_to_init_1_test);
  table.from(REAL_SHOOT).to(INIT, &shoot::transition_from_real_shoot_to_init_1_test);
  table.from(PLACE_FOR_KICK).to(INIT, &shoot::transition_from_place_for_kick_to_init_1_test);
  table.from(KICK).to(INIT, &shoot::transition_from_kick_to_init_1_test);
  Init_behavior();
}

void shoot::Init_behavior() {
  state = INIT;
}
void shoot::Reinit_behavior() {
  state = INIT;
}
void shoot::Apply_behavior() {
  table.apply();
}
void shoot::SetLog() {
  log = true;
}

// While idle the alignment is checked every cycle; a misaligned heading side-steps first.
bool shoot::transition_from_init_to_align_to_goal_1_test() {
  // A flag still set means this walk was begun and not finished, so it is taken up again before
  // the alignment is measured.
  if (agent->align_to_goal_local_init) return true;
  if (agent->walk_is_active()) return false;
  if (!agent->IsAlignForRotateAndShoot()) return true;
  std::fprintf(stderr, " IsAlignForRotateAndShoot OK \n");
  return false;
}

bool shoot::transition_from_init_to_real_shoot_2_test() {
  if (agent->real_shoot_local_init) return true;
  return idle() && ball_close() && ball_aligned() && !kick_chosen();
}

bool shoot::transition_from_init_to_place_for_kick_3_test() {
  if (agent->place_for_kick_local_init) return true;
  return idle() && ball_close() && ball_aligned() && kick_chosen() &&
         !agent->KickPlacementNow(kick_spot()).ready;
}

bool shoot::transition_from_init_to_kick_4_test() {
  if (agent->kick_local_init) return true;
  return idle() && ball_close() && ball_aligned() && kick_chosen();
}

bool shoot::transition_from_align_to_goal_to_init_1_test() {
  return idle() && (!ball_seen() || ball_far() || agent->IsAlignForRotateAndShoot());
}

bool shoot::transition_from_real_shoot_to_init_1_test() {
  return idle() && !(ball_seen() && ball_close() && ball_aligned());
}

// A step that left the ball off its spot is followed by another.
bool shoot::transition_from_place_for_kick_to_init_1_test() {
  if (!idle()) return false;
  return !(ball_close() && ball_aligned()) || agent->KickPlacementNow(kick_spot()).ready;
}

bool shoot::transition_from_kick_to_init_1_test() {
  return idle();
}

bool shoot::kick_chosen() const {
  // The goal's centre lies at y 0 on the side OwnSideSign gives. With sign 1, a half length of 15
  // and the player at (11, 3), the distance is hypot(4, 3) = 5 m, which means a kick for a
  // kick_range of 5 or more if use_kick is set.
  const float goal_x = agent->OwnSideSign() * agent->field.HalfLength();
  const double goal_distance = std::hypot(goal_x - agent->self_x, agent->self_y);
  const behaviour_params& p = agent->tunables.behaviour;
  return ChooseShot(p.use_kick != 0, goal_distance, p.kick_range) == Shot::kick;
}

KickSpot shoot::kick_spot() const {
  const behaviour_params& p = agent->tunables.behaviour;
  return {p.kick_ball_ahead, p.kick_ball_inside, p.kick_tolerance_ahead, p.kick_tolerance_side};
}

void shoot::what_to_do_in_state_align_to_goal() {
  walk_action(agent->align_to_goal_local_init, walk_period(), [this] {
    return WalkRequest{0, agent->align_side_step, 0};
  });
}

void shoot::what_to_do_in_state_real_shoot() {
  // The walk is planned to end beyond the ball, not at it: with the ball 0.2 m away and a
  // shot_run_through of 0.3 it is 0.5 m long.
  walk_action(agent->real_shoot_local_init, shot_period(), [this] {
    std::fprintf(stderr, "[%d]shoot::what_to_do_in_state_real_shoot() LOCAL_INIT\n", agent->cycle);
    const auto run_through = static_cast<float>(agent->tunables.behaviour.shot_run_through);
    return WalkRequest{ball_distance() + run_through, 0, 0};
  });
}

// One step that brings the ball to its spot by the kicking foot; the next test decides again.
void shoot::what_to_do_in_state_place_for_kick() {
  walk_action(agent->place_for_kick_local_init, walk_period(), [this] {
    const KickPlacement placement = agent->KickPlacementNow(kick_spot());
    return WalkRequest{static_cast<float>(placement.forward),
                       static_cast<float>(placement.sideways), 0};
  });
}

void shoot::transition_from_init_to_kick_4_do() {
  if (agent->kick_local_init) return;  // an interrupted kick goes on
  // The foot is settled here, from the placement at this moment; what_to_do_in_state_kick then
  // only plays the kick on.
  agent->kick_local_init = true;
  agent->StartKick(agent->KickPlacementNow(kick_spot()).foot);
}

void shoot::what_to_do_in_state_kick() {
  // Until PlayKick returns false the flag stays up, and with it
  // transition_from_init_to_kick_4_test keeps holding for a kick that was cut off.
  if (!agent->PlayKick()) agent->kick_local_init = false;
}
